#include "world/pipe_player.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testing/game/records.h"
#include "world/actor_branch_link.h"
#include "world/actor_set.h"
#include "world/tests/actor_test_model.h"

namespace {

using test_support::A;
using Commands = std::vector<std::vector<std::string>>;

// Groups ALL, Legs, Torso, Arms; the model double has a channel of each name.
// WALK, RUN and KICK play on the legs, WAVE on the arms; STRIKE plays a vital
// torso and a non-vital arms animation; SPIN a torso animation and a
// non-vital one on "ALL", which counts as vital all the same; POSE holds
// "ALL"; HIT sends messages; CLIP and SLOW carry clip ranges, speeds and
// movement.
const char* const kActor = R"(BEGIN actor hero
  ATOM    Groups = Legs Torso Arms
END
BEGIN animation DEFAULT
  ATOM    SI = idle
END
BEGIN action DEFAULT
  FLOAT   Speed = 0.5
END
BEGIN animation WALK
  ATOM    Group = Legs
  ATOM    SI = walk
END
BEGIN animation RUN
  ATOM    Group = Legs
  ATOM    SI = run
END
BEGIN animation KICK
  ATOM    Group = Legs
  ATOM    SI = kick
END
BEGIN animation WAVE
  ATOM    Group = Arms
  ATOM    SI = wave
END
BEGIN animation STRIKE
  ATOM    Group = Torso
  ATOM    SI = strike
END
BEGIN animation STRIKE
  ATOM    Group = Arms
  ATOM    SI = swing
  INTEGER Vital = 0
END
BEGIN animation SPIN
  ATOM    Group = Torso
  ATOM    SI = spin
END
BEGIN animation SPIN
  ATOM    Group = ALL
  ATOM    SI = spinall
  INTEGER Vital = 0
END
BEGIN animation POSE
  ATOM    Group = ALL
  ATOM    SI = pose
END
BEGIN animation HIT
  ATOM    Group = Arms
  ATOM    SI = hit
  STRING  Messages = 10:act N, 50:branch E, 60:say done
  STRING  MessagesCancel = say ouch
  FLOATS  Termination = 70 90
END
BEGIN action CLIP
  ATOM    MoveGroup = Torso
  FLOATS  MoveSpeed = 0 0 50
  FLOAT   Speed = 0.5
END
BEGIN animation CLIP
  ATOM    Group = Legs Torso Arms
  ATOM    SI = clip
  ATOM    WeightSets = lower
  FLOATS  ClipStart = 10 30
  FLOATS  ClipEnd = 0 20
  INTEGER Loops = 1
  FLOAT   BlendIn = 0.5
END
)";

// A node that counts its deletion and tells the fixture it is gone.
class TestNode : public PipeAction {
public:
    explicit TestNode(std::set<const PipeAction*>* live) : live_(live) { live_->insert(this); }
    ~TestNode() override { live_->erase(this); }

private:
    std::set<const PipeAction*>* live_;
};

// Public: the scripts of the table tests act on the fixture.
class PipePlayerTest : public ::testing::Test {
public:
    void SetUp() override {
        for (const char* name : {"ALL", "Legs", "Torso", "Arms"})
            model_.AddChannel(name);
        TextDocument document = ActorDocument(kActor);
        actor_.LoadDocument(document);
        player_.ResetTracks();
    }

    void TearDown() override {
        // Every track owner is a node that still lives.
        for (int32_t g = 0; g < player_.TrackCount(); ++g) {
            const PipeAction* owner = player_.TrackAt(g).owner;
            if (owner) {
                EXPECT_EQ(live_.count(owner), 1u) << "track " << g;
            }
        }
    }

    PipeAction* Node(const char* action) {
        auto* node = new TestNode(&live_);
        node->action = A(action);
        return node;
    }

    bool Alive(const PipeAction* node) const { return live_.count(node) != 0; }

    const PipeAction* Owner(int32_t group) const { return player_.TrackAt(group).owner; }

    ActorTestModel::ChannelState& Channel(int32_t group) {
        return model_.channels[static_cast<size_t>(group)];
    }

    // The channel's play ends; the next tick sees it.
    void End(int32_t group) { Channel(group).running = false; }

    void Tick() { player_.Tick(AnimTimeValue()); }

