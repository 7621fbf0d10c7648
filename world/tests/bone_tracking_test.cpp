/*
 * Checks how ActorTracking turns a body toward a "turn" target and spreads a "spine" target over
 * the skeleton nodes. The fixture builds the nodes from a fake body; a test then sets speeds or
 * limits, names a target and calls Track with a frame time in seconds. Each step reads the body's
 * rotation, moves it by at most speed times time, and writes the result back through the fake,
 * where the test sees it. Frames of 0.1 seconds at 90 degrees a second give the steps of 9 degrees
 * found in most expected values.
 */
#include "world/bone_tracking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/angles.h"
#include "testing/atoms.h"
#include "world/actor_set.h"

namespace {

using test_support::A;

// A body whose angles and node rotations the test reads.
class FakeBody : public TrackedBody {
public:
    bool canTrack = true;
    Vec3 rotation;
    std::vector<std::string> nodeNames{"pelvis", "spine1"};
    std::vector<Vec3> nodeAngles = std::vector<Vec3>(2);
    int rotationSets = 0;

    bool CanTrack() const override { return canTrack; }
    Vec3 GetBodyRotation() const override { return rotation; }
    // Wrapping the angles here makes the fake behave like a body that stores one full turn: 359
    // plus a step of 9 reads back as 8, not 368.
    void SetBodyRotation(const Vec3& angles) override {
        rotation =
            Vec3(NormalizeAngle(angles.x), NormalizeAngle(angles.y), NormalizeAngle(angles.z));
        // Counting the writes lets a test tell a body that was never touched from one that was
        // given the same angles again.
        ++rotationSets;
    }
    int32_t GetNodeCount() const override { return static_cast<int32_t>(nodeNames.size()); }
    Atom GetNodeName(int32_t index) const override {
        return A(nodeNames.at(static_cast<size_t>(index)).c_str());
    }
    void SetNodeRotation(int32_t index, const Vec3& angles) override {
        nodeAngles.at(static_cast<size_t>(index)) = angles;
    }
};

class BoneTracking : public ::testing::Test {
protected:
    void SetUp() override { tracking.BuildNodes(body); }

    // Both nodes share fully and bend within [-limit, limit] on every axis.
    void LimitNodes(float limit) {
        for (ActorNode& node : tracking.Nodes())
            ActorTracking::SetRestLimits(node, 1.0f, Vec3(-limit, -limit, -limit),
                                         Vec3(limit, limit, limit), Vec3(90.0f, 90.0f, 90.0f));
        // Rest limits take effect only through the reset, which also sets the root speed back to
        // rest; a test that needs a root speed sets it afterwards.
        tracking.ResetTracking();
    }

