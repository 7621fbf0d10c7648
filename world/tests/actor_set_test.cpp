/*
 * Checks what a t3dActor builds from actor documents and how it answers questions about them. Load
 * takes a document by name from the database that the fixture sets up, LoadDocument takes one
 * already parsed; both fill groups, named actions with their animation records, and a base action
 * that covers every group. FindAction, Select and the Selected queries then read those lists, with
 * a model double supplying the animation names for the fallback. The message text parsers are
 * tested on their own, without an actor or storage.
 */
#include "world/actor_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/storage.h"
#include "foundation/text_document.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"
#include "world/tests/actor_test_model.h"
#include "world/tests/expect_values.h"
#include "world/tests/model_part_fixture.h"

namespace {

namespace fs = std::filesystem;
using test_support::A;
using world_test::ExpectVec3;
using world_test::Texts;

// Copies into plain vectors, so that a test compares whole nested lists at once and a mismatch
// prints all of them.
std::vector<std::vector<std::string>> Lists(const AtomListArray& lists) {
    std::vector<std::vector<std::string>> all;
    for (const AtomArray& list : lists)
        all.push_back(Texts(list));
    return all;
}

std::vector<float> Floats(const FloatArray& values) {
    return std::vector<float>(values.begin(), values.end());
}

std::vector<int32_t> Ints(const IntArray& values) {
    return std::vector<int32_t>(values.begin(), values.end());
}

// Each test runs in a fresh folder whose one database source holds the actor
// documents of testdata/actors.
class ActorSetTest : public ::testing::Test {
protected:
    // The files have to be in place before StorageInit, which runs last and is given the same name
    // as the settings file written here.
    void SetUp() override {
        folder_.WriteTesterDatabase();
        folder_.Write("Users/tester/server.hxm", "BEGIN settings server\nEND\n");
        fs::copy(fs::path(TESTDATA_DIR) / "actors", folder_.Path() / "src",
                 fs::copy_options::recursive);
        StorageInit(A("server"));
    }

    // Runs before the fixture's members are destroyed, so storage is released while the temporary
    // folder still exists.
    void TearDown() override { StorageRelease(); }

    // A missing action records a failure and yields the base action, so the caller's later reads
    // stay valid. The result refers into the actor's own data and must not be used after another
    // load.
    const ActorAction& Action(const t3dActor& actor, const char* name) {
        for (const ActorAction& action : actor.Actions())
            if (action.name.IsText(name)) return action;
        ADD_FAILURE() << "no action " << name;
        return actor.BaseAction();
    }

