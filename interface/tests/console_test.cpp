// The interface record's console: notification and action log lines, the
// console frame (status bars, menu bar, focus line), drawing and clicks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/tests/registry_support.h"
#include "interface/console_screen.h"
#include "interface/db_interface.h"
#include "interface/location_editor.h"
#include "interface/tests/console_grid.h"
#include "interface/text_grid.h"
#include "script/script_switches.h"

namespace {

// Interned text gives equal atoms for equal strings, which lets the tests compare commands, ids
// and filters with EXPECT_EQ.
Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// A console started afresh for each test over a bare player, with no registry behind it. The
// interface holds a plain pointer to player_, so player_ is declared first and is destroyed after
// interface_.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { interface_test::StartInterface(interface_, &player_); }

    // The characters of a console window's row, trailing blanks removed.
    std::string Line(ConsoleWindow which, int row) {
        return interface_test::RowText(interface_.Window(which), row);
    }
    // The column and row count from the window's own corner, not from the grid's.
    int Attribute(ConsoleWindow which, int x, int row) {
        return interface_.Window(which).CellAt(x, row)->attribute;
    }

    DbPlayer player_;
    DbInterface interface_;
};

// Expects the layout and page state that OnCreated leaves. The journal covers grid rows 4 to 47 (4
// + 44 = 48), ending just above the status bars, which are drawn at row 48.
TEST_F(ConsoleTest, ResetLaysTheWindowsOut) {
    const TextWindow& journal = interface_.Window(kWinJournal);
    EXPECT_EQ(journal.x, 0);
    EXPECT_EQ(journal.y, 4);
    EXPECT_EQ(journal.width, 60);
    EXPECT_EQ(journal.height, 44);
    EXPECT_EQ(journal.windowColour, 3);
    EXPECT_EQ(journal.defaultAttribute, 5);
    const TextWindow& groups = interface_.Window(kWinEditorGroups);
    EXPECT_EQ(groups.windowColour, 9);
    EXPECT_EQ(groups.defaultAttribute, 0);
    EXPECT_EQ(interface_.GetConsoleMode(), kModeGame);
    EXPECT_TRUE(interface_.IsEditorReady());
}

// The notification's class colours only what is printed first. "Too_heavy" fills columns 0 to 8 in
// colour 4, and the ": " from column 9 on is back in colour 1. An empty value prints no ": " at
// all.
TEST_F(ConsoleTest, NotificationsColourTheirFirstPrint) {
    interface_.Notify(A("warning"), A("Too_heavy"), A("Sword"));
    EXPECT_EQ(Line(kWinNotifications, 0), "Too_heavy: Sword");
    EXPECT_EQ(Attribute(kWinNotifications, 0, 0), 4);
    EXPECT_EQ(Attribute(kWinNotifications, 9, 0), 1);

    interface_.Notify(A("interface"), A("tomeRefresh"), Atom());
    EXPECT_EQ(Line(kWinNotifications, 1), "tomeRefresh");
    EXPECT_EQ(Attribute(kWinNotifications, 0, 1), 1);

    // For chat the third argument is the speaker, printed first and on a row of its own; the
    // message follows on the next row, so one call uses two rows.
    interface_.Notify(A("chat"), A("Hello there"), A("Edrith"));
    EXPECT_EQ(Line(kWinNotifications, 2), "Edrith");
    EXPECT_EQ(Attribute(kWinNotifications, 0, 2), 12);
    EXPECT_EQ(Line(kWinNotifications, 3), "Hello there");
}

TEST_F(ConsoleTest, ChatLinesWrapBetweenWords) {
    TextWindow& window = interface_.Window(kWinNotifications);
    // Wrapping is switched on here by hand, and the cursor put at the top so that the speaker
    // takes row 0 and the message starts on row 1.
    window.wrap = true;
    window.cursorY = 0;
    window.cursorX = 0;
    // 55 characters, then a word that does not fit in the 60 columns.
    const std::string text = std::string(55, 'x') + " longword";
    // The 55 characters and the blank take 56 columns; the word's 8 more would reach 64, past the
    // width of 60, so the whole word moves to row 2.
    interface_.Notify(A("chat"), A(text.c_str()), A("Bran"));
    EXPECT_EQ(Line(kWinNotifications, 1), std::string(55, 'x'));
    EXPECT_EQ(Line(kWinNotifications, 2), "longword");
}