    static constexpr int32_t kAll = 0;
    static constexpr int32_t kLegs = 1;
    static constexpr int32_t kTorso = 2;
    static constexpr int32_t kArms = 3;

    std::set<const PipeAction*> live_;
    ActorTestModel model_;
    t3dActor actor_{&model_};
    tPipePlayer player_{&actor_};
};

// ---- playback

TEST_F(PipePlayerTest, LoadingStartsDefaultAsBaseLayerAtTheActionsOwnSpeed) {
    ASSERT_EQ(model_.baseLayers.size(), 1u);
    const AnimChannelDescription& base = model_.baseLayers[0];
    EXPECT_TRUE(base.animation.IsText("idle"));
    EXPECT_FLOAT_EQ(base.speed, 0.5f);
    EXPECT_EQ(base.looping, 1);
    EXPECT_FALSE(base.weightSet.IsValid());
    EXPECT_EQ(base.start.kind, 0);
    EXPECT_EQ(base.end.kind, 0);

    // A request speed does not reach the base layer.
    PlayRequest request;
    request.action = A("CLIP");
    request.speed = 4.0f;
    ASSERT_TRUE(actor_.StartBase(request));
    EXPECT_FLOAT_EQ(model_.baseLayers.back().speed, 0.5f);
    EXPECT_TRUE(model_.baseLayers.back().animation.IsText("clip"));

    // An action without animation changes the selection and answers false.
    TextDocument empty = ActorDocument("BEGIN action EMPTY\nEND\n");
    actor_.LoadDocument(empty);
    const size_t before = model_.baseLayers.size();
    request.action = A("EMPTY");
    EXPECT_FALSE(actor_.StartBase(request));
    EXPECT_TRUE(actor_.SelectedAction()->name.IsText("EMPTY"));
    request.action = A("nothing");
    EXPECT_FALSE(actor_.StartBase(request));
    EXPECT_EQ(model_.baseLayers.size(), before);
}

TEST_F(PipePlayerTest, PlayAnimationFillsTheChannelDescription) {
    struct Case {
        float startChoice;
        float endChoice;
        float start;
        float end;
    };
    const Case cases[] = {{0.5f, 1.0f, 20.0f, 80.0f}, {1.7f, -0.2f, 30.0f, 100.0f}};
    for (const Case& c : cases) {
        PlayRequest request;
        request.action = A("CLIP");
        request.branch = A("B");
        request.speed = 2.0f;
        request.clipStartChoice = c.startChoice;
        request.clipEndChoice = c.endChoice;
        ASSERT_TRUE(actor_.Select(request));
        for (int32_t i = 0; i < 3; ++i) {
            BranchLink link;
            actor_.PlayAnimation(i, link);
            EXPECT_TRUE(link.IsActive());
            EXPECT_TRUE(link.Branch().IsText("B"));
            const AnimChannelDescription& d = Channel(i + 1).started;
            EXPECT_TRUE(d.animation.IsText("clip"));
            EXPECT_EQ(d.start.kind, AnimTimeValue::kPercent);
            EXPECT_FLOAT_EQ(d.start.percent, c.start);
            EXPECT_EQ(d.end.kind, AnimTimeValue::kPercent);
            EXPECT_FLOAT_EQ(d.end.percent, c.end);
            EXPECT_FLOAT_EQ(d.speed, 1.0f) << "request 2 times the action's 0.5";
            EXPECT_EQ(d.looping, 1);
            EXPECT_EQ(d.flag, 0);
            EXPECT_FLOAT_EQ(d.blendIn, 0.5f);
            EXPECT_FLOAT_EQ(d.blendOut, 0.25f);
            // The weight set falls back to the group's name after the first.
            EXPECT_TRUE(d.weightSet.IsText(i == 0 ? "lower" : (i == 1 ? "Torso" : "Arms")));
            // Only the move group's animation carries the move.
            EXPECT_FLOAT_EQ(d.move.z, i == 1 ? 50.0f : 0.0f) << i;
        }
    }

    // Speed changes reach a running link only.
    BranchLink link;
    actor_.PlayAnimation(0, link);
    PlayRequest faster;
    faster.action = A("CLIP");
    faster.speed = 6.0f;
    ASSERT_TRUE(actor_.Select(faster));
    actor_.ApplySpeed(link);
    EXPECT_FLOAT_EQ(link.Speed(), 3.0f);
    EXPECT_EQ(Channel(kLegs).speedChanges, 1);

    // Without engine object nothing plays and no speed changes.
    model_.hasObject = false;
    BranchLink idle;
    actor_.PlayAnimation(0, idle);
    EXPECT_FALSE(idle.IsActive());
    actor_.ApplySpeed(link);
    EXPECT_EQ(Channel(kLegs).speedChanges, 1);
    // An index beyond the action's animations plays nothing.
    model_.hasObject = true;
    actor_.PlayAnimation(7, idle);
    EXPECT_FALSE(idle.IsActive());
}

