#include "platform/client/console_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/client/tests/console_blobs.h"
#include "testing/bytes.h"

namespace platform::client {
namespace {

using test_support::Bytes;

// A screen blob whose every row is one run of text colour `foreground` on
// `background`, row 51 starting with `menu`.
std::vector<uint8_t> ScreenBlob(uint8_t background, uint8_t foreground, const std::string& menu) {
    Bytes rows;
    for (int row = 0; row < kScreenRows; ++row) {
        std::string text(kScreenColumns, ' ');
        if (row == 51) text.replace(0, menu.size(), menu);
        rows.U8(background).U8(foreground).U8(1).U8(kScreenColumns).Raw(text).U8(0);
    }
    Bytes blob;
    blob.I32(static_cast<int64_t>(rows.data.size())).Raw(rows.data);
    return blob.data;
}

Received BlobOf(uint32_t kind, std::vector<uint8_t> bytes) {
    Received r;
    r.type = Received::Type::kBlob;
    r.blob = Blob{kind, std::move(bytes)};
    return r;
}

// The screen as a blob of one run a cell.
Received ScreenOf(const Screen& screen) {
    Bytes rows;
    for (const auto& row : screen.cells) {
        for (int column = 0; column < kScreenColumns; ++column) {
            const ScreenCell& cell = row[column];
            rows.U8(cell.background).U8(cell.foreground).U8(column == kScreenColumns - 1 ? 1 : 0);
            rows.U8(1).U8(cell.character).U8(0);
        }
    }
    Bytes blob;
    blob.I32(static_cast<int64_t>(rows.data.size())).Raw(rows.data);
    return BlobOf(kKindConsoleScreen, blob.data);
}

void Put(Screen* screen, int column, int row, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        screen->cells[row][column + static_cast<int>(i)].character = static_cast<uint8_t>(text[i]);
}

// A page of the console: the window colours of its left and right halves from row 4
// to row 47, the menu bar's words on row 51.
Screen PageScreen(uint8_t left, uint8_t right,
                  const std::string& menu = "examine  inventory  sheet  journal  game") {
    Screen screen;
    for (int row = 4; row < 48; ++row) {
        for (int column = 0; column < kScreenColumns; ++column)
            screen.cells[row][column].background = column < 60 ? left : right;
    }
    Put(&screen, 0, kMenuBarRow, menu);
    return screen;
}

// A notice (a text message of class "notice").
Received NoticeOf(const std::string& text) {
    return BlobOf(kKindTextMessage, Bytes().WireString("notice").WireString(text).data);
}

// The HUD's health document (tag 0): Health, Stamina, StaminaLimit, Concentration.
Received HealthOf(int health, int stamina, int limit) {
    return DocumentBlob(0, {}, {{health}, {stamina}, {limit}, {100}});
}

// The action bar's document (tag 4): the slots' states and names.
Received ActionBar(const std::vector<int32_t>& states, const std::vector<std::string>& names) {
    return DocumentBlob(
        4, {names, std::vector<std::string>(names.size()), std::vector<std::string>(names.size())},
        {states});
}

// The session's request for a state (a new location, or a load done).
Received StateRequest() {
    Received entry;
    entry.type = Received::Type::kEvent;
    entry.event = Event{0, 3, 0, 0};
    return entry;
}

// Frames of the status line until the notice shown is the text (at most limit).
bool ShowsWithin(ConsoleView* view, const std::string& text, int limit) {
    for (int frame = 0; frame <= limit; ++frame) {
        if (view->Notice() == text) return true;
        view->Tick();
    }
    return false;
}

TEST(ConsoleView, EveryTextColourStandsOutOnEveryBackground) {
    EXPECT_DOUBLE_EQ(ContrastRatio(15, 0), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(4, 4), 1.0);
    for (int background = 0; background < 16; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            const TerminalColours c =
                MapColours(static_cast<uint8_t>(foreground), static_cast<uint8_t>(background));
            EXPECT_LT(c.background, 8) << foreground << " on " << background;
            EXPECT_GE(ContrastRatio(c.foreground, c.background), kLeastContrast)
                << foreground << " on " << background;
        }
    }
    const struct {
        uint8_t foreground, background;
        TerminalColours shown;
    } cases[] = {
        // Colour 1 on window colour 1 (several windows print so): white on blue.
        {1, 1, {15, 4}},
        {12, 0, {9, 0}},
        // Colour 1 on the ways window's colour 3: blue on cyan; cyan on the action
        // log's brown (yellow): black.
        {1, 3, {4, 6}},
        {3, 3, {0, 6}},
        {3, 6, {0, 3}},
        // The way out of the yard, magenta on cyan, is black there; the menu bar's
        // red and light magenta on blue are white.
        {5, 3, {0, 6}},
        {4, 1, {15, 4}},
        {13, 1, {15, 4}},
        // The menu's cyan on blue keeps its hue.
        {3, 1, {14, 4}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapColours(c.foreground, c.background), c.shown)
            << int{c.foreground} << " on " << int{c.background};
    }
}

TEST(ConsoleView, Windows1252BecomesUtf8) {
    EXPECT_EQ(Cp1252ToUtf8("Caf\xe9 \x80 5\x96"
                           "6"),
              "Caf\xc3\xa9 \xe2\x82\xac 5\xe2\x80\x93"
              "6");
    EXPECT_EQ(Cp1252Char(0x81), U' ');  // left out of the code page
    EXPECT_EQ(Cp1252Char(0x07), U' ');
    EXPECT_EQ(Cp1252Char(0xff), U'\u00ff');
}

// A terminal too small for the console: the message wraps between its words.
TEST(ConsoleView, TheSizeMessageWrapsBetweenWords) {
    const std::vector<std::string> whole = TooSmallRows(1000, 24);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NE(whole[0].find("this one is 1000 x 24. Make it larger"), std::string::npos);
    const std::vector<std::string> rows = TooSmallRows(80, 24);
    ASSERT_GE(rows.size(), 2u);
    std::string joined;
    for (const std::string& row : rows) {
        EXPECT_LE(Utf8Length(row), 80) << row;
        joined += (joined.empty() ? "" : " ") + row;
    }
    std::string expected = whole[0];
    expected.replace(expected.find("1000"), 4, "80");
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(TooSmallRows(30, 2).size(), 2u);
    EXPECT_TRUE(TooSmallRows(30, 0).empty());

    // The quit key's question comes first, where the player reads.
    const std::vector<std::string> asked = TooSmallRows(30, 24, kQuitQuestion);
    ASSERT_EQ(asked.size(), TooSmallRows(30, 24).size() + 3);
    EXPECT_EQ(asked[0], "Quit the game? y quits, any");
    EXPECT_EQ(asked[1], "other key goes on");
    EXPECT_EQ(asked[2], "");
    EXPECT_EQ(std::vector<std::string>(asked.begin() + 3, asked.end()), TooSmallRows(30, 24));
    EXPECT_EQ(TooSmallRows(30, 1, kQuitQuestion)[0], asked[0]);
}

// The key list and the hint's keys, kept between redraws, follow the keys set and
// the terminal's width.
TEST(ConsoleView, TheKeyListAndTheHintFollowTheKeysAndTheWidth) {
    ConsoleView view;
    EXPECT_EQ(view.KeysHint(), "arrows+Enter click  ? keys  q quit");
    EXPECT_EQ(view.HelpRows(120), ConsoleKeys().HelpRows(120));
    ConsoleKeys keys;
    keys.Bind({"StrafeLeft", "QuickSave", "Attack"}, {"16", "28", "17"}, "keyboard.cfg");
    view.SetKeys(keys);
    EXPECT_EQ(view.KeysHint(), "arrows+^G Enter click  ? keys  ^G q quit");
    ASSERT_NE(keys.HelpRows(40), keys.HelpRows(120));
    for (int width : {120, 40, 120})
        EXPECT_EQ(view.HelpRows(width), keys.HelpRows(width)) << width;
    view.ShowHelp(true);
    EXPECT_EQ(view.StatusLine(40), PadUtf8(keys.HelpRows(40)[0], 40));
}

// The view's keys: the belt shown takes the next key first, then the player's keys
// act; a stance they chose holds until x or a new location, and a click on the game's
// rows meanwhile says so on the status line.
TEST(ConsoleView, KeysActAndAStanceHoldsUntilX) {
    using K = ConsoleKey::Type;
    using A = ConsoleKeyAction::Type;
    ConsoleView view;
    ConsoleKeys keys;
    keys.Bind({"Forward", "Stop", "Inventory", "Defend"}, {"17", "45", "23", "18"}, "keyboard.cfg");
    view.SetKeys(keys);
    std::ostringstream errors;
    view.Take(BlobOf(kKindConsoleScreen, ScreenBlob(1, 3, "examine  inventory  sheet")), errors);
    EXPECT_EQ(view.MenuColumn("inventory"), 9);
    EXPECT_EQ(view.MenuColumn("sheet"), 20);
    EXPECT_EQ(view.MenuColumn("inv"), std::nullopt);

    view.ShowBelt();
    EXPECT_EQ(view.KeyAction({K::kCharacter, 'w'}).type, A::kNone);  // the belt put away
    EXPECT_FALSE(view.StanceHeld());
    EXPECT_EQ(view.ClickNotice(10), "");

    const ConsoleKeyAction attack = view.KeyAction({K::kCharacter, 'w'});
    EXPECT_EQ(attack.code, 152);
    EXPECT_TRUE(view.StanceHeld());
    EXPECT_EQ(view.ClickNotice(10), "a stance holds until x: the hero neither walks nor takes");
    // It stands whole beside the facts of the status line.
    EXPECT_LE(Utf8Length(view.ClickNotice(10)) + 2 +
                  Utf8Length("health 100  stamina 100/100  Moonday 30 January, year 1012"),
              120);
    EXPECT_EQ(view.ClickNotice(kMenuBarRow), "");
    EXPECT_EQ(view.KeyAction({K::kCharacter, 'i'}).type, A::kMenuClick);
    EXPECT_TRUE(view.StanceHeld());
    // Let go, the stance's note leaves the status line.
    view.SetNotice(view.ClickNotice(10));
    EXPECT_EQ(view.KeyAction({K::kCharacter, 'x'}).code, 157);
    EXPECT_FALSE(view.StanceHeld());
    EXPECT_EQ(view.Notice(), "");
    EXPECT_EQ(view.ClickNotice(10), "");
    // Defending steps nowhere: it ends a step's stance; a notice that came since stays.
    view.KeyAction({K::kCharacter, 'w'});
    view.SetNotice("the wolf falls dead");
    EXPECT_EQ(view.KeyAction({K::kCharacter, 'e'}).code, 156);
    EXPECT_FALSE(view.StanceHeld());
    EXPECT_EQ(view.Notice(), "the wolf falls dead");
    view.KeyAction({K::kCharacter, 'w'});
    view.SetNotice(view.ClickNotice(10));
    view.Take(StateRequest(), errors);
    EXPECT_FALSE(view.StanceHeld());
    EXPECT_EQ(view.Notice(), "") << "a new location ends the stance and its note";

    // The help: the key list on the status line and a box of what the keys do.
    view.ShowHelp(true);
    std::string box;
    for (const std::string& row : view.BoxRows())
        box += row + "\n";
    EXPECT_NE(box.find("holds until x"), std::string::npos) << box;
    view.ShowHelp(false);
    EXPECT_TRUE(view.BoxRows().empty());
}

// The page the screen shows, by its windows' colours; on it the page keys go back
// to the game page: i from the inventory, Esc from every page the menu bar opens.
TEST(ConsoleView, ThePageShownAndItsKeysBack) {
    using K = ConsoleKey::Type;
    using A = ConsoleKeyAction::Type;
    Screen inventory = PageScreen(0, 2);
    Put(&inventory, 63, 6, "Weapon:");
    Screen sheet = PageScreen(0, 2);
    Put(&sheet, 60, 5, "Combat schools:");
    const struct {
        const char* name;
        Screen screen;
        ConsolePage page;
        std::string inventoryKey;  // the menu word i clicks
        bool escapeBack;           // Esc clicks "game" (else it is the menu key)
    } cases[] = {
        {"game", PageScreen(0, 0), ConsolePage::kGame, "inventory", false},
        {"inventory", inventory, ConsolePage::kInventory, "game", true},
        {"sheet", sheet, ConsolePage::kSheet, "inventory", true},
        {"journal", PageScreen(3, 0), ConsolePage::kJournal, "inventory", true},
        {"item", PageScreen(2, 1), ConsolePage::kItem, "inventory", true},
        {"browse", PageScreen(1, 0), ConsolePage::kBrowse, "inventory", true},
        {"editor", PageScreen(0, 9, "save  undo  locations"), ConsolePage::kEditor, "inventory",
         false},
        {"unknown", PageScreen(0, 5), ConsolePage::kUnknown, "inventory", false},
    };
    ConsoleKeys keys;
    keys.Bind({"Inventory"}, {"23"}, "keyboard.cfg");
    for (const auto& c : cases) {
        EXPECT_EQ(PageOf(c.screen), c.page) << c.name;
        ConsoleView view;
        view.SetKeys(keys);
        EXPECT_EQ(view.Page(), ConsolePage::kUnknown);
        std::ostringstream errors;
        view.Take(ScreenOf(c.screen), errors);
        ASSERT_EQ(errors.str(), "") << c.name;
        EXPECT_EQ(view.Page(), c.page) << c.name;
        const ConsoleKeyAction i = view.KeyAction({K::kCharacter, 'i'});
        EXPECT_EQ(i.type, A::kMenuClick) << c.name;
        EXPECT_EQ(i.argument, c.inventoryKey) << c.name;
        const ConsoleKeyAction escape = view.KeyAction({K::kEscape, 0});
        if (c.escapeBack) {
            EXPECT_EQ(escape.type, A::kMenuClick) << c.name;
            EXPECT_EQ(escape.argument, "game") << c.name;
        } else {
            EXPECT_EQ(escape.type, A::kActionKey) << c.name;
            EXPECT_EQ(escape.code, 9) << c.name;
        }
    }
}

// j and l open their part of the tome and, while it shows, close it again; the
// other part's key shows the other part.
TEST(ConsoleView, TheTomesKeysOpenAndCloseTheirPart) {
    using K = ConsoleKey::Type;
    using A = ConsoleKeyAction::Type;
    ConsoleView view;
    ConsoleKeys keys;
    keys.Bind({"Journal"}, {"36"}, "keyboard.cfg");
    view.SetKeys(keys);
    std::ostringstream errors;
    auto show = [&](const std::string& address) {
        view.OpenTome(address);
        const std::optional<ConsoleView::TomeRequest> request = view.TakeTomeRequest();
        ASSERT_TRUE(request);
        view.Take(DocumentBlob(request->id, {{"Some text."}, {"A title"}}), errors);
        ASSERT_TRUE(view.TomeShown());
    };
    const ConsoleKeyAction journal = view.KeyAction({K::kCharacter, 'j'});
    EXPECT_EQ(journal.type, A::kTome);
    EXPECT_EQ(journal.argument, "J");
    show("J#EPI_Demo.3");  // a day of the journal
    EXPECT_EQ(view.KeyAction({K::kCharacter, 'j'}).type, A::kNone);
    EXPECT_FALSE(view.TomeShown());
    show("J");
    const ConsoleKeyAction quests = view.KeyAction({K::kCharacter, 'l'});
    EXPECT_EQ(quests.type, A::kTome);
    EXPECT_EQ(quests.argument, "Q");
    EXPECT_TRUE(view.TomeShown()) << "the journal shows until the quest log comes";
    show("Q#QST_WellRope");
    EXPECT_EQ(view.KeyAction({K::kCharacter, 'l'}).type, A::kNone);
    EXPECT_FALSE(view.TomeShown());
    EXPECT_EQ(errors.str(), "");
}

// The quick save: the status line says it is on its way, then that it is written
// (each save with its own time, so that a second one shows too), or shows the game's
// notice of its failure, or, after as many looks as it waits for, that no word came.
TEST(ConsoleView, TheQuickSaveSaysWhenItIsWritten) {
    ConsoleView view;
    std::ostringstream errors;
    EXPECT_FALSE(view.SavePending());
    view.SaveSent("quick");
    EXPECT_TRUE(view.SavePending());
    EXPECT_EQ(view.Notice(), "saving to the slot quick");
    view.CheckSave(false);
    EXPECT_EQ(view.Notice(), "saving to the slot quick");
    view.CheckSave(true, "10:42:07");
    EXPECT_FALSE(view.SavePending());
    // Written in the same frame: the note that it is on its way shows first.
    EXPECT_EQ(view.Notice(), "saving to the slot quick");
    for (int frame = 0; frame < ConsoleView::kNoticeFrames; ++frame)
        view.Tick();
    EXPECT_EQ(view.Notice(), "the game is saved in the slot quick at 10:42:07");
    view.SaveSent("quick");
    view.CheckSave(true, "10:42:12");
    for (int frame = 0; frame < ConsoleView::kNoticeFrames; ++frame)
        view.Tick();
    EXPECT_EQ(view.Notice(), "the game is saved in the slot quick at 10:42:12");

    view.SaveSent("quick");
    Bytes notice;
    notice.WireString("notice").WireString("The journey could not be written down: disk full");
    view.Take(BlobOf(kKindTextMessage, notice.data), errors);
    view.Take(BlobOf(kKindTextMessage, Bytes().WireString("saveFailed").WireString("quick").data),
              errors);
    EXPECT_FALSE(view.SavePending());
    view.CheckSave(true);
    for (int frame = 0; frame < ConsoleView::kNoticeFrames; ++frame)
        view.Tick();
    EXPECT_EQ(view.Notice(), "The journey could not be written down: disk full");
    EXPECT_EQ(view.NoticesWaiting(), 0u);

    view.SaveSent("quick");
    for (int look = 1; look < ConsoleView::kMostSaveChecks; ++look)
        view.CheckSave(false);
    EXPECT_TRUE(view.SavePending());
    view.CheckSave(false);
    EXPECT_FALSE(view.SavePending());
    for (int frame = 0; frame < ConsoleView::kNoticeFrames; ++frame)
        view.Tick();
    EXPECT_EQ(view.Notice(), "no word from the game of the save to the slot quick");
    EXPECT_EQ(errors.str(), "");
}

// The keyboard cursor: the arrows a cell, PgUp and PgDn ten rows, Home the first
// cell, End the menu bar's first; never off the game's rows.
TEST(ConsoleView, TheCursorKeysMoveAndStopAtTheEdges) {
    using K = ConsoleKey::Type;
    ConsoleView view;
    auto press = [&](ConsoleKey::Type type) {
        const ConsoleKeyAction action = view.KeyAction({type, 0});
        ASSERT_EQ(action.type, ConsoleKeyAction::Type::kMoveCursor);
        view.MoveCursor(action.dx, action.dy);
    };
    press(K::kPageDown);
    EXPECT_EQ(view.CursorRow(), kPageRows);
    press(K::kRight);
    press(K::kPageDown);
    press(K::kPageDown);
    press(K::kPageDown);
    EXPECT_EQ(view.CursorRow(), 4 * kPageRows);
    EXPECT_EQ(view.CursorColumn(), 1);
    press(K::kEnd);
    EXPECT_EQ(view.CursorRow(), kMenuBarRow);
    EXPECT_EQ(view.CursorColumn(), 0);
    press(K::kPageDown);
    EXPECT_EQ(view.CursorRow(), kMenuBarRow);
    press(K::kPageUp);
    EXPECT_EQ(view.CursorRow(), kMenuBarRow - kPageRows);
    press(K::kHome);
    EXPECT_EQ(view.CursorRow(), 0);
    EXPECT_EQ(view.CursorColumn(), 0);
    press(K::kPageUp);
    EXPECT_EQ(view.CursorRow(), 0);
}

// The action bar's document (HUD slot 4) names what the keys 1 to 4 do: the first
// four named slots, a disabled one in brackets, a byte of Windows-1252 as UTF-8.
TEST(ConsoleView, ActionSlotsFromTheActionBarDocument) {
    ConsoleView view;
    std::ostringstream errors;
    EXPECT_EQ(view.ActionSlots(), "");
    auto actionBar = [](std::initializer_list<int64_t> states,
                        std::initializer_list<std::string> names) {
        Bytes bar;
        bar.I32(4).I32(1).I32(static_cast<int64_t>(states.size()));
        for (int64_t state : states)
            bar.I32(state);
        bar.I32(0).I32(3).I32(static_cast<int64_t>(names.size()));
        for (const std::string& name : names)
            bar.WireString(name);
        bar.I32(0).I32(0);  // no icons, no descriptions
        return BlobOf(kKindDocument, bar.data);
    };
    EXPECT_TRUE(view.Take(actionBar({1, 2048, 0, 1, 1}, {"Goto", "Search", "", "Caf\xe9", "Trade"}),
                          errors));
    EXPECT_EQ(view.ActionSlots(), "1 Goto  2 (Search)  4 Caf\u00e9");
    EXPECT_TRUE(view.Take(actionBar({}, {"", "", "", ""}), errors));
    EXPECT_EQ(view.ActionSlots(), "");
    EXPECT_EQ(errors.str(), "");
}

// The belt (HUD slot 2) and the scythe's gems (slot 3) are one list: b shows it on
// the status line, and the next key is the belt's: a slot's digit sends "belt" with
// its item's reference, an empty slot's digit or any other key only puts it away.
TEST(ConsoleView, TheBeltShownUsesTheSlotOfTheNextDigit) {
    ConsoleView view;
    std::ostringstream errors;
    ConsoleKeyAction action;
    const ConsoleKey one{ConsoleKey::Type::kCharacter, '1'};
    EXPECT_FALSE(view.TakeBeltKey(one, &action));
    view.ShowBelt();
    EXPECT_NE(view.StatusLine(120).find("belt: nothing on it"), std::string::npos);
    EXPECT_TRUE(view.TakeBeltKey(one, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kNone);

    // Fields: slot, slot_over, slot_ref, tip_A, tip_B.
    EXPECT_FALSE(view.Take(DocumentBlob(2, {{"", "", ""},
                                            {"", "", ""},
                                            {"ITM_Mossdraught", "", "ITM_Rope.3"},
                                            {"Mossdraught", "", "Rope"},
                                            {"Drink it (slot 1)", "", ""}}),
                           errors));
    EXPECT_FALSE(
        view.Take(DocumentBlob(3, {{""}, {""}, {"ITM_Gem"}, {"Caf\xe9 gem"}, {""}}), errors));
    ASSERT_EQ(view.BeltSlots().size(), 4u);
    view.ShowBelt();
    EXPECT_EQ(view.BeltLine(),
              "belt, a digit uses:  1 Mossdraught: Drink it (slot 1)  3 Rope  4 Caf\u00e9 gem");
    EXPECT_NE(view.StatusLine(120).find("1 Mossdraught: Drink it"), std::string::npos);

    struct Case {
        int key;
        std::string reference;  // empty: nothing is sent
    };
    const Case cases[] = {{'1', "ITM_Mossdraught"}, {'2', ""}, {'3', "ITM_Rope.3"},
                          {'4', "ITM_Gem"},         {'5', ""}, {'w', ""}};
    for (const Case& c : cases) {
        view.ShowBelt();
        EXPECT_TRUE(view.TakeBeltKey({ConsoleKey::Type::kCharacter, c.key}, &action)) << c.key;
        EXPECT_FALSE(view.BeltShown()) << c.key;
        EXPECT_EQ(action.type, c.reference.empty() ? ConsoleKeyAction::Type::kNone
                                                   : ConsoleKeyAction::Type::kCommand)
            << c.key;
        if (!c.reference.empty()) {
            EXPECT_EQ(action.command, "belt");
            EXPECT_EQ(action.argument, c.reference);
        }
    }
    // Put away, the belt takes no key; a new belt redraws the line only while shown.
    EXPECT_FALSE(view.TakeBeltKey(one, &action));
    view.ShowBelt();
    EXPECT_TRUE(view.Take(DocumentBlob(2, {{}, {}, {}, {}, {}}), errors));
    EXPECT_EQ(view.BeltSlots().size(), 1u);
    EXPECT_TRUE(view.TakeBeltKey(one, &action));
    EXPECT_EQ(action.type, ConsoleKeyAction::Type::kCommand);
    EXPECT_EQ(action.argument, "ITM_Gem");
    EXPECT_EQ(errors.str(), "");
}

// Lines that come together show on the status line one after another, each for its
// frames (fewer while many wait), and every one goes into the log, whose box the
// key h shows, the newest last; the console's own answers show at once, the lines
// waiting after them; a held line stays until a key.
TEST(ConsoleView, LinesComingTogetherShowInTurnAndStayInTheLog) {
    using K = ConsoleKey::Type;
    ConsoleView view;
    std::ostringstream errors;
    const std::vector<std::string> burst = {"Edrith strikes home", "Edrith slays his foe",
                                            "the wolf falls dead",
                                            "cash: 50 more coins in the purse"};
    for (const std::string& line : burst)
        EXPECT_TRUE(view.Take(NoticeOf(line), errors));
    EXPECT_EQ(view.Notice(), burst[0]) << "the first line shows at once";
    EXPECT_EQ(view.NoticesWaiting(), 3u);
    EXPECT_LT(view.NoticeFrames(), ConsoleView::kNoticeFrames) << "several wait: each is shorter";
    for (size_t i = 1; i < burst.size(); ++i) {
        int frames = 0;
        while (view.Notice() == burst[i - 1] && frames < ConsoleView::kNoticeFrames + 1) {
            view.Tick();
            ++frames;
        }
        EXPECT_EQ(view.Notice(), burst[i]);
        EXPECT_GE(frames, ConsoleView::kLeastNoticeFrames) << burst[i - 1] << " shown too briefly";
    }
    EXPECT_EQ(view.NoticesWaiting(), 0u);
    // The last shows until the next comes, which, that long after, shows at once.
    for (int frame = 0; frame < 3 * ConsoleView::kNoticeFrames; ++frame)
        EXPECT_FALSE(view.Tick());
    EXPECT_EQ(view.Notice(), burst.back());
    view.Take(NoticeOf("journal: a new line is written"), errors);
    EXPECT_EQ(view.Notice(), "journal: a new line is written");

    // An answer to a key shows at once; a line that came behind it waits.
    view.Take(NoticeOf("the wolf bites"), errors);
    view.SetNotice("no save in the slot quick yet");
    EXPECT_EQ(view.Notice(), "no save in the slot quick yet");
    EXPECT_TRUE(ShowsWithin(&view, "the wolf bites", ConsoleView::kNoticeFrames));

    // The log: every line in order, the quit question left out.
    view.SetNotice(kQuitQuestion, false);
    std::vector<std::string> expected = burst;
    expected.insert(expected.end(), {"journal: a new line is written", "the wolf bites",
                                     "no save in the slot quick yet"});
    EXPECT_EQ(std::vector<std::string>(view.Log().begin(), view.Log().end()), expected);
    EXPECT_EQ(view.KeyAction({K::kCharacter, 'h'}).type, ConsoleKeyAction::Type::kNone);
    ASSERT_TRUE(view.LogShown());
    std::string box;
    for (const std::string& row : view.BoxRows())
        box += row + "\n";
    EXPECT_LT(box.find("Edrith slays his foe"), box.find("no save in the slot quick yet")) << box;
    // Any key closes it: h and Esc only close it, another key goes on to act.
    EXPECT_EQ(view.KeyAction({K::kUp, 0}).type, ConsoleKeyAction::Type::kNone);
    EXPECT_TRUE(view.LogShown()) << "Up scrolls";
    EXPECT_EQ(view.KeyAction({K::kCharacter, '1'}).code, 10);
    EXPECT_FALSE(view.LogShown());
    EXPECT_TRUE(view.BoxRows().empty());

    // The log keeps the latest lines; however many wait, each goes by in a few frames.
    for (size_t i = 0; i < ConsoleView::kMostLogLines + 5; ++i)
        view.QueueNotice("line " + std::to_string(i));
    EXPECT_EQ(view.Log().size(), ConsoleView::kMostLogLines);
    EXPECT_EQ(view.Log().back(), "line " + std::to_string(ConsoleView::kMostLogLines + 4));
    int frames = 0;
    while (view.NoticesWaiting() > 0 && frames < 100000) {
        view.Tick();
        ++frames;
    }
    EXPECT_LE(frames,
              static_cast<int>(ConsoleView::kMostLogLines + 5) * ConsoleView::kLeastNoticeFrames +
                  4 * ConsoleView::kNoticeFrames);

    // A held line (where a new game put the saves) stays until a key.
    const std::string moved = "lithtech: a new game on 'Users/demo': its saves before it are in X";
    view.HoldNotice(moved);
    view.Take(NoticeOf("The journey so far is written down."), errors);
    for (int frame = 0; frame < 5 * ConsoleView::kNoticeFrames; ++frame)
        view.Tick();
    EXPECT_TRUE(view.NoticeHeld());
    EXPECT_EQ(view.Notice(), moved);
    view.Take(HealthOf(100, 100, 100), errors);
    EXPECT_EQ(view.StatusLine(80), PadUtf8(moved, 80)) << "read whole, the facts giving way";
    view.KeyAction({K::kCharacter, 'z'});
    EXPECT_FALSE(view.NoticeHeld());
    EXPECT_TRUE(ShowsWithin(&view, "The journey so far is written down.", 1));
    EXPECT_EQ(errors.str(), "");
}

// A quick load: the lines of the game it leaves, waiting or still coming until the
// loaded game asks for its state, are not told after it (the log keeps them); the
// loaded game's lines are. A load the game refuses drops nothing that comes after.
TEST(ConsoleView, ALoadDropsTheLinesOfTheGameItLeaves) {
    ConsoleView view;
    std::ostringstream errors;
    const std::string moved = "lithtech: a new game on 'Users/demo': its saves before it are in X";
    view.HoldNotice(moved);
    for (const char* line : {"a snare snaps shut", "errand begun: a new rope for the well"})
        view.Take(NoticeOf(line), errors);
    ASSERT_EQ(view.NoticesWaiting(), 2u);
    view.LoadSent("quick");
    EXPECT_EQ(view.Notice(), "loading the slot quick");
    EXPECT_EQ(view.NoticesWaiting(), 0u);
    view.Take(NoticeOf("the wolf bites"), errors);
    view.Take(StateRequest(), errors);
    EXPECT_EQ(view.NoticesWaiting(), 0u) << "a line of the game left came before the state";
    view.Take(NoticeOf("bucket rises"), errors);
    EXPECT_TRUE(ShowsWithin(&view, "bucket rises", ConsoleView::kNoticeFrames));
    EXPECT_EQ(view.Log().back(), "bucket rises");
    EXPECT_NE(std::find(view.Log().begin(), view.Log().end(), "the wolf bites"), view.Log().end());

    // Refused: the lines that come go on to show, and the next journey drops none.
    view.LoadSent("quick");
    view.Take(BlobOf(kKindTextMessage, Bytes().WireString("loadFailed").WireString("").data),
              errors);
    view.Take(NoticeOf("the game could not be loaded"), errors);
    view.Take(NoticeOf("Whisperwood: the trees close in round Edrith"), errors);
    view.Take(StateRequest(), errors);
    EXPECT_TRUE(ShowsWithin(&view, "the game could not be loaded", ConsoleView::kNoticeFrames));
    EXPECT_TRUE(ShowsWithin(&view, "Whisperwood: the trees close in round Edrith",
                            ConsoleView::kNoticeFrames));
    EXPECT_EQ(errors.str(), "");
}

// The hero's death, told by his health of 0: the lines that came with it show first
// (the death's own line comes before the blow's), then the status line says that he
// is dead and which key goes on, and stays so. Risen, it goes.
TEST(ConsoleView, TheDeathIsToldWithTheKeyThatGoesOn) {
    ConsoleView view;
    std::ostringstream errors;
    view.Take(HealthOf(4, 30, 100), errors);
    EXPECT_FALSE(view.HeroDead());
    view.Take(NoticeOf("the wolf has killed its prey"), errors);
    view.Take(NoticeOf("the wolf bites"), errors);
    view.Take(NoticeOf("Edrith is bitten"), errors);
    view.Take(HealthOf(0, 0, 0), errors);
    EXPECT_TRUE(view.HeroDead());
    EXPECT_EQ(view.DeathNotice(), "the hero is dead: Esc opens the menu, whose choices raise him");
    EXPECT_TRUE(ShowsWithin(&view, "the wolf bites", ConsoleView::kNoticeFrames));
    EXPECT_TRUE(ShowsWithin(&view, "Edrith is bitten", ConsoleView::kNoticeFrames));
    EXPECT_TRUE(ShowsWithin(&view, view.DeathNotice(), ConsoleView::kNoticeFrames));
    // A later line shows, and the death comes back after it.
    view.Take(NoticeOf("the wolf slinks off"), errors);
    EXPECT_TRUE(ShowsWithin(&view, "the wolf slinks off", ConsoleView::kNoticeFrames));
    EXPECT_TRUE(ShowsWithin(&view, view.DeathNotice(), ConsoleView::kNoticeFrames + 1));
    EXPECT_EQ(std::count(view.Log().begin(), view.Log().end(), view.DeathNotice()), 1);
    view.Take(HealthOf(100, 100, 100), errors);
    EXPECT_FALSE(view.HeroDead());
    EXPECT_EQ(view.Notice(), "");
    for (int frame = 0; frame < 3 * ConsoleView::kNoticeFrames; ++frame)
        view.Tick();
    EXPECT_EQ(view.Notice(), "");
    EXPECT_EQ(errors.str(), "");
}

// Going through an exit ends a dialog that runs (the game's rule): with the dialog
// open or hidden, the action bar's Goto, or the second click on the focused way, is
// held back once with a word of it, and the same again goes. A way has no
// description of its own: the console says what it is.
TEST(ConsoleView, LeavingWhileADialogRunsIsSaidFirst) {
    using K = ConsoleKey::Type;
    using A = ConsoleKeyAction::Type;
    ConsoleView view;
    std::ostringstream errors;
    Screen game = PageScreen(0, 0);
    Put(&game, 0, 34, "Into the mill");
    for (int column = 0; column < 13; ++column)
        game.cells[34][column].foreground = 5;
    Put(&game, 0, kFocusLineRow, "Into the mill:");
    view.Take(ScreenOf(game), errors);
    view.Take(ActionBar({1}, {"Goto"}), errors);
    EXPECT_EQ(view.FocusName(), "Into the mill");
    EXPECT_EQ(view.FocusLineAddition(),
              "a way out of here: a second click or 1 Goto takes the hero through it");

    // No dialog: the key and the click go.
    EXPECT_EQ(view.KeyAction({K::kCharacter, '1'}).code, 10);
    EXPECT_TRUE(view.ClickAt(2, 34).send);

    view.Take(Interface("dialog_on"), errors);
    const std::optional<int32_t> request = view.TakeDialogRequest();
    ASSERT_TRUE(request);
    view.Take(DocumentBlob(*request, {{"Hobb"}, {"Rid us of the wolf."}, {""}, {"I will."}, {}}),
              errors);
    // While the box shows, the digits answer it: neither the hint's slots nor the
    // way's words offer 1 Goto.
    ASSERT_TRUE(view.DialogShown());
    EXPECT_EQ(view.ActionSlots(), "");
    EXPECT_EQ(view.FocusLineAddition(),
              "a way out of here: a second click takes the hero through it");
    // The second click held back: its word stands whole beside the facts.
    view.Take(HealthOf(100, 100, 100), errors);
    view.Take(DocumentBlob(5, {{"January"}, {"Moonday"}}, {{1012}, {0}, {0}, {0}}), errors);
    const ConsoleView::Click held = view.ClickAt(3, 34);
    EXPECT_FALSE(held.send);
    view.SetNotice(held.notice);
    EXPECT_EQ(view.StatusLine(120).find(
                  "leaving ends the dialog: a second click goes, a digit answers  "),
              0u)
        << view.StatusLine(120);
    EXPECT_TRUE(view.ClickAt(40, 10).send) << "a click elsewhere goes, and lets the held one go";
    ConsoleKeyAction hide;
    ASSERT_TRUE(view.TakeDialogKey({K::kEscape, 0}, &hide));
    ASSERT_TRUE(view.DialogHidden());
    EXPECT_EQ(view.ActionSlots(), "1 Goto");
    EXPECT_EQ(view.FocusLineAddition(),
              "a way out of here: a second click or 1 Goto takes the hero through it");
    const ConsoleKeyAction first = view.KeyAction({K::kCharacter, '1'});
    EXPECT_EQ(first.type, A::kNotice);
    EXPECT_EQ(first.argument, "leaving ends the dialog: 1 again goes, F2 shows it");
    EXPECT_EQ(view.KeyAction({K::kCharacter, '1'}).code, 10) << "the same key again goes";
    // Another key between: held back anew.
    EXPECT_EQ(view.KeyAction({K::kCharacter, '1'}).type, A::kNotice);
    view.KeyAction({K::kTab, 0});
    EXPECT_EQ(view.KeyAction({K::kCharacter, '1'}).type, A::kNotice);

    // The second click on the way, likewise; a click elsewhere goes at once.
    const ConsoleView::Click click = view.ClickAt(3, 34);
    EXPECT_FALSE(click.send);
    EXPECT_EQ(click.notice, "leaving ends the dialog: a second click goes, F2 shows it");
    EXPECT_TRUE(view.ClickAt(3, 34).send);
    EXPECT_TRUE(view.ClickAt(40, 10).send);
    // By the keyboard cursor, Enter (the key that clicks there) twice.
    view.SetCursor(3, 34);
    auto enter = [&] {
        EXPECT_EQ(view.KeyAction({K::kEnter, 0}).type, A::kClickCursor);
        return view.ClickAt(view.CursorColumn(), view.CursorRow()).send;
    };
    EXPECT_FALSE(enter());
    EXPECT_TRUE(enter()) << "the same click again by Enter goes";
    EXPECT_FALSE(enter());
    view.KeyAction({K::kTab, 0});
    EXPECT_FALSE(enter()) << "another key between: held back anew";

    // The dialog over (a new place), Goto goes at once.
    view.Take(StateRequest(), errors);
    EXPECT_EQ(view.KeyAction({K::kCharacter, '1'}).code, 10);
    EXPECT_EQ(errors.str(), "");
}

// While the shop is open the game lets only Trade act: another action key closes the
// shop first ("tomeoff", sent before the key); Trade goes to the game as it is.
TEST(ConsoleView, AnActionKeyOtherThanTradeClosesTheShopFirst) {
    using K = ConsoleKey::Type;
    ConsoleView view;
    std::ostringstream errors;
    view.Take(ActionBar({1, 1}, {"Goto", "Trade"}), errors);
    view.Take(Interface("shop_on"), errors);
    view.Shop().TakeSends();
    ASSERT_TRUE(view.Shop().Shown());
    EXPECT_EQ(view.KeyAction({K::kCharacter, '2'}).code, 11);
    EXPECT_TRUE(view.Shop().Shown()) << "Trade closes it in the game";
    EXPECT_TRUE(view.Shop().TakeSends().empty());
    EXPECT_EQ(view.KeyAction({K::kCharacter, '1'}).code, 10);
    EXPECT_FALSE(view.Shop().Shown());
    const std::vector<ShopSend> sends = view.Shop().TakeSends();
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].command, "tomeoff");
    EXPECT_EQ(errors.str(), "");
}

