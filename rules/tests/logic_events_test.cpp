/*
 * Fires event records and checks what follows, through Fire for the game as a whole and FireFor
 * for one character. A test edits the fields of records from the fixture, fires, and then compares
 * the action lines gathered in Lines() with an exact trace, so both the steps and their order are
 * pinned. Counters, the player's gold and the quest lists confirm what the lines can't show.
 * Lines() is shared and keeps growing, so a test clears it before each stage it wants to read
 * alone.
 */
#include "rules/logic_events.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/wfile.h"
#include "rules/logic_quests.h"
#include "testing/temp_folder.h"

#include "rules/tests/story_fixture.h"

namespace {

using story_test::A;
using story_test::Lines;
using story_test::Record;
using story_test::StateDrawing;

using Trace = std::vector<std::string>;

class EventTest : public story_test::StoryTest {
protected:
    void SetUp() override {
        StoryTest::SetUp();
        a_ = Record<DbEvent>("EVT_A");
        b_ = Record<DbEvent>("EVT_B");
        c_ = Record<DbEvent>("EVT_C");
        d_ = Record<DbEvent>("EVT_D");
        cost_ = Record<DbCost>("CST_A");
        reward_ = Record<DbReward>("RWD_A");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use these
        // pointers without checking them again.
        ASSERT_TRUE(a_ && b_ && c_ && d_ && cost_ && reward_);
    }
    // Appends to the list the event already has, so a second call for the same event would extend
    // it, not replace it. OnCreated comes last, when the operator and the whole list are in place.
    void SubEvents(DbEvent* e, const char* op, std::initializer_list<DbObject*> subs) {
        e->SubEventOp = A(op);
        for (DbObject* sub : subs)
            *e->SubEvents.AppendOne() = sub;
        e->OnCreated();
    }
    // The event fills every step of a firing.
    void FillEverything() {
        a_->Condition = Record("CND_A");
        *a_->SubEvents.AppendOne() = b_;
        a_->Cost = cost_;
        // With minimum and maximum equal, neither a modifier nor a draw can change the cost: it is
        // exactly 5 gold and 2 turns.
        cost_->GoldMin = cost_->GoldMax = 5;
        cost_->TimeMinTurns = cost_->TimeMaxTurns = 2;
        a_->Reward = reward_;
        // Without a modifier a reward pays its minimum, so setting GoldMin alone is enough to make
        // the gain exactly 7.
        reward_->GoldMin = 7;
        *a_->QuestsEnded.AppendOne() = Record("QST_OLD");
        *a_->QuestsStarted.AppendOne() = Record("QST_WELL");
        *a_->TriggersTriggered.AppendOne() = Record("TRG_A");
        *a_->TriggersUnTriggered.AppendOne() = Record("TRG_B");
        *a_->Command.AppendOne() = A("say");
        a_->STR_JournalAddText = A("TXT_Journal");
        a_->OnCreated();
        // TRG_B has to be triggered beforehand, or the firing would have nothing to untrigger and
        // its line could not be expected in the trace.
        Record<DbTrigger>("TRG_B")->Fire();
        // The quest it ends is under way for the player; the one it starts is new.
        QuestRules::StartFor(*Record<DbQuest>("QST_OLD"), player_);
        // Enough to pay the 5 gold. The lines of the trigger and the quest start above are dropped
        // next, so that a trace holds the firing alone.
        player_->InventoryCash = 20;
        Lines().clear();
    }