// ---- queue: starting, tracks and ownership

TEST_F(PipePlayerTest, EnqueueStartsOnFreeTracksAndReleasesWhatItRefuses) {
    PipeAction* walk = Node("WALK");
    ASSERT_TRUE(player_.Enqueue(walk, 0));
    EXPECT_EQ(Owner(kLegs), walk);
    EXPECT_TRUE(walk->started);
    EXPECT_EQ(walk->References(), 1);
    EXPECT_EQ(Channel(kLegs).starts, 1);

    // Flags 0, a held track: refused and released.
    PipeAction* run = Node("RUN");
    EXPECT_FALSE(player_.Enqueue(run, 0));
    EXPECT_FALSE(Alive(run));

    // A caller that holds its own reference keeps the node.
    PipeAction* held = Node("RUN");
    held->AddRef();
    EXPECT_FALSE(player_.Enqueue(held, 0));
    ASSERT_TRUE(Alive(held));
    EXPECT_EQ(held->References(), 1);
    held->Release();
    EXPECT_FALSE(Alive(held));

    // Flags 1 go to the front, 3 to the back; both wait.
    PipeAction* front = Node("RUN");
    PipeAction* back = Node("KICK");
    ASSERT_TRUE(player_.Enqueue(front, tPipePlayer::kQueueAnyway));
    ASSERT_TRUE(player_.Enqueue(back, tPipePlayer::kQueueAnyway | tPipePlayer::kAtBack));
    ASSERT_EQ(player_.Count(), 3);
    EXPECT_EQ(player_.RootAt(0), front);
    EXPECT_EQ(player_.RootAt(1), walk);
    EXPECT_EQ(player_.RootAt(2), back);
    EXPECT_FALSE(front->started);

    // A queued root is not taken twice.
    EXPECT_FALSE(player_.Enqueue(walk, tPipePlayer::kQueueAnyway));
    EXPECT_TRUE(Alive(walk));
    EXPECT_EQ(player_.Count(), 3);

    // WALK ends: its slot goes, the front one takes the legs, KICK waits.
    End(kLegs);
    Tick();
    EXPECT_FALSE(Alive(walk));
    ASSERT_EQ(player_.Count(), 2);
    EXPECT_EQ(Owner(kLegs), front);
    EXPECT_FALSE(back->started);

    EXPECT_FALSE(player_.Enqueue(nullptr, 1));
}

TEST_F(PipePlayerTest, VitalAnimationsNeedTheirTracksOthersAreSkipped) {
    PipeAction* wave = Node("WAVE");
    ASSERT_TRUE(player_.Enqueue(wave, 0));

    // Judged on its vital tracks only, STRIKE starts without its arms part.
    PipeAction* strike = Node("STRIKE");
    strike->vitalTracksOnly = true;
    ASSERT_TRUE(player_.Enqueue(strike, 0));
    EXPECT_TRUE(strike->started);
    EXPECT_EQ(Owner(kTorso), strike);
    EXPECT_EQ(Owner(kArms), wave);
    EXPECT_EQ(Channel(kArms).starts, 1);
    EXPECT_TRUE(player_.TrackAt(kTorso).vital);

    // On "ALL" every animation is vital, also one that is not marked so.
    PipeAction* pose = Node("POSE");
    ASSERT_TRUE(player_.Enqueue(pose, 0));
    End(kTorso);
    End(kArms);
    Tick();
    EXPECT_EQ(Owner(kTorso), nullptr);
    PipeAction* spin = Node("SPIN");
    spin->vitalTracksOnly = true;
    spin->AddRef();
    // The torso is free, "ALL" is held by POSE: the start fails, the torso
    // it took is given back with its channel stopped.
    ASSERT_TRUE(player_.Enqueue(spin, 0));
    EXPECT_TRUE(spin->done);
    EXPECT_FALSE(spin->succeeded);
    EXPECT_FALSE(spin->started);
    EXPECT_EQ(Owner(kTorso), nullptr);
    EXPECT_EQ(Owner(kAll), pose);
    EXPECT_EQ(Channel(kTorso).stops, 1);
    Tick();
    EXPECT_EQ(player_.CurrentOf(spin), nullptr);
    spin->Release();
    EXPECT_FALSE(Alive(spin));
}