// A second click on the focus acts on it; where the action bar offers nothing for it,
// or only the shop's Trade (which a click does not do), the status line says that it
// does nothing; on the inventory page, that the wear key puts a thing on.
TEST(ConsoleView, ASecondClickThatDoesNothingSaysSo) {
    ConsoleView view;
    std::ostringstream errors;
    Screen game = PageScreen(0, 0);
    Put(&game, 40, 4, "Mill door");
    Put(&game, 0, 4, "Hobb, elder");
    Put(&game, 0, kFocusLineRow, "Mill door: The mill's oak door.");
    view.Take(ScreenOf(game), errors);
    view.Take(ActionBar({}, {}), errors);
    EXPECT_EQ(view.ClickAt(0, 4).notice, "") << "another name: a first click";
    const ConsoleView::Click click = view.ClickAt(44, 4);
    EXPECT_TRUE(click.send);
    EXPECT_EQ(click.notice, "Mill door: a second click does nothing here");
    Put(&game, 0, kFocusLineRow, "Hobb: The miller's hand.        ");
    view.Take(ScreenOf(game), errors);
    EXPECT_EQ(view.FocusLineAddition(), "") << "not a way";
    view.Take(ActionBar({1}, {"Trade"}), errors);
    EXPECT_EQ(view.ClickAt(1, 4).notice, "Hobb: a second click does not trade; 1 Trade does");
    view.Take(ActionBar({1}, {"Talk"}), errors);
    EXPECT_EQ(view.ClickAt(1, 4).notice, "") << "a second click that acts";

    Screen inventory = PageScreen(0, 2);
    Put(&inventory, 63, 6, "Weapon:");
    Put(&inventory, 0, 4, "Wayfarer's blade");
    Put(&inventory, 0, kFocusLineRow, "Wayfarer's blade: A plain blade.");
    view.Take(ScreenOf(inventory), errors);
    EXPECT_EQ(view.ClickAt(5, 4).notice, "Wayfarer's blade: chosen; t puts it on or takes it off");
    EXPECT_EQ(errors.str(), "");
}

