// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "platform/engine/server.h"
#include "scene/model_instance.h"
#include "shell/systems.h"
#include "testing/game/module_engine.h"
#undef ModelSocket

#include "world/skeletal_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "script/script_switches.h"
#include "testing/atoms.h"
#include "world/actor_set.h"
#include "world/pipe_player.h"
#include "world/tests/actor_test_model.h"
#include "world/tests/model_part_fixture.h"

namespace {

using test_support::A;

// The array is sized first and then filled by index, so the order of the texts is kept. Callers
// rely on this, because a channel's index follows from its place in the list.
AtomArray Atoms(std::initializer_list<const char*> texts) {
    AtomArray atoms(static_cast<int>(texts.size()));
    int i = 0;
    for (const char* text : texts)
        atoms[i++] = A(text);
    return atoms;
}

// The kind decides which member counts, so both are set together. A percentage is taken of the
// animation's length: 20 on 1000 ms gives 200.
AnimTimeValue Percent(float percent) {
    AnimTimeValue value;
    value.kind = AnimTimeValue::kPercent;
    value.percent = percent;
    return value;
}

// Independent of the animation's length, unlike a percentage: 0.5 becomes 500 on the channel's
// millisecond clock.
AnimTimeValue Seconds(float seconds) {
    AnimTimeValue value;
    value.kind = AnimTimeValue::kSeconds;
    value.seconds = seconds;
    return value;
}

// The time values stay at their defaults and so mean "not given"; tests fill in start, end or
// looping on the result. The default blend in is 0.3 seconds, which is why a play from the start
// begins at -300.
AnimChannelDescription Play(const char* animation, float speed = 1.0f) {
    return AnimChannelDescription(A(animation), speed, AnimTimeValue(), AnimTimeValue(),
                                  AnimTimeValue(), 0);
}

// The channels of testdata/Models/Props/b/walker.ltb: "ALL", "upper" and
// "lower" with their weight sets, and "tail", whose weight set the model
// lacks. Its animations: default 2000, idle 1000, walk 1000, strike 1200 and
// blink 0 ms.
constexpr int32_t kAll = 0;
// These indices follow the order of the names that Show passes to SetupChannels. The first entry
// there, "base", becomes the channel called "ALL".
constexpr int32_t kUpper = 1;
constexpr int32_t kLower = 2;
constexpr int32_t kTail = 3;

class SkeletalModelTest : public ModelPartFixture {
protected:
    // The definition is put together in memory, but its folder "Props", source "b" and file name
    // "walker" must still lead to the model file in the test data.
    void SetUp() override {
        ModelPartFixture::SetUp();
        ModelDefinition definition;
        definition.name = A("walker");
        definition.fileName = "walker";
        definition.fileSource = "b";
        definition.dim = Vec3(20.0f, 90.0f, 20.0f);
        definition.variants = SharedArray<ModelVariant, 1>(1);
        definition.variants[0].name = A("plain");
        walker_.name = A("CHA_WALKER");
        walker_.folder = "Props";
        walker_.definitions = SharedArray<ModelDefinition, 1>(1);
        walker_.definitions[0] = definition;
        // The two lists belong together by position: the node "n_spine1" is answered under the
        // name "spine1". They must keep the same length and order.
        walker_.spineNames = Atoms({"spine1", "spine2"});
        walker_.spineNodes = Atoms({"n_spine1", "n_spine2"});
    }

    // Shows the walker with its channels set up.
    void Show(TLTOCharacter& model, const char* name) {
        model.SetDefinition(&walker_, nullptr, nullptr);
        model.CreateEngineObject(name);
        ASSERT_NE(model.Instance(), nullptr);
        model.SetupChannels(Atoms({"base", "upper", "lower", "tail"}));
        ASSERT_NE(model.Channels(), nullptr);
    }

    // Requires a model that is shown, since neither the instance nor the found object is checked.
    // The result is the engine's live state, so values read through it change as the model is
    // updated.
    const platform::engine::ServerObject& EngineObject(const TLTOCharacter& model) {
        return *Server().FindObject(model.Instance()->GetEngineObject());
    }