TEST_F(PipePlayerTest, ForcedStartsTakeTracksFromInterruptibleHolders) {
    // A vital track: the holder is stopped as a whole.
    PipeAction* strike = Node("STRIKE");
    ASSERT_TRUE(player_.Enqueue(strike, 0));
    PipeAction* spin = Node("SPIN");
    spin->vitalTracksOnly = true;
    spin->force = true;
    strike->AddRef();
    ASSERT_TRUE(player_.Enqueue(spin, 0));
    EXPECT_TRUE(strike->done);
    EXPECT_FALSE(strike->succeeded);
    EXPECT_EQ(Owner(kTorso), spin);
    EXPECT_EQ(Owner(kArms), nullptr) << "the holder's other tracks go with it";
    EXPECT_EQ(Owner(kAll), spin);
    strike->Release();
    ASSERT_TRUE(player_.Clear(true));
    Tick();
    EXPECT_EQ(player_.Count(), 0);

    // A non-vital track: only that track is taken.
    strike = Node("STRIKE");
    strike->branch = A("B");
    ASSERT_TRUE(player_.Enqueue(strike, 0));
    PipeAction* wave = Node("WAVE");
    wave->force = true;
    model_.commands.clear();
    ASSERT_TRUE(player_.Enqueue(wave, 0));
    EXPECT_FALSE(strike->done);
    EXPECT_TRUE(strike->started);
    EXPECT_EQ(Owner(kTorso), strike);
    EXPECT_EQ(Owner(kArms), wave);
    EXPECT_EQ(model_.commands, (Commands{{"branch", "CANCEL", "B"}}));

    // A non-interruptible holder keeps its track: refused and released.
    PipeAction* walk = Node("WALK");
    walk->interruptible = false;
    ASSERT_TRUE(player_.Enqueue(walk, 0));
    PipeAction* kick = Node("KICK");
    kick->force = true;
    EXPECT_FALSE(player_.Enqueue(kick, 0));
    EXPECT_FALSE(Alive(kick));
    EXPECT_EQ(Owner(kLegs), walk);
    EXPECT_FALSE(walk->done);
}

TEST_F(PipePlayerTest, AFullQueueRefusesBeforeStartingAnything) {
    PipeAction* walk = Node("WALK");
    walk->interruptible = true;
    ASSERT_TRUE(player_.Enqueue(walk, 0));
    for (int i = 1; i < tPipePlayer::kMaxSlots; ++i)
        ASSERT_TRUE(player_.Enqueue(Node("RUN"), tPipePlayer::kQueueAnyway)) << i;
    ASSERT_EQ(player_.Count(), tPipePlayer::kMaxSlots);

    // The 17th would take the legs by force: it is refused first.
    PipeAction* kick = Node("KICK");
    kick->force = true;
    EXPECT_FALSE(player_.Enqueue(kick, tPipePlayer::kQueueAnyway));
    EXPECT_FALSE(Alive(kick));
    EXPECT_EQ(Owner(kLegs), walk);
    EXPECT_FALSE(walk->done);
    EXPECT_EQ(Channel(kLegs).starts, 1);

    Tick();
    ASSERT_TRUE(player_.Clear(true));
    Tick();
    // Every sequence ran its course; the waiting ones started one by one.
    for (int i = 0; i < 2 * tPipePlayer::kMaxSlots && player_.Count() > 0; ++i) {
        End(kLegs);
        Tick();
        player_.Clear(true);
        Tick();
    }
    EXPECT_EQ(player_.Count(), 0);
    EXPECT_TRUE(live_.empty());
}

