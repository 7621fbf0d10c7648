/*
 * Checks how a trigger with a delay follows the game clock and passes its state on to a condition
 * that reads it. Fire turns the delay into a due time and puts the trigger on the game's
 * ObjectsOnTime list; NextPartOfDay moves the clock; when the due time comes, the trigger turns
 * true, leaves the list and marks the condition dirty. Tests read the results through Refresh, the
 * list and the recorded lines.
 */
#include "rules/logic_triggers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/tests/logic_fixture.h"

namespace {

using logic_test::A;
using logic_test::Lines;
using logic_test::Record;

class TriggerTest : public logic_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        trigger_ = Record<DbTrigger>("TRG_A");
        condition_ = Record<DbCondition>("CND_A");
        ASSERT_TRUE(trigger_ && condition_);
        // A condition that reads the trigger, to see its changes spread.
        condition_->TimeFlags = 15;
        *condition_->OnTriggered.AppendOne() = trigger_;
        // Called by hand once the fields are filled, so that the condition finds the trigger in
        // its list when it is set up.
        condition_->OnCreated();
    }
    // Being on this list is the sign of a pending wait; IndexOf gives a negative number for a
    // record that is not there.
    bool OnList() const { return game_->ObjectsOnTime.IndexOf(trigger_) >= 0; }

    DbTrigger* trigger_ = nullptr;
    DbCondition* condition_ = nullptr;
};

TEST_F(TriggerTest, ADelayOfTwoFiredAtNightIsTrueInTheSecondPartOfTheNextDay) {
    game_->Time = 3;
    trigger_->WaitTime = 2;
    // Fire returns whether the trigger is true now, not whether it was accepted: with a delay it
    // is triggered but still false.
    EXPECT_FALSE(trigger_->Fire());
    EXPECT_EQ(trigger_->IsTriggered, 1);
    // WaitTime changes its meaning here: before firing it is a delay, afterwards a count of day
    // parts since day 0.
    EXPECT_EQ(trigger_->WaitTime, 5);  // due: day 0 x 4 + part 3 + 2
    EXPECT_TRUE(OnList());
    EXPECT_FALSE(condition_->Refresh());

    // Now at 1 x 4 + 0 = 4, one short of the due 5; the next change reaches it.
    NextPartOfDay();
    EXPECT_EQ(game_->Time, 0);
    EXPECT_FALSE(trigger_->Refresh());
    NextPartOfDay();
    EXPECT_EQ(game_->Time, 1);
    EXPECT_EQ(game_->DaysSpent, 1);
    EXPECT_TRUE(trigger_->Refresh());
    EXPECT_EQ(trigger_->WaitTime, 0);
    EXPECT_FALSE(OnList());
    EXPECT_TRUE(condition_->IsDirty());
    EXPECT_TRUE(condition_->Refresh());
    // The clock notifies the triggers twice a change; the second finds no wait.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"TRG_A triggered -", "TRG_A true -"}));
}

TEST_F(TriggerTest, UntriggeringAWaitKeepsTheRestOfTheDelayForTheNextFiring) {
    trigger_->WaitTime = 3;
    trigger_->Fire();
    NextPartOfDay();
    trigger_->Untrigger();
    EXPECT_EQ(trigger_->IsTriggered, 0);
    // The due time is turned back into a delay: one of the three parts has passed, so two remain,
    // and the next firing counts them from its own moment.
    EXPECT_EQ(trigger_->WaitTime, 2);
    EXPECT_FALSE(OnList());
    EXPECT_FALSE(trigger_->Refresh());

    EXPECT_FALSE(trigger_->Fire());
    NextPartOfDay();
    EXPECT_FALSE(trigger_->Refresh());
    NextPartOfDay();
    EXPECT_TRUE(trigger_->Refresh());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"TRG_A triggered -", "TRG_A untriggered -",
                                                 "TRG_A triggered -", "TRG_A true -"}));
}

TEST_F(TriggerTest, FiringATrueTriggerAndUntriggeringAnIdleOneChangeNothing) {
    // Without a delay the trigger is true at once and never waits.
    EXPECT_TRUE(trigger_->Fire());
    EXPECT_TRUE(condition_->Refresh());
    Lines().clear();
    EXPECT_TRUE(trigger_->Fire());
    EXPECT_TRUE(trigger_->FireFor(hero_));
    EXPECT_TRUE(Lines().empty());

    trigger_->Untrigger();
    EXPECT_FALSE(trigger_->Refresh());
    EXPECT_FALSE(condition_->Refresh());
    EXPECT_EQ(trigger_->WaitTime, 0);
    // Emptied again so that only the second Untrigger, on a trigger already idle, is looked at.
    Lines().clear();
    trigger_->Untrigger();
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(trigger_->Refresh());
}

TEST_F(TriggerTest, ADueTimeInThePastIsNeverMet) {
    game_->DaysSpent = 2;
    // The due time lies three parts before the current one. The clock is compared for equality, so
    // later parts do not count as due, and the trigger stays on the list.
    trigger_->WaitTime = -3;
    trigger_->Fire();
    for (int i = 0; i < 8; ++i)
        NextPartOfDay();
    EXPECT_FALSE(trigger_->Refresh());
    EXPECT_TRUE(OnList());
}

TEST_F(TriggerTest, ALoadOrWorldLinkPutsAPendingWaitBackOnTheList) {
    trigger_->WaitTime = 2;
    trigger_->Fire();
    const int32_t due = trigger_->WaitTime;
    // What a load or the world link does: the lists emptied, every logic
    // record created again.
    game_->ObjectsOnTime = RecordArray();
    trigger_->OnCreated();
    EXPECT_TRUE(OnList());
    // The stored number is already a due time; adding the clock to it a second time would delay
    // the trigger.
    EXPECT_EQ(trigger_->WaitTime, due);
    NextPartOfDay();
    NextPartOfDay();
    EXPECT_TRUE(trigger_->Refresh());

    // A triggered trigger without a wait comes back true; an idle one false.
    DbTrigger* other = Record<DbTrigger>("TRG_B");
    other->IsTriggered = 1;
    // IsTrue is cleared so that the answer must come from IsTriggered and the missing wait.
    other->IsTrue = 0;
    other->OnCreated();
    EXPECT_TRUE(other->Refresh());
    other->IsTriggered = 0;
    other->IsTrue = 0;
    other->OnCreated();
    EXPECT_FALSE(other->Refresh());
    EXPECT_LT(game_->ObjectsOnTime.IndexOf(other), 0);
}

TEST_F(TriggerTest, CountsNearTheEndOfTheRangeDoNotOverflow) {
    game_->DaysSpent = INT32_MAX;
    // Both the day count times four and the added delay would pass the range of int32_t; the due
    // time is held at INT32_MAX instead.
    trigger_->WaitTime = INT32_MAX;
    trigger_->Fire();
    EXPECT_EQ(trigger_->WaitTime, INT32_MAX);
    trigger_->Untrigger();
    EXPECT_EQ(trigger_->IsTriggered, 0);
}

}  // namespace