TEST_F(ConsoleTest, ANotificationOnTheLastRowScrolls) {
    // Thirteen lines fill rows 0 to 12 and leave the cursor on row 13, still blank, with nothing
    // scrolled yet.
    for (int i = 0; i < 13; ++i)
        interface_.Notify(A("notice"), A(("line" + std::to_string(i)).c_str()), Atom());
    EXPECT_EQ(Line(kWinNotifications, 0), "line0");
    EXPECT_EQ(interface_.Window(kWinNotifications).cursorY, 13);  // the last row
    // The fourteenth line is printed on row 13 and then everything moves up by one: "line0" is
    // gone, "line13" stands on row 12, and the last row is blank again for the next line.
    interface_.Notify(A("notice"), A("line13"), Atom());
    EXPECT_EQ(Line(kWinNotifications, 0), "line1");
    EXPECT_EQ(Line(kWinNotifications, 12), "line13");
    EXPECT_EQ(Line(kWinNotifications, 13), "");
    EXPECT_EQ(interface_.Window(kWinNotifications).cursorY, 13);
}

// The record's id is a link: its cells carry the command "debfoc" and the id as object, the pair a
// click would run. The id has 13 characters and " -> " has 4, so the verb starts at column 17 and,
// being 4 letters long, ends before column 21.
TEST_F(ConsoleTest, ActionLogLinesNameTheRecordAndAreHot) {
    player_.SetId(A("CHA_00_Edrith"));
    interface_.LogAction(&player_, A("action"), A("hits"), A("wolf"));
    EXPECT_EQ(Line(kWinActionLog, 0), "CHA_00_Edrith -> hits: wolf");
    EXPECT_EQ(Attribute(kWinActionLog, 0, 0), 3);
    EXPECT_EQ(interface_.Window(kWinActionLog).CellAt(0, 0)->command, A("debfoc"));
    EXPECT_EQ(interface_.Window(kWinActionLog).CellAt(0, 0)->object, A("CHA_00_Edrith"));
    EXPECT_EQ(Attribute(kWinActionLog, 17, 0), 11);
    EXPECT_EQ(Attribute(kWinActionLog, 21, 0), 1);  // ": " and the value

    // The line's class picks the verb's colour: 11 for "action" above, 1 for "sys".
    interface_.LogAction(&player_, A("sys"), A("rests"), Atom());
    EXPECT_EQ(Attribute(kWinActionLog, 17, 1), 1);
    // A chat line becomes a chat notification with the record as speaker.
    interface_.LogAction(&player_, A("chat"), A("Hi"), Atom());
    EXPECT_EQ(Line(kWinNotifications, 0), "CHA_00_Edrith");
}

TEST_F(ConsoleTest, BuildDrawsStatusMenuAndFocusOnlyWhileTheConsoleIsOn) {
    player_.Health = 100.0f;
    player_.StaminaLimit = 80.0f;
    player_.Stamina = 50.0f;
    // The console is still off, so building must leave the menu bar blank.
    interface_.BuildConsolePage();
    EXPECT_EQ(Line(kWinMenuBar, 0), "");

    interface_.SetConsoleOn(true);
    interface_.BuildConsolePage();
    // The bars fit one mark for 5 points: health 100 gives 20 stars, stamina 50 gives 10 more, and
    // the 30 points up to the stamina limit of 80 give 6 dashes. Health and stamina use the same
    // character, so only the colours at columns 0 and 20 tell them apart.
    EXPECT_EQ(Line(kWinStatusBars, 0),
              std::string(20, '*') + std::string(10, '*') + std::string(6, '-'));
    EXPECT_EQ(Attribute(kWinStatusBars, 0, 0), 11);
    EXPECT_EQ(Attribute(kWinStatusBars, 20, 0), 9);
    const std::string menu = Line(kWinMenuBar, 0);
    EXPECT_EQ(menu.substr(0, 46), "examine  inventory  sheet  journal  game  edit");
    EXPECT_EQ(menu.substr(60), "wait...  time...  day...        browse  message");
    EXPECT_EQ(interface_.Window(kWinMenuBar).CellAt(0, 0)->command, A("view"));
    EXPECT_EQ(interface_.Window(kWinMenuBar).CellAt(0, 0)->object, A("exam"));

    // Building fills the windows only; drawing puts them on the grid, the status bars at row 48
    // and the menu bar at row 51, and leaves an encoded screen.
    interface_.DrawConsole();
    EXPECT_EQ(TextGrid::CellAt(0, 51)->character, 'e');
    EXPECT_EQ(TextGrid::CellAt(0, 48)->character, '*');
    EXPECT_GT(EncodedScreenLength(), 0);
}