    test_support::TempWorkingFolder folder_{"duskwold_actor"};
    ActorTestModel model_;
};

TEST_F(ActorSetTest, LoaderReadsGroupsActionsAnimationsAndSpines) {
    t3dActor actor(&model_);
    actor.Load(A("ACT_HERO"));

    // "ALL" plus the three named groups. Animation records refer to groups by these positions, so
    // the order matters as much as the names.
    ASSERT_EQ(actor.GroupCount(), 4);
    const char* groupNames[] = {"ALL", "Legs", "Torso", "Arms"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(actor.GroupAt(i).name.IsText(groupNames[i])) << i;
        EXPECT_EQ(actor.GroupAt(i).word1, -1);
        EXPECT_EQ(actor.GroupAt(i).word3, 0);
    }
    // "WALK" has more than one block in the document but appears once: blocks of the same name go
    // into one action.
    ASSERT_EQ(actor.Actions().Count(), 4);
    const char* actionNames[] = {"WALK", "TURN", "STRIKE", "STRIKE_SOUND"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(actor.Actions()[i].name.IsText(actionNames[i])) << i;

    // The second "WALK" block: MoveGroup, TurnGroup and Branch cleared,
    // AngleMax from this block's AngleMin, everything else kept.
    const ActorAction& walk = Action(actor, "WALK");
    EXPECT_FALSE(walk.moveGroup.IsValid());
    EXPECT_FALSE(walk.turnGroup.IsValid());
    EXPECT_EQ(walk.branch.Count(), 0);
    EXPECT_FLOAT_EQ(walk.angleMin, -20.0f);
    // The missing maximum is the block's minimum with its sign turned: -20 gives 20.
    EXPECT_FLOAT_EQ(walk.angleMax, 20.0f);
    ExpectVec3(walk.rangeMin, 50.0f, 60.0f, 70.0f);
    ExpectVec3(walk.rangeMax, 200.0f, 200.0f, 200.0f);
    EXPECT_FLOAT_EQ(walk.speed, 2.0f);
    ExpectVec3(walk.moveSpeed, 0.0f, 0.0f, 100.0f);
    ExpectVec3(walk.turnSpeed, 0.0f, 90.0f, 0.0f);
    EXPECT_EQ(walk.flags, 0) << "turn speed given with a turn group";
    ExpectVec3(walk.spineLimitMin, -180.0f, -180.0f, -180.0f);
    // An animation block without "Group" plays on every group, "ALL" first;
    // weight sets fall back to the group names.
    ASSERT_EQ(walk.animations.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        const ActorAnimation& animation = walk.animations[i];
        EXPECT_EQ(animation.group, i);
        EXPECT_TRUE(animation.weightSet.IsText(groupNames[i]));
        EXPECT_TRUE(animation.si.IsText("walk"));
        EXPECT_EQ(animation.vital, 1);
        EXPECT_EQ(animation.loops, 1);
        EXPECT_FLOAT_EQ(animation.termination[0], 100.0f);
        EXPECT_FLOAT_EQ(animation.termination[1], 100.0f);
        EXPECT_FLOAT_EQ(animation.blendIn, 0.3f);
        EXPECT_FLOAT_EQ(animation.blendOut, 0.25f);
    }

    const ActorAction& turn = Action(actor, "TURN");
    // The mask looks at this one bit, so other flags do not affect the check.
    EXPECT_EQ(turn.flags & ActorAction::kTurnBody, ActorAction::kTurnBody);
    ExpectVec3(turn.turnSpeed, 0.0f, 180.0f, 0.0f);
    EXPECT_FLOAT_EQ(turn.angleMax, 45.0f);

    // Three groups give three records, the messages on the first only; one
    // weight set for three groups; the termination window from ClipEnd.
    const ActorAction& strike = Action(actor, "STRIKE");
    // Three records come from the block with three groups, the fourth from the block whose group
    // the actor lacks.
    ASSERT_EQ(strike.animations.Count(), 4);
    // The one weight set given goes to the first record; the others fall back to the names of
    // their own groups.
    const char* weightSets[] = {"lower", "Torso", "Arms"};
    for (int i = 0; i < 3; ++i) {
        const ActorAnimation& animation = strike.animations[i];
        EXPECT_EQ(animation.group, i + 1);
        EXPECT_TRUE(animation.weightSet.IsText(weightSets[i])) << i;
        EXPECT_EQ(animation.vital, 0);
        EXPECT_FLOAT_EQ(animation.clipEnd[0], 5.0f);
        EXPECT_FLOAT_EQ(animation.clipEnd[1], 10.0f);
        // The window is counted back from the end: ClipEnd 5 and 10 give 100 - 10 = 90 for its
        // start and 100 - 5 = 95 for its end.
        EXPECT_FLOAT_EQ(animation.termination[0], 90.0f);
        EXPECT_FLOAT_EQ(animation.termination[1], 95.0f);
        if (i == 0) continue;
        EXPECT_EQ(animation.messageTimes.Count(), 0) << i;
        EXPECT_EQ(animation.messages.Count(), 0) << i;
        EXPECT_EQ(animation.cancelMessages.Count(), 0) << i;
    }
    // With the messages on one record only, a strike that plays on three groups sends each message
    // once instead of three times.
    const ActorAnimation& first = strike.animations[0];
    EXPECT_EQ(Floats(first.messageTimes), (std::vector<float>{50.0f, 80.0f}));
    EXPECT_EQ(Lists(first.messages),
              (std::vector<std::vector<std::string>>{{"act", "hit"}, {"branch", "ATTACK"}}));
    EXPECT_EQ(Lists(first.cancelMessages),
              (std::vector<std::vector<std::string>>{{"act", "miss"}, {"branch", "STOP"}}));
    // A group name the actor lacks plays on "ALL" and names its weight set.
    const ActorAnimation& shout = strike.animations[3];
    EXPECT_EQ(shout.group, 0);
    EXPECT_TRUE(shout.weightSet.IsText("Nowhere"));
    EXPECT_EQ(shout.vital, 1);
    EXPECT_FLOAT_EQ(shout.termination[0], 70.0f);
    EXPECT_FLOAT_EQ(shout.termination[1], 90.0f);
    EXPECT_FLOAT_EQ(shout.blendIn, 0.5f);

    ASSERT_EQ(strike.boneLimits.Count(), 1);
    const BoneLimit& spine = strike.boneLimits[0];
    EXPECT_TRUE(spine.bone.IsText("pelvis"));
    ExpectVec3(spine.limitMin, 10.0f, 0.0f, 0.0f);
    ExpectVec3(spine.limitMax, 10.0f, 0.0f, 0.0f);
    ExpectVec3(spine.speed, 1000.0f, 1000.0f, 1000.0f);
    EXPECT_FLOAT_EQ(spine.weight, 1.0f);
    EXPECT_GT(strike.props.Count(), 0);

    // The base action: one vital record per group.
    const ActorAction& base = actor.BaseAction();
    EXPECT_FALSE(base.name.IsValid());
    // These records have a group but no animation name yet; FindAction fills the name in when it
    // falls back to a model animation.
    ASSERT_EQ(base.animations.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(base.animations[i].group, i);
        EXPECT_EQ(base.animations[i].vital, 1);
        EXPECT_FALSE(base.animations[i].si.IsValid());
    }
}

TEST_F(ActorSetTest, WithoutDocumentOnlyAllRemains) {
    t3dActor actor(&model_);
    // No document has this name. The load still leaves a usable actor with its "ALL" group, but
    // the base action gets no records.
    actor.Load(A("ACT_NONE"));
    EXPECT_EQ(actor.GroupCount(), 1);
    EXPECT_EQ(actor.Actions().Count(), 0);
    EXPECT_EQ(actor.BaseAction().animations.Count(), 0);
    // The fallback is allowed here, but the double has no animations in this test, so there is
    // nothing to find.
    EXPECT_EQ(actor.FindAction(A("WALK"), true), nullptr);
}

TEST_F(ActorSetTest, FindActionFallsBackToModelAnimationsOnEveryGroup) {
    // "WALK" is both an action and a model animation, which lets the test show that the action
    // wins.
    model_.animations = {"dance", "bow", "WALK"};
    t3dActor actor(&model_);
    actor.Load(A("ACT_HERO"));

    EXPECT_EQ(actor.FindAction(A("WALK"), false), &actor.Actions()[0]);
    EXPECT_EQ(actor.FindAction(A("WALK"), true), &actor.Actions()[0]);
    // The second argument permits the fallback to model animations. "dance" is no action, so false
    // gives null, and the loop below finds it with true.
    EXPECT_EQ(actor.FindAction(A("dance"), false), nullptr);
    EXPECT_EQ(actor.FindAction(A("missing"), true), nullptr);
    EXPECT_EQ(actor.FindAction(Atom(), true), nullptr);

    // Both names yield the same base action, and each lookup writes its name into all four
    // records. A pointer kept from "dance" would therefore read "bow" after the second lookup.
    for (const char* name : {"dance", "bow"}) {
        const ActorAction* base = actor.FindAction(A(name), true);
        ASSERT_EQ(base, &actor.BaseAction());
        ASSERT_EQ(base->animations.Count(), 4);
        for (const ActorAnimation& animation : base->animations)
            EXPECT_TRUE(animation.si.IsText(name));
    }

    // Without a model there are no animations to fall back to, although the document itself loads.
    t3dActor modelless(nullptr);
    modelless.Load(A("ACT_HERO"));
    EXPECT_EQ(modelless.FindAction(A("dance"), true), nullptr);
}

TEST_F(ActorSetTest, QueriesFollowTheSelection) {
    model_.animations = {"dance"};
    t3dActor actor(&model_);
    actor.Load(A("ACT_HERO"));

    // Starting from ones shows that the query writes zeros when nothing is selected, instead of
    // leaving its arguments alone.
    Vec3 low(1.0f, 1.0f, 1.0f);
    Vec3 high(1.0f, 1.0f, 1.0f);
    actor.SelectedRanges(low, high);
    ExpectVec3(low, 0.0f, 0.0f, 0.0f);
    ExpectVec3(high, 0.0f, 0.0f, 0.0f);
    ExpectVec3(actor.SelectedMoveSpeed(), 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(actor.IsAnimationVital(0));

    PlayRequest request;
    request.action = A("WALK");
    request.speed = 0.5f;
    // Both choices lie outside the range 0 to 1 on purpose: Select clamps -1 to 0 and 3 to 1.
    request.clipStartChoice = -1.0f;
    request.clipEndChoice = 3.0f;
    ASSERT_TRUE(actor.Select(request));
    EXPECT_FLOAT_EQ(actor.Selection().speed, 1.0f);  // times WALK's Speed 2
    EXPECT_FLOAT_EQ(actor.Selection().clipStartChoice, 0.0f);
    EXPECT_FLOAT_EQ(actor.Selection().clipEndChoice, 1.0f);
    actor.SelectedRanges(low, high);
    ExpectVec3(low, 50.0f, 60.0f, 70.0f);
    ExpectVec3(high, 200.0f, 200.0f, 200.0f);
    actor.SelectedAngles(low, high);
    // The action's single angle range appears on the y axis only; x and z stay zero.
    ExpectVec3(low, 0.0f, -20.0f, 0.0f);
    ExpectVec3(high, 0.0f, 20.0f, 0.0f);
    ExpectVec3(actor.SelectedMoveSpeed(), 0.0f, 0.0f, 100.0f);
    ExpectVec3(actor.SelectedTurnSpeed(), 0.0f, 90.0f, 0.0f);

    request.action = A("nothing");
    // A failed Select changes nothing, so "WALK" remains selected.
    EXPECT_FALSE(actor.Select(request));
    EXPECT_TRUE(actor.SelectedAction()->name.IsText("WALK"));

    request.action = A("STRIKE");
    request.speed = 3.0f;
    ASSERT_TRUE(actor.Select(request));
    // The index counts the animation records of the selected action. Records 0 to 2 of "STRIKE"
    // are not vital and record 3 is; 4 and -1 lie outside the list and answer false.
    EXPECT_FALSE(actor.IsAnimationVital(0));
    EXPECT_TRUE(actor.IsAnimationVital(3));
    EXPECT_FALSE(actor.IsAnimationVital(4));
    EXPECT_FALSE(actor.IsAnimationVital(-1));
    TextDocument props;
    actor.SelectedProps(props);
    // The properties arrive as a block of type "props" that carries the action's name.
    ASSERT_TRUE(props.FindBlock(A("props"), A("STRIKE")));
    EXPECT_EQ(props.GetInt(props.FindEntry(A("Damage")), 0), 4);

    // With true the groups of all records come back in record order, with the "ALL" record last;
    // with false only those of vital records. The base action's records are all vital, so "dance"
    // yields every group even with false.
    EXPECT_EQ(Ints(actor.GroupTracks(A("STRIKE"), true)), (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(Ints(actor.GroupTracks(A("STRIKE"), false)), (std::vector<int32_t>{0}));
    EXPECT_EQ(Ints(actor.GroupTracks(A("dance"), false)), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(actor.GroupTracks(A("nothing"), true).Count(), 0);

    // "STRIKE" matches itself and "STRIKE_SOUND", "T" matches only "TURN", and an empty prefix
    // matches all four actions.
    EXPECT_EQ(actor.CountActionsWithPrefix(A("STRIKE")), 2);
    EXPECT_EQ(actor.CountActionsWithPrefix(A("T")), 1);
    EXPECT_EQ(actor.CountActionsWithPrefix(A("")), 4);
}

// A fresh actor's load and a load of an actor loaded before (its groups
// grown or not) end with the same groups in storage of the same size.
TEST_F(ActorSetTest, AFreshActorLoadsTheGroupsAReloadedOneDoes) {
    // Folds each group's name and three words into one text, so a single comparison covers them
    // all.
    auto groupsOf = [](const t3dActor& actor) {
        std::vector<std::string> texts;
        for (const AnimGroup& group : actor.Groups()) {
            texts.push_back(std::string(group.name.Text()) + " " + std::to_string(group.word1) +
                            " " + std::to_string(group.word2) + " " + std::to_string(group.word3));
        }
        return texts;
    };
    for (const char* name : {"ACT_HERO", "ACT_NONE"}) {
        SCOPED_TRACE(name);
        t3dActor fresh(&model_);
        fresh.Load(A(name));
        // Each document is loaded over both, which covers groups that grow, shrink and stay the
        // same.
        for (const char* before : {"ACT_HERO", "ACT_NONE"}) {
            t3dActor reloaded(&model_);
            reloaded.Load(A(before));
            reloaded.Load(A(name));
            EXPECT_EQ(groupsOf(reloaded), groupsOf(fresh)) << "after " << before;
            // Equal contents are not enough here: storage left larger by the earlier document
            // would also fail the test.
            EXPECT_EQ(reloaded.Groups().Capacity(), fresh.Groups().Capacity());
        }
    }
    t3dActor none(&model_);
    none.Load(A("ACT_NONE"));
    ASSERT_EQ(none.GroupCount(), 1);
    EXPECT_TRUE(none.GroupAt(0).name.IsText("ALL"));
    EXPECT_EQ(none.GroupAt(0).word1, -1);
    EXPECT_EQ(none.GroupAt(0).word2, -1);
    EXPECT_EQ(none.GroupAt(0).word3, 0);
}

TEST_F(ActorSetTest, LoadingAgainKeepsActionsAndRebuildsGroups) {
    t3dActor actor(&model_);
    actor.Load(A("ACT_HERO"));
    PlayRequest request;
    request.action = A("WALK");
    ASSERT_TRUE(actor.Select(request));
    TextDocument more = ActorDocument(
        "BEGIN actor x\n  ATOM Groups = Tail\nEND\n"
        "BEGIN animation WALK\n  ATOM Group = Tail\nEND\n");
    // The text adds a fifth group, "Tail", at index 4, and a further animation block for the
    // existing "WALK".
    actor.LoadDocument(more);
    // The action list was rebuilt, so the old selection is gone.
    EXPECT_EQ(actor.SelectedAction(), nullptr);
    // Load starts the groups again from "ALL"; LoadDocument adds to them.
    EXPECT_EQ(actor.GroupCount(), 5);
    EXPECT_EQ(actor.Actions().Count(), 4);
    // The new block adds its record after the four that were there, so "WALK" keeps its place in
    // the list and its old animations.
    EXPECT_EQ(actor.Actions()[0].animations.Count(), 5);
    EXPECT_EQ(actor.Actions()[0].animations[4].group, 4);
    // The base action is rebuilt for the grown group list, again with one record per group.
    EXPECT_EQ(actor.BaseAction().animations.Count(), 5);
}

TEST_F(ActorSetTest, SpineBlocksAppendBoneLimitsWithTheirOwnDefaults) {
    TextDocument document = ActorDocument(
        "BEGIN spine AIM\n  ATOM Name = root\n  FLOATS LimitMin = 1 2 3\n"
        "  FLOATS LimitMax = 4 5 6\n  FLOAT Speed = 7\n  FLOAT Weight = 0.5\nEND\n"
        "BEGIN spine AIM\nEND\n");
    t3dActor actor(&model_);
    actor.LoadDocument(document);
    // Two blocks with the same name make one action with two bone limits, in document order.
    ASSERT_EQ(actor.Actions().Count(), 1);
    const SharedArray<BoneLimit, 1>& limits = actor.Actions()[0].boneLimits;
    ASSERT_EQ(limits.Count(), 2);
    EXPECT_TRUE(limits[0].bone.IsText("root"));
    ExpectVec3(limits[0].limitMin, 1.0f, 2.0f, 3.0f);
    ExpectVec3(limits[0].limitMax, 4.0f, 5.0f, 6.0f);
    // A single Speed value is spread over all three axes: 7 becomes 7, 7, 7.
    ExpectVec3(limits[0].speed, 7.0f, 7.0f, 7.0f);
    EXPECT_FLOAT_EQ(limits[0].weight, 0.5f);
    // The empty block names no bone and gets "pelvis" with zero limits; it takes nothing over from
    // the block before it.
    EXPECT_TRUE(limits[1].bone.IsText("pelvis"));
    ExpectVec3(limits[1].limitMin, 0.0f, 0.0f, 0.0f);
    ExpectVec3(limits[1].limitMax, 0.0f, 0.0f, 0.0f);
    // A spine block alone creates its action, without any animation record.
    EXPECT_EQ(actor.Actions()[0].animations.Count(), 0);
}

// Track ids are 8-bit and 255 is the main tracker: 300 named groups keep the
// first 249 beside "ALL", with one line in the main log.
TEST_F(ActorSetTest, GroupsBeyondTheTrackersAreCapped) {
    std::string groups;
    for (int i = 1; i <= 300; ++i)
        groups += " G" + std::to_string(i);
    // "ALLOFIT" names no group and so asks for a record on each one. "LAST" names the last group
    // that is kept and the first that is dropped.
    TextDocument document = ActorDocument("BEGIN actor big\n  ATOM Groups =" + groups +
                                          "\nEND\nBEGIN animation ALLOFIT\nEND\n"
                                          "BEGIN animation LAST\n  ATOM Group = G249 G250\nEND\n");
    t3dActor actor(&model_);
    std::vector<std::string> lines;
    {
        // The capture surrounds only this load, and its lines are copied out before it ends.
        MainLogCapture log;
        actor.LoadDocument(document);
        lines = log.Lines();
    }
    ASSERT_EQ(actor.GroupCount(), t3dActor::kMaxGroups);
    // "ALL" takes index 0, so the 249th named group sits at index 249, the last of 250.
    EXPECT_TRUE(actor.GroupAt(249).name.IsText("G249"));
    // There is one line for the whole load, although 300 - 249 = 51 groups are dropped.
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(actor.BaseAction().animations.Count(), 250);
    EXPECT_EQ(actor.Actions()[0].animations.Count(), 250);
    const ActorAction& last = actor.Actions()[1];
    ASSERT_EQ(last.animations.Count(), 2);
    EXPECT_EQ(last.animations[0].group, 249);
    EXPECT_EQ(last.animations[1].group, 0);  // dropped: plays on "ALL"
}

TEST(ActorMessages, TextsSplitIntoTimesAndWords) {
    struct Case {
        const char* text;
        std::vector<float> times;
        std::vector<std::vector<std::string>> lists;
    };
    // Commas separate entries and a colon parts the time from the words. An entry without a colon,
    // without a time or without words is dropped, such as "90", ":lonely" and "12:". A time that
    // is no number reads as 0, entries keep their order even when the times fall, and "5:a:b" ends
    // its words at the second colon.
    const Case cases[] = {
        {"50:act hit, 80 : branch ATTACK, 90",
         {50.0f, 80.0f},
         {{"act", "hit"}, {"branch", "ATTACK"}}},
        {"", {}, {}},
        {",,, ,", {}, {}},
        {":lonely, 12:", {}, {}},
        {"\t 2.5 \t:\tsay  \t hello  ", {2.5f}, {{"say", "hello"}}},
        {"x:run,,7:walk", {0.0f, 7.0f}, {{"run"}, {"walk"}}},
        {"90:b, 10:a", {90.0f, 10.0f}, {{"b"}, {"a"}}},
        {"5:a:b", {5.0f}, {{"a"}}},
    };
    for (const Case& c : cases) {
        FloatArray times;
        AtomListArray lists;
        ParseActorMessages(SharedString(c.text), times, lists);
        EXPECT_EQ(Floats(times), c.times) << c.text;
        EXPECT_EQ(Lists(lists), c.lists) << c.text;
    }
    // Cancel texts carry no times, so each piece between commas is a word list. Empty pieces are
    // skipped, and a run of spaces separates words like a single one.
    EXPECT_EQ(Lists(ParseActorCancelMessages(SharedString("act miss,, branch  STOP ,"))),
              (std::vector<std::vector<std::string>>{{"act", "miss"}, {"branch", "STOP"}}));
}

}  // namespace