// ---- queue: sequences, stopping and restarting

TEST_F(PipePlayerTest, SequencesAdvanceInOneTickAndStopOnFailure) {
    struct Case {
        const char* what;
        int32_t flags;
        bool cancelFirst;
        bool secondPlays;
    };
    const Case cases[] = {
        {"A ends: B starts in the same tick", 0, false, true},
        {"A stopped, stopOnFailure: B dropped", tPipePlayer::kStopOnFailure, true, false},
        {"A stopped, without stopOnFailure: B plays", 0, true, true},
    };
    for (const Case& c : cases) {
        const int startsBefore = Channel(kArms).starts;
        PipeAction* a = Node("WALK");
        PipeAction* b = Node("WAVE");
        a->SetNext(b);
        a->AddRef();
        ASSERT_TRUE(player_.Enqueue(a, c.flags)) << c.what;
        if (c.cancelFirst)
            ASSERT_TRUE(player_.Cancel(a, false));
        else
            End(kLegs);
        Tick();
        EXPECT_EQ(Channel(kArms).starts - startsBefore, c.secondPlays ? 1 : 0) << c.what;
        EXPECT_EQ(player_.CurrentOf(a), c.secondPlays ? b : nullptr) << c.what;
        EXPECT_EQ(a->succeeded, !c.cancelFirst) << c.what;
        ASSERT_TRUE(player_.Clear(true));
        Tick();
        EXPECT_EQ(player_.Count(), 0) << c.what;
        a->Release();
        EXPECT_TRUE(live_.empty()) << c.what;
    }
}

TEST_F(PipePlayerTest, ARestartingNodeStartsAgainOnceItsTracksAreFree) {
    PipeAction* walk = Node("WALK");
    walk->restartAfterStop = true;
    ASSERT_TRUE(player_.Enqueue(walk, 0));
    PipeAction* kick = Node("KICK");
    kick->force = true;
    ASSERT_TRUE(player_.Enqueue(kick, 0));
    EXPECT_FALSE(walk->done);
    EXPECT_FALSE(walk->started);
    EXPECT_EQ(Owner(kLegs), kick);

    Tick();
    EXPECT_EQ(Owner(kLegs), kick);
    End(kLegs);
    Tick();
    EXPECT_FALSE(Alive(kick));
    EXPECT_TRUE(walk->started);
    EXPECT_EQ(Owner(kLegs), walk);
    EXPECT_EQ(Channel(kLegs).starts, 3);
}

TEST_F(PipePlayerTest, CancellingRespectsInterruptibleSteps) {
    PipeAction* walk = Node("WALK");
    walk->interruptible = false;
    ASSERT_TRUE(player_.Enqueue(walk, 0));
    PipeAction* wave = Node("WAVE");
    ASSERT_TRUE(player_.Enqueue(wave, 0));

    EXPECT_FALSE(player_.Cancel(walk, false));
    EXPECT_FALSE(walk->done);
    EXPECT_FALSE(player_.Clear(false));
    EXPECT_FALSE(wave->done) << "Clear without force changes nothing";
    EXPECT_FALSE(player_.CancelAll(false));
    EXPECT_TRUE(wave->done) << "CancelAll stops the interruptible ones";
    EXPECT_FALSE(walk->done);
    EXPECT_TRUE(player_.Cancel(walk, true));
    EXPECT_TRUE(walk->done);
    EXPECT_TRUE(player_.Cancel(Node("WALK"), false)) << "not queued";
    Tick();
    EXPECT_EQ(player_.Count(), 0);
    // The node that was never queued is the test's to release.
    for (const PipeAction* node : std::set<const PipeAction*>(live_))
        const_cast<PipeAction*>(node)->Release();
}

