#include "scene/animov_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/engine_file_stream.h"
#include "scene/model_instance.h"
#include "scene/model_mng.h"
#include "scene/scene_classes.h"
#include "scene/scene_systems.h"
#include "scene/tests/scene_engine.h"
#include "shell/engine_interfaces.h"
#include "shell/systems.h"
#include "shell/wnode.h"
#include "shell/wnode_mng.h"
#include "testing/bytes.h"
#include "testing/game/module_engine.h"
#include "testing/temp_folder.h"

namespace {

using platform::engine::Server;
using test_support::Bytes;

// A model of the test's own: "stride" lasts 1.5 s, "still" has no length.
constexpr const char* kModelFile =
    "duskwold-model 1\n"
    "node root - 0 0 0\n"
    "anim stride 1500 10 10 10\n"
    "anim still 0 10 10 10\n"
    "anim turn 800 10 10 10\n";

// The table frame i = (i, 2i, -i): sums over a range of frames tell which frames
// were added.
Vec4 Frame(int i) {
    return Vec4(static_cast<float>(i), 2.0f * static_cast<float>(i), -static_cast<float>(i), 7.0f);
}

// An .animov file: the frame count as written, then the frames given.
std::string AniMovBytes(int64_t count, int frames) {
    Bytes bytes;
    bytes.I32(count);
    for (int i = 0; i < frames; ++i) {
        const Vec4 f = Frame(i);
        bytes.F32(f.x).F32(f.y).F32(f.z).F32(f.w);
    }
    return std::string(bytes.data.begin(), bytes.data.end());
}

void ExpectVec(const Vec4& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// Animated-movement controllers on a model instance in the stand-in engine, with
// fresh systems and a resource root of the test's own for the model and .animov files.
class AniMovTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallSceneSystems();
        ASSERT_EQ(CreateSystems(), 0);
        SceneTestEngine().Files().AddRoot(folder_.Path().string());
        EngineFileStream::SetService(server_.GetFileService());
        folder_.Write("Models/AniMovTest/strider.ltb", kModelFile);
        folder_.Write("strider.model", "model = Models/AniMovTest/strider.ltb\n");
        AModel* model = TheModelMng->LoadModel("strider.model");
        ASSERT_NE(model, nullptr);
        instance_ = TheModelMng->CreateInstance(model, "AModelInstance");
        ASSERT_NE(instance_, nullptr);
        ASSERT_NE(instance_->GetEngineObject(), 0u);
        server_.ClearCallLog();
    }
    // The manager destroys no controller that a holder keeps: the test's go here.
    void TearDown() override {
        while (TheControllerMng->GetCount() > 0)
            delete TheControllerMng->GetAt(0);
        DestroySystems();
    }

    void WriteAniMov(const std::string& name, const std::string& bytes) {
        folder_.Write(std::string("Models/cha/_baseAniMov/") + name + ".animov", bytes);
    }
    AAniMovController* NewController(const char* name = "mover") {
        return static_cast<AAniMovController*>(TheControllerMng->CreateAnimov(1, instance_, name));
    }
    // A controller held by the instance, loaded with the animation.
    AAniMovController* Loaded(const char* animation) {
        AAniMovController* controller = NewController();
        instance_->SetController(controller);
        EXPECT_EQ(controller->Load(animation), AAniMovController::kLoadOk);
        return controller;
    }
    int CallCount(const std::string& name) { return callLog_.Count(name); }
    bool Playing(int32_t tracker) {
        bool on = false;
        EngineModel->GetPlaying(instance_->GetEngineObject(), static_cast<ModelTracker>(tracker),
                                &on);
        return on;
    }
    bool Looping(int32_t tracker) {
        bool on = false;
        EngineModel->GetLooping(instance_->GetEngineObject(), static_cast<ModelTracker>(tracker),
                                &on);
        return on;
    }

    Server& server_ = SceneTestEngine().GetServer();
    test_support::TestCallLog callLog_{server_};
    test_support::TempFolder folder_{"animov"};
    AModelInstance* instance_ = nullptr;
};

