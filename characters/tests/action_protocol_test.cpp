// The action protocol: the kinds of action records with their default
// operations, the target place and reach of a request, the approach request,
// releasing a request and the rule by which a request learns that its visual
// has played.

#include <string>

#include "characters/action_protocol.h"
#include "characters/interaction_requests.h"
#include "characters/tests/brain_fixture.h"
#include "foundation/angles.h"
#include "world/record_proxy.h"

namespace {

// The hero, its brain and the fake action queue come from BrainTest. This fixture adds a second
// character as the usual target and one generic action whose protocol methods the tests call
// directly.
class ActionProtocol : public BrainTest {
protected:
    void SetUp() override {
        BrainTest::SetUp();
        // Run is defined from action_move, yet the kind table below expects its record to report
        // action_generic: a template's name and a record's kind word are separate things.
        ASSERT_TRUE(test_support::DefineTemplates({
            {"PickUp", "action_generic"},
            {"Run", "action_move"},
            {"INT_Open", "interaction"},
        }));
        guard_ = Record<DbCharacter>("CHA_GUARD");
        pickUp_ = Record<DbAction>("PickUp");
        // The tests call through pickUp_ without checking it again. A fatal failure in SetUp keeps
        // the test body from running on a null pointer.
        ASSERT_NE(pickUp_, nullptr);
    }

    // Gives the record a placed world object at the position; answers it.
    template <typename K>
    static PlacedProxy* Place(DbObject* record, const Vec3& position) {
        // The record is handed the new proxy, and the caller gets the same pointer back so that a
        // test can move the object later by writing its position.
        auto* proxy = new world::RecordProxy<K>(record);
        proxy->position = position;
        record->SetProxy(proxy);
        return proxy;
    }

    // A request of PickUp on the target within the reach.
    ActionRequest On(DbObject* target, float reach) {
        // Each call builds a new request whose approach point has not been fixed yet. Tests that
        // need an unbiased reach check must therefore call this again instead of reusing a
        // request.
        ActionRequest request = RequestOf(pickUp_);
        request.target = target;
        request.reach = reach;
        return request;
    }

    DbCharacter* guard_ = nullptr;
    DbAction* pickUp_ = nullptr;
};

// Kind, family and ability class are checked for all six records. Only the skill, the spell and
// the strike go on to the checks of the default operations.
TEST_F(ActionProtocol, EveryKindWordMakesItsClassWithTheDefaultOperations) {
    const struct {
        const char* id;
        const char* kind;
        bool ability;
        // Generic verbs, movement and interactions have their own protocol
        // (their own tests); the others keep the defaults.
        bool ownProtocol;
    } kinds[] = {
        {"PickUp", "action_generic", false, true}, {"Run", "action_generic", false, true},
        {"INT_Open", "interaction", false, true},  {"SKL_Stealth", "skill", true, false},
        {"SPE_Spark", "spell", true, false},       {"STR_Slash", "strike", true, false},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.id);
        DbObject* record = Record(k.id);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->GetKind().Text(), k.kind);
        EXPECT_STREQ(record->GetFamily().Text(), "action");
        auto* action = dynamic_cast<DbAction*>(record);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(dynamic_cast<DbAbility*>(record) != nullptr, k.ability);
        if (k.ownProtocol) continue;

        // A filled request: the default prerequisite and follow-up are none,
        // Perform leaves it running, Finish changes nothing.
        ActionRequest request = RequestOf(record, 3);
        // The reach, key, progress and result are set to values an empty request does not have, so
        // an operation that clears or keeps them can be told from one that does nothing.
        request.reach = 40.0f;
        request.key1 = A("socket");
        request.progress = 1.0f;
        request.routineRunning = 1;
        for (int side = 0; side < 2; ++side) {
            // Each side gets its own copy, because the call overwrites the request it is given and
            // the filled original is still needed below.
            ActionRequest copy = request;
            if (side == 0)
                action->GetPrerequisite(hero_, copy);
            else
                action->GetFollowUp(hero_, copy);
            EXPECT_TRUE(copy.IsEmpty());
            EXPECT_FLOAT_EQ(copy.reach, -1.0f);
            EXPECT_EQ(copy.param, 0);
            EXPECT_FALSE(copy.key1.IsValid());
            EXPECT_FALSE(copy.routine.IsSet());
        }
        // These calls share the one original request, so the checks after them prove that none of
        // them altered progress 1, result 1 or param 3.
        action->ActionHook(hero_, request);
        action->Perform(hero_, request);
        action->Finish(hero_, request);
        if (auto* ability = dynamic_cast<DbAbility*>(record)) ability->AbilityHook(hero_, request);
        EXPECT_FLOAT_EQ(request.progress, 1.0f);
        EXPECT_EQ(request.routineRunning, 1);
        EXPECT_EQ(request.param, 3);
        // With neither a prerequisite nor a follow-up to add, the expansion holds a single
        // request.
        EXPECT_EQ(brain_->ExpandRequest(request).Count(), 1);
    }
}