TEST_F(PipePlayerTest, ChildrenRunBesideTheirNodeWhichWaitsForThem) {
    PipeAction* parent = Node("WALK");
    PipeAction* child = Node("WAVE");
    parent->AddChild(child);
    parent->background = false;
    ASSERT_TRUE(player_.Enqueue(parent, 0));
    EXPECT_EQ(player_.Foreground(), parent);
    // The foreground holds other nodes back, not its own children.
    // Refused for the foreground: released like every refused node.
    PipeAction* strike = Node("STRIKE");
    EXPECT_FALSE(player_.Enqueue(strike, 0));
    EXPECT_FALSE(Alive(strike));
    Tick();
    EXPECT_TRUE(child->started);
    EXPECT_EQ(Owner(kArms), child);

    End(kLegs);
    Tick();
    EXPECT_FALSE(parent->done) << "its child still plays";
    End(kArms);
    Tick();
    EXPECT_TRUE(child->done);
    EXPECT_FALSE(parent->done) << "it sees its child done on the next tick";
    Tick();
    EXPECT_EQ(player_.Count(), 0);
    EXPECT_EQ(player_.Foreground(), nullptr);
    EXPECT_TRUE(live_.empty());

    // A failed child finishes its node, and a sibling still playing stops
    // with it instead of keeping a track.
    parent = Node("WALK");
    PipeAction* playing = Node("WAVE");
    PipeAction* failing = Node("nothing");
    parent->AddChild(playing);
    parent->AddChild(failing);
    parent->AddRef();
    ASSERT_TRUE(player_.Enqueue(parent, 0));
    End(kLegs);
    Tick();
    EXPECT_FALSE(parent->done);
    EXPECT_TRUE(failing->done);
    Tick();
    EXPECT_TRUE(parent->done);
    EXPECT_FALSE(parent->succeeded);
    EXPECT_TRUE(playing->done);
    EXPECT_EQ(Owner(kArms), nullptr);
    parent->Release();
    EXPECT_TRUE(live_.empty());

    // A link back into the tree is refused.
    PipeAction* a = Node("WALK");
    PipeAction* b = Node("RUN");
    a->SetNext(b);
    b->SetNext(a);
    b->AddChild(a);
    a->AddChild(a);
    EXPECT_EQ(b->Next(), nullptr);
    EXPECT_EQ(b->FirstChild(), nullptr);
    EXPECT_EQ(a->FirstChild(), nullptr);
    a->Release();
    EXPECT_TRUE(live_.empty());
}

TEST_F(PipePlayerTest, WaitsCountDownBeforeTheNodeMayStart) {
    PipeAction* walk = Node("WALK");
    walk->wait.kind = AnimTimeValue::kSeconds;
    walk->wait.seconds = 0.25f;
    ASSERT_TRUE(player_.Enqueue(walk, tPipePlayer::kQueueAnyway));
    AnimTimeValue step;
    step.kind = AnimTimeValue::kSeconds;
    step.seconds = 0.1f;
    player_.Tick(step);
    player_.Tick(step);
    EXPECT_FALSE(walk->started);
    player_.Tick(step);
    EXPECT_TRUE(walk->started);

    // A count with its fraction.
    PipeAction* wave = Node("WAVE");
    wave->wait.kind = AnimTimeValue::kCount;
    wave->wait.count = 1;
    wave->wait.fraction = 0.5f;
    ASSERT_TRUE(player_.Enqueue(wave, tPipePlayer::kQueueAnyway));
    AnimTimeValue counts;
    counts.count = 1;
    player_.Tick(counts);
    EXPECT_FALSE(wave->started);
    counts.count = 0;
    counts.fraction = 0.5f;
    player_.Tick(counts);
    EXPECT_TRUE(wave->started);

    // A zero time never ends a wait; an unknown kind waits for ever.
    PipeAction* kick = Node("POSE");
    kick->wait.kind = 8;
    ASSERT_TRUE(player_.Enqueue(kick, tPipePlayer::kQueueAnyway));
    for (int i = 0; i < 3; ++i)
        player_.Tick(step);
    EXPECT_FALSE(kick->started);
}

// ---- queue: links, messages and scripts

