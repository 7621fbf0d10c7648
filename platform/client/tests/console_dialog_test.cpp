#include "platform/client/console_dialog.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/client/console_view.h"
#include "platform/client/tests/console_blobs.h"
#include "testing/heap_peak.h"

namespace platform::client {
namespace {

using Lists = std::vector<std::vector<std::string>>;

// Hobb's errand as the demo's panel holds it, an unnamed line first, and one more
// answer that goes straight on.
const Lists kErrand = {
    {"", "Hobb"},
    {"The grey wolf gnawed through the well's rope and has gone into Whisperwood. Rid us of "
     "it and I'll pay you fifty gold.",
     "Caf\xe9?"},
    {"DLG_Hobb_Errand_Text", "DLG_Cafe"},
    {"I'll find the wolf.", "@"},
    {},
};

std::string Joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows)
        text += row + "\n";
    return text;
}

TEST(ConsoleDialog, TheBoxHoldsTheLinesAndTheNumberedAnswers) {
    Document document;
    document.strings = kErrand;
    DialogPanel panel;
    std::string error;
    ASSERT_TRUE(ReadDialogPanel(document, &panel, &error)) << error;
    ASSERT_EQ(panel.lines.size(), 2u);
    EXPECT_EQ(panel.lines[1].text, "Caf\u00e9?");
    EXPECT_EQ(panel.answers, (std::vector<std::string>{"I'll find the wolf.", "(go on)"}));

    // 50 cells: the texts wrap inside a frame of 50 characters a row.
    const std::vector<std::string> rows = DialogBoxRows(panel, false, 50, 52);
    const std::string text = Joined(rows);
    for (const std::string& row : rows)
        EXPECT_EQ(Utf8Length(row), 50) << text;
    EXPECT_EQ(rows.front().rfind("\u250c\u2500", 0), 0u) << text;
    EXPECT_EQ(rows.back().rfind("\u2514\u2500", 0), 0u) << text;
    EXPECT_NE(text.find("\u2502 The grey wolf gnawed through the well's rope   \u2502\n"
                        "\u2502 and has gone into Whisperwood."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\u2502 Hobb: Caf\u00e9?"), std::string::npos) << text;
    EXPECT_NE(text.find("\u2502 1 I'll find the wolf."), std::string::npos) << text;
    EXPECT_NE(text.find("\u2502 2 (go on)"), std::string::npos) << text;
    EXPECT_NE(text.find("keys 1 to 2 answer  Esc hides the dialog (F2"), std::string::npos) << text;
    EXPECT_NE(text.find("shows it)"), std::string::npos) << text;

    // The last lines, or a dialog without answers: no numbers, Enter closes.
    const std::string closing = Joined(DialogBoxRows(panel, true, 50, 52));
    EXPECT_EQ(closing.find("1 I'll find"), std::string::npos) << closing;
    EXPECT_NE(closing.find("Enter closes"), std::string::npos) << closing;

    // More lines than fit: the first give way, the answers and the last lines show.
    DialogPanel longer = panel;
    longer.lines.assign(60, {"Hobb", "Hm."});
    longer.lines.back().text = "At last.";
    const std::vector<std::string> fitted = DialogBoxRows(longer, false, 50, 20);
    EXPECT_EQ(fitted.size(), 20u);
    EXPECT_EQ(fitted[1].rfind("\u2502 (\u2026)", 0), 0u) << Joined(fitted);
    EXPECT_NE(Joined(fitted).find("Hobb: At last."), std::string::npos) << Joined(fitted);
    EXPECT_NE(Joined(fitted).find("2 (go on)"), std::string::npos) << Joined(fitted);

    // Too small an area: one row that says so; none at all in no area.
    const std::vector<std::string> small = DialogBoxRows(panel, false, 50, 6);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NE(small[0].find("does not fit"), std::string::npos);
    EXPECT_EQ(Utf8Length(small[0]), 50);
    EXPECT_EQ(DialogBoxRows(panel, false, 10, 52).size(), 1u);
    EXPECT_TRUE(DialogBoxRows(panel, false, 0, 0).empty());

    // Ten answers: the digits reach nine, the box says so.
    panel.answers.assign(10, "yes");
    const std::string many = Joined(DialogBoxRows(panel, false, 50, 52));
    EXPECT_NE(many.find("9 yes"), std::string::npos) << many;
    EXPECT_EQ(many.find("10 yes"), std::string::npos) << many;
    EXPECT_NE(many.find("(1 more the keys do not reach)"), std::string::npos) << many;
}

TEST(ConsoleDialog, WrapsAtBlanksAndCutsLongWords) {
    EXPECT_EQ(WrapUtf8("one two three", 7), (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(WrapUtf8("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    EXPECT_EQ(WrapUtf8("a\n\nb", 4), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(WrapUtf8("1 caf\u00e9 bar baz", 8, 2),
              (std::vector<std::string>{"1 caf\u00e9", "  bar", "  baz"}));
    EXPECT_EQ(WrapUtf8("ab \u00e9\u00e9\u00e9\u00e9\u00e9", 3),
              (std::vector<std::string>{"ab", "\u00e9\u00e9\u00e9", "\u00e9\u00e9"}));
    EXPECT_TRUE(WrapUtf8("", 5).empty());
}

TEST(ConsoleDialog, WrappingKeepsTheLastRowsWhenAsked) {
    const struct {
        const char* text;
        int indent;
        size_t last;
        std::vector<std::string> rows;
    } cases[] = {
        {"one two three four", 0, 2, {"three", "four"}},
        {"one two six ten", 2, 1, {"  ten"}},
        {"one two", 0, 5, {"one", "two"}},
        {"one two", 0, 0, {}},
        {"a\n\n", 0, 2, {"a", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WrapUtf8(c.text, 5, c.indent, c.last), c.rows);
    }
}

TEST(ConsoleDialog, ATextOfManyRowsMakesOnlyTheRowsTheBoxShows) {
    // The client takes blobs of up to 64 MiB; a line of 4,000,000 line breaks would be
    // as many rows, of which the box shows 50.
    std::string text(4'000'000, '\n');
    text += "the end";
    DialogPanel panel;
    panel.lines.push_back({"Hobb", text});
    panel.lines.push_back({"", "Last."});
    {
        const test_support::HeapPeak peak("the dialog box of 4,000,000 rows", 50 << 20);
        const std::vector<std::string> rows = DialogBoxRows(panel, true, 120, 52);
        ASSERT_EQ(rows.size(), 52u);
        EXPECT_EQ(rows[1].rfind("\u2502 (\u2026)", 0), 0u);
        const std::string joined = Joined(rows);
        EXPECT_NE(joined.find("\u2502 the end "), std::string::npos) << joined;
        EXPECT_NE(joined.find("\u2502 Last. "), std::string::npos) << joined;
        EXPECT_LT(peak.Bytes(), 50 << 20);
    }
    // An answer of as many rows leaves no room: the one-row notice, made as cheaply.
    panel.answers.push_back(text);
    {
        const test_support::HeapPeak peak("the dialog answer of 4,000,000 rows", 50 << 20);
        const std::vector<std::string> rows = DialogBoxRows(panel, false, 120, 52);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NE(rows[0].find("does not fit"), std::string::npos);
        EXPECT_LT(peak.Bytes(), 50 << 20);
    }
}

TEST(ConsoleDialog, APanelWhoseListsDoNotFitIsRefused) {
    const struct {
        Lists lists;
        const char* error;
    } cases[] = {
        {{}, "the dialog panel has 0 of its 4 lists"},
        {{{"Hobb"}, {"Hi."}, {"k"}}, "the dialog panel has 3 of its 4 lists"},
        {{{"Hobb", "Hobb"}, {"Hi."}, {"k"}, {"Yes."}},
         "the dialog panel has 2 speakers for 1 lines"},
        {{{}, {"Hi."}, {}, {}, {}}, "the dialog panel has 0 speakers for 1 lines"},
    };
    for (const auto& c : cases) {
        Document document;
        document.strings = c.lists;
        DialogPanel panel;
        panel.answers = {"left over"};
        std::string error;
        EXPECT_FALSE(ReadDialogPanel(document, &panel, &error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(panel.lines.empty() && panel.answers.empty()) << c.error;
    }
}

// "dialog_on" asks for the panel; its reply shows the box; a digit answers with the
// answer's index from 0; Esc hides the box and F2 shows it again.
TEST(ConsoleView, TheDialogIsAskedForShownAndAnswered) {
    using K = ConsoleKey::Type;
    ConsoleView view;
    std::ostringstream errors;
    ConsoleKeyAction action;
    EXPECT_FALSE(view.TakeDialogRequest());
    EXPECT_FALSE(view.TakeDialogKey({K::kCharacter, '1'}, &action));

    view.Take(Interface("dialog_on"), errors);
    const std::optional<int32_t> request = view.TakeDialogRequest();
    ASSERT_TRUE(request);
    EXPECT_GT(*request, 8) << "apart from the HUD's slots";
    EXPECT_FALSE(view.TakeDialogRequest()) << "asked once";
    // A document of another tag is not the reply.
    EXPECT_FALSE(view.Take(DocumentBlob(*request + 1, kErrand), errors));
    EXPECT_FALSE(view.DialogShown());
    EXPECT_TRUE(view.Take(DocumentBlob(*request, kErrand), errors));
    ASSERT_TRUE(view.DialogShown());
    EXPECT_NE(Joined(view.DialogRows()).find("1 I'll find the wolf."), std::string::npos);

    // Keys the box does not use go on to the console; a digit with no answer is
    // taken and sends nothing.
    EXPECT_FALSE(view.TakeDialogKey({K::kCharacter, 'w'}, &action));
    EXPECT_FALSE(view.TakeDialogKey({K::kEnter, 0}, &action));
    EXPECT_TRUE(view.TakeDialogKey({K::kCharacter, '3'}, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kNone);

    EXPECT_TRUE(view.TakeDialogKey({K::kEscape, 0}, &action));
    EXPECT_FALSE(view.DialogShown());
    EXPECT_TRUE(view.DialogHidden());
    EXPECT_FALSE(view.TakeDialogKey({K::kCharacter, '1'}, &action)) << "the action bar's key";
    EXPECT_TRUE(view.TakeDialogKey({K::kFunction, 2}, &action));
    EXPECT_TRUE(view.DialogShown());

    EXPECT_TRUE(view.TakeDialogKey({K::kCharacter, '2'}, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kCommand);
    EXPECT_EQ(action.command, "dlgans");
    EXPECT_EQ(action.argument, "1");
    EXPECT_FALSE(view.DialogShown());
    EXPECT_FALSE(view.DialogHidden());
    EXPECT_EQ(errors.str(), "");
}

// The server's answer: "dialog_on", then "dialog_off" from the fill of the last
// lines before their reply, which shows until a key closes it; a "dialog_off" with
// nothing on the way, or a new location, closes the box at once.
TEST(ConsoleView, TheDialogCloses) {
    using K = ConsoleKey::Type;
    ConsoleView view;
    std::ostringstream errors;
    ConsoleKeyAction action;
    const Lists thanks = {{"Hobb"}, {"Good lad."}, {"k"}, {}, {}};
    view.Take(Interface("dialog_on"), errors);
    const std::optional<int32_t> request = view.TakeDialogRequest();
    ASSERT_TRUE(request);
    view.Take(Interface("dialog_off"), errors);
    EXPECT_TRUE(view.Take(DocumentBlob(*request, thanks), errors));
    ASSERT_TRUE(view.DialogShown());
    EXPECT_NE(Joined(view.DialogRows()).find("Enter closes"), std::string::npos);
    EXPECT_FALSE(view.TakeDialogKey({K::kCharacter, 'w'}, &action));
    // A new dialog begins while the last lines show: the key that closes them
    // leaves its request on the way, whose reply shows.
    view.Take(Interface("dialog_on"), errors);
    const std::optional<int32_t> next = view.TakeDialogRequest();
    ASSERT_TRUE(next);
    EXPECT_TRUE(view.TakeDialogKey({K::kEnter, 0}, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kNone);
    EXPECT_FALSE(view.DialogShown());
    EXPECT_TRUE(view.Take(DocumentBlob(*next, kErrand), errors));
    EXPECT_NE(Joined(view.DialogRows()).find("1 I'll find"), std::string::npos);
    EXPECT_TRUE(view.Take(Interface("dialog_off"), errors));
    EXPECT_FALSE(view.DialogShown());

    auto open = [&] {
        view.Take(Interface("dialog_on"), errors);
        const std::optional<int32_t> id = view.TakeDialogRequest();
        return id && view.Take(DocumentBlob(*id, kErrand), errors) && view.DialogShown();
    };
    ASSERT_TRUE(open());
    EXPECT_TRUE(view.Take(Interface("dialog_off"), errors));
    EXPECT_FALSE(view.DialogShown());
    ASSERT_TRUE(open());
    view.TakeDialogKey({K::kEscape, 0}, &action);
    Received travel;  // the session asks for the loading state
    travel.event = Event{0, 3, 0, 0};
    EXPECT_TRUE(view.Take(travel, errors));
    EXPECT_FALSE(view.DialogShown() || view.DialogHidden());
    EXPECT_FALSE(view.TakeDialogKey({K::kFunction, 2}, &action));
    // A hidden box that the dialog's quiet end closes is redrawn away (its F2 hint
    // with it).
    ASSERT_TRUE(open());
    view.TakeDialogKey({K::kEscape, 0}, &action);
    view.Take(Interface("dialog_on"), errors);
    const std::optional<int32_t> last = view.TakeDialogRequest();
    ASSERT_TRUE(last);
    view.Take(Interface("dialog_off"), errors);
    EXPECT_TRUE(view.Take(DocumentBlob(*last, {{}, {}, {}, {}, {}}), errors));
    EXPECT_FALSE(view.DialogShown() || view.DialogHidden());
    EXPECT_EQ(errors.str(), "");
}

// A reply that cannot be read or holds nothing shows no box but a notice; one that
// comes after a newer request, or after the dialog was closed, is passed over.
TEST(ConsoleView, ABadDialogPanelGivesANotice) {
    const struct {
        Lists lists;
        const char* notice;
    } cases[] = {
        {{{"Hobb", "Hobb"}, {"Hi."}, {"k"}, {"Yes."}, {}},
         "dialog: the dialog panel has 2 speakers for 1 lines"},
        {{}, "dialog: the dialog panel has 0 of its 4 lists"},
        {{{}, {}, {}, {}, {}}, "dialog: its panel holds no lines and no answers"},
    };
    for (const auto& c : cases) {
        ConsoleView view;
        std::ostringstream errors;
        view.Take(Interface("dialog_on"), errors);
        const std::optional<int32_t> request = view.TakeDialogRequest();
        ASSERT_TRUE(request);
        EXPECT_TRUE(view.Take(DocumentBlob(*request, c.lists), errors));
        EXPECT_FALSE(view.DialogShown()) << c.notice;
        EXPECT_EQ(view.Notice(), c.notice);
    }

    ConsoleView view;
    std::ostringstream errors;
    view.Take(Interface("dialog_on"), errors);
    const std::optional<int32_t> first = view.TakeDialogRequest();
    ASSERT_TRUE(first);
    Received cut = DocumentBlob(*first, kErrand);
    cut.blob.bytes.resize(cut.blob.bytes.size() - 3);
    view.Take(cut, errors);
    EXPECT_EQ(view.Notice(), "dialog: its panel could not be read");
    EXPECT_NE(errors.str().find("document refused"), std::string::npos);

    view.Take(Interface("dialog_on"), errors);
    const std::optional<int32_t> second = view.TakeDialogRequest();
    view.Take(Interface("dialog_on"), errors);
    const std::optional<int32_t> third = view.TakeDialogRequest();
    ASSERT_TRUE(second && third);
    EXPECT_NE(*second, *third);
    EXPECT_FALSE(view.Take(DocumentBlob(*second, kErrand), errors));
    EXPECT_FALSE(view.DialogShown());
    EXPECT_TRUE(view.Take(DocumentBlob(*third, kErrand), errors));
    EXPECT_TRUE(view.DialogShown());
}

}  // namespace
}  // namespace platform::client