    // Requires channels and an index among the four, as nothing is checked here. Tests of bad
    // indices call the model's own methods instead.
    AnimChannel& Channel(TLTOCharacter& model, int32_t index) {
        return *model.Channels()->Channel(index);
    }

    int CallsNamed(const char* name) { return callLog_.Count(name); }

    // Models keep being given the address of this member, so it lives in the fixture and outlasts
    // the models that are locals of a test.
    ModelDefinitionFile walker_;
    // The engine is the one the game's tests share: its call log is on for these
    // tests only.
    test_support::TestCallLog callLog_{Server()};
};

TEST_F(SkeletalModelTest, ChannelsBindTrackersByWeightSetAndTheSkeletonIsNamed) {
    TLTOCharacter model;
    Show(model, "Walker");
    const platform::engine::ServerObject& object = EngineObject(model);
    EXPECT_EQ(model.Channels()->Count(), 4);
    // The instance replicates faster and carries flag value 2.
    EXPECT_NE(object.flags[0] & AModelInstance::kEngineFlag2, 0u);

    // "ALL" and "tail" both carry tracker 255 and weight set -1, so the ready mark is what tells a
    // usable channel from one that can never play.
    struct Expected {
        int32_t index;
        const char* name;
        uint8_t tracker;
        bool ready;
        int32_t weightSet;
    };
    for (const Expected& e :
         {Expected{kAll, "ALL", 255, true, -1}, Expected{kUpper, "upper", 0, true, 0},
          Expected{kLower, "lower", 1, true, 1}, Expected{kTail, "tail", 255, false, -1}}) {
        const AnimChannel& channel = Channel(model, e.index);
        EXPECT_STREQ(channel.name.Text(), e.name) << e.index;
        EXPECT_EQ(channel.tracker, e.tracker) << e.index;
        EXPECT_EQ(channel.trackerReady != 0, e.ready) << e.index;
        EXPECT_EQ(channel.channelWeightSet, e.weightSet) << e.index;
        EXPECT_EQ(model.FindChannel(A(e.name)), e.index);
    }
    // The engine has the trackers with their weight sets and blending on.
    ASSERT_EQ(object.trackers.size(), 3u);
    EXPECT_EQ(object.trackers.at(0).weightSet, 0u);
    EXPECT_EQ(object.trackers.at(1).weightSet, 1u);
    for (const auto& [id, tracker] : object.trackers)
        EXPECT_TRUE(tracker.blending) << int{id};
    // The name given at set-up is not kept for the first channel; it can be found only as "ALL".
    EXPECT_EQ(model.FindChannel(A("base")), -1);

    EXPECT_EQ(model.GetNodeCount(), 3);
    // The texts are shifted by one against the node index: -1 reads names[0], the root, and index
    // 3, one past the last node, must give an empty name.
    const std::vector<std::string> names = {"root", "pelvis", "spine1", "spine2", ""};
    for (int32_t index = -1; index <= 3; ++index)
        EXPECT_EQ(model.GetNodeName(index).Text(), names[static_cast<size_t>(index + 1)]);
    EXPECT_TRUE(model.HasAnimation(A("strike")));
    EXPECT_FALSE(model.HasAnimation(A("fly")));
    EXPECT_FALSE(model.HasAnimation(Atom()));
}

TEST_F(SkeletalModelTest, AStartAtTwentyPercentBlendsInFromMinusOneHundred) {
    TLTOCharacter model;
    Show(model, "Walker");
    AnimChannelDescription walk = Play("walk");
    walk.start = Percent(20.0f);
    ASSERT_TRUE(model.StartChannel(kUpper, walk));
    AnimChannel& channel = Channel(model, kUpper);
    EXPECT_EQ(channel.length, 1000);
    EXPECT_EQ(channel.startTime, 200);
    // The clock starts one blend in before the start point: 200 - 300 gives -100. The engine's
    // tracker is set to 200 itself, as checked below.
    EXPECT_EQ(channel.time, -100);
    // No end point and blend out 0.25: min(1001, 750).
    EXPECT_EQ(channel.endTime, 750);
    EXPECT_EQ(EngineObject(model).trackers.at(0).time, 200.0);

    // An update adds 100 ms, so the clock goes from -100 to 0, 100 and 200. Over a length of 1000
    // that is 0, 10 and 20 percent.
    const std::vector<std::pair<int32_t, float>> frames = {{0, 0.0f}, {100, 10.0f}, {200, 20.0f}};
    for (const auto& [time, position] : frames) {
        float state = -1.0f;
        EXPECT_TRUE(model.GetChannelState(kUpper, state));
        // The state is read before the update, so it must match the position the previous step
        // left behind.
        EXPECT_FLOAT_EQ(state, channel.position);
        model.Channels()->Update();
        EXPECT_EQ(channel.time, time);
        EXPECT_FLOAT_EQ(model.GetChannelPosition(kUpper), position);
    }
    // Seconds as the end point.
    AnimChannelDescription strike = Play("strike");
    strike.end = Seconds(0.5f);
    ASSERT_TRUE(model.StartChannel(kLower, strike));
    EXPECT_EQ(Channel(model, kLower).endTime, 500);
}

TEST_F(SkeletalModelTest, PlayingTheSameAnimationLoopingContinuesTheClock) {
    TLTOCharacter model;
    Show(model, "Walker");
    ASSERT_TRUE(model.StartChannel(kUpper, Play("walk")));
    AnimChannel& channel = Channel(model, kUpper);
    // Counted after the first start. Continuing a play must not tell the engine to set the
    // animation again, as that would make the movement jump.
    const int setAnims = CallsNamed("SetCurAnim");
    // A clock of 1250 on a length of 1000 becomes 250; the end point counts
    // from there, capped at the length.
    for (const auto& [clock, wrapped] :
         std::vector<std::pair<int32_t, int32_t>>{{1250, 250}, {-250, 750}, {3500, 500}}) {
        // Sets the clock by hand to values outside the length. Wrapping must give a result from 0
        // up to the length, also for negative clocks: -250 becomes 750, where a plain remainder
        // would stay at -250.
        channel.time = clock;
        ASSERT_TRUE(model.StartChannel(kUpper, Play("walk")));
        EXPECT_EQ(channel.time, wrapped) << clock;
        EXPECT_EQ(channel.endTime, 1000) << clock;
        EXPECT_EQ(channel.position, 0.0f);
    }
    EXPECT_EQ(CallsNamed("SetCurAnim"), setAnims);

    // Not looping, or another animation: a restart.
    AnimChannelDescription again = Play("walk");
    again.looping = 0;
    ASSERT_TRUE(model.StartChannel(kUpper, again));
    // A restart is known by two signs: the clock is back at 0 - 300, and the engine got one more
    // SetCurAnim.
    EXPECT_EQ(channel.time, -300);
    EXPECT_EQ(CallsNamed("SetCurAnim"), setAnims + 1);
}

TEST_F(SkeletalModelTest, SpeedTwoRunsTheClockTwiceAsFastAndCarriesTheRootMotion) {
    TLTOCharacter model;
    Show(model, "Walker");
    model.SetPosition(Vec3(0.0f, 0.0f, 0.0f));
    model.Update();
    AnimChannelDescription walk = Play("walk", 2.0f);
    // Without a blend in the clock starts at 0, so the first update already counts fully towards
    // the root motion.
    walk.blendIn = 0.0f;
    walk.move = Vec3(0.0f, 0.0f, 50.0f);
    walk.turn = Vec3(0.0f, 10.0f, 0.0f);
    ASSERT_TRUE(model.StartChannel(kLower, walk));
    EXPECT_EQ(EngineObject(model).trackers.at(1).rate, 2.0f);
    model.Update();
    // One update of 100 ms at speed 2 moves the clock by 200, a fifth of the length. The root
    // motion is shared out in the same way: 50 * 0.2 gives 10 and 10 * 0.2 gives 2.
    EXPECT_EQ(Channel(model, kLower).time, 200);
    EXPECT_NEAR(model.Channels()->Move().z, 10.0f, 1e-5f);
    EXPECT_NEAR(model.Channels()->Turn().y, 2.0f, 1e-5f);
    // The move went into the model along its forward axis, then the turn.
    EXPECT_NEAR(model.GetMoveSpeed().Length(), 10.0f, 1e-3f);
    EXPECT_NEAR(model.GetRotation().y, 2.0f, 1e-4f);

    // A new speed for the running play.
    model.UpdateChannel(kLower, Play("walk", 0.5f));
    EXPECT_EQ(Channel(model, kLower).speed, 0.5f);
    EXPECT_EQ(EngineObject(model).trackers.at(1).rate, 0.5f);
    model.Update();
    EXPECT_EQ(Channel(model, kLower).time, 250);
}

TEST_F(SkeletalModelTest, PlaysThatCannotStartLeaveTheChannelIdle) {
    TLTOCharacter model;
    Show(model, "Walker");
    // No weight set "tail": no tracker, every play fails.
    EXPECT_FALSE(model.StartChannel(kTail, Play("walk")));
    EXPECT_EQ(Channel(model, kTail).playing, 0);
    // Trackers are numbered from 0 in the order they are made, so 2 is the one "tail" would have
    // received. A failed play must not create it late.
    EXPECT_EQ(EngineObject(model).trackers.count(2), 0u);
    // An animation the model lacks.
    EXPECT_FALSE(model.StartChannel(kUpper, Play("fly")));
    EXPECT_EQ(Channel(model, kUpper).playing, 0);
    // Indices outside the channel set are refused like a missing set.
    for (int32_t index : {-1, 4, 1000}) {
        // A value the model would not write by itself, to show that a refused call leaves the
        // caller's variable alone.
        float position = 7.0f;
        EXPECT_FALSE(model.StartChannel(index, Play("walk"))) << index;
        EXPECT_FALSE(model.StopChannel(index)) << index;
        EXPECT_FALSE(model.UpdateChannel(index, Play("walk"))) << index;
        EXPECT_FALSE(model.GetChannelState(index, position)) << index;
        EXPECT_EQ(position, 7.0f);
        EXPECT_EQ(model.GetChannelPosition(index), -1.0f) << index;
        // Returns nothing to check; the point is that an index outside the set is ignored and not
        // used to reach a channel.
        model.SetChannelPosition(index, 50.0f);
    }
}

TEST_F(SkeletalModelTest, WithoutChannelsEveryChannelCallAnswersQuietly) {
    TLTOCharacter model;
    model.SetDefinition(&walker_, nullptr, nullptr);
    // Not shown: no instance, so no channels either.
    model.SetupChannels(Atoms({"base", "upper"}));
    EXPECT_EQ(model.Channels(), nullptr);
    float position = 7.0f;
    EXPECT_FALSE(model.StartChannel(kAll, Play("walk")));
    EXPECT_FALSE(model.StopChannel(kAll));
    // The one call here that answers true: with no channel set there is nothing to update, while
    // an index outside an existing set is refused with false.
    EXPECT_TRUE(model.UpdateChannel(kAll, Play("walk")));
    EXPECT_FALSE(model.GetChannelState(kAll, position));
    EXPECT_EQ(position, 7.0f);
    EXPECT_EQ(model.GetChannelPosition(kAll), -1.0f);
    EXPECT_EQ(model.FindChannel(A("ALL")), -1);
    EXPECT_FALSE(model.HasAnimation(A("walk")));
    model.RequestBaseRestart();
    model.SetBaseLayer(Play("idle"));
    // No restart request may be left pending after these calls, or channels set up later would
    // start with a restart nobody asked them for.
    EXPECT_FALSE(model.BaseRestartRequested());
    EXPECT_EQ(model.GetNodeCount(), 1);
    EXPECT_EQ(model.Update(), 0);
}

TEST_F(SkeletalModelTest, RefreshEndsFinishedPlaysThenFillsIdleChannelsWithTheBaseLayer) {
    TLTOCharacter model;
    Show(model, "Walker");
    AnimChannelSet& channels = *model.Channels();
    EXPECT_STREQ(channels.BaseDescription().animation.Text(), "default");
    AnimChannelDescription strike = Play("strike");
    strike.end = Percent(10.0f);
    // Together with the end at 10 percent of 1200, which is 120, this makes the play finish at the
    // second update: the clock goes 0, 100, 200.
    strike.blendIn = 0.0f;
    ASSERT_TRUE(model.StartChannel(kUpper, strike));
    ASSERT_EQ(Channel(model, kUpper).endTime, 120);

    model.RefreshChannels();
    // Channels with a tracker and nothing to play take the base layer;
    // the one without tracker stays idle.
    for (int32_t index : {kAll, kLower}) {
        const AnimChannel& channel = Channel(model, index);
        EXPECT_EQ(channel.playing, 1) << index;
        EXPECT_EQ(channel.base, 1) << index;
        // A base play counts as playing but not as running, so it does not look like a play that
        // someone started and waits for.
        EXPECT_EQ(channel.running, 0) << index;
        EXPECT_EQ(channel.animation, 0) << index;
    }
    EXPECT_EQ(Channel(model, kTail).playing, 0);
    // The strike still plays, so the refresh must not cover it with the base layer.
    EXPECT_EQ(Channel(model, kUpper).base, 0);

    model.Channels()->Update();
    model.Channels()->Update();
    EXPECT_EQ(Channel(model, kUpper).running, 0);
    float position = 0.0f;
    EXPECT_FALSE(model.GetChannelState(kUpper, position));
    // It takes two refreshes to get from a finished play to the base layer: this one clears the
    // channel, and the next one finds it idle and fills it.
    model.RefreshChannels();
    EXPECT_EQ(Channel(model, kUpper).playing, 0);
    model.RefreshChannels();
    EXPECT_EQ(Channel(model, kUpper).playing, 1);
    EXPECT_EQ(Channel(model, kUpper).base, 1);

    // A stopped channel is idle at once and takes the base layer next.
    EXPECT_TRUE(model.StopChannel(kLower));
    EXPECT_EQ(model.GetChannelPosition(kLower), 0.0f);
    model.RefreshChannels();
    EXPECT_EQ(Channel(model, kLower).base, 1);
}

TEST_F(SkeletalModelTest, ANewBaseLayerContinuesUnlessAPoseResetAsksForARestart) {
    TLTOCharacter model;
    Show(model, "Walker");
    AnimChannelDescription idle = Play("idle");
    idle.weightSet = A("lower");
    model.SetBaseLayer(idle);
    AnimChannel& all = Channel(model, kAll);
    EXPECT_EQ(all.base, 1);
    EXPECT_EQ(all.time, -300);
    // The base layer runs on whole channels and without end, so the weight set asked for is
    // dropped and looping is switched on, whatever the description said.
    EXPECT_EQ(model.Channels()->BaseDescription().weightSet.Value(), -1);
    EXPECT_EQ(model.Channels()->BaseDescription().looping, 1);
    // Five updates of 100 ms bring the clock from -300 to 200, a value that a continued play keeps
    // and a restarted one loses.
    for (int frame = 0; frame < 5; ++frame)
        model.Channels()->Update();
    EXPECT_EQ(all.time, 200);

    // The same base layer again continues its clock ...
    model.SetBaseLayer(idle);
    EXPECT_EQ(all.time, 200);
    // ... a pose reset restarts it, once.
    model.RequestBaseRestart();
    model.SetBaseLayer(idle);
    EXPECT_EQ(all.time, -300);
    // The request is used up by the call above. If it stayed, each later base layer would start
    // from the beginning.
    EXPECT_FALSE(model.BaseRestartRequested());
    EXPECT_EQ(model.Channels()->BaseDescription().looping, 1);

    // A disabled base layer is kept for later but not played.
    model.Channels()->SetBaseEnabled(false);
    model.SetBaseLayer(Play("walk"));
    // Animation 2 is "walk", counted from "default" as 0. The channel keeps what it had.
    EXPECT_NE(all.animation, 2);
}

TEST_F(SkeletalModelTest, AnAnimationWithoutLengthNeverDividesByZero) {
    TLTOCharacter model;
    Show(model, "Walker");
    ASSERT_TRUE(model.StartChannel(kUpper, Play("blink")));
    AnimChannel& channel = Channel(model, kUpper);
    EXPECT_EQ(channel.length, 0);
    EXPECT_EQ(channel.endTime, 0);
    EXPECT_EQ(channel.time, -300);
    // The clock passes -200, -100, 0 and 100. With no length to divide by, the position is 0 while
    // the clock is negative and 100 from 0 on.
    const std::vector<float> positions = {0.0f, 0.0f, 100.0f, 100.0f};
    for (float expected : positions) {
        model.Channels()->Update();
        EXPECT_EQ(model.GetChannelPosition(kUpper), expected) << channel.time;
    }
    EXPECT_EQ(channel.running, 0);
    // Continuing it and setting its position stay at 0.
    channel.time = 50;
    // Wrapping the clock into a length of 0 would be a division by zero, so this continued play is
    // the second place where the length must be tested.
    ASSERT_TRUE(model.StartChannel(kUpper, Play("blink")));
    EXPECT_EQ(channel.endTime, 0);
    model.SetChannelPosition(kUpper, 40.0f);
    EXPECT_EQ(channel.time, 0);
}

TEST_F(SkeletalModelTest, ClockValuesSaturateInsteadOfOverflowing) {
    TLTOCharacter model;
    Show(model, "Walker");
    const float huge = std::numeric_limits<float>::max();
    struct Case {
        float speed;
        float start;
        int32_t time;
    };
    // Converting a float that is too large, or not a number, to an integer is undefined in C++.
    // The clock therefore has to stop at the limits of int32_t, and a NaN speed must leave it at
    // its start of -300.
    for (const Case& c : {Case{huge, 0.0f, std::numeric_limits<int32_t>::max()},
                          Case{-huge, 0.0f, std::numeric_limits<int32_t>::min()},
                          Case{1.0f, 1e30f, std::numeric_limits<int32_t>::max() - 300},
                          Case{std::nanf(""), 0.0f, -300}}) {
        AnimChannelDescription walk = Play("walk", c.speed);
        walk.start = Percent(c.start);
        // Without this, the second and later cases would continue the clock of the case before
        // them and not begin at their own start.
        walk.looping = 0;
        ASSERT_TRUE(model.StartChannel(kUpper, walk));
        for (int frame = 0; frame < 3; ++frame)
            model.Channels()->Update();
        // For the huge start point the start time is compared, because the clock itself has moved
        // on during the three updates. NaN is unequal to everything, so that case takes the other
        // branch.
        if (c.speed == 1.0f) {
            EXPECT_EQ(Channel(model, kUpper).startTime, std::numeric_limits<int32_t>::max());
        } else {
            EXPECT_EQ(Channel(model, kUpper).time, c.time) << c.speed;
        }
    }
}

TEST_F(SkeletalModelTest, ReleaseRemovesTheTrackersWhileTheEngineObjectLives) {
    {
        TLTOCharacter model;
        Show(model, "Walker");
        // Kept by value, since the instance it comes from is gone after the release and the log
        // has to be searched for this object.
        const EngineHandle object = model.Instance()->GetEngineObject();
        // From here on the log holds only what the release does, so the calls of the set-up cannot
        // be mistaken for it.
        Server().ClearCallLog();
        model.ReleaseEngineObject();
        EXPECT_EQ(model.Channels(), nullptr);
        EXPECT_EQ(model.GetNodeCount(), 1);
        std::vector<std::string> removed;
        for (const platform::engine::ServiceCall& call : Server().CallLog())
            if (call.name == "RemoveTracker" && call.object == object && call.result == 0)
                removed.push_back(call.args);
        // The order in which the trackers are removed is not part of what is tested. The list must
        // hold exactly the two made for "upper" and "lower"; 255 of "ALL" is not removed.
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(removed, (std::vector<std::string>{"tracker=0", "tracker=1"}));

        // Shown again, the channels come back only with a new set-up.
        model.CreateEngineObject("Walker");
        EXPECT_EQ(model.Channels(), nullptr);
        EXPECT_EQ(model.GetNodeCount(), 3);
        model.SetupChannels(Atoms({"base", "upper"}));
        ASSERT_NE(model.Channels(), nullptr);
    }
    // The destructor released the second set-up the same way.
    EXPECT_TRUE(Server().RemovedHandleUses().empty());
}

}  // namespace