// A click is looked up in the cells of the grid, so the page must be built and drawn before there
// is a command to find.
TEST_F(ConsoleTest, ClicksRunTheCommandOfTheClickedCell) {
    interface_.SetConsoleOn(true);
    interface_.BuildConsolePage();
    interface_.DrawConsole();
    // "sheet" on the menu bar (row 51) starts at column 20.
    interface_.OnConsoleClick(20, 51);
    EXPECT_EQ(interface_.GetConsoleMode(), kModeSheet);
    EXPECT_TRUE(interface_.IsConsoleDirty());

    // The flag is cleared first because the click on "sheet" set it; a click that finds no command
    // must leave it clear.
    interface_.SetConsoleDirty(false);
    interface_.OnConsoleClick(5, 0);  // a blank cell
    interface_.OnConsoleClick(500, 0);
    EXPECT_FALSE(interface_.IsConsoleDirty());

    // Cells off the grid, the last value read as the unsigned 32-bit the
    // client sends, change nothing.
    interface_.RunConsoleCommand(A("view"), A("game"), 0);
    // With the mode known and the flag clear, a command run by mistake would show in one of the
    // two.
    interface_.SetConsoleDirty(false);
    // The grid's columns run from 0 to 119 and its rows from 0 to 52, so 120 and 53 are the first
    // values outside. 4294967295 is -1 in unsigned 32 bits.
    for (auto [x, y] : {std::pair<uint32_t, uint32_t>{120, 0}, {0, 53}, {4294967295u, 5}}) {
        interface_.OnConsoleClick(x, y);
        EXPECT_EQ(interface_.GetConsoleMode(), kModeGame);
        EXPECT_FALSE(interface_.IsConsoleDirty()) << x << " " << y;
    }
    // Before the game starts the grid has no cells: every click is outside it.
    TextGrid::Resize(0, 0);
    interface_.OnConsoleClick(20, 51);
    EXPECT_EQ(interface_.GetConsoleMode(), kModeGame);
    // The grid is static and keeps its size after the test, so the usual one is put back.
    TextGrid::Resize(120, 53);
}

TEST_F(ConsoleTest, ConsoleCommandsChangeThePageState) {
    std::vector<int> windows;
    // Each "message" switches between two windows, starting from 0, hence 1, 0, 1.
    for (int i = 0; i < 3; ++i) {
        interface_.RunConsoleCommand(A("message"), Atom(), 0);
        windows.push_back(interface_.GetMessageWindow());
    }
    EXPECT_EQ(windows, (std::vector<int>{1, 0, 1}));

    // "debup" goes back 48 rows and stops at 0: 100 becomes 52, while 10 becomes 0 and not -38.
    for (auto [from, to] : {std::pair{10, 0}, {100, 52}, {49, 1}, {48, 0}}) {
        interface_.SetListScroll(from);
        interface_.RunConsoleCommand(A("debup"), Atom(), 0);
        EXPECT_EQ(interface_.GetListScroll(), to) << from;
    }
    interface_.SetListScroll(0);

    // An unknown page name falls back to the game page. It comes last, after the journal, so that
    // the game mode is a real change and not a leftover.
    for (auto [page, mode] : {std::pair{"exam", kModeItem},
                              {"browse", kModeDatabase},
                              {"journal", kModeJournal},
                              {"nowhere", kModeGame}}) {
        interface_.RunConsoleCommand(A("view"), A(page), 0);
        EXPECT_EQ(interface_.GetConsoleMode(), mode) << page;
    }

    for (int i = 0; i < 3; ++i)
        interface_.RunConsoleCommand(A("debdn"), Atom(), 0);  // 3 x 48
    // Three steps down reach 144, and one up gives 96; the two after it reach 48 and then 0.
    interface_.RunConsoleCommand(A("debup"), Atom(), 0);
    EXPECT_EQ(interface_.GetListScroll(), 96);
    interface_.RunConsoleCommand(A("debup"), Atom(), 0);
    interface_.RunConsoleCommand(A("debup"), Atom(), 0);
    EXPECT_EQ(interface_.GetListScroll(), 0);

    interface_.RunConsoleCommand(A("debfoct"), A("weapon"), 0);
    EXPECT_EQ(interface_.GetKindFilter(), A("weapon"));
    // Choosing a family clears the kind filter set just before.
    interface_.RunConsoleCommand(A("debfoci"), A("item"), 0);
    EXPECT_EQ(interface_.GetFamilyFilter(), A("item"));
    EXPECT_EQ(interface_.GetKindFilter(), Atom());

    interface_.RunConsoleCommand(A("jrnup"), Atom(), 0);
    EXPECT_EQ(interface_.GetJournalScroll(), 0);
    interface_.RunConsoleCommand(A("jrndn"), Atom(), 0);
    EXPECT_EQ(interface_.GetJournalScroll(), 1);
    // No such quest record is made here; the id is kept as it was given.
    interface_.RunConsoleCommand(A("quelog"), A("QST_Tower"), 0);
    EXPECT_EQ(interface_.GetSelectedQuest(), A("QST_Tower"));

    interface_.SetConsoleDirty(false);
    interface_.RunConsoleCommand(A("puppet"), Atom(), 0);  // unknown: only a refresh
    EXPECT_TRUE(interface_.IsConsoleDirty());
}

