#include "shell/game/frame_loop.h"

#include <cmath>

#include "script/script_switches.h"

float TickAccumulator = 0.0f;

float CapFrameTime(float frameTime) {
    // A NaN fails the test and is kept, as the engine handed it over.
    return frameTime > kMaxFrameTime ? kMaxFrameTime : frameTime;
}

void RunFrameSteps(float frameTime, FrameSteps& steps) {
    FrameTime = frameTime;
    FrameCounter += 1;
    if (EditorActive != 0) {
        steps.EditorMove();
    } else if (LogicOff == 0) {
        // A frame time that is not a finite number adds nothing: it would
        // spoil the accumulator for good and stop every later tick.
        if (std::isfinite(frameTime)) TickAccumulator += frameTime * 10.0f;
        // The whole part, truncated toward zero.
        const float whole = std::trunc(TickAccumulator);
        if (whole != 0.0f) {
            TickAccumulator -= whole;
            // Never more than one tick a frame, whatever the whole part is.
            steps.Tick();
        }
    }
    if (EngineOff == 0) steps.EngineFrame();
}