TEST_F(ActionProtocol, ADefaultRequestStaysCurrentUntilCancelled) {
    ASSERT_TRUE(brain_->SetCurrentRequest(RequestOf(Record("STR_Slash"))));
    for (int tick = 0; tick < 3; ++tick) {
        // Reset before each call so that no call starts from the value the previous one left
        // there.
        brain_->performed = 0;
        brain_->PerformCurrentRequest();
    }
    EXPECT_FALSE(brain_->current.IsEmpty());
    EXPECT_TRUE(brain_->CancelActions(true));
    EXPECT_TRUE(brain_->current.IsEmpty());
}

TEST_F(ActionProtocol, ReachOfARequest) {
    // The hero stands at the origin; the guard 100 away along x.
    Place<DbCharacter>(hero_, Vec3(0, 0, 0));
    // The distance of 100 is the boundary for the table: reach 100 passes and reach 99 fails, so
    // the comparison includes the limit itself.
    Place<DbCharacter>(guard_, Vec3(100, 0, 0));
    DbObject* unplaced = Record("CHA_WOLF");
    unplaced->ReleaseProxy();  // a character whose world object is gone
    // A separate instance is used because guard_ must keep its placed proxy for the other cases.
    DbObject* unseen = Instance("CHA_GUARD");
    unseen->SetProxy(new WorldProxy());  // a world object without a place
    const struct {
        const char* name;
        DbObject* target;
        float reach;
        bool inReach;
    } cases[] = {
        {"reach -1 without a target", nullptr, -1.0f, true},
        {"reach -1 far from the target", guard_, -1.0f, true},
        {"exactly at the reach", guard_, 100.0f, true},
        {"short of the reach", guard_, 99.0f, false},
        {"a target without world object", unplaced, -1.0f, false},
        {"a target without a place", unseen, 10.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A request is built per case, since the first reach test fixes the approach point and
        // would carry over into the next case.
        ActionRequest request = On(c.target, c.reach);
        // Reach -1 lifts the distance limit but not the need for a world object: it passes with no
        // target at all, and fails for a target whose world object is gone.
        EXPECT_EQ(pickUp_->IsInReach(hero_, request), c.inReach);
    }

    // The target's position and the yaw toward it are written; a target
    // without a place leaves the points as they were.
    ActionRequest request = On(guard_, 100.0f);
    ASSERT_TRUE(pickUp_->IsInReach(hero_, request));
    EXPECT_FLOAT_EQ(request.point1.x, 100.0f);
    EXPECT_FLOAT_EQ(request.point2.y, DirectionToAngles(Vec3(), Vec3(100, 0, 0)).y);
    request = On(unseen, 10.0f);
    // Non-zero start values make an overwrite visible. Resolving still answers true here, so
    // success does not prove that the points were written.
    request.point1 = Vec3(3, 4, 5);
    EXPECT_TRUE(request.ResolveTargetPlace(hero_));
    EXPECT_FLOAT_EQ(request.point1.z, 5.0f);
}

TEST_F(ActionProtocol, TheApproachPointIsFixedAtTheFirstTest) {
    Place<DbCharacter>(hero_, Vec3(0, 0, 0));
    PlacedProxy* guard = Place<DbCharacter>(guard_, Vec3(50, 0, 0));
    ActionRequest request = On(guard_, 60.0f);
    EXPECT_TRUE(pickUp_->IsInReach(hero_, request));
    // The guard moves far beyond the reach of 60, yet the same request still passes: the distance
    // is taken to point3, fixed at x 50 by the first test, while point1 follows the target to 500.
    guard->position = Vec3(500, 0, 0);
    EXPECT_TRUE(pickUp_->IsInReach(hero_, request));
    EXPECT_FLOAT_EQ(request.point1.x, 500.0f);
    EXPECT_FLOAT_EQ(request.point3.x, 50.0f);
    // A new request fixes its approach point at the guard's present place, and 500 is more than
    // 60.
    ActionRequest fresh = On(guard_, 60.0f);
    EXPECT_FALSE(pickUp_->IsInReach(hero_, fresh));
}

TEST_F(ActionProtocol, WithoutAWorldObjectTheOwnerIsOnlyInReachOfAnywhere) {
    hero_->ReleaseProxy();
    ActionRequest request = On(guard_, 10.0f);
    // Resolving the target and measuring the distance are separate steps: the first succeeds
    // without the owner's world object, the second needs it.
    EXPECT_TRUE(request.ResolveTargetPlace(hero_));
    EXPECT_FALSE(request.IsApproachPointInReach(hero_));
    ActionRequest anywhere = On(guard_, -1.0f);
    EXPECT_TRUE(pickUp_->IsInReach(hero_, anywhere));
}

// Every world object offers the one socket "hand_r".
class HandSocketWorld : public FakeActionQueue {
public:
    bool SelectPlace(PlacedProxy*, Atom kind, Atom name, int32_t, Vec3& position,
                     Vec3& orientation) override {
        // A refusal returns before either output is written, which lets the tests see that the
        // caller's points stay as they were. The proxy is ignored, so a target and a location
        // offer the same socket.
        if (!kind.IsText("socket") || !name.IsText("hand_r")) return false;
        position = Vec3(7, 8, 9);
        // The three angles differ so that taking the wrong one shows: the yaw is 45, and 10 must
        // not turn up in point2.x.
        orientation = Vec3(10, 45, 20);
        return true;
    }
};

TEST_F(ActionProtocol, PlacesAreSelectedOnTheTargetOrInTheLocation) {
    HandSocketWorld places;
    // The brain now points at a local object, so the shared fake has to be put back before this
    // body ends.
    brain_->brainWorld = &places;
    Place<DbCharacter>(hero_, Vec3(0, 0, 0));
    Place<DbCharacter>(guard_, Vec3(100, 0, 0));
    const struct {
        const char* name;
        DbObject* target;
        const char* place;
        bool inLocation;
        bool resolved;
        float x;  // point1.x afterwards (it starts at 1)
    } cases[] = {
        {"a socket of the target", guard_, "hand_r", false, true, 7.0f},
        {"a place the target refuses", guard_, "tail", false, false, 1.0f},
        {"a place without target, outside any location", nullptr, "hand_r", false, false, 1.0f},
        {"a place the location offers", nullptr, "hand_r", true, true, 7.0f},
        {"a place the location refuses", nullptr, "tail", true, true, 1.0f},
    };
    DbObject* yard = Record("LOC_YARD");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each round, also to null, so that the yard of one case does not leak into the
        // next.
        hero_->Location = c.inLocation ? yard : nullptr;
        if (c.inLocation) Place<DbLocation>(yard, Vec3());
        ActionRequest request = On(c.target, -1.0f);
        request.key1 = A("socket");
        request.key2 = A(c.place);
        request.point1 = Vec3(1, 1, 1);
        // A refusal counts differently by source: from the target it fails the request, from the
        // location it still resolves. In both cases point1 stays at 1, so a refused place is not
        // replaced by the guard's own position at x 100.
        EXPECT_EQ(request.ResolveTargetPlace(hero_), c.resolved);
        EXPECT_FLOAT_EQ(request.point1.x, c.x);
        EXPECT_FLOAT_EQ(request.point2.y, c.x == 7.0f ? 45.0f : 0.0f);
        EXPECT_FLOAT_EQ(request.point2.x, 0.0f);  // only the yaw is taken
    }
    // Must come before places is destroyed at the end of the body, because the brain outlives it.
    brain_->brainWorld = &fake_;
}

