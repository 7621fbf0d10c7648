// The frame loop: frame times become game ticks of 0.1 s, at most one a frame;
// the editor, Logic and Engine switches; ticks that do not test the switches.

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "script/script_switches.h"
#include "shell/game/frame_loop.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"

namespace {

// Records, per frame, what the loop ran.
class RecordingSteps final : public FrameSteps {
public:
    // Stores the index of the frame instead of a count, so a table row can check which frame ran
    // the tick as well as how many ticks ran.
    void Tick() override { tickFrames.push_back(frame); }
    void EngineFrame() override { ++engineFrames; }
    void EditorMove() override { ++editorMoves; }

    // Advanced by the test after each call of RunFrameSteps, not by the loop; a tick during the
    // first call is therefore recorded as frame 0.
    int frame = 0;
    std::vector<int> tickFrames;
    int engineFrames = 0;
    int editorMoves = 0;
};

struct FrameCase {
    const char* name;
    std::vector<float> frames;
    uint8_t editorActive;
    uint8_t logicOff;
    uint8_t engineOff;
    // The frames (0-based) at which a tick runs.
    std::vector<int> tickFrames;
    int engineFrames;
    int editorMoves;
    // The global FrameTime after the last frame, which holds the capped value: 0.35 s is expected
    // as 0.1 s.
    float lastFrameTime;
};

// Test names show the case's description.
void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.name;
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

const FrameCase kFrameCases[] = {
    {"a long frame counts as 0.1 s and runs one tick", {0.35f}, 0, 0, 0, {0}, 1, 0, 0.1f},
    {"frames of 0.1 s or more each run one tick",
     {0.1f, 0.5f, 0.1f},
     0,
     0,
     0,
     {0, 1, 2},
     3,
     0,
     0.1f},
    {"ten frames of 0.01 s run one tick, at the tenth",
     std::vector<float>(10, 0.01f),
     0,
     0,
     0,
     {9},
     10,
     0,
     0.01f},
    {"the editor holds the game: no tick, the engine step runs",
     {0.1f, 0.1f},
     1,
     0,
     0,
     {},
     2,
     2,
     0.1f},
    {"Logic off: no tick, the engine step runs", {0.1f, 0.35f}, 0, 1, 0, {}, 2, 0, 0.1f},
    {"Engine off: ticks without the engine step", {0.1f, 0.1f}, 0, 0, 1, {0, 1}, 0, 0, 0.1f},
    {"a frame time that is not a number spoils no later tick",
     {kNaN, 0.1f},
     0,
     0,
     0,
     {1},
     2,
     0,
     0.1f},
};

class FrameLoopTable : public ::testing::TestWithParam<FrameCase> {
protected:
    // The accumulator and the switches are globals, so each case sets all four before its first
    // frame; a carried fraction would shift the tick of the 0.01 s case.
    void SetUp() override {
        TickAccumulator = 0.0f;
        EditorActive = GetParam().editorActive;
        LogicOff = GetParam().logicOff;
        EngineOff = GetParam().engineOff;
    }
    // Clears the globals again, since tests outside this fixture use the same ones.
    void TearDown() override {
        EditorActive = 0;
        LogicOff = 0;
        EngineOff = 0;
        TickAccumulator = 0.0f;
    }
};

TEST_P(FrameLoopTable, RunsTicksAndSteps) {
    const FrameCase& c = GetParam();
    RecordingSteps steps;
    // The counter is not reset between cases, so only its growth is compared: one for each frame,
    // even when the tick or the engine step is held back.
    const int32_t counter = FrameCounter;
    for (float frame : c.frames) {
        RunFrameSteps(CapFrameTime(frame), steps);
        ++steps.frame;
    }
    EXPECT_EQ(steps.tickFrames, c.tickFrames);
    EXPECT_EQ(steps.engineFrames, c.engineFrames);
    EXPECT_EQ(steps.editorMoves, c.editorMoves);
    EXPECT_FLOAT_EQ(FrameTime, c.lastFrameTime);
    EXPECT_EQ(FrameCounter, counter + static_cast<int32_t>(c.frames.size()));
    // Whatever ran, the carried fraction stays below one tick.
    EXPECT_LT(std::fabs(TickAccumulator), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameLoopTable, ::testing::ValuesIn(kFrameCases),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             // Test names may not hold the spaces and punctuation of the
                             // descriptions, so the row's index is used: the first row becomes
                             // Case0.
                             return "Case" + std::to_string(info.index);
                         });

// The accumulator counts in ticks: 0.05 s leaves 0.5. The two held frames of 0.1 s neither add to
// it nor clear it, so the last 0.05 s completes exactly one tick.
TEST(FrameLoop, HeldGameKeepsTheCarriedFraction) {
    RecordingSteps steps;
    TickAccumulator = 0.0f;
    RunFrameSteps(0.05f, steps);
    EditorActive = 1;
    RunFrameSteps(0.1f, steps);
    EditorActive = 0;
    LogicOff = 1;
    RunFrameSteps(0.1f, steps);
    LogicOff = 0;
    EXPECT_FLOAT_EQ(TickAccumulator, 0.5f);
    RunFrameSteps(0.05f, steps);
    EXPECT_EQ(steps.tickFrames.size(), 1u);
    TickAccumulator = 0.0f;
}

// The cap passes NaN through unchanged, so keeping it out of the accumulator is left to
// RunFrameSteps, which the table's NaN row checks.
TEST(FrameLoop, NaNIsKeptAsTheFrameTime) {
    EXPECT_TRUE(std::isnan(CapFrameTime(kNaN)));
    EXPECT_FLOAT_EQ(CapFrameTime(0.1f), 0.1f);
    EXPECT_FLOAT_EQ(CapFrameTime(0.05f), 0.05f);
}

// ---- through the engine host and the game shell ----

class ShellFrames : public GameTest {};

TEST_F(ShellFrames, LogicOffStopsFrameTicksButNotClicksAndTheFirstClient) {
    // Set before the client connects, so that the tick of the first client is seen to run despite
    // the switch.
    LogicOff = 1;
    GameSession& session = GameSession::Instance();
    const int64_t before = session.TicksRun();
    Connect();
    EXPECT_EQ(session.TicksRun(), before + 1) << "the first client added runs one tick";
    Frames(5);
    EXPECT_EQ(session.TicksRun(), before + 1) << "frames run no tick while Logic is off";
    Deliver(MessageBytes(14, {3, 4}));
    EXPECT_EQ(session.TicksRun(), before + 2) << "a console click runs one tick";
    LogicOff = 0;
    Frames(3);
    // Two ticks from before plus one for each of the three frames; the five frames run with Logic
    // off are not made up.
    EXPECT_EQ(session.TicksRun(), before + 5);
}

TEST_F(ShellFrames, DebugCodesToggleTheSwitchesAndSayWhat) {
    Connect();
    Poll();
    const struct {
        int32_t code;
        // Points at the global switch itself, so each check reads its value after the message just
        // delivered.
        uint8_t* flag;
        const char* off;
        const char* on;
    } kRows[] = {
        {-2, &LogicOff, "Logic: OFF", "Logic: ON"},
        {-3, &EngineOff, "Engine: OFF", "Engine: ON"},
        {-4, &ScriptingOff, "Scripting: OFF", "Scripting: ON"},
    };
    for (const auto& row : kRows) {
        // Emptied for each row, so the two deliveries must leave exactly two lines, first off and
        // then on.
        Server().ClearConsole();
        // The negative code travels as its unsigned 32-bit pattern: -2 is sent as 0xFFFFFFFE.
        Deliver(MessageBytes(11, {3, 0, static_cast<uint32_t>(row.code), 0}));
        EXPECT_EQ(*row.flag, 1);
        Deliver(MessageBytes(11, {3, 0, static_cast<uint32_t>(row.code), 0}));
        EXPECT_EQ(*row.flag, 0);
        ASSERT_EQ(Server().ConsoleLines().size(), 2u) << row.off;
        EXPECT_EQ(Server().ConsoleLines()[0], row.off);
        EXPECT_EQ(Server().ConsoleLines()[1], row.on);
    }
    // The turning key's debug code toggles as well.
    Deliver(MessageBytes(11, {6, 90, static_cast<uint32_t>(-2), 0}));
    // The rows left the switch at 0, so this single delivery turns it on.
    EXPECT_EQ(LogicOff, 1);
}

TEST_F(ShellFrames, EditorHoldsTheGameWithoutTicks) {
    StartRunning();
    GameSession& session = GameSession::Instance();
    const int64_t before = session.TicksRun();
    EditorActive = 1;
    Frames(4);
    EXPECT_EQ(session.TicksRun(), before);
    EditorActive = 0;
    Frames(2);
    // Two ticks for the two frames after release, not six: time spent in the editor is not caught
    // up.
    EXPECT_EQ(session.TicksRun(), before + 2);
}

}  // namespace