TEST_F(PipePlayerTest, TracksSendMessagesCollectActsAndFireTheirEvents) {
    PipeAction* hit = Node("HIT");
    hit->branch = A("B");
    ASSERT_TRUE(player_.Enqueue(hit, 0));
    Channel(kArms).position = 55.0f;
    Tick();
    EXPECT_EQ(model_.commands, (Commands{{"branch", "E", "B"}}));
    ASSERT_EQ(hit->acts.Count(), 1);
    EXPECT_TRUE(hit->acts[0].IsText("N"));
    EXPECT_FLOAT_EQ(hit->position, 55.0f);

    // Termination (70, 90) at 55 jumps to 90; another name does nothing.
    EXPECT_TRUE(player_.Terminate(hit, A("Other"), 0.0f));
    EXPECT_FLOAT_EQ(Channel(kArms).position, 55.0f);
    EXPECT_TRUE(player_.Terminate(hit, A("Termination"), 0.0f));
    EXPECT_FLOAT_EQ(Channel(kArms).position, 90.0f);
    EXPECT_FALSE(player_.Terminate(Node("HIT"), A("Termination"), 0.0f));

    // A speed change reaches the step's tracks.
    hit->speed = 2.0f;
    EXPECT_TRUE(player_.ChangeSpeed(hit));
    EXPECT_EQ(Channel(kArms).speedChanges, 1);
    EXPECT_FLOAT_EQ(player_.TrackAt(kArms).link.Speed(), 2.0f);

    // Cancel: the cancel messages, then CANCEL with the branch.
    model_.commands.clear();
    EXPECT_TRUE(player_.Cancel(hit, false));
    EXPECT_EQ(model_.commands, (Commands{{"say", "ouch"}, {"branch", "CANCEL", "B"}}));
    Tick();
    EXPECT_EQ(player_.Count(), 0);

    // END when the channel stops.
    hit = Node("HIT");
    hit->branch = A("B");
    ASSERT_TRUE(player_.Enqueue(hit, 0));
    model_.commands.clear();
    Channel(kArms).position = 100.0f;
    End(kArms);
    Tick();
    EXPECT_EQ(model_.commands,
              (Commands{{"branch", "E", "B"}, {"say", "done"}, {"branch", "END", "B"}}));
    EXPECT_EQ(player_.Count(), 0);
    for (const PipeAction* node : std::set<const PipeAction*>(live_))
        const_cast<PipeAction*>(node)->Release();
}

TEST_F(PipePlayerTest, ScriptsRunByTheQueueMayChangeItMeanwhile) {
    struct Case {
        const char* what;
        // What the script on "END" does.
        void (*script)(PipePlayerTest&);
        int32_t countAfter;
    };
    const Case cases[] = {
        {"hides the character", [](PipePlayerTest& t) { t.player_.Clear(true); }, 0},
        // The legs are still WALK's while its "END" runs: KICK is refused;
        // POSE on the free "ALL" starts. WALK succeeded, so RUN follows.
        {"enqueues other actions",
         [](PipePlayerTest& t) {
             EXPECT_FALSE(t.player_.Enqueue(t.Node("KICK"), 0));
             EXPECT_TRUE(t.player_.Enqueue(t.Node("POSE"), 0));
         },
         2},
        {"cancels everything and enqueues",
         [](PipePlayerTest& t) {
             t.player_.CancelAll(true);
             EXPECT_TRUE(t.player_.Enqueue(t.Node("STRIKE"), tPipePlayer::kAtBack));
         },
         1},
        // WALK holds no track afterwards and is done: RUN follows.
        {"resets the tracks", [](PipePlayerTest& t) { t.player_.ResetTracks(); }, 1},
    };
    for (const Case& c : cases) {
        PipeAction* walk = Node("WALK");
        walk->branch = A("W");
        PipeAction* next = Node("RUN");
        walk->SetNext(next);
        PipeAction* wave = Node("WAVE");
        wave->branch = A("V");
        ASSERT_TRUE(player_.Enqueue(walk, tPipePlayer::kStopOnFailure)) << c.what;
        ASSERT_TRUE(player_.Enqueue(wave, 0)) << c.what;
        bool ran = false;
        model_.onCommand = [&](const AtomArray& list) {
            if (!ran && list.Count() == 3 && list[1].IsText("END")) {
                ran = true;
                c.script(*this);
            }
        };
        End(kLegs);
        End(kArms);
        Tick();
        model_.onCommand = nullptr;
        EXPECT_TRUE(ran) << c.what;
        EXPECT_EQ(player_.Count(), c.countAfter) << c.what;
        // The queue goes on working.
        for (int i = 0; i < 4 && player_.Count() > 0; ++i) {
            player_.Clear(true);
            Tick();
        }
        EXPECT_EQ(player_.Count(), 0) << c.what;
        EXPECT_TRUE(live_.empty()) << c.what;
        player_.ResetTracks();
    }
}