    FakeBody body;
    ActorTracking tracking;
};

TEST_F(BoneTracking, BuildNodesNamesTheRootAndOneNodePerSkeletonNode) {
    EXPECT_EQ(tracking.Root().name, A("root"));
    EXPECT_EQ(tracking.Root().speed.y, 1000.0f);
    ASSERT_EQ(tracking.Nodes().Count(), 2);
    EXPECT_EQ(tracking.Nodes()[0].name, A("pelvis"));
    EXPECT_EQ(tracking.Nodes()[1].name, A("spine1"));
    EXPECT_EQ(tracking.FindNode(A("root")), &tracking.Root());
    EXPECT_EQ(tracking.FindNode(A("neck")), nullptr);
}

TEST_F(BoneTracking, TurnAtNinetyReachesAThirtyDegreeTargetExactlyOnTheFourthFrame) {
    tracking.SetRootSpeed(Vec3(0.0f, 90.0f, 0.0f));
    tracking.SetTrackTarget(A("turn"), Vec3(0.0f, 30.0f, 0.0f));
    // 90 degrees a second for 0.1 seconds is 9 a frame. After 27 only 3 degrees are left, so the
    // fourth step is cut to 3 and the fifth moves nothing.
    const float expected[] = {9.0f, 18.0f, 27.0f, 30.0f, 30.0f};
    for (float yaw : expected) {
        tracking.Track(body, 0.1f);
        EXPECT_FLOAT_EQ(body.rotation.y, yaw);
    }
    // Compared exactly, without float tolerance: the last step has to land on the target itself,
    // or the body would keep correcting a tiny rest.
    EXPECT_EQ(body.rotation.y, 30.0f);
    EXPECT_FLOAT_EQ(tracking.TurnOffset().y, 0.0f);
}

TEST_F(BoneTracking, ATurnAcrossZeroTakesTheShortWay) {
    body.rotation = Vec3(0.0f, 350.0f, 0.0f);
    tracking.SetRootSpeed(Vec3(0.0f, 90.0f, 0.0f));
    tracking.SetTrackTarget(A("turn"), Vec3(0.0f, 10.0f, 0.0f));
    // A frame of no time works out the offset without moving the body: 10 - 350 is -340, which is
    // the same turn as +20.
    tracking.Track(body, 0.0f);
    EXPECT_FLOAT_EQ(tracking.TurnOffset().y, 20.0f);
    tracking.Track(body, 0.1f);
    // 350 + 9 is 359; the next step passes zero to 8, and the last one covers the remaining 2
    // degrees.
    EXPECT_FLOAT_EQ(body.rotation.y, 359.0f);
    tracking.Track(body, 0.1f);
    EXPECT_FLOAT_EQ(body.rotation.y, 8.0f);
    tracking.Track(body, 0.1f);
    EXPECT_FLOAT_EQ(body.rotation.y, 10.0f);
}

TEST_F(BoneTracking, ASlowTurnMovesByStepsOfLessThanADegree) {
    tracking.SetRootSpeed(Vec3(0.0f, 5.0f, 0.0f));
    tracking.SetTrackTarget(A("turn"), Vec3(0.0f, 30.0f, 0.0f));
    for (int i = 0; i < 4; ++i)
        tracking.Track(body, 0.1f);
    // 5 degrees a second for 0.1 seconds is 0.5 a frame, so four frames add up to 2. Steps this
    // small must not be rounded away or dropped.
    EXPECT_FLOAT_EQ(body.rotation.y, 2.0f);
}

TEST_F(BoneTracking, WithoutTurnSpeedOrTargetTheBodyStays) {
    // At rest the body turns at the base action's speed, none here.
    tracking.ResetTracking();
    // BuildNodes leaves the root at 1000 degrees a second, so without the reset before this line
    // the body would turn at once.
    tracking.SetTrackTarget(A("turn"), Vec3(0.0f, 30.0f, 0.0f));
    tracking.Track(body, 0.1f);
    EXPECT_EQ(body.rotation.y, 0.0f);
    tracking.SetRootSpeed(Vec3(0.0f, 90.0f, 0.0f));
    tracking.ClearTrackTarget(A("turn"));
    tracking.Track(body, 0.1f);
    EXPECT_EQ(body.rotation.y, 0.0f);
    // The body was not even written to, neither with speed missing nor with the target missing.
    EXPECT_EQ(body.rotationSets, 0);
    EXPECT_EQ(tracking.TurnOffset().y, 0.0f);
}

TEST_F(BoneTracking, SpineSixtyOverTwoNodesOfTwentyLeavesTwenty) {
    LimitNodes(20.0f);
    tracking.SetTrackTarget(A("spine"), Vec3(0.0f, 60.0f, 0.0f));
    // Shares are dealt out even in a frame of no time: 60 less 20 for each of the two nodes leaves
    // 20 that the spine cannot take.
    tracking.Track(body, 0.0f);
    EXPECT_FLOAT_EQ(tracking.SpineLeftover().y, 20.0f);
    EXPECT_FLOAT_EQ(tracking.Nodes()[0].goal.y, 20.0f);
    EXPECT_FLOAT_EQ(tracking.Nodes()[1].goal.y, 20.0f);
    // The nodes bend at 90 degrees a second toward their share.
    tracking.Track(body, 0.1f);
    EXPECT_FLOAT_EQ(body.nodeAngles[1].y, 9.0f);
    // The bend goes 9, 18 and then 20, where the share ends; the last frame holds it there.
    for (int i = 0; i < 3; ++i)
        tracking.Track(body, 0.1f);
    EXPECT_FLOAT_EQ(body.nodeAngles[0].y, 20.0f);
    EXPECT_FLOAT_EQ(body.nodeAngles[1].y, 20.0f);
}

TEST_F(BoneTracking, NodesWithoutLimitsNeverBend) {
    tracking.SetTrackTarget(A("spine"), Vec3(0.0f, 40.0f, 0.0f));
    tracking.Track(body, 0.1f);
    // Nodes fresh from BuildNodes take no share, so the whole 40 degrees is left over.
    EXPECT_FLOAT_EQ(tracking.SpineLeftover().y, 40.0f);
    EXPECT_EQ(body.nodeAngles[0].y, 0.0f);
    EXPECT_EQ(body.nodeAngles[1].y, 0.0f);
}

TEST_F(BoneTracking, ASmallSpineChangeLeavesRestingNodesAlone) {
    LimitNodes(20.0f);
    tracking.SetTrackTarget(A("spine"), Vec3(0.0f, 1.8f, 0.0f));
    tracking.Track(body, 0.1f);
    // Each node's share is 0.9 degrees: less than one degree moves nothing.
    EXPECT_EQ(tracking.Nodes()[0].moving, 0);
    EXPECT_EQ(tracking.Nodes()[1].moving, 0);
}

TEST_F(BoneTracking, ClearingTheSpineBringsTheNodesBackAndEndsTheReset) {
    LimitNodes(20.0f);
    tracking.SetTrackTarget(A("spine"), Vec3(0.0f, 30.0f, 0.0f));
    for (int i = 0; i < 4; ++i)
        tracking.Track(body, 0.1f);
    // Only the sum is checked, so this test does not fix how the 30 degrees are split between the
    // nodes.
    EXPECT_FLOAT_EQ(body.nodeAngles[0].y + body.nodeAngles[1].y, 30.0f);
    tracking.ClearTrackTarget(A("spine"));
    EXPECT_TRUE(tracking.SpineResetPending());
    // The reset lasts until every node is straight again: 20 degrees at 9
    // a second take three frames.
    for (int i = 0; i < 2; ++i)
        tracking.Track(body, 0.1f);
    EXPECT_TRUE(tracking.SpineResetPending());
    tracking.Track(body, 0.1f);
    EXPECT_FLOAT_EQ(body.nodeAngles[0].y, 0.0f);
    EXPECT_FLOAT_EQ(body.nodeAngles[1].y, 0.0f);
    EXPECT_FALSE(tracking.SpineResetPending());
}

TEST_F(BoneTracking, BoneLimitsOfTheStartedActionReplaceTheRestLimitsUntilReset) {
    LimitNodes(20.0f);
    ActorAction action;
    BoneLimit limit;
    limit.bone = A("spine1");
    limit.limitMin = Vec3(-5.0f, -5.0f, -5.0f);
    limit.limitMax = Vec3(5.0f, 5.0f, 5.0f);
    limit.weight = 0.5f;
    action.boneLimits = SharedArray<BoneLimit, 1>(1);
    action.boneLimits[0] = limit;
    action.flags = ActorAction::kTurnBody;
    action.turnSpeed = Vec3(0.0f, 45.0f, 0.0f);

    // A body that cannot track keeps its limits: the action is applied but the node stays at 20.
    body.canTrack = false;
    tracking.ApplyBoneLimits(body, &action);
    EXPECT_EQ(tracking.Nodes()[1].limitMax.y, 20.0f);

    body.canTrack = true;
    tracking.ApplyBoneLimits(body, &action);
    // The limit is matched to its node by bone name, so "spine1" gets 5 and half a share while
    // "pelvis", which the action does not name, stays at 20.
    EXPECT_EQ(tracking.Nodes()[1].limitMax.y, 5.0f);
    EXPECT_FLOAT_EQ(tracking.Nodes()[1].share, 0.5f);
    EXPECT_EQ(tracking.Nodes()[0].limitMax.y, 20.0f);
    // The action's turn speed becomes the root's speed in the same call.
    EXPECT_EQ(tracking.Root().speed.y, 45.0f);

    // The reset undoes all of it: limits and share return to the rest values set by LimitNodes,
    // and the root speed to 0.
    tracking.ResetTracking();
    EXPECT_EQ(tracking.Nodes()[1].limitMax.y, 20.0f);
    EXPECT_FLOAT_EQ(tracking.Nodes()[1].share, 1.0f);
    EXPECT_EQ(tracking.Root().speed.y, 0.0f);
}

TEST_F(BoneTracking, UnknownTargetNamesChangeNothing) {
    tracking.SetTrackTarget(A("head"), Vec3(0.0f, 30.0f, 0.0f));
    tracking.ClearTrackTarget(A("head"));
    EXPECT_FALSE(tracking.Turning());
    EXPECT_FALSE(tracking.SpineTracking());
    // Clearing an unknown name must not start a spine reset either, as clearing "spine" does.
    EXPECT_FALSE(tracking.SpineResetPending());
}

}  // namespace