    DbEvent* a_ = nullptr;
    DbEvent* b_ = nullptr;
    DbEvent* c_ = nullptr;
    DbEvent* d_ = nullptr;
    DbCost* cost_ = nullptr;
    DbReward* reward_ = nullptr;
};

// The condition and the sub-event come before the cost, and the cost before the reward. Triggers
// and the closing of a quest show "-" even here, because they concern the whole game and not the
// character.
TEST_F(EventTest, FiringForACharacterRunsItsStepsInTheirOrder) {
    FillEverything();
    EXPECT_TRUE(a_->FireFor(player_));
    EXPECT_EQ(Lines(), (Trace{
                           "EVT_A triggered CHA_PLAYER",
                           "CND_A triggered CHA_PLAYER",
                           "EVT_B triggered CHA_PLAYER",
                           "CST_A executed CHA_PLAYER",
                           "RWD_A executed CHA_PLAYER",
                           "QST_OLD ended CHA_PLAYER",
                           "QST_OLD closed -",
                           "QST_WELL started CHA_PLAYER",
                           "TRG_A triggered -",
                           "TRG_B untriggered -",
                           "journal TXT_Journal CHA_PLAYER",
                       }));
    EXPECT_EQ(a_->TriggeredCount, 1);
    EXPECT_EQ(b_->TriggeredCount, 1);
    EXPECT_EQ(player_->InventoryCash, 20 - 5 + 7);
    EXPECT_EQ(player_->PenaltyTurns, 2);
    // Index 0 also proves the order: QST_OLD was first in the active list, so QST_WELL can be
    // first only if the old quest has left it.
    EXPECT_EQ(player_->QuestsActive.IndexOf(Record("QST_WELL")), 0);
    EXPECT_EQ(player_->QuestsDone.IndexOf(Record("QST_OLD")), 0);
    // The quests moved on: the event no longer holds for the player.
    EXPECT_FALSE(a_->TestFor(player_));
}

// Compared with the firing for a character, the cost and reward lines are missing and QST_OLD is
// closed without an "ended" line. The journal line still names the player, since the text is
// written for the players of the game.
TEST_F(EventTest, FiringForTheGameTakesNoCostAndGivesNoReward) {
    FillEverything();
    EXPECT_TRUE(a_->Fire());
    EXPECT_EQ(Lines(), (Trace{
                           "EVT_A triggered -",
                           "CND_A triggered -",
                           "EVT_B triggered -",
                           "QST_OLD closed -",
                           "QST_WELL started -",
                           "TRG_A triggered -",
                           "TRG_B untriggered -",
                           "journal TXT_Journal CHA_PLAYER",
                       }));
    EXPECT_EQ(player_->InventoryCash, 20);
    EXPECT_EQ(player_->PenaltyTurns, 0);
    // Fired, the event is dirty again. Its quests moved on, so it is false;
    // it holds again, for the game and for the player (not IsOnce), only with
    // the quest it ends under way and the one it starts not started.
    EXPECT_TRUE(a_->IsDirty());
    auto* old = Record<DbQuest>("QST_OLD");
    auto* well = Record<DbQuest>("QST_WELL");
    const struct {
        const char* what;
        int32_t oldActive, wellActive;
        bool holds;
    } rows[] = {
        {"as the firing left them", 0, 1, false},
        {"the quest it starts under way", 1, 1, false},
        {"the quest it ends done", 0, 0, false},
        {"both as before the firing", 1, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        old->IsActive = row.oldActive;
        // Keeps the two flags opposite, so that the old quest is either under way or done and
        // never both or neither.
        old->IsDone = 1 - row.oldActive;
        well->IsActive = row.wellActive;
        // The flags are written straight into the quests, which tells no reader. Without this call
        // Refresh could give the answer of the previous row.
        a_->Invalidate();
        EXPECT_EQ(a_->Refresh(), row.holds);
        EXPECT_EQ(a_->TestFor(player_), row.holds);
    }
}

// IsOnce counts a firing of either kind: after one Fire for the game, FireFor is refused for the
// player as well, and a refused firing leaves the count at 1.
TEST_F(EventTest, AnEventOnceFiredAnswersFalseAndLogsNothing) {
    a_->IsOnce = 1;
    a_->OnCreated();
    EXPECT_TRUE(a_->Fire());
    Lines().clear();
    EXPECT_FALSE(a_->Fire());
    EXPECT_FALSE(a_->FireFor(player_));
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(a_->TriggeredCount, 1);
}

// The outer two of three sub-events get half the share of the middle one, as when r x 2 / 32767 is
// rounded to the nearest index. 8191 gives 0.49995 and so index 0, 8192 gives 0.50002 and so index
// 1, and 24576 gives 1.50005 and so index 2. The rows test both sides of each border.
TEST_F(EventTest, RandomSubEventsDrawQuartersHalfAndQuarter) {
    SubEvents(a_, "rnd", {b_, c_, d_});
    const struct {
        int r;
        const char* fired;
    } rows[] = {{0, "EVT_B"},     {8191, "EVT_B"},  {8192, "EVT_C"},
                {24575, "EVT_C"}, {24576, "EVT_D"}, {32767, "EVT_D"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.r);
        Lines().clear();
        // Set anew for each row, because the firing uses up the draw and moves the generator on.
        SetRandomState(StateDrawing(row.r));
        EXPECT_TRUE(a_->Fire());
        EXPECT_EQ(Lines(), (Trace{"EVT_A triggered -", std::string(row.fired) + " triggered -"}));
    }
    // For a character the same draw picks among the holding ones.
    Lines().clear();
    SetRandomState(StateDrawing(24576));
    EXPECT_TRUE(a_->FireFor(player_));
    EXPECT_EQ(Lines(), (Trace{"EVT_A triggered CHA_PLAYER", "EVT_D triggered CHA_PLAYER"}));
}

TEST_F(EventTest, FirstFiresTheFirstTrueSubEventAndNoneWhenNoneIsTrue) {
    // Sub-events whose condition never holds (TimeFlags 0).
    DbCondition* never = Record<DbCondition>("CND_C");
    never->TimeFlags = 0;
    never->OnCreated();
    b_->Condition = never;
    b_->OnCreated();
    c_->Condition = never;
    c_->OnCreated();
    SubEvents(a_, "first", {b_, c_});
    // A "first" event with no true sub-event does not fire itself either: even its own line is
    // missing, so the choice is made before anything is logged.
    EXPECT_FALSE(a_->Fire());
    EXPECT_FALSE(a_->FireFor(player_));
    EXPECT_TRUE(Lines().empty());

    *a_->SubEvents.AppendOne() = d_;
    *a_->SubEvents.AppendOne() = Record("EVT_A");  // never reached: D comes first
    a_->OnCreated();
    EXPECT_TRUE(a_->Fire());
    EXPECT_EQ(Lines(), (Trace{"EVT_A triggered -", "EVT_D triggered -"}));
    // Counts don't go below zero, so a sum of 0 means that neither of the two skipped sub-events
    // fired.
    EXPECT_EQ(b_->TriggeredCount + c_->TriggeredCount, 0);
}

TEST_F(EventTest, RelaxedNeedsNothingOfItsSubEventsAndAllNeedsEveryOne) {
    DbCondition* never = Record<DbCondition>("CND_C");
    never->TimeFlags = 0;
    never->OnCreated();
    b_->Condition = never;
    b_->OnCreated();
    SubEvents(a_, "relaxed", {b_, c_});
    EXPECT_TRUE(a_->FireFor(player_));
    // Each sub-event checks itself: B does not fire.
    EXPECT_EQ(Lines(), (Trace{"EVT_A triggered CHA_PLAYER", "EVT_C triggered CHA_PLAYER"}));

    // The same two sub-events under "all": C holds but B does not, and one false answer is enough
    // to make D false.
    d_->SubEventOp = A("all");
    *d_->SubEvents.AppendOne() = b_;
    *d_->SubEvents.AppendOne() = c_;
    d_->OnCreated();
    EXPECT_FALSE(d_->Refresh());
    EXPECT_FALSE(d_->TestFor(player_));
}

// The lock overrides everything else about an ordinary event: it can't be tested true, can't be
// fired and counts as out of time even without a cost. IsStory exempts an event from it.
TEST_F(EventTest, ATimeLockStopsEveryEventButTheStory) {
    game_->LockTime = 1;
    EXPECT_FALSE(a_->TestFor(player_));
    EXPECT_FALSE(a_->FireFor(player_));
    EXPECT_TRUE(EventRules::IsOutOfTime(*a_, player_));

    b_->IsStory = 1;
    EXPECT_TRUE(b_->TestFor(player_));
    EXPECT_FALSE(EventRules::IsOutOfTime(*b_, player_));
}

TEST_F(EventTest, OutOfTimeCountsTheCostsOfTheSubEventsToo) {
    cost_->TimeMinTurns = 12;
    cost_->TimeMaxTurns = 12;
    a_->Cost = cost_;
    b_->Cost = cost_;
    SubEvents(a_, "", {b_});
    // The same cost record counts once for each event that names it: 12 turns for A and 12 for B
    // make 24.
    EXPECT_EQ(EventRules::EvaluateCosts(*a_, player_), 24);
    EXPECT_EQ(EventRules::EvaluateBaseCosts(*a_, player_), 24);
    game_->TimeLimit = 1;  // one day: 24 turns left
    // A cost that uses up exactly the time left still fits: 24 needed, 24 left. Once any time is
    // spent, fewer than 24 remain and the event is out of time.
    EXPECT_FALSE(EventRules::IsOutOfTime(*a_, player_));
    game_->TimeSpent = 1;
    EXPECT_TRUE(EventRules::IsOutOfTime(*a_, player_));
}

TEST_F(EventTest, AnEventThatReachesItselfAnswersFalseThereAndFiresOnce) {
    // Its own sub-event, directly and through another.
    SubEvents(a_, "relaxed", {a_, b_});
    // The loop now runs both from A to A and from A over B back to A. "relaxed" matters here,
    // since the false answer of the repeated event must not stop the outer firing.
    SubEvents(b_, "relaxed", {a_});
    EXPECT_TRUE(a_->Fire());
    EXPECT_EQ(Lines(), (Trace{"EVT_A triggered -", "EVT_B triggered -"}));
    EXPECT_EQ(a_->TriggeredCount, 1);
    EXPECT_EQ(b_->TriggeredCount, 1);
    Lines().clear();
    // A second firing right after the first shows that the mark against re-entry is lifted when a
    // firing ends; otherwise this would answer false.
    EXPECT_TRUE(a_->FireFor(player_));
    EXPECT_EQ(Lines(), (Trace{"EVT_A triggered CHA_PLAYER", "EVT_B triggered CHA_PLAYER"}));
    EXPECT_EQ(EventRules::EvaluateCosts(*a_, player_), 0);

    // Its own condition: it never holds.
    c_->Condition = c_;
    c_->OnCreated();
    Lines().clear();
    // Unlike a sub-event under "relaxed", a condition must be true, so the false answer given
    // inside the loop decides the whole event.
    EXPECT_FALSE(c_->Fire());
    EXPECT_FALSE(c_->TestFor(player_));
    EXPECT_FALSE(c_->FireFor(player_));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(EventTest, TheFrameOffersAnEventToAPlayerAndAutoEventsFireByThemselves) {
    OfferLocationEvent(a_, player_);
    EXPECT_EQ(Lines(), (Trace{"EVT_A triggered CHA_PLAYER"}));

    Lines().clear();
    b_->IsAuto = 1;
    b_->OnCreated();
    // OnCreated is what puts an auto event in the game's tick list. The calls to OnFrame below
    // stand in for the ticks, and each fires the event again because it is not IsOnce.
    EXPECT_GE(game_->ObjectsOnTick.IndexOf(b_), 0);
    b_->OnFrame();
    b_->OnFrame();
    EXPECT_EQ(Lines(), (Trace{"EVT_B triggered -", "EVT_B triggered -"}));
}

TEST_F(EventTest, ALoopIsOneLineInTheModuleLogNoMatterHowOftenItIsMet) {
    auto* loop = Record<DbEvent>("EVT_LOOP");
    ASSERT_TRUE(loop);
    SubEvents(loop, "relaxed", {loop});
    const test_support::TempFolder temp("event_loop");
    const std::string path = temp.File("server.log");
    {
        // The inner block destroys the WFile before the text is read back through a second stream.
        WFile log(path.c_str(), 1);
        CurrentLog->AttachFile(&log);
        const bool wasEnabled = CurrentLog->IsEnabled();
        CurrentLog->SetEnabled(true);
        EXPECT_TRUE(loop->Fire());
        EXPECT_TRUE(loop->FireFor(player_));
        CurrentLog->SetEnabled(wasEnabled);
        // The log holds the address of a local object, so it must let go of it before the block
        // ends.
        CurrentLog->AttachFile(nullptr);
    }
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string line = "DbEvent(EVT_LOOP) warning: the event is its own sub-event";
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos);
    // Searches from one character past the first match, so a second copy of the warning would be
    // found. The two firings above met the loop twice.
    EXPECT_EQ(text.find(line, first + 1), std::string::npos);
    // Nothing of it reaches the players.
    EXPECT_EQ(Lines(), (Trace{"EVT_LOOP triggered -", "EVT_LOOP triggered CHA_PLAYER"}));
}

}  // namespace