TEST(ConsoleView, KeepsTheLastGoodScreenAndTheStatusFacts) {
    ConsoleView view;
    std::ostringstream errors;
    EXPECT_FALSE(view.HasScreen());
    EXPECT_TRUE(
        view.Take(BlobOf(kKindConsoleScreen, ScreenBlob(1, 1, "examine  inventory")), errors));
    EXPECT_FALSE(view.EditorPageShown());

    std::vector<uint8_t> bad = ScreenBlob(2, 2, "");
    bad.resize(bad.size() - 1);  // shorter than its length says
    EXPECT_FALSE(view.Take(BlobOf(kKindConsoleScreen, bad), errors));
    EXPECT_NE(errors.str().find("console screen refused"), std::string::npos);
    EXPECT_EQ(view.Screens(), 1);
    EXPECT_EQ(view.CurrentScreen().cells[0][0].background, 1);

    // Dropped with a line each: an unknown kind, a message too short for its form.
    EXPECT_FALSE(view.Take(BlobOf(77, {1, 2, 3}), errors));
    Received shortMessage;
    shortMessage.type = Received::Type::kBadMessage;
    shortMessage.id = 10;
    shortMessage.size = 6;
    EXPECT_FALSE(view.Take(shortMessage, errors));
    EXPECT_NE(errors.str().find("dropped: data 77 3 (an unknown kind)\n"), std::string::npos);
    EXPECT_NE(errors.str().find("dropped: bad message 10 6\n"), std::string::npos);
    EXPECT_EQ(view.CurrentScreen().cells[0][0].background, 1);

    EXPECT_TRUE(view.Take(BlobOf(kKindConsoleScreen, ScreenBlob(2, 1, "spot list")), errors));
    EXPECT_TRUE(view.EditorPageShown());
    // The same screen again changes nothing to redraw, though it counts as taken.
    EXPECT_FALSE(view.Take(BlobOf(kKindConsoleScreen, ScreenBlob(2, 1, "spot list")), errors));
    EXPECT_EQ(view.Screens(), 3);
    EXPECT_TRUE(view.EditorPageShown());

    Bytes health;  // tag 0: Health, Stamina, StaminaLimit, Concentration
    health.I32(0).I32(4);
    for (int v : {80, 45, 90, 100})
        health.I32(1).I32(v);
    health.I32(1).I32(0).I32(0);
    EXPECT_TRUE(view.Take(BlobOf(kKindDocument, health.data), errors));
    Bytes notice;
    notice.WireString("notice").WireString("The journey so far is written down.");
    EXPECT_TRUE(view.Take(BlobOf(kKindTextMessage, notice.data), errors));
    const std::string line = view.StatusLine(80);
    EXPECT_EQ(line.size(), 80u);
    EXPECT_EQ(line.rfind("The journey so far is written down.", 0), 0u) << line;
    EXPECT_NE(line.find("health 80  stamina 45/90"), std::string::npos) << line;
    EXPECT_EQ(view.StatusLine(20).size(), 20u);
    view.ShowHelp(true);
    EXPECT_EQ(view.StatusLine(120).rfind(view.HelpRows(120)[0], 0), 0u);
    view.ShowHelp(false);

    // A script's Print shows; an interface event of kind 4 does not.
    Bytes print;
    print.I32(1).I32(1).WireString("the wolf falls dead ").I32(0).I32(0);
    print.I32(2).I32(7).Raw("Message").I32(5).Raw("Print").I32(0);
    EXPECT_TRUE(view.Take(BlobOf(kKindCommand, print.data), errors));
    for (int frame = 0; frame < ConsoleView::kNoticeFrames; ++frame)
        view.Tick();
    EXPECT_EQ(view.Notice(), "the wolf falls dead");
    Bytes dialog;
    dialog.WireString("dialog_next").WireString("");
    EXPECT_FALSE(view.Take(BlobOf(kKindTextMessage, dialog.data), errors));
    EXPECT_EQ(view.Notice(), "the wolf falls dead");

    view.SetCursor(500, -3);
    EXPECT_EQ(view.CursorColumn(), kScreenColumns - 1);
    EXPECT_EQ(view.CursorRow(), 0);
}

}  // namespace
}  // namespace platform::client