namespace {

TEST_F(SkeletalModelTest, ChannelsOfAnEngineObjectTheManagersTookAreOnlyForgotten) {
    TLTOCharacter model;
    Show(model, "Walker");
    // The managers go (the server ends) and take the engine object with them.
    DestroySystems();
    ASSERT_EQ(CreateSystems(), 0);
    // The model still holds its old channels, but the engine object behind them no longer exists.
    // They must be dropped without removing trackers, as such a call would use a handle that is
    // gone.
    model.ReleaseEngineObject();
    EXPECT_EQ(model.Channels(), nullptr);
    EXPECT_TRUE(Server().RemovedHandleUses().empty());
}

// The actor and its queue on the stand-in: the base layer from "DEFAULT", a
// queued action on the channel of its group until the clock ends it.
TEST_F(SkeletalModelTest, TheActorPlaysQueuedActionsOnTheChannelsOfItsGroups) {
    TLTOCharacter model;
    CharacterActorModel view(model);
    // The actor may be made before the model is shown, because the view asks the model each time:
    // HasObject changes from false to true with no new set-up of the view.
    t3dActor actor(&view);
    EXPECT_FALSE(view.HasObject());
    Show(model, "Walker");
    EXPECT_TRUE(view.HasObject());
    TextDocument document = ActorDocument(
        "BEGIN actor walker\n  ATOM Groups = upper lower\nEND\n"
        "BEGIN animation DEFAULT\n  ATOM Group = ALL\n  ATOM SI = idle\nEND\n"
        "BEGIN animation STRIKE\n  ATOM Group = upper\n  ATOM SI = strike\nEND\n");
    // Loaded after Show, since the "DEFAULT" animation goes to the model as its base layer and a
    // model without channels would not keep it.
    actor.LoadDocument(document);
    EXPECT_TRUE(model.Channels()->BaseDescription().animation.IsText("idle"));

    tPipePlayer player(&actor);
    player.ResetTracks();
    auto* strike = new PipeAction;
    strike->action = A("STRIKE");
    // The test holds a reference of its own, so the action can still be read after the player has
    // dropped it. The Release at the end gives it back.
    strike->AddRef();
    ASSERT_TRUE(player.Enqueue(strike, 0));
    EXPECT_TRUE(player.TrackAt(kUpper).link.IsActive());
    EXPECT_EQ(Channel(model, kUpper).running, 1);
    int frames = 0;
    // The limit of 100 keeps an action that never ends from hanging the test; the check of Count
    // below then reports it.
    for (; frames < 100 && player.Count() > 0; ++frames) {
        // The model goes first so that the clock has moved on before the player looks at the
        // channel to see whether the action has ended.
        model.Update();
        player.Tick(AnimTimeValue());
    }
    // Guards against an action that ends at once: it has to last until the clock finishes it, and
    // its last position must be past the middle.
    EXPECT_GT(frames, 5);
    EXPECT_EQ(player.Count(), 0);
    EXPECT_TRUE(strike->done);
    EXPECT_TRUE(strike->succeeded);
    EXPECT_GT(strike->position, 50.0f);
    EXPECT_EQ(player.TrackAt(kUpper).owner, nullptr);
    strike->Release();
}

}  // namespace
