#pragma once
// The game shell's frame loop: turns the engine's per-frame call into game
// ticks of 0.1 s.
//
// A frame time above 0.1 s counts as 0.1 s (a NaN is kept as it is). While the
// location editor holds the game only the editor's per-frame move runs;
// otherwise, unless Logic is off, ten times the frame time goes into the tick
// accumulator and, when its whole part is not zero, that part is taken off and
// ONE game tick runs. Then, unless Engine is off, the engine-side step runs,
// also while the editor holds the game. The accumulator is a 32-bit float and
// keeps its fraction from frame to frame, also while no tick may run. A frame
// time that is not a finite number is kept as the frame time but adds nothing
// to the accumulator.

#include <cstdint>

// What one frame drives; the game shell hands the game session's steps in,
// tests hand in counters.
class FrameSteps {
public:
    virtual ~FrameSteps() = default;
    // One game tick.
    virtual void Tick() = 0;
    // The per-frame engine-side step.
    virtual void EngineFrame() = 0;
    // The location editor's per-frame move, run instead of game ticks.
    virtual void EditorMove() = 0;
};

// The longest frame the game counts, in seconds.
inline constexpr float kMaxFrameTime = 0.1f;

// Game time not yet turned into ticks, in tick units (set to 0 at server
// initialisation).
extern float TickAccumulator;

// The frame time as the game counts it: above 0.1 s becomes 0.1 s.
float CapFrameTime(float frameTime);

// The game's part of one frame, after the framework systems have taken theirs:
// FrameTime and FrameCounter, then the editor's move or at most one tick, then
// the engine-side step. `frameTime` is already capped.
void RunFrameSteps(float frameTime, FrameSteps& steps);