TEST_F(ActionProtocol, AnApproachIsARunToTheTargetWithTheRequestsReach) {
    Place<DbCharacter>(hero_, Vec3(0, 0, 0));
    Place<DbCharacter>(guard_, Vec3(100, 0, 0));
    ActionRequest approach;
    // Reach 150 covers the distance of 100, so no approach is made and the expansion stays at one
    // request. Reach 40 below does not cover it.
    ActionRequest near = On(guard_, 150.0f);
    pickUp_->MakeApproachRequest(hero_, near, approach);
    EXPECT_TRUE(approach.IsEmpty());
    EXPECT_EQ(brain_->ExpandRequest(near).Count(), 1);

    ActionRequest far = On(guard_, 40.0f);
    pickUp_->MakeApproachRequest(hero_, far, approach);
    EXPECT_EQ(approach.action, Record("Run"));
    EXPECT_EQ(approach.target, guard_);
    EXPECT_EQ(approach.count, 3);
    EXPECT_FLOAT_EQ(approach.reach, 40.0f);
    // The rest is the character's own request for a run to the target.
    const ActionRequest run = InteractionRequests::MakeActionRequest(*hero_, A("Run"), guard_);
    EXPECT_EQ(approach.flagA, run.flagA);
    EXPECT_EQ(approach.key1, run.key1);
    // Shows that the 40 was taken from the far request and is not the run's own reach.
    EXPECT_NE(run.reach, 40.0f);
}