TEST_F(AniMovTest, TheManagerMakesKindsZeroAndOneBoundToTheInstance) {
    for (int32_t kind : {0, 1}) {
        WController* made = TheControllerMng->CreateAnimov(kind, instance_, "walker");
        auto* controller = dynamic_cast<AAniMovController*>(made);
        ASSERT_NE(controller, nullptr) << kind;
        EXPECT_EQ(controller->GetKind(), kControllerAniMov);
        EXPECT_EQ(controller->Target(), instance_);
        EXPECT_EQ(controller->GetTracker(), 255);
        EXPECT_STREQ(controller->GetName(), "walker");
        EXPECT_GE(TheControllerMng->IndexOf(controller), 0);
        delete controller;
    }
    EXPECT_EQ(TheControllerMng->CreateAnimov(2, instance_, "walker"), nullptr);
    EXPECT_EQ(TheControllerMng->GetCount(), 0);

    // Without a target nothing loads; with one, an animation the model lacks.
    auto* loose = static_cast<AAniMovController*>(TheControllerMng->CreateAnimov(0, nullptr, "x"));
    EXPECT_EQ(loose->Load("stride"), AAniMovController::kLoadNoTarget);
    EXPECT_FALSE(loose->HasAnimation("stride"));
    loose->Start();  // no engine object to drive: nothing happens
    EXPECT_EQ(loose->GetLength(), 0.0f);
    delete loose;
    AAniMovController* controller = NewController();
    EXPECT_EQ(controller->Load("fly"), AAniMovController::kLoadNoAnimation);
    EXPECT_TRUE(controller->HasAnimation("turn"));
    EXPECT_EQ(controller->Animation(), 2u);
    EXPECT_FALSE(controller->HasAnimation("fly"));
    delete controller;
}

TEST_F(AniMovTest, UpdatesSumTheFramesPassedAndMoveTheReceiver) {
    WriteAniMov("stride", AniMovBytes(30, 30));
    AAniMovController* controller = Loaded("stride");
    EXPECT_STREQ(controller->GetAnimationName(), "stride");
    ASSERT_EQ(controller->Track().loaded, 1);
    ASSERT_EQ(controller->Track().frames.Count(), 30);
    WNode* rider = TheNodeMng->CreateNode("rider", nullptr);
    ASSERT_NE(rider, nullptr);
    controller->SetReceiver(rider);

    controller->Start();
    EXPECT_EQ(controller->IsRunning(), 1);
    EXPECT_FLOAT_EQ(controller->GetLength(), 1.5f);
    EXPECT_FLOAT_EQ(controller->Track().framesPerSecond, 20.0f);  // 30 frames in 1.5 s

    controller->SetTime(0.1f);  // frame 2: frames 0 and 1
    TheControllerMng->UpdateAll(0.016f);
    ExpectVec(controller->GetDelta(), 1.0f, 2.0f, -1.0f, 1.0f);
    controller->SetTime(0.26f);  // frame 5: frames 2, 3 and 4
    TheControllerMng->UpdateAll(0.016f);
    ExpectVec(controller->GetDelta(), 9.0f, 18.0f, -9.0f, 1.0f);
    TheControllerMng->UpdateAll(0.016f);  // the same frame again: no motion
    ExpectVec(controller->GetDelta(), 0.0f, 0.0f, 0.0f, 1.0f);
    // The receiver moved by each step in turn.
    ExpectVec(rider->GetPosition(nullptr), 10.0f, 20.0f, -10.0f, 1.0f);
    // Loading again lets go of the receiver.
    EXPECT_EQ(controller->Load("stride"), AAniMovController::kLoadOk);
    EXPECT_EQ(controller->Receiver(), nullptr);
}

