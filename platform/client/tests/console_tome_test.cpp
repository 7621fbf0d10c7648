#include "platform/client/console_tome.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/client/console_view.h"
#include "platform/client/tests/console_blobs.h"

namespace platform::client {
namespace {

using K = ConsoleKey::Type;
using Choice = TomeChoice::Kind;

// A "JEntry" page: Text, Title.
Received PageBlob(int32_t tag, const std::string& text, const std::string& title = "") {
    return DocumentBlob(tag, {{text}, {title}});
}

std::string Joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

// A dead hero's main menu as the server writes it from a text table without the
// menu's texts (its keys show as they are).
const std::string kDeadMenu =
    "[l MENU|res_home]MENU:RES_HOME[/l]\n[l MENU|res_leveldown]MENU:RES_LEVELDOWN[/l]\n\n"
    "[l LOG|M#epi_restart]MENU:EPI_RESTART[/l]\n[l MENU|res_load]MENU:RES_LOAD[/l]\n\n"
    "[l LOG|M#help]MENU:HELP[/l]\n[l LOG|M#credits]MENU:CREDITS[/l]\n\n"
    "[l MENU|QUIT]MENU:RES_QUIT[/l]\nMENU:HEAD:1EPI_Demo";

TEST(ConsoleTome, TheMarkUpBecomesTextAndNumberedChoices) {
    const TomeChoice home{Choice::kCommand, "res_home", ""};
    const TomeChoice help{Choice::kPage, "M#help", ""};
    const struct {
        std::string markup;
        std::string text;
        std::vector<TomeChoice> choices;
    } cases[] = {
        {"Plain words.\n\nMore.", "Plain words.\n\nMore.", {}},
        {"[f stat]The rope is mended.[/f]\n\n", "The rope is mended.\n\n", {}},
        {"[l MENU|res_home]Home[/l]\n[l LOG|M#help]Help[/l]\n", "1 Home\n2 Help\n", {home, help}},
        {"[l MENU|epi_load|EPI_Two]Two[/l]\n",
         "1 Two\n",
         {{Choice::kCommand, "epi_load", "EPI_Two"}}},
        {"[l MENU|QUIT]Quit[/l]\n", "1 Quit\n", {{Choice::kQuit, "", ""}}},
        {"[l LOG|J#EPI_Demo.3]Moonday", "1 Moonday", {{Choice::kPage, "J#EPI_Demo.3", ""}}},
        // Links the box cannot follow show their labels alone.
        {"[l LOG|]Nowhere[/l] [l MENU|]x[/l] [l MENU||a]y[/l] [l BOOK|a]z[/l] [l bare]w[/l]",
         "Nowhere x y z w",
         {}},
        // Tags without their "]" stand as they are; ends without openings go.
        {"[l LOG|J", "[l LOG|J", {}},
        {"[f stat unclosed [l LOG|M#help]Help[/l]", "[f stat unclosed 1 Help", {help}},
        {"[/f]stray[/l] a [ b ] c [x]", "stray a [ b ] c [x]", {}},
        {"Caf\xe9\t[l MENU|res_home]\x93Home\x94[/l]", "Caf\u00e9 1 \u201cHome\u201d", {home}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        const TomeText parsed = ParseTomeText(c.markup);
        EXPECT_EQ(parsed.text, c.text) << c.markup;
        EXPECT_EQ(parsed.choices, c.choices) << c.markup;
    }

    // An enormous page is read up to its limit, and says so.
    std::string huge;
    while (huge.size() < 4 * kMostTomeTextBytes)
        huge += "[l LOG|M#help]Help[/l]\n";
    const TomeText cut = ParseTomeText(huge);
    EXPECT_LT(cut.text.size(), kMostTomeTextBytes);
    EXPECT_EQ(cut.choices.size(), kMostTomeTextBytes / 23);  // the last one cut before its "]"
    EXPECT_TRUE(cut.text.ends_with("\n(the rest of the page is left out)"));
}

TEST(ConsoleTome, TheBoxHoldsTheTitleTheTextAndTheKeys) {
    TomePage page;
    page.title = "HELP:T:CREDITS";
    page.body = ParseTomeText(kDeadMenu);
    int scroll = 0;
    const std::vector<std::string> rows = TomeBoxRows(page, "", &scroll, 120, 52);
    const std::string text = Joined(rows);
    for (const std::string& row : rows)
        EXPECT_EQ(Utf8Length(row), 76) << text;
    EXPECT_EQ(rows[1],
              "\u2502 " + std::string("HELP:T:CREDITS") + std::string(58, ' ') + " \u2502");
    EXPECT_NE(text.find("\u2502 1 MENU:RES_HOME "), std::string::npos) << text;
    EXPECT_NE(text.find("\u2502 7 MENU:RES_QUIT "), std::string::npos) << text;
    EXPECT_NE(text.find("\u2502 MENU:HEAD:1EPI_Demo "), std::string::npos) << text;
    EXPECT_NE(text.find("keys 1 to 7 choose  Esc closes"), std::string::npos) << text;
    EXPECT_EQ(text.find("rows "), std::string::npos) << "it all fits";

    // Nothing at all on the page: the box says so; a title alone shows alone.
    EXPECT_NE(Joined(TomeBoxRows(TomePage(), "", &scroll, 120, 52)).find("(nothing on this page)"),
              std::string::npos);
    TomePage titled;
    titled.title = "QST_WellRope";
    EXPECT_EQ(TomeBoxRows(titled, "", &scroll, 120, 52).size(), 5u);
    // An enormous title is cut to three rows.
    titled.title = std::string(5000, 'x');
    const std::vector<std::string> cutTitle = TomeBoxRows(titled, "", &scroll, 120, 52);
    ASSERT_EQ(cutTitle.size(), 7u);
    EXPECT_EQ(cutTitle[3], "\u2502 " + std::string(71, 'x') + "\u2026 \u2502");

    // A tall page shows the rows from the scroll on, clamped to the rows there are.
    TomePage tall;
    for (int i = 1; i <= 100; ++i)
        tall.body.text += "line " + std::to_string(i) + "\n";
    scroll = 500;
    const std::vector<std::string> end = TomeBoxRows(tall, "", &scroll, 120, 20);
    EXPECT_EQ(end.size(), 20u);
    EXPECT_EQ(scroll, 85);
    EXPECT_NE(Joined(end).find("\u2502 line 100 "), std::string::npos) << Joined(end);
    EXPECT_NE(Joined(end).find("rows 86 to 100 of 100: Up and Down scroll"), std::string::npos);
    scroll = -4;
    EXPECT_NE(Joined(TomeBoxRows(tall, "", &scroll, 120, 20)).find("\u2502 line 1 "),
              std::string::npos);
    EXPECT_EQ(scroll, 0);

    // More than nine choices: the keys say how to reach them, and show the number typed.
    TomePage many;
    for (int i = 0; i < 12; ++i)
        many.body.text += "[l LOG|J#EPI_Demo." + std::to_string(i + 1) + "]day[/l]\n";
    many.body = ParseTomeText(many.body.text);
    EXPECT_NE(Joined(TomeBoxRows(many, "", &scroll, 120, 52)).find("type a number of 1 to 12"),
              std::string::npos);
    EXPECT_NE(Joined(TomeBoxRows(many, "1", &scroll, 120, 52)).find("choice 1_  Enter chooses it"),
              std::string::npos);

    // Too small an area: one row that says so.
    const std::vector<std::string> small = TomeBoxRows(page, "", &scroll, 120, 4);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NE(small[0].find("does not fit"), std::string::npos);
    EXPECT_EQ(TomeBoxRows(page, "", &scroll, 10, 52).size(), 1u);
    EXPECT_TRUE(TomeBoxRows(page, "", &scroll, 0, 0).empty());
}

// Asks the view's next tome request, which must be for the address.
int32_t Asked(ConsoleView& view, const std::string& address) {
    const std::optional<ConsoleView::TomeRequest> request = view.TakeTomeRequest();
    EXPECT_TRUE(request) << address;
    if (!request) return -1;
    EXPECT_EQ(request->address, address);
    EXPECT_FALSE(view.TakeTomeRequest()) << "asked once";
    return request->id;
}

// "tomeGame" asks for the menu; its page shows; a page choice asks for that page,
// which takes the place of the old one; a command choice sends it and closes the box.
TEST(ConsoleView, TheTomeIsAskedForShownAndFollowed) {
    ConsoleView view;
    std::ostringstream errors;
    ConsoleKeyAction action;
    EXPECT_FALSE(view.TakeTomeKey({K::kCharacter, '1'}, &action));

    EXPECT_FALSE(view.Take(Interface("tomeGame"), errors));
    const int32_t menu = Asked(view, "M");
    view.Take(Interface("dialog_on"), errors);
    const std::optional<int32_t> dialog = view.TakeDialogRequest();
    ASSERT_TRUE(dialog);
    EXPECT_NE(menu, *dialog);
    EXPECT_GT(menu, 8) << "apart from the HUD's slots";
    // The dialog's start let the menu's request go: its reply is passed over.
    EXPECT_FALSE(view.Take(PageBlob(menu, kDeadMenu), errors));
    EXPECT_FALSE(view.TomeShown());
    // While a dialog is on its way the menu key's answer waits for it.
    EXPECT_FALSE(view.Take(Interface("tomeGame"), errors));
    EXPECT_FALSE(view.TakeTomeRequest());
    Received travel;  // the session asks for the loading state
    travel.event = Event{0, 3, 0, 0};
    view.Take(travel, errors);

    view.Take(Interface("tomeGame"), errors);
    const int32_t second = Asked(view, "M");
    EXPECT_NE(second, menu);
    EXPECT_FALSE(view.Take(PageBlob(second + 1, kDeadMenu), errors)) << "another request's";
    EXPECT_TRUE(view.Take(PageBlob(second, kDeadMenu), errors));
    ASSERT_TRUE(view.TomeShown());
    EXPECT_EQ(view.BoxRows(), view.TomeRows());
    EXPECT_NE(Joined(view.TomeRows()).find("1 MENU:RES_HOME"), std::string::npos);

    // Keys the box does not use go on to the console; a digit with no choice does nothing.
    EXPECT_FALSE(view.TakeTomeKey({K::kCharacter, 'w'}, &action));
    EXPECT_FALSE(view.TakeTomeKey({K::kCharacter, 'j'}, &action));
    EXPECT_TRUE(view.TakeTomeKey({K::kCharacter, '8'}, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kNone);

    // 5 is the help: asked for while the menu still shows.
    EXPECT_TRUE(view.TakeTomeKey({K::kCharacter, '5'}, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kNone);
    EXPECT_TRUE(view.TomeShown());
    const int32_t help = Asked(view, "M#help");
    EXPECT_TRUE(view.Take(PageBlob(help, "HELP:INDEX", "HELP:T:INDEX"), errors));
    EXPECT_EQ(view.TomeAddress(), "M#help");
    EXPECT_NE(Joined(view.TomeRows()).find("\u2502 HELP:T:INDEX "), std::string::npos);
    // "tomeRefresh" asks for the page shown again (or for the one on its way); the
    // older reply is passed over.
    view.Take(Interface("tomeRefresh"), errors);
    const int32_t again = Asked(view, "M#help");
    view.Take(Interface("tomeRefresh"), errors);
    const int32_t newest = Asked(view, "M#help");
    EXPECT_FALSE(view.Take(PageBlob(again, "old"), errors));
    EXPECT_TRUE(view.Take(PageBlob(newest, "HELP:INDEX 2"), errors));
    EXPECT_NE(Joined(view.TomeRows()).find("HELP:INDEX 2"), std::string::npos);
    view.OpenTome("M#credits");
    const int32_t credits = Asked(view, "M#credits");
    view.Take(Interface("tomeRefresh"), errors);
    EXPECT_FALSE(view.Take(PageBlob(credits, "old credits"), errors));
    EXPECT_TRUE(view.Take(PageBlob(Asked(view, "M#credits"), "HELP:CREDITS"), errors));
    EXPECT_EQ(view.TomeAddress(), "M#credits");
    // Backspace: a page within a part of the tome (a day of the journal) goes back to
    // the part's first page, which has no such way back.
    view.OpenTome("J#EPI_Demo.3");
    EXPECT_TRUE(view.Take(PageBlob(Asked(view, "J#EPI_Demo.3"), "the rope"), errors));
    EXPECT_NE(Joined(view.TomeRows()).find("Backspace goes back  Esc closes"), std::string::npos);
    EXPECT_TRUE(view.TakeTomeKey({K::kBackspace, 0}, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kNone);
    EXPECT_TRUE(view.Take(PageBlob(Asked(view, "J"), "[l LOG|J#EPI_Demo.3]day[/l]"), errors));
    EXPECT_EQ(Joined(view.TomeRows()).find("Backspace"), std::string::npos);
    EXPECT_FALSE(view.TakeTomeKey({K::kBackspace, 0}, &action));
    EXPECT_TRUE(view.TomeShown());

    // Commands: sent with their argument, and the box closes.
    const struct {
        char key;
        ConsoleKeyAction::Type type;
        const char* command;
        const char* argument;
    } commands[] = {
        {'1', ConsoleKeyAction::Type::kCommand, "res_home", ""},
        {'4', ConsoleKeyAction::Type::kCommand, "res_load", ""},
        {'7', ConsoleKeyAction::Type::kQuit, "", ""},
    };
    for (const auto& c : commands) {
        view.Take(Interface("tomeGame"), errors);
        view.Take(PageBlob(Asked(view, "M"), kDeadMenu), errors);
        ASSERT_TRUE(view.TomeShown());
        EXPECT_TRUE(view.TakeTomeKey({K::kCharacter, c.key}, &action));
        EXPECT_EQ(action.type, c.type) << c.key;
        EXPECT_EQ(action.command, c.command);
        EXPECT_EQ(action.argument, c.argument);
        EXPECT_FALSE(view.TomeShown());
        EXPECT_TRUE(view.TomeRows().empty());
    }
    view.OpenTome("M#epi_load");
    view.Take(PageBlob(Asked(view, "M#epi_load"), "[l MENU|epi_load|EPI_Demo]EPI_Demo[/l]\n"),
              errors);
    EXPECT_TRUE(view.TakeTomeKey({K::kCharacter, '1'}, &action));
    EXPECT_EQ(action.command, "epi_load");
    EXPECT_EQ(action.argument, "EPI_Demo");
    EXPECT_EQ(errors.str(), "");
}

// Esc, "tomeHide", a session state request and the dialog's box close the tome; a
// bad reply gives a notice; the keys j and l open the journal and the quest log;
// more than nine choices take a typed number.
TEST(ConsoleView, TheTomeClosesAndTakesTypedNumbers) {
    ConsoleView view;
    std::ostringstream errors;
    ConsoleKeyAction action;
    auto open = [&](const std::string& text) {
        view.Take(Interface("tomeGame"), errors);
        return view.Take(PageBlob(Asked(view, "M"), text), errors) && view.TomeShown();
    };
    ASSERT_TRUE(open(kDeadMenu));
    EXPECT_TRUE(view.TakeTomeKey({K::kEscape, 0}, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kNone) << "nothing sent on closing";
    EXPECT_FALSE(view.TomeShown());
    ASSERT_TRUE(open(kDeadMenu));
    EXPECT_TRUE(view.Take(Interface("tomeHide"), errors));
    EXPECT_FALSE(view.TomeShown());
    view.Take(Interface("tomeRefresh"), errors);
    EXPECT_FALSE(view.TakeTomeRequest()) << "no box, nothing to refresh";
    ASSERT_TRUE(open(kDeadMenu));
    Received travel;
    travel.event = Event{0, 3, 0, 0};
    EXPECT_TRUE(view.Take(travel, errors));
    EXPECT_FALSE(view.TomeShown());
    // The dialog's box takes the place of the tome.
    ASSERT_TRUE(open(kDeadMenu));
    EXPECT_TRUE(view.Take(Interface("dialog_on"), errors));
    EXPECT_FALSE(view.TomeShown());

    // A reply that cannot be read: a notice, no box.
    view.Take(travel, errors);
    view.Take(Interface("tomeGame"), errors);
    Received cut = PageBlob(Asked(view, "M"), kDeadMenu);
    cut.blob.bytes.erase(cut.blob.bytes.end() - 3, cut.blob.bytes.end());
    EXPECT_TRUE(view.Take(cut, errors));
    EXPECT_EQ(view.Notice(), "tome: its page could not be read");
    EXPECT_FALSE(view.TomeShown());
    // A reply without lists is an empty page.
    view.Take(Interface("tomeGame"), errors);
    EXPECT_TRUE(view.Take(DocumentBlob(Asked(view, "M"), {}), errors));
    EXPECT_NE(Joined(view.TomeRows()).find("(nothing on this page)"), std::string::npos);

    // Twelve days in the journal's index: 1 waits for a second digit, 12 chooses, 2
    // chooses at once, 1 and Enter chooses 1, 1 and 5 (no such day) lets the 1 go.
    std::string days;
    for (int i = 12; i >= 1; --i)
        days += "[l LOG|J#EPI_Demo." + std::to_string(i) + "]day[/l]\n";
    const struct {
        std::string keys;  // E for Enter, X for Esc
        const char* address;
    } typed[] = {
        {"12", "J#EPI_Demo.1"}, {"2", "J#EPI_Demo.11"},   {"1E", "J#EPI_Demo.12"},
        {"15", nullptr},        {"1X2", "J#EPI_Demo.11"}, {"0", nullptr},
    };
    for (const auto& t : typed) {
        view.OpenTome("J");
        ASSERT_TRUE(view.Take(PageBlob(Asked(view, "J"), days), errors));
        for (char key : t.keys) {
            const ConsoleKey pressed = key == 'E'   ? ConsoleKey{K::kEnter, 0}
                                       : key == 'X' ? ConsoleKey{K::kEscape, 0}
                                                    : ConsoleKey{K::kCharacter, key};
            EXPECT_TRUE(view.TakeTomeKey(pressed, &action)) << t.keys;
        }
        const std::optional<ConsoleView::TomeRequest> request = view.TakeTomeRequest();
        EXPECT_EQ(request.has_value(), t.address != nullptr) << t.keys;
        if (request && t.address) {
            EXPECT_EQ(request->address, t.address) << t.keys;
        }
        EXPECT_TRUE(view.TomeShown()) << t.keys;
        view.Take(Interface("tomeHide"), errors);
    }
}

// One box at a time: the shop takes the place of the tome, and the menu key's answer
// opens no tome over the shop.
TEST(ConsoleView, TheShopTakesThePlaceOfTheTome) {
    ConsoleView view;
    std::ostringstream errors;
    view.Take(Interface("tomeGame"), errors);
    EXPECT_TRUE(view.Take(PageBlob(Asked(view, "M"), "[l LOG|M#help]Help[/l]"), errors));
    ASSERT_TRUE(view.TomeShown());
    EXPECT_EQ(view.BoxRows(), view.TomeRows());

    EXPECT_TRUE(view.Take(Interface("shop_on"), errors));
    EXPECT_FALSE(view.TomeShown());
    EXPECT_TRUE(view.Shop().Shown());
    EXPECT_EQ(view.BoxRows(), view.Shop().Rows());
    EXPECT_FALSE(view.BoxRows().empty());

    view.Take(Interface("tomeGame"), errors);
    EXPECT_FALSE(view.TakeTomeRequest()) << "no tome over the shop";
    EXPECT_TRUE(view.Take(Interface("shop_off"), errors));
    EXPECT_TRUE(view.BoxRows().empty());
}

// The date line: the date document's day of the month counts from 0, the clock's
// from 1 (its month too).
TEST(ConsoleView, TheDateLineCountsTheDayFromOne) {
    ConsoleView view;
    std::ostringstream errors;
    // UTimepass: Transition, Year, Month, Date; the weekday's text.
    EXPECT_TRUE(view.Take(DocumentBlob(6, {{"Moonday"}}, {{1}, {1012}, {1}, {1}}), errors));
    EXPECT_EQ(view.Date(), "Moonday 1.1.1012");
    // UDate: Year, Month, Date, Day; the month's text, the weekday's.
    EXPECT_TRUE(
        view.Take(DocumentBlob(5, {{"January"}, {"Moonday"}}, {{1012}, {0}, {0}, {0}}), errors));
    EXPECT_EQ(view.Date(), "Moonday 1 January, year 1012");
    EXPECT_TRUE(
        view.Take(DocumentBlob(5, {{"March"}, {"Sunday"}}, {{1012}, {2}, {29}, {6}}), errors));
    EXPECT_EQ(view.Date(), "Sunday 30 March, year 1012");
    EXPECT_FALSE(view.Take(DocumentBlob(6, {{"Moonday"}}, {{1}, {1012}, {1}, {1}}), errors));
    EXPECT_EQ(view.Date(), "Sunday 30 March, year 1012");
    EXPECT_EQ(errors.str(), "");
}

}  // namespace
}  // namespace platform::client