TEST_F(ActionProtocol, ReleasingARequest) {
    TestAction verb("ACT_Verb");
    FakeNode* node = fake_.Add(true);
    ActionRequest request = RequestOf(&verb);
    request.SetVisual(hero_, FakeActionQueue::Node(node));
    EXPECT_EQ(node->references, 1);
    request.routineRunning = 1;
    request.progress = 100.0f;
    // The order inside matters: Finish has to run before the fields are cleared, since it records
    // result 1, while afterwards routineRunning reads 0.
    request.Release(hero_);
    ASSERT_EQ(fake_.detached.size(), 1u);
    EXPECT_EQ(fake_.detached[0], std::make_pair(node, 1));
    EXPECT_TRUE(node->destroyed);
    EXPECT_EQ(request.visual, nullptr);
    EXPECT_EQ(verb.finishedWith, std::vector<int>{1});  // Finish sees the result
    EXPECT_TRUE(request.IsEmpty());
    EXPECT_EQ(request.routineRunning, 0);
    EXPECT_FLOAT_EQ(request.progress, 0.0f);

    // Without an action only the visual goes.
    FakeNode* other = fake_.Add(true);
    // With no action set, the result and progress survive the release, and the unchanged size of
    // finishedWith shows that Finish was not called again.
    ActionRequest bare;
    bare.SetVisual(hero_, FakeActionQueue::Node(other));
    bare.routineRunning = 1;
    bare.progress = 50.0f;
    bare.Release(hero_);
    EXPECT_TRUE(other->destroyed);
    EXPECT_EQ(bare.routineRunning, 1);
    EXPECT_FLOAT_EQ(bare.progress, 50.0f);
    EXPECT_EQ(verb.finishedWith.size(), 1u);
}

// Whether the first node is still queued decides if the request finishes; the completed flags
// along the chain then decide the result. In the first case both nodes are completed, but the
// queued one keeps the request running at progress 1.
TEST_F(ActionProtocol, AFinishedVisualFinishesTheRequest) {
    const struct {
        const char* name;
        bool queued;
        bool firstDone;
        bool secondDone;
        bool acceptInterrupted;
        bool finished;
        int result;
    } cases[] = {
        {"still playing", true, true, true, false, false, 0},
        {"the whole chain played", false, true, true, false, true, 1},
        {"the second node was cut short", false, true, false, false, true, 0},
        {"cut short, interruption accepted", false, false, false, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves its node queued, so the list is emptied before each round.
        fake_.queued.clear();
        FakeNode* first = fake_.Add(c.queued);
        FakeNode* second = fake_.Add(false);
        first->completed = c.firstDone;
        first->next = second;
        second->completed = c.secondDone;
        ActionRequest request = RequestOf(pickUp_);
        request.progress = 1.0f;
        request.SetVisual(hero_, FakeActionQueue::Node(first));
        // Accepting an interruption turns the result to 1 even though neither node completed.
        // Without it, one incomplete node anywhere in this chain gives 0, as in the third case.
        EXPECT_EQ(FinishWithVisual(hero_, request, c.acceptInterrupted), c.finished);
        EXPECT_FLOAT_EQ(request.progress, c.finished ? 100.0f : 1.0f);
        EXPECT_EQ(request.routineRunning, c.result);
        EXPECT_EQ(request.visual == nullptr, c.finished);
        EXPECT_EQ(first->destroyed, c.finished);
    }
    ActionRequest none = RequestOf(pickUp_);
    // A request without a visual is not finished by this rule, even when interruption is accepted.
    EXPECT_FALSE(FinishWithVisual(hero_, none, true));
}

TEST_F(ActionProtocol, AChainThatLoopsBackStillEnds) {
    FakeNode* first = fake_.Add(false);
    FakeNode* second = fake_.Add(false);
    first->completed = second->completed = true;
    first->next = second;
    // The link back to the first node means that a walk running until a null next would not
    // return. Both nodes are completed, so the result is still 1.
    second->next = first;
    ActionRequest request = RequestOf(pickUp_);
    request.SetVisual(hero_, FakeActionQueue::Node(first));
    EXPECT_TRUE(FinishWithVisual(hero_, request, false));
    EXPECT_EQ(request.routineRunning, 1);
}

}  // namespace
