// The console in the running demo game: a click (message 14) goes to the
// player's interface and one game tick follows at once, whatever the Logic
// switch says; a click on a hot name focuses it and the forced tick sends the
// new screen; the wait commands of the menu bar advance the calendar in that
// tick; the editor's page holds the game until "cancel".

#include <vector>

#include "database/db_character.h"
#include "database/db_world.h"
#include "interface/db_interface.h"
#include "interface/location_editor.h"
#include "platform/client/client_message.h"
#include "script/script_switches.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"

namespace {

using platform::client::Received;

class DemoConsole : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        StartRunning();
        Command("vizzart_on");
        Command("sendblit");
        Poll();
    }
    void TearDown() override {
        LogicOff = 0;
        if (LocationEditor::IsActive()) LocationEditor::SetActive(false, nullptr);
        GameTest::TearDown();
    }

    void Command(const char* word) {
        Deliver(platform::client::BuildPanelRequest(0, "", word, "", ""));
    }
    // A click on the cell; what arrived with it.
    std::vector<Received> Click(uint32_t x, uint32_t y) {
        Deliver(platform::client::BuildConsoleClick(x, y));
        return Poll();
    }
    static int Screens(const std::vector<Received>& received) {
        int n = 0;
        for (const Received& item : received)
            n += item.type == Received::Type::kBlob && item.blob.kind == 1 ? 1 : 0;
        return n;
    }
    int64_t Ticks() const { return GameSession::Instance().TicksRun(); }
    // The calendar in turns within one week (6 turns a part of the day, four
    // parts a day).
    int32_t WeekTurn() {
        const DbGame* game = Game();
        return game->Turn + 6 * game->Time + 24 * game->Weekday;
    }
};

TEST_F(DemoConsole, AClickOnAHotNameFocusesItAndTheTickSendsTheScreen) {
    DbPlayer* hero = Player();
    ASSERT_NE(hero, nullptr);
    DbLocation* yard = static_cast<DbLocation*>(hero->Location);
    ASSERT_NE(yard, nullptr);
    ASSERT_GT(yard->Characters.Count(), 0);
    hero->Focus = nullptr;
    const int64_t before = Ticks();
    const std::vector<Received> received = Click(0, 4);  // the first character's name
    EXPECT_EQ(Ticks(), before + 1);
    EXPECT_EQ(Screens(received), 1);
    EXPECT_EQ(hero->Focus, yard->Characters[0]);
}

TEST_F(DemoConsole, ClicksOffTheHotCellsSendNothingButATickRuns) {
    for (auto [x, y] :
         {std::pair<uint32_t, uint32_t>{119, 50}, {120, 0}, {0, 53}, {4294967295u, 5}}) {
        const int64_t before = Ticks();
        const std::vector<Received> received = Click(x, y);
        EXPECT_EQ(Ticks(), before + 1) << x << " " << y;
        EXPECT_EQ(Screens(received), 0) << x << " " << y;
    }
}

TEST_F(DemoConsole, ClicksWorkWhileLogicIsOff) {
    LogicOff = 1;
    DbInterface* console = static_cast<DbInterface*>(Player()->Interface);
    ASSERT_NE(console, nullptr);
    const int64_t before = Ticks();
    Click(100, 51);  // "message" on the menu bar
    EXPECT_EQ(console->GetMessageWindow(), 1);
    EXPECT_EQ(Ticks(), before + 1);
    Frames(5);
    EXPECT_EQ(Ticks(), before + 1);  // Logic off: the frames tick no more
}

TEST_F(DemoConsole, TheWaitCommandsAdvanceTheCalendarInTheNextTick) {
    // "wait...", "time..." and "day..." on the menu bar.
    for (auto [x, turns] : {std::pair<uint32_t, int32_t>{60, 1}, {69, 6}, {78, 24}}) {
        const int32_t start = WeekTurn();
        Click(x, 51);
        EXPECT_EQ((WeekTurn() - start + 168) % 168, turns) << x;
    }
}

TEST_F(DemoConsole, TheEditorHoldsTheGameUntilCancel) {
    Click(42, 51);  // "edit" on the menu bar
    ASSERT_EQ(EditorActive, 1);
    const int64_t before = Ticks();
    Frames(5);
    EXPECT_EQ(Ticks(), before);  // the editor's motion runs instead of ticks
    Click(30, 51);               // "cancel" on the editor bar
    EXPECT_EQ(EditorActive, 0);
    Frames(5);
    EXPECT_GT(Ticks(), before + 2);
}

}  // namespace
