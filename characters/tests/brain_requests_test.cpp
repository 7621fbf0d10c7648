// The combat brain's requests: the priority rule, the builders' settings,
// cancelling, and the plan of a request with its prerequisites and
// follow-ups.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "characters/brain_requests.h"
#include "characters/tests/brain_fixture.h"
#include "foundation/log.h"
#include "testing/temp_folder.h"

namespace {

using BrainRequests = BrainTest;

// One row per submission. The loop fills the queue and sets running and lockAction before it
// submits, so a row doesn't depend on what the row above left behind.
struct PriorityCase {
    const char* name;
    int32_t running;   // running priority before the submission
    int queuedBefore;  // actions in the queue
    // A bit mask indexed by priority: priority p is blocked when bit p is set. 16 is 1 << 4 and
    // blocks priority 4, while 4 is 1 << 2 and blocks priority 2.
    int32_t lockAction;
    int32_t priority;
    bool accepted;
    // After a refusal this is the old running priority, and after an acceptance the submitted one.
    // The LockAction rows run on an empty queue at 0, so a blocked row ends at 0.
    int32_t runningAfter;
};

// With something queued, a submission must be strictly above the running priority: 8 over 7
// passes, 4 over 4 doesn't. With an empty queue the running priority counts for nothing, so 2 is
// taken although 9 is still noted. The lock test applies even then. In the last row, 36 modulo 32
// is 4, so bit 4 of the mask 16 blocks it.
TEST_F(BrainRequests, SubmitRequestFollowsThePriorityRule) {
    const PriorityCase cases[] = {
        {"a move during a strike", 4, 1, 0, 2, false, 4},
        {"a strike during a strike", 4, 1, 0, 4, false, 4},
        {"a dodge during a defence", 7, 1, 0, 8, true, 8},
        {"a recovery during a dodge", 8, 1, 0, 9, true, 9},
        {"an empty queue takes a lower priority", 9, 0, 0, 2, true, 2},
        {"an empty queue takes an equal priority", 4, 0, 0, 4, true, 4},
        {"a queue nobody claimed takes anything", 0, 2, 0, 2, true, 2},
        {"LockAction 16 blocks a strike", 0, 0, 16, 4, false, 0},
        {"LockAction 16 lets a move through", 0, 0, 16, 2, true, 2},
        {"LockAction 16 lets a dodge through", 0, 0, 16, 8, true, 8},
        {"LockAction 4 blocks a move", 0, 0, 4, 2, false, 0},
        {"LockAction 4 lets a strike through", 0, 0, 4, 4, true, 4},
        {"the lock bit is taken modulo 32", 0, 0, 16, 36, false, 0},
    };
    for (const PriorityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted node stays in the fake queue, so without this the rows that expect an empty
        // queue would start with the node of an earlier row.
        fake_.queued.clear();
        for (int i = 0; i < c.queuedBefore; ++i)
            fake_.Add(true);
        brain_->runningPriority = c.running;
        hero_->LockAction = c.lockAction;
        FakeNode* node = fake_.Add(false);
        PipeAction* answer = brain_->SubmitRequest(FakeActionQueue::Node(node), c.priority);
        EXPECT_EQ(answer != nullptr, c.accepted);
        // The submission takes the node over in either case: an accepted node lives on in the
        // queue, a refused one is destroyed, and the caller must not use it after a null answer.
        EXPECT_EQ(node->destroyed, !c.accepted);
        EXPECT_EQ(brain_->runningPriority, c.runningAfter);
        // An accepted node goes to the end, behind whatever was queued before.
        EXPECT_EQ(!fake_.queued.empty() && fake_.queued.back() == node, c.accepted);
    }
    // The expected vector takes its length from the recorded one, so this checks that each enqueue
    // used flags 0 without fixing how many there were.
    EXPECT_EQ(fake_.enqueueFlags, std::vector<int32_t>(fake_.enqueueFlags.size(), 0));
}

// Walks through the priorities to show that the mask touches only its own bit: 16 stops 4 and lets
// both its lower and higher neighbours pass.
TEST_F(BrainRequests, LockActionSixteenBlocksStrikesOnly) {
    hero_->LockAction = 16;
    for (int32_t priority : {2, 3, 4, 6, 7, 8, 9, 10}) {
        SCOPED_TRACE(priority);
        fake_.queued.clear();
        // Together with the emptied queue this rules out a refusal by the priority rule, which
        // leaves LockAction as the only possible cause.
        brain_->runningPriority = 0;
        PipeAction* node = FakeActionQueue::Node(fake_.Add(false));
        EXPECT_EQ(brain_->SubmitRequest(node, priority) != nullptr, priority != kPriorityStrike);
    }
}

TEST_F(BrainRequests, ANodeTheQueueRefusesIsLeftToTheQueue) {
    fake_.refuseEnqueue = true;
    // A stale value on an empty queue. It must end as 0, neither the old 4 nor the dodge's
    // priority, which shows that the reset happens before the enqueue and the claim only after it
    // succeeds.
    brain_->runningPriority = 4;
    FakeNode* node = fake_.Add(false);
    EXPECT_EQ(brain_->SubmitRequest(FakeActionQueue::Node(node), kPriorityDodge), nullptr);
    // Released once, by the queue; the brain neither destroys it again nor
    // takes the priority.
    EXPECT_TRUE(node->destroyed);
    // The fake counts destroy calls separately from the destroyed mark, so a second release by the
    // brain would show here.
    EXPECT_EQ(fake_.destroyCalls, 0);
    EXPECT_EQ(brain_->runningPriority, 0);  // the queue was empty
}

TEST_F(BrainRequests, WithoutAnActionQueueEverySubmissionIsRefused) {
    fake_.hasQueue = false;
    FakeNode* node = fake_.Add(false);
    EXPECT_EQ(brain_->SubmitRequest(FakeActionQueue::Node(node), kPriorityAction), nullptr);
    // No queue can take the node over here, so the submission itself has to destroy it.
    EXPECT_TRUE(node->destroyed);
    EXPECT_EQ(brain_->RequestMove(A("TL")), nullptr);
    EXPECT_EQ(brain_->RequestRecovery(A("Stagger")), nullptr);
    // The single node is the one the test added. The builders look for a queue before they create
    // a node, so there is nothing to clean up.
    EXPECT_EQ(fake_.nodes.size(), 1u);  // the builders made nothing
}

TEST_F(BrainRequests, OnlyAMoveKeepsTheLastStepDirection) {
    brain_->motion.lastDirection = 2;
    ASSERT_NE(brain_->RequestMove(A("FW")), nullptr);
    EXPECT_EQ(brain_->motion.lastDirection, 2);
    // Emptying the queue voids the move's running priority, so the cast can't be refused because
    // of the move.
    fake_.queued.clear();
    ASSERT_NE(brain_->RequestCast(A("CAST")), nullptr);
    // The move left the 2 in place, and the accepted cast replaces it with 8.
    EXPECT_EQ(brain_->motion.lastDirection, 8);
}

// The settings of the node a builder queued.
const PipeActionSettings& Queued(FakeActionQueue& fake) {
    // Needs at least one queued node, which is why callers first assert that the builder answered
    // non-null. The result refers into the node, so copy it if it has to be compared after later
    // requests.
    return fake.queued.back()->settings;
}

TEST_F(BrainRequests, BuildersSetTheirNodes) {
    // A raw speed of 4.0 is above 1.0, so the queued speed is its square root, 2.0.
    hero_->SpeedMove = 4.0f;
    ASSERT_NE(brain_->RequestMove(A("TL")), nullptr);
    EXPECT_STREQ(Queued(fake_).action.Text(), "MOVE:TL");
    EXPECT_FLOAT_EQ(Queued(fake_).speed, 2.0f);  // above 1.0 the square root
    EXPECT_EQ(Queued(fake_).displace, 1);
    EXPECT_EQ(Queued(fake_).interruptible, 1);
    EXPECT_EQ(Queued(fake_).nonBlocking, 1);

    // In combat the selected hand table names the moves.
    fake_.queued.clear();
    // Out of combat the action name starts with MOVE. In combat the prefix is the movement atom of
    // schools[schoolSlot].hands[schoolHand], here slot 2 and hand 1, so TH and TR give TH:TR.
    brain_->inCombat = 1;
    brain_->schoolSlot = 2;
    brain_->schoolHand = 1;
    brain_->schools[2].hands[1].movement = A("TH");
    hero_->SpeedMove = 0.5f;
    ASSERT_NE(brain_->MoveInDirection(A("TR")), nullptr);
    EXPECT_STREQ(Queued(fake_).action.Text(), "TH:TR");
    EXPECT_FLOAT_EQ(Queued(fake_).speed, 0.5f);  // no floor

    fake_.queued.clear();
    // A cast reads its own speed field and queues the action name without a prefix. Like the move
    // it has no floor, so 0.25 stays 0.25, but it doesn't displace the character.
    hero_->SpeedCast = 0.25f;
    ASSERT_NE(brain_->RequestCast(A("CAST_Fire")), nullptr);
    EXPECT_STREQ(Queued(fake_).action.Text(), "CAST_Fire");
    EXPECT_FLOAT_EQ(Queued(fake_).speed, 0.25f);
    EXPECT_EQ(Queued(fake_).displace, 0);
    EXPECT_EQ(brain_->runningPriority, kPriorityCast);
}

// The sign of the yaw picks the side, negative for TL and positive for TR, and its size must
// exceed the threshold. With a threshold of 10, a yaw of exactly 10 or -10 queues nothing.
TEST_F(BrainRequests, ATurnStepTurnsOnlyBeyondTheThreshold) {
    const struct {
        float yaw;
        const char* move;  // null: no step
    } cases[] = {{-30.0f, "MOVE:TL"}, {-10.0f, nullptr}, {10.0f, nullptr}, {25.0f, "MOVE:TR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        fake_.queued.clear();
        fake_.turn = Vec3(0.0f, c.yaw, 0.0f);
        brain_->TurnStep(10.0f);
        if (c.move) {
            ASSERT_EQ(fake_.queued.size(), 1u);
            EXPECT_STREQ(Queued(fake_).action.Text(), c.move);
        } else {
            EXPECT_TRUE(fake_.queued.empty());
        }
    }
}

// The root is taken only above 1.0 and the floor is applied to its result: 1.21 becomes 1.1, which
// already clears 0.8, while 0.5 stays 0.5 and is then raised to 0.8. A negative or NaN speed ends
// at the floor, so the comparison must be written in a way that NaN also falls to the floor.
TEST(RequestSpeed, SquareRootAboveOneThenTheFloor) {
    const struct {
        float raw;
        float floor;
        float speed;
    } cases[] = {{0.5f, 0.0f, 0.5f},  {1.0f, 0.0f, 1.0f},         {4.0f, 0.0f, 2.0f},
                 {0.5f, 0.8f, 0.8f},  {0.64f, 0.8f, 0.8f},        {1.21f, 0.8f, 1.1f},
                 {-3.0f, 0.7f, 0.7f}, {std::nanf(""), 0.7f, 0.7f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_FLOAT_EQ(RequestSpeed(c.raw, c.floor), c.speed);
    }
    EXPECT_FLOAT_EQ(RequestSpeed(9.0f), 3.0f);
    // Leaving the floor out is not the same as a floor of 0: the negative value comes back
    // unchanged.
    EXPECT_FLOAT_EQ(RequestSpeed(-2.0f), -2.0f);  // no floor
}

// Recovery is divided by 100, raised to at least 1.0 and then goes through the square root: 50
// gives 0.5 and so 1.0, 400 gives 4.0 and so 2.0, 900 gives 9.0 and so 3.0.
TEST_F(BrainRequests, RecoverySpeedIsRecoveryHundredthsRaisedToOne) {
    const struct {
        float recovery;
        float speed;
    } cases[] = {{50.0f, 1.0f}, {100.0f, 1.0f}, {400.0f, 2.0f}, {900.0f, 3.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recovery);
        // The recovery queued by the previous row holds the same priority and would refuse this
        // one, since an equal priority doesn't pass.
        fake_.queued.clear();
        hero_->Recovery = c.recovery;
        ASSERT_NE(brain_->RequestRecovery(A("Stagger")), nullptr);
        const PipeActionSettings& s = Queued(fake_);
        EXPECT_STREQ(s.action.Text(), "R:Stagger");
        EXPECT_FLOAT_EQ(s.speed, c.speed);
        EXPECT_EQ(s.displace, 1);
        EXPECT_EQ(s.interruptible, 0);
        EXPECT_EQ(s.nonBlocking, 0);
        EXPECT_EQ(brain_->runningPriority, kPriorityRecovery);
    }
}

// Two checks come one after the other. The builder's own check refuses both requests over 4 and 6,
// though 8 and 9 are higher, and a dodge over 8. What passes it still meets the priority rule in
// SubmitRequest, which refuses both over 9.
TEST_F(BrainRequests, RecoveryAndDodgeGiveWayToWhatRunsBeforeBuildingAnything) {
    // Refused beforehand, a builder makes no node at all.
    const struct {
        int32_t running;
        bool recovery;
        bool dodge;
    } cases[] = {{2, true, true}, {4, false, false}, {6, false, false},
                 {7, true, true}, {8, true, false},  {9, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running);
        for (bool recovery : {true, false}) {
            fake_.queued.clear();
            // The running priority counts only while something is queued; with an empty queue
            // every row would be accepted.
            fake_.Add(true);
            brain_->runningPriority = c.running;
            // Counted after the node above was added, so any growth comes from the builder.
            const size_t made = fake_.nodes.size();
            PipeAction* answer = recovery ? brain_->RequestRecovery(A("Stagger"))
                                          : brain_->RequestDodge(A("DODGE_L"), 1.0f);
            EXPECT_EQ(answer != nullptr, recovery ? c.recovery : c.dodge);
            // The cases the builder refuses by itself. It must do so before it creates a node, so
            // the count stays as it was.
            if (c.running == 4 || c.running == 6 || (!recovery && c.running == 8)) {
                EXPECT_EQ(fake_.nodes.size(), made);
            } else if (!answer) {
                // What is left is a running priority of 9: the node was built, then SubmitRequest
                // refused it and destroyed it.
                EXPECT_TRUE(fake_.nodes.back().destroyed);  // refused by the rule
            }
        }
    }
}

// Both builders take the square root and then their own floor from the rules: a dodge at 0.5 is
// raised to 0.8, a defence at 9.0 gives 3.0, well above 0.9. The clip runs from 0 to the drawn
// value.
TEST_F(BrainRequests, DodgeAndDefendSpeedsHaveTheirFloorsAndClips) {
    TheRulesConstants.SpeedMinAbsoluteDodge = 0.8f;
    TheRulesConstants.SpeedMinAbsoluteDefend = 0.9f;
    clips_.clip = 0.2f;
    ASSERT_NE(brain_->RequestDodge(A("DODGE_L"), 0.5f), nullptr);
    EXPECT_FLOAT_EQ(Queued(fake_).speed, 0.8f);
    EXPECT_FLOAT_EQ(Queued(fake_).clipStart, 0.0f);
    EXPECT_FLOAT_EQ(Queued(fake_).clipEnd, ClipDraws::ClipOf(0.2f));
    // A dodge is queued as not interruptible, whereas the defence below is.
    EXPECT_EQ(Queued(fake_).interruptible, 0);
    EXPECT_EQ(Queued(fake_).nonBlocking, 0);

    fake_.queued.clear();
    clips_.clip = 0.4f;
    ASSERT_NE(brain_->RequestDefend(A("DEFEND_H"), 9.0f), nullptr);
    EXPECT_FLOAT_EQ(Queued(fake_).speed, 3.0f);
    EXPECT_FLOAT_EQ(Queued(fake_).clipEnd, ClipDraws::ClipOf(0.4f));
    EXPECT_EQ(Queued(fake_).interruptible, 1);
    EXPECT_FLOAT_EQ(brain_->lastClip, ClipDraws::ClipOf(0.4f));

    // A refused defence leaves the last clip alone.
    brain_->runningPriority = kPriorityRecovery;
    // A draw unlike the earlier 0.4, so a refused defence that stored its clip would be noticed.
    // The accepted defence is still queued, so the recovery priority set above does count.
    clips_.clip = 0.9f;
    EXPECT_EQ(brain_->RequestDefend(A("DEFEND_H"), 1.0f), nullptr);
    EXPECT_FLOAT_EQ(brain_->lastClip, ClipDraws::ClipOf(0.4f));
}

// Each builder tests for death before it creates a node, so the fake holds none at all.
// RequestAction takes a finished node instead, answers with that same node and claims its priority
// even for a dead character.
TEST_F(BrainRequests, ADeadCharacterOnlyRunsGenericActions) {
    hero_->IsDead = 1;
    EXPECT_EQ(brain_->RequestMove(A("FW")), nullptr);
    EXPECT_EQ(brain_->RequestCast(A("CAST")), nullptr);
    EXPECT_EQ(brain_->RequestDefend(A("DEFEND"), 1.0f), nullptr);
    EXPECT_EQ(brain_->RequestDodge(A("DODGE"), 1.0f), nullptr);
    EXPECT_EQ(brain_->RequestRecovery(A("Stagger")), nullptr);
    EXPECT_EQ(brain_->RequestStrike(HitOutcome()), nullptr);
    EXPECT_TRUE(fake_.nodes.empty());
    FakeNode* play = fake_.Add(false);
    EXPECT_EQ(brain_->RequestAction(FakeActionQueue::Node(play)), FakeActionQueue::Node(play));
    EXPECT_EQ(brain_->runningPriority, kPriorityAction);
}

class BrainStrikes : public BrainTest {
protected:
    // The base set-up has to run first because it provides brain_. Afterwards slot 0, hand 0 holds
    // exactly one enabled move, so 0 is the only valid entry there.
    void SetUp() override {
        BrainTest::SetUp();
        SchoolHand& hand = brain_->schools[0].hands[0];
        hand.ability = A("SKL_Sword");
        SchoolMove* move = hand.moves.AppendOne();
        move->name = A("OH:Slash");
        move->enabled = 1;
    }
};

TEST_F(BrainStrikes, WithoutASelectedEnabledEntryNothingIsStruck) {
    // With one entry in the table, -1 lies before it, 1 is just past the end and 7 far beyond;
    // each must be refused without reading the table.
    for (int32_t entry : {-1, 1, 7}) {
        brain_->schoolMove = entry;
        EXPECT_EQ(brain_->RequestStrike(HitOutcome()), nullptr);
    }
    brain_->schoolMove = 0;
    brain_->schools[0].hands[0].moves[0].enabled = 0;
    EXPECT_EQ(brain_->RequestStrike(HitOutcome()), nullptr);
    // Entry 0 is still selected, but this slot was given no moves.
    brain_->schoolSlot = 5;
    EXPECT_EQ(brain_->RequestStrike(HitOutcome()), nullptr);
    EXPECT_EQ(brain_->strikeCount, 0);
    // These refusals come before the clip is rolled, so the last clip stays 0. A strike refused by
    // the priority rule does change it, as the combination test shows.
    EXPECT_FLOAT_EQ(brain_->lastClip, 0.0f);
    EXPECT_TRUE(fake_.nodes.empty());
}

TEST_F(BrainStrikes, ACombinationStartsEachStrikeWhereTheLastOneEnded) {
    HitOutcome hit;
    hit.Speed = 0.5f;
    hit.Target = hero_;
    ASSERT_NE(brain_->RequestStrike(hit), nullptr);
    // A copy, because Queued refers to whatever node is last in the queue at the time of the call.
    const PipeActionSettings first = Queued(fake_);
    EXPECT_STREQ(first.action.Text(), "OH:Slash");
    // The hit's speed of 0.5 is below the strike floor in the rules, so the floor is used.
    EXPECT_FLOAT_EQ(first.speed, TheRulesConstants.SpeedMinAbsoluteStrike);
    EXPECT_FLOAT_EQ(first.clipStart, 0.0f);
    EXPECT_FLOAT_EQ(first.clipEnd, ClipDraws::ClipOf(0.3f));
    EXPECT_EQ(first.displace, 1);
    EXPECT_EQ(brain_->strikeCount, 1);
    EXPECT_EQ(brain_->strike.Target, hero_);

    // While the first one plays, a second is refused but still rolls its clip.
    clips_.clip = 0.6f;
    // The first strike is still queued and an equal priority doesn't pass. Only accepted strikes
    // are counted, so strikeCount stays at 1.
    EXPECT_EQ(brain_->RequestStrike(hit), nullptr);
    EXPECT_EQ(brain_->strikeCount, 1);
    EXPECT_FLOAT_EQ(brain_->lastClip, ClipDraws::ClipOf(0.6f));

    fake_.queued.clear();
    clips_.clip = 0.8f;
    hit.Speed = 4.0f;
    ASSERT_NE(brain_->RequestStrike(hit), nullptr);
    EXPECT_FLOAT_EQ(Queued(fake_).clipStart, ClipDraws::ClipOf(0.6f));
    EXPECT_FLOAT_EQ(Queued(fake_).clipEnd, ClipDraws::ClipOf(0.8f));
    EXPECT_FLOAT_EQ(Queued(fake_).speed, 2.0f);
    EXPECT_EQ(brain_->strikeCount, 2);
}

// The running request and two waiting ones, each of its own action.
class BrainCancel : public BrainTest {
protected:
    void SetUp() override {
        BrainTest::SetUp();
        Prepare();
    }
    // Puts the brain back into the same busy state, so the loops can call it once per row. The
    // fields a cancel clears get non-zero values here, or a cancel that forgot one would go
    // unnoticed.
    void Prepare() {
        brain_->queue = ActionRequestArray();
        brain_->current = RequestOf(&running_);
        *brain_->queue.AppendOne() = RequestOf(&waiting_, 1);
        *brain_->queue.AppendOne() = RequestOf(&waiting_, 2);
        brain_->travelling = 1;
        brain_->lastClip = 0.5f;
        brain_->performed = 1;
        // Keeps the action queue from being empty, so the running priority each test sets is in
        // force. Repeated calls add more nodes, which does no harm because only emptiness matters.
        fake_.Add(true);
    }
    // Two separate actions, so finishedWith tells whether the current request or the waiting ones
    // were finished. Both waiting requests share one action and differ by their param.
    TestAction running_{"ACT_Running"};
    TestAction waiting_{"ACT_Waiting"};
};

// An unforced cancel has two halves. The waiting requests, the walk and the last clip go in any
// case. The current request, its priority and its performed mark stay while one of these
// priorities runs, the queue isn't told to stop, and the answer is false.
TEST_F(BrainCancel, ANonForcedCancelKeepsWhatOnlyForceMayStop) {
    for (int32_t running : {4, 6, 7, 8, 9, 10}) {
        SCOPED_TRACE(running);
        Prepare();
        brain_->runningPriority = running;
        EXPECT_FALSE(brain_->CancelActions(false));
        EXPECT_EQ(brain_->current.action, &running_);
        EXPECT_EQ(brain_->runningPriority, running);
        EXPECT_EQ(brain_->performed, 1);
        EXPECT_EQ(brain_->queue.Count(), 0);
        EXPECT_EQ(brain_->travelling, 0);
        EXPECT_FLOAT_EQ(brain_->lastClip, 0.0f);
        // One entry for each of the two waiting requests, both finished with 0.
        EXPECT_EQ(waiting_.finishedWith, (std::vector<int>{0, 0}));
        EXPECT_TRUE(running_.finishedWith.empty());
        EXPECT_TRUE(fake_.stops.empty());
        // The record grows across rows, so without this the second row would find four entries
        // instead of two.
        waiting_.finishedWith.clear();
        brain_->current = ActionRequest();
        brain_->runningPriority = 0;
    }
}

// At priorities 0, 2 and 3 the unforced cancel also ends the current request: it is finished once
// with 0, the priority and the performed mark are cleared, and the queue gets exactly one stop,
// marked as not forced.
TEST_F(BrainCancel, AMoveOrAScriptedActionIsAlwaysCancelled) {
    for (int32_t running : {0, 2, 3}) {
        SCOPED_TRACE(running);
        Prepare();
        fake_.stops.clear();
        brain_->runningPriority = running;
        EXPECT_TRUE(brain_->CancelActions(false));
        EXPECT_TRUE(brain_->current.IsEmpty());
        EXPECT_EQ(brain_->performed, 0);
        EXPECT_EQ(brain_->runningPriority, 0);
        EXPECT_EQ(running_.finishedWith, std::vector<int>{0});
        EXPECT_EQ(fake_.stops, std::vector<bool>{false});
        running_.finishedWith.clear();
    }
}

TEST_F(BrainCancel, AForcedCancelStopsEverythingAndAnswersTheQueue) {
    brain_->runningPriority = kPriorityRecovery;
    // The forced cancel returns the queue's answer to the stop, not whether the brain let go of
    // its requests. With a refusing queue it returns false, yet the current and both waiting
    // requests are finished.
    fake_.stopAnswer = false;
    EXPECT_FALSE(brain_->CancelActions(true));
    EXPECT_EQ(fake_.stops, std::vector<bool>{true});
    EXPECT_TRUE(brain_->current.IsEmpty());
    EXPECT_EQ(brain_->runningPriority, 0);
    EXPECT_EQ(running_.finishedWith.size(), 1u);
    EXPECT_EQ(waiting_.finishedWith.size(), 2u);
}

// While the brain isn't travelling the call does nothing, and even the waiting requests stay.
// While it is, the cancel is forced, so it ends a strike that an unforced cancel would keep.
TEST_F(BrainCancel, CancelIfBusyActsOnlyWhileTravelling) {
    brain_->runningPriority = kPriorityStrike;
    brain_->travelling = 0;
    EXPECT_FALSE(brain_->CancelIfBusy());
    EXPECT_EQ(brain_->queue.Count(), 2);
    brain_->travelling = 1;
    EXPECT_TRUE(brain_->CancelIfBusy());
    EXPECT_TRUE(brain_->current.IsEmpty());
    EXPECT_EQ(fake_.stops, std::vector<bool>{true});
}

TEST_F(BrainCancel, TheGameCancelsACharacterOfALocationLeftBehindByForce) {
    brain_->runningPriority = kPriorityStrike;
    GetGameServices().cancelAllActions(hero_);
    EXPECT_TRUE(brain_->current.IsEmpty());
    EXPECT_EQ(fake_.stops, std::vector<bool>{true});
    // The service accepts any object. One that is no character is ignored, so the number of stops
    // stays at 1.
    GetGameServices().cancelAllActions(&running_);  // not a character: nothing
    EXPECT_EQ(fake_.stops.size(), 1u);
}

// The params of the plan's requests, in order.
std::vector<int32_t> Params(const ActionRequestArray& plan) {
    // The params serve as labels: each planned request gets its own number, so a plan can be
    // compared as a plain list.
    std::vector<int32_t> params;
    for (int32_t i = 0; i < plan.Count(); ++i)
        params.push_back(plan[i].param);
    return params;
}

// The before and after hooks receive a copy of the request and overwrite it with the one to plan
// next to it. The planned neighbour is expanded in turn, so asking for talk (3) pulls in open (2)
// and through it walk (1).
TEST_F(BrainRequests, ExpandRequestPlansPrerequisitesThenTheRequestThenFollowUps) {
    TestAction walk("ACT_Walk");
    TestAction open("ACT_Open");
    TestAction talk("ACT_Talk");
    TestAction wave("ACT_Wave");
    // talk (3) needs open (2), which needs walk (1); after talk comes wave (4),
    // after which nothing.
    open.before = [&](ActionRequest& r) { r = RequestOf(&walk, 1); };
    talk.before = [&](ActionRequest& r) {
        EXPECT_EQ(r.param, 3);  // a copy of the request
        r = RequestOf(&open, 2);
    };
    talk.after = [&](ActionRequest& r) { r = RequestOf(&wave, 4); };
    EXPECT_EQ(Params(brain_->ExpandRequest(RequestOf(&talk, 3))),
              (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Params(brain_->ExpandRequest(RequestOf(&wave, 7))), std::vector<int32_t>{7});
    // An empty request gives an empty plan, not a plan with one empty entry.
    EXPECT_EQ(brain_->ExpandRequest(ActionRequest()).Count(), 0);
    // A record that is no action is planned as it is.
    EXPECT_EQ(Params(brain_->ExpandRequest(RequestOf(hero_, 5))), std::vector<int32_t>{5});
}

TEST_F(BrainRequests, ASelfReferencingPrerequisiteEndsAtTheDepthLimit) {
    const test_support::TempFolder folder("brain_requests");
    const std::string path = folder.File("server.log");
    TestAction loop("ACT_Loop");
    // The action stays in the copy, so the request names itself again. The param goes up by one
    // per level and so records the depth in the plan.
    loop.before = [&](ActionRequest& r) { ++r.param; };
    TestAction both("ACT_Both");
    // The same on both sides, which makes a binary tree instead of a chain and shows that the
    // limit counts depth, not requests.
    both.before = both.after = [&](ActionRequest& r) { ++r.param; };
    ActionRequestArray plan;
    ActionRequestArray tree;
    {
        // The inner block closes the log file before it is read back below. The log is detached
        // before the block ends, as it would otherwise keep a pointer to a file object that is
        // gone.
        WFile log(path.c_str(), WFileBase::kModeWrite);
        CurrentLog->AttachFile(&log);
        const bool wasEnabled = CurrentLog->IsEnabled();
        CurrentLog->SetEnabled(true);
        plan = brain_->ExpandRequest(RequestOf(&loop, 0));
        tree = brain_->ExpandRequest(RequestOf(&both, 0));
        CurrentLog->SetEnabled(wasEnabled);
        CurrentLog->AttachFile(nullptr);
    }
    // Both sides naming the action itself: every level below 8 doubles.
    EXPECT_EQ(tree.Count(), (1 << (kMaxRequestExpansionDepth + 1)) - 1);
    // Levels 8 down to 0, the deepest first.
    EXPECT_EQ(Params(plan), (std::vector<int32_t>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string logged = text.str();
    // One line for each plan.
    EXPECT_NE(logged.find("ACT_Loop"), std::string::npos) << logged;
    EXPECT_NE(logged.find("ACT_Both"), std::string::npos) << logged;
    // The limit is reached at all 256 requests of the tree's deepest level, yet each expansion
    // logs it once: one line for the chain and one for the tree.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2) << logged;
}

TEST_F(BrainRequests, TheCurrentRequestIsPerformedOncePerTickUntilItIsDone) {
    TestAction verb("ACT_Verb");
    // One perform of 60 leaves the action unfinished and a second one completes it, so the test
    // sees both a continuing and a finishing step.
    verb.step = 60.0f;
    EXPECT_TRUE(brain_->SetCurrentRequest(RequestOf(&verb)));
    // A current request is not replaced; the call returns false until the brain has let go of it.
    EXPECT_FALSE(brain_->SetCurrentRequest(RequestOf(&verb, 9)));
    brain_->runningPriority = kPriorityAction;
    brain_->PerformCurrentRequest();
    brain_->PerformCurrentRequest();  // performed already in this tick
    EXPECT_EQ(verb.performs, 1);
    EXPECT_EQ(brain_->runningPriority, 0);  // the queue is empty
    // Stands in for the start of a new tick; while the mark is set, PerformCurrentRequest returns
    // without performing.
    brain_->performed = 0;
    brain_->PerformCurrentRequest();
    EXPECT_EQ(verb.performs, 2);
    EXPECT_TRUE(brain_->current.IsEmpty());
    // Finishing clears the mark too, so the next current request can be performed without waiting
    // for another tick.
    EXPECT_EQ(brain_->performed, 0);
    EXPECT_EQ(verb.finishedWith.size(), 1u);
}

// A character that goes (a dead one's strike is still current) takes no
// queue node with it: the references its requests held are dropped, and the
// requests are not finished.
TEST_F(BrainRequests, ABrainThatGoesLetsGoOfItsRequestsNodes) {
    TestAction action("ACT_SHOWN");
    FakeNode* shown = fake_.Add(true);
    FakeNode* waiting = fake_.Add(false);
    // Each node starts with the one reference its request will stand for, so dropping the request
    // is enough to destroy the node.
    shown->references = 1;
    waiting->references = 1;
    {
        // The brain belongs to this character and goes with it at the end of the block. One node
        // hangs on the current request and one on a waiting request, so both places must be
        // released.
        DbCharacter body;
        CombatBrain& brain = GetCombatBrain(body);
        brain.brainWorld = &fake_;
        ActionRequest current = RequestOf(&action);
        current.visual = FakeActionQueue::Node(shown);
        ASSERT_TRUE(brain.SetCurrentRequest(current));
        ActionRequest queued = RequestOf(&action);
        queued.visual = FakeActionQueue::Node(waiting);
        *brain.queue.AppendOne() = queued;
    }
    EXPECT_TRUE(shown->destroyed);
    EXPECT_TRUE(waiting->destroyed);
    // Letting go is not finishing: the action's finish hook must not run for a character that is
    // going away.
    EXPECT_TRUE(action.finishedWith.empty());
}

}  // namespace

namespace {

// The player interface's services of the brain: the stance word, the enemy,
// the focus on a world object and stopping a walk.
TEST_F(BrainRequests, TheInterfacesServicesSetStanceFocusAndStopTheWalk) {
    brain_->SetStance(AtomTable::Intern("retreat"));
    EXPECT_EQ(brain_->stance, AtomTable::Intern("retreat"));
    EXPECT_FALSE(brain_->HasEnemy());
    EXPECT_EQ(brain_->GetEnemy(), nullptr);
    DbObject* wolf = Record("CHA_WOLF");
    // The brain keeps no enemy of its own here: setting the character's field is enough to change
    // both answers.
    hero_->Enemy = wolf;
    EXPECT_TRUE(brain_->HasEnemy());
    EXPECT_EQ(brain_->GetEnemy(), wolf);

    // A world object without a record, or none, leaves no focus.
    hero_->Focus = wolf;
    brain_->FocusOnProxy(nullptr);
    EXPECT_EQ(hero_->Focus, nullptr);

    brain_->travelling = 1;
    brain_->path.Resize(3);
    // The index points into the path of three, so it has to return to 0 when the path is emptied,
    // or it would lie outside.
    brain_->pathIndex = 2;
    brain_->StopWalking();
    EXPECT_EQ(brain_->travelling, 0);
    EXPECT_EQ(brain_->path.Count(), 0);
    EXPECT_EQ(brain_->pathIndex, 0);
}

}  // namespace