TEST_F(AniMovTest, AWrapYieldsNoMotionAndCountingGoesOnFromTheNewFrame) {
    WriteAniMov("stride", AniMovBytes(30, 30));
    AAniMovController* controller = Loaded("stride");
    controller->Start();
    controller->SetLooping(1);
    controller->SetTime(1.45f);  // frame 29
    controller->Update(0.0f);
    ExpectVec(controller->GetDelta(), 406.0f, 812.0f, -406.0f, 1.0f);  // frames 0 to 28
    controller->SetTime(0.05f);                                        // wrapped to frame 1
    controller->Update(0.0f);
    ExpectVec(controller->GetDelta(), 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(controller->Track().lastFrame, 1);
    controller->SetTime(0.15f);  // frame 3: frames 1 and 2
    controller->Update(0.0f);
    ExpectVec(controller->GetDelta(), 3.0f, 6.0f, -3.0f, 1.0f);
}

TEST_F(AniMovTest, PlayUsesATrackerOfItsOwnAndGivesItBackForUnknownNames) {
    AAniMovController* controller = Loaded("stride");
    EXPECT_EQ(controller->Play("turn"), 0);
    const int32_t own = controller->GetTracker();
    EXPECT_TRUE(own >= 0 && own < 255) << own;
    EXPECT_EQ(CallCount("AddTracker"), 1);
    EXPECT_STREQ(controller->GetPlayingName(), "turn");
    ModelAnim anim = 99;
    EngineModel->GetCurAnim(instance_->GetEngineObject(), static_cast<ModelTracker>(own), &anim);
    EXPECT_EQ(anim, 2u);
    // Playing again keeps the tracker.
    EXPECT_EQ(controller->Play("stride"), 0);
    EXPECT_EQ(controller->GetTracker(), own);
    EXPECT_EQ(CallCount("AddTracker"), 1);

    EXPECT_EQ(controller->Play("fly"), 1);
    EXPECT_EQ(controller->GetTracker(), 255);
    EXPECT_EQ(CallCount("RemoveTracker"), 1);
    EXPECT_EQ(controller->Play(nullptr), 0);  // already on the main tracker
    EXPECT_EQ(CallCount("RemoveTracker"), 1);

    // Destroying a controller on the main tracker releases nothing; one on its own
    // tracker releases that.
    delete controller;
    EXPECT_EQ(CallCount("RemoveTracker"), 1);
    AAniMovController* other = Loaded("stride");
    other->Start();  // the playing name from before is gone: the main tracker
    EXPECT_EQ(other->GetTracker(), 255);
    ASSERT_EQ(other->Play("turn"), 0);
    EXPECT_EQ(other->GetTracker(), own);  // the released id again
    delete other;
    EXPECT_EQ(CallCount("RemoveTracker"), 2);
    EXPECT_EQ(instance_->GetController(), nullptr);
}

// With every tracker of the instance in use, the animation plays on the main tracker
// rather than on no tracker at all.
TEST_F(AniMovTest, PlayStaysOnTheMainTrackerWhenNoneIsFree) {
    int taken = 0;
    while (instance_->AllocateTracker() >= 0 && taken < 255)
        ++taken;
    ASSERT_LT(taken, 255);
    AAniMovController* controller = Loaded("stride");
    EXPECT_EQ(controller->Play("turn"), 0);
    EXPECT_EQ(controller->GetTracker(), 255);
    ModelAnim anim = 99;
    EngineModel->GetCurAnim(instance_->GetEngineObject(), 255, &anim);
    EXPECT_EQ(anim, 2u);
    delete controller;
    EXPECT_EQ(CallCount("RemoveTracker"), 0);
}

TEST_F(AniMovTest, CommandsDriveTheTracker) {
    AAniMovController* controller = Loaded("stride");
    ASSERT_EQ(controller->Play("stride"), 0);
    controller->Start();
    const int32_t tracker = controller->GetTracker();
    EXPECT_NE(tracker, 255);
    EXPECT_TRUE(Playing(tracker));

    controller->SetTime(0.7509f);
    EXPECT_FLOAT_EQ(controller->GetTime(), 0.75f);
    controller->SetTime(-3.0f);
    EXPECT_FLOAT_EQ(controller->GetTime(), 0.0f);
    controller->SetTime(1.0e12f);  // the engine keeps the time within the length
    EXPECT_FLOAT_EQ(controller->GetTime(), 1.5f);
    controller->SetRate(2.0f);
    EXPECT_FLOAT_EQ(controller->GetRate(), 2.0f);

    instance_->PauseController();
    EXPECT_FALSE(Playing(tracker));
    EXPECT_EQ(controller->IsRunning(), 0);
    instance_->ResumeController();
    EXPECT_TRUE(Playing(tracker));
    EXPECT_EQ(controller->IsRunning(), 1);

    // Looping set through the controller keeps it running to the end and beyond;
    // without it the engine's finish ends the run.
    controller->SetTime(0.0f);
    controller->SetLooping(1);
    EXPECT_TRUE(Looping(tracker));
    server_.AdvanceAnimations(2.0f);
    EXPECT_EQ(controller->IsRunning(), 1);
    controller->ClearLoop();
    EXPECT_FALSE(Looping(tracker));
    server_.AdvanceAnimations(2.0f);
    EXPECT_EQ(controller->IsRunning(), 0);

    controller->SetLooping(1);
    instance_->ResetController(0);
    EXPECT_FALSE(Playing(tracker));
    EXPECT_TRUE(Looping(tracker));  // reset leaves the engine's looping flag
}

// A controller outlives the instance it is bound to (the instance only lets go of
// it); it then drives nothing, and the manager's next pass destroys it.
TEST_F(AniMovTest, AControllerForgetsAnInstanceThatGoes) {
    WriteAniMov("stride", AniMovBytes(30, 30));
    AAniMovController* held = Loaded("stride");
    ASSERT_EQ(held->Play("turn"), 0);
    held->Start();
    // A second one, kept in a group that no instance holds.
    WController* group = TheControllerMng->Create(kControllerParallel, "group");
    AAniMovController* child = NewController("child");
    group->AddChild(child);
    delete instance_;
    instance_ = nullptr;
    EXPECT_EQ(held->Target(), nullptr);
    EXPECT_EQ(child->Target(), nullptr);
    EXPECT_EQ(child->Load("stride"), AAniMovController::kLoadNoTarget);
    held->SetTime(0.5f);
    EXPECT_EQ(held->GetTime(), 0.0f);
    TheControllerMng->UpdateAll(0.016f);  // both roots unheld: updated, then destroyed
    EXPECT_EQ(TheControllerMng->GetCount(), 0);
}

// Damaged .animov files load nothing, and the controller then moves nothing; a file
// with no frames loads an empty table.
TEST_F(AniMovTest, DamagedFilesLoadNothing) {
    struct Case {
        const char* what;
        std::string bytes;
        int loaded;
    };
    std::string notFinite = AniMovBytes(2, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Bytes nanBytes;
    nanBytes.F32(nan);
    notFinite.replace(4 + 16 + 4, 4, std::string(nanBytes.data.begin(), nanBytes.data.end()));
    const Case cases[] = {
        {"negative count", AniMovBytes(-5, 1), 0},
        {"count far beyond the file", AniMovBytes(1000000000, 1), 0},
        {"count one beyond the file", AniMovBytes(3, 2), 0},
        {"truncated frame", AniMovBytes(2, 2).substr(0, 4 + 16 + 7), 0},
        {"short count", std::string("\x02\x00", 2), 0},
        {"empty file", std::string(), 0},
        {"translation not a number", notFinite, 0},
        {"no frames", AniMovBytes(0, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good table first, so that a damaged file must also empty it.
        WriteAniMov("stride", AniMovBytes(30, 30));
        AAniMovController* controller = Loaded("stride");
        ASSERT_EQ(controller->Track().frames.Count(), 30);
        WriteAniMov("stride", c.bytes);
        EXPECT_EQ(controller->Load("stride"), AAniMovController::kLoadOk);
        EXPECT_EQ(controller->Track().loaded, c.loaded);
        EXPECT_EQ(controller->Track().frames.Count(), 0);
        controller->Start();
        controller->SetTime(0.5f);
        controller->Update(0.0f);
        ExpectVec(controller->GetDelta(), 0.0f, 0.0f, 0.0f, c.loaded != 0 ? 1.0f : 0.0f);
        delete controller;
    }
}

TEST_F(AniMovTest, AMissingFileKeepsTheTableUnused) {
    WriteAniMov("stride", AniMovBytes(30, 30));
    AAniMovController* controller = Loaded("stride");
    EXPECT_EQ(controller->Load("turn"), AAniMovController::kLoadOk);  // no turn.animov
    EXPECT_EQ(controller->Track().loaded, 0);
    EXPECT_EQ(controller->Track().frames.Count(), 30);
    controller->Start();
    controller->SetTime(0.5f);
    controller->Update(0.0f);
    ExpectVec(controller->GetDelta(), 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(AniMovTest, AnAnimationWithoutLengthCountsNoFrames) {
    WriteAniMov("still", AniMovBytes(30, 30));
    AAniMovController* controller = Loaded("still");
    controller->Start();
    EXPECT_EQ(controller->GetLength(), 0.0f);
    EXPECT_EQ(controller->Track().framesPerSecond, 0.0f);
    controller->Update(0.0f);
    ExpectVec(controller->GetDelta(), 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(controller->Track().lastFrame, 0);
}

// A time far beyond the length measured at the start (the animation changed, or the
// rate ran it on) sums at most the table once and ends.
TEST(AniMovTrackTest, AStepBeyondTheTableWalksItAtMostOnce) {
    AniMovTrack track;
    track.loaded = 1;
    for (int i = 0; i < 4; ++i)
        track.frames.Add(Frame(i));
    track.framesPerSecond = 1.0e9f;
    ExpectVec(track.Step(3.0e38f), 6.0f, 12.0f, -6.0f, 1.0f);
    EXPECT_EQ(track.lastFrame, std::numeric_limits<int32_t>::max());
    track.lastFrame = 2;
    track.framesPerSecond = std::numeric_limits<float>::infinity();
    ExpectVec(track.Step(1.0f), 5.0f, 10.0f, -5.0f, 1.0f);  // frames 2 and 3
    track.framesPerSecond = std::numeric_limits<float>::quiet_NaN();
    ExpectVec(track.Step(1.0f), 0.0f, 0.0f, 0.0f, 1.0f);  // back to frame 0
    EXPECT_EQ(track.lastFrame, 0);
}

}  // namespace