TEST_F(PipePlayerTest, PropsAndGeometryOfANodesAction) {
    PipeAction* clip = Node("CLIP");
    clip->speed = 4.0f;
    ActionGeometryRecord geometry;
    ASSERT_TRUE(player_.ActionGeometry(clip, geometry));
    EXPECT_FLOAT_EQ(geometry.rangeMin.x, 100.0f);
    EXPECT_FLOAT_EQ(geometry.rangeMax.x, 115.0f);
    EXPECT_FLOAT_EQ(geometry.angleMin.y, -45.0f);
    EXPECT_FLOAT_EQ(geometry.angleMax.y, 45.0f);
    EXPECT_FLOAT_EQ(geometry.moveSpeed.z, 100.0f) << "50 times 4 times the action's 0.5";
    EXPECT_FLOAT_EQ(geometry.scale, 1.0f);
    EXPECT_TRUE(actor_.SelectedAction()->name.IsText("CLIP"));
    clip->action = A("nothing");
    EXPECT_FALSE(player_.ActionGeometry(clip, geometry));
    TextDocument props;
    EXPECT_FALSE(player_.ActionProps(clip, props));
    clip->action = A("WALK");
    EXPECT_TRUE(player_.ActionProps(clip, props));
    clip->Release();
}

// ---- bone limits

// The actor double with a body of two nodes, "pelvis" and "spine".
class TrackedTestModel : public ActorTestModel, public TrackedBody {
public:
    TrackedBody* Body() override { return this; }
    bool CanTrack() const override { return true; }
    Vec3 GetBodyRotation() const override { return Vec3(); }
    void SetBodyRotation(const Vec3&) override {}
    int32_t GetNodeCount() const override { return 2; }
    Atom GetNodeName(int32_t index) const override { return A(index == 0 ? "pelvis" : "spine"); }
    void SetNodeRotation(int32_t, const Vec3&) override {}
};

// The base action bends the spine by 10 at rest; LOOK by 40 at half weight.
const char* const kLimitsActor = R"(BEGIN actor hero
  ATOM    Groups = Legs
END
BEGIN animation DEFAULT
  ATOM    SI = idle
END
BEGIN spine DEFAULT
  ATOM    Name = spine
  FLOATS  LimitMin = -10 -10 -10
  FLOATS  LimitMax = 10 10 10
END
BEGIN animation LOOK
  ATOM    Group = Legs
  ATOM    SI = look
END
BEGIN spine LOOK
  ATOM    Name = spine
  FLOATS  LimitMin = -40 -40 -40
  FLOATS  LimitMax = 40 40 40
  FLOAT   Weight = 0.5
END
)";

TEST(PipePlayerLimits, TheBaseActionGivesRestLimitsAndAStartedActionItsOwn) {
    TrackedTestModel model;
    for (const char* name : {"ALL", "Legs"})
        model.AddChannel(name);
    t3dActor actor(&model);
    actor.BuildNodes();
    TextDocument document = ActorDocument(kLimitsActor);
    actor.LoadDocument(document);
    tPipePlayer player(&actor);
    player.ResetTracks();
    const ActorNode& spine = actor.Tracking().Nodes()[1];
    ASSERT_EQ(spine.name, A("spine"));
    EXPECT_FLOAT_EQ(spine.restLimitMax.y, 10.0f) << "the base layer's rest limits";

    auto* look = new PipeAction();
    look->action = A("LOOK");
    look->AddRef();
    ASSERT_TRUE(player.Enqueue(look, 0));
    EXPECT_FLOAT_EQ(spine.limitMax.y, 40.0f) << "the started action's limits";
    EXPECT_FLOAT_EQ(spine.weight, 0.5f);
    EXPECT_FLOAT_EQ(spine.restLimitMax.y, 10.0f);

    // Once the queue is empty the tracking goes back to rest.
    model.channels[1].running = false;
    player.Tick(AnimTimeValue());
    EXPECT_EQ(player.Count(), 0);
    actor.ResetTracking();
    EXPECT_FLOAT_EQ(spine.limitMax.y, 10.0f);
    EXPECT_FLOAT_EQ(spine.weight, 1.0f);
    look->Release();
}

}  // namespace