TEST_F(ConsoleTest, TheEditorPageHoldsTheGameUntilCancel) {
    interface_.RunConsoleCommand(A("view"), A("edit"), 0);
    EXPECT_EQ(interface_.GetConsoleMode(), kModeEditor);
    EXPECT_TRUE(LocationEditor::IsActive());
    EXPECT_EQ(EditorActive, 1);  // the game shell runs the editor instead of ticks

    // On the first call from the game page "message" would give window 1; staying at 0 shows that
    // the editor page kept the command from the console.
    interface_.RunConsoleCommand(A("message"), Atom(), 0);  // goes to the editor
    EXPECT_EQ(interface_.GetMessageWindow(), 0);

    interface_.SetConsoleDirty(false);
    // "cancel" has to undo three things together: the page mode, the editor's own state and the
    // EditorActive switch. If the switch stayed at 1, the game would not tick again.
    interface_.RunConsoleCommand(A("cancel"), Atom(), 0);
    EXPECT_EQ(interface_.GetConsoleMode(), kModeGame);
    EXPECT_FALSE(LocationEditor::IsActive());
    EXPECT_EQ(EditorActive, 0);
    EXPECT_TRUE(interface_.IsConsoleDirty());
}

TEST_F(ConsoleTest, ALoadOnTheEditorPageLetsTheGameGo) {
    interface_.RunConsoleCommand(A("view"), A("edit"), 0);
    ASSERT_EQ(EditorActive, 1);
    interface_.OnCreated();  // what a load runs on the interface record
    EXPECT_EQ(interface_.GetConsoleMode(), kModeGame);
    EXPECT_FALSE(LocationEditor::IsActive());
    EXPECT_EQ(EditorActive, 0);  // the game ticks again
}

// The editor lists the definitions that exist at its reset (the console's,
// on every creation and load of an interface record); opening it lists
// nothing anew.
class LocationEditorClasses : public RegistryFixture {};

TEST_F(LocationEditorClasses, TheClassListIsTakenAtEachReset) {
    // The vector owns the definitions, while ReadBaseDefinitions is handed raw pointers to them,
    // so it has to outlive the calls below.
    std::vector<std::unique_ptr<DbGenericGenerator>> definitions;
    for (const char* id : {"PRP_Barrel", "PRP_Crate", "SPE_Spark"}) {
        definitions.push_back(std::make_unique<DbGenericGenerator>());
        definitions.back()->SetId(A(id));
        definitions.back()->Type = A("prop");
    }
    ASSERT_TRUE(ReadBaseDefinitions({definitions[0].get(), definitions[1].get()}));
    LocationEditor::Reset();
    EXPECT_EQ(LocationEditor::ClassCount(), 2);
    // A second read adds to the first, but the count stays 2 through the opening of the editor and
    // becomes 2 + 1 = 3 only at the next reset.
    ASSERT_TRUE(ReadBaseDefinitions({definitions[2].get()}));
    LocationEditor::SetActive(true, nullptr);
    EXPECT_EQ(LocationEditor::ClassCount(), 2);
    LocationEditor::SetActive(false, nullptr);
    LocationEditor::Reset();
    EXPECT_EQ(LocationEditor::ClassCount(), 3);
}

TEST(LocationEditorTest, KeysHoldMotionsAndSetStepAndMode) {
    // The editor's state is static and shared between tests, so the reset gives this one a known
    // start.
    LocationEditor::Reset();
    EXPECT_EQ(LocationEditor::Category(), A("PROPS"));
    EXPECT_TRUE(LocationEditor::CategoryIsGroup());
    EXPECT_EQ(LocationEditor::CategoryCode(), 1);
    EXPECT_EQ(LocationEditor::Filter(), -1);

    LocationEditor::OnKey('l');
    EXPECT_EQ(LocationEditor::HeldKey(), 'l');
    // The step keys do not replace the held motion: 'l' is still held after both '-' and '+'.
    LocationEditor::OnKey('-');
    EXPECT_FLOAT_EQ(LocationEditor::Step(), 0.1f);
    EXPECT_EQ(LocationEditor::HeldKey(), 'l');
    LocationEditor::OnKey('+');
    EXPECT_FLOAT_EQ(LocationEditor::Step(), 1.0f);
    LocationEditor::OnKey('R');
    EXPECT_EQ(LocationEditor::MotionMode(), 'R');
    // A blank takes the place of the held key, which ends the motion.
    LocationEditor::OnKey(' ');
    EXPECT_EQ(LocationEditor::HeldKey(), ' ');
    // 0x100 + 'u' is 0x175, whose low byte 0x75 is 'u' again.
    LocationEditor::OnKey(0x100 + 'u');  // only the low byte counts
    EXPECT_EQ(LocationEditor::HeldKey(), 'u');
    // Without a selected spot the held motion moves nothing.
    LocationEditor::MoveHeld();
    EXPECT_EQ(LocationEditor::SelectionName(), Atom());
}

}  // namespace
