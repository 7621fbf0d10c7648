// The movement action: walking a character up to its target, following a
// target that moves, turning to face it, and what a waiting routine learns.

#include "characters/movement_action.h"
#include "characters/brain_geometry.h"
#include "characters/tests/actor_proxy.h"
#include "characters/tests/brain_fixture.h"

namespace {

using characters_test::PlaceActor;

class MovementActionTest : public BrainTest {
protected:
    void SetUp() override {
        BrainTest::SetUp();
        ASSERT_TRUE(
            test_support::DefineTemplates({{"Run", "action_move"}, {"Walk", "action_move"}}));
        run_ = Record<DbActionMove>("Run");
        hero_->LockAI = kLockAIIgnoreObstacles;  // a path move goes straight to its point
        body_ = PlaceActor(hero_, Vec3());
        guard_ = PlaceActor(Record("CHA_GUARD"), Vec3(500, 0, 0));
    }

    // A movement request on the guard with the flags and reach.
    ActionRequest ToGuard(int32_t flags, float reach) {
        ActionRequest request = RequestOf(run_);
        request.target = Record("CHA_GUARD");
        request.count = flags;
        request.reach = reach;
        return request;
    }

    DbActionMove* run_ = nullptr;
    characters_test::ActorProxy* body_ = nullptr;
    characters_test::ActorProxy* guard_ = nullptr;
};

TEST_F(MovementActionTest, ATargetInReachSucceedsOnTheFirstStep) {
    guard_->position = Vec3(50, 0, 0);
    ActionRequest request = ToGuard(1, 100.0f);
    run_->Perform(hero_, request);
    EXPECT_FLOAT_EQ(request.progress, 100.0f);
    EXPECT_EQ(request.routineRunning, 1);
    EXPECT_EQ(brain_->travelling, 0);
}

TEST_F(MovementActionTest, AWalkFollowsItsTargetOnlyWhenItMovedFar) {
    brain_->senseRange = 100.0f;  // the reach of class 50 and above
    const struct {
        const char* name;
        float moved;
        float destination;
    } cases[] = {
        {"a small move keeps the destination", 60.0f, 500.0f},
        {"a large move plans again", 300.0f, 800.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guard_->position = Vec3(500, 0, 0);
        ActionRequest request = ToGuard(3, 50.0f);
        run_->Perform(hero_, request);
        ASSERT_EQ(brain_->travelling, 1);
        EXPECT_FLOAT_EQ(request.progress, 1.0f);
        EXPECT_FLOAT_EQ(brain_->travelTarget.x, 500.0f);
        EXPECT_STREQ(brain_->travelGait.Text(), "Run");

        guard_->position = Vec3(500 + c.moved, 0, 0);
        run_->Perform(hero_, request);
        EXPECT_FLOAT_EQ(request.progress, 1.0f);
        EXPECT_FLOAT_EQ(request.point1.x, c.destination);
        EXPECT_FLOAT_EQ(brain_->travelTarget.x, c.destination);
        EXPECT_EQ(brain_->travelling, 1);
        run_->Finish(hero_, request);
        EXPECT_EQ(brain_->travelling, 0);  // whatever the result
    }
}

TEST_F(MovementActionTest, AWalkedApproachReportsFailureOnArrival) {
    ActionRequest request = ToGuard(3, 50.0f);
    run_->Perform(hero_, request);
    ASSERT_EQ(brain_->travelling, 1);
    // The path move brought the hero there and ended.
    body_->position = Vec3(480, 0, 0);
    brain_->travelling = 0;
    run_->Perform(hero_, request);
    EXPECT_FLOAT_EQ(request.progress, 100.0f);
    EXPECT_EQ(request.routineRunning, 0);

    // A path move taken over by another destination fails the same way.
    ActionRequest other = ToGuard(3, 50.0f);
    body_->position = Vec3();
    run_->Perform(hero_, other);
    brain_->travelTarget = Vec3(0, 0, 90);
    run_->Perform(hero_, other);
    EXPECT_FLOAT_EQ(other.progress, 100.0f);
    EXPECT_EQ(other.routineRunning, 0);
}

TEST_F(MovementActionTest, AFacingRequestWaitsForItsTurn) {
    guard_->position = Vec3(50, 0, 0);
    fake_.turn = Vec3(0, 30, 0);  // 30 degrees still to turn
    ActionRequest request = ToGuard(3, 100.0f);
    request.point2 = Vec3(0, 90, 0);
    run_->Perform(hero_, request);
    EXPECT_FLOAT_EQ(body_->facing.y, 90.0f);
    ASSERT_EQ(fake_.queued.size(), 1u);
    EXPECT_STREQ(fake_.queued[0]->settings.action.Text(), "MOVE:TR");
    EXPECT_FLOAT_EQ(request.progress, 1.0f);

    // Facing already: success at once.
    fake_.turn = Vec3(0, 5, 0);
    fake_.queued.clear();
    brain_->runningPriority = 0;
    ActionRequest turned = ToGuard(3, 100.0f);
    run_->Perform(hero_, turned);
    EXPECT_FLOAT_EQ(turned.progress, 100.0f);
    EXPECT_EQ(turned.routineRunning, 1);
}

TEST_F(MovementActionTest, AReachBelowMinusOneReadsTheBodysRadius) {
    brain_->outer = 30.0f;
    brain_->senseRanges[3] = 1000.0f;
    brain_->senseRange = 1000.0f;
    for (float reach : {-2.0f, -1000.0f}) {
        for (float moved : {20.0f, 40.0f}) {
            SCOPED_TRACE(moved);
            // A later step of a walk to the guard's old place.
            guard_->position = Vec3(500 + moved, 0, 0);
            ActionRequest request = ToGuard(1, reach);
            request.progress = 1.0f;
            request.point1 = Vec3(500, 0, 0);
            brain_->travelling = 1;
            brain_->travelTarget = request.point1;
            run_->Perform(hero_, request);
            if (moved < 30.0f) {
                EXPECT_FLOAT_EQ(request.progress, 1.0f);  // keeps walking
                EXPECT_FLOAT_EQ(request.point1.x, 500.0f);
            } else {
                // Planned again: a reach below 0 is reached anywhere.
                EXPECT_FLOAT_EQ(request.progress, 100.0f);
                EXPECT_EQ(request.routineRunning, 1);
            }
        }
    }
}

TEST_F(MovementActionTest, WithoutAWorldObjectOrWhileTheBrainActsItDoesNotMove) {
    ActionRequest request = ToGuard(1, 50.0f);
    brain_->runningPriority = kPriorityStrike;
    run_->Perform(hero_, request);
    EXPECT_FLOAT_EQ(request.progress, 0.0f);
    EXPECT_EQ(brain_->travelling, 0);

    hero_->ReleaseProxy();
    run_->Perform(hero_, request);
    EXPECT_FLOAT_EQ(request.progress, 100.0f);
    EXPECT_EQ(request.routineRunning, 0);
}

}  // namespace
