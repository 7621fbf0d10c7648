#pragma once
// The game shell's global switches and frame values. They live here, below the
// shell, because the script host and the world objects read them; the game
// shell sets them (its debug codes toggle the three "off" switches, the
// location editor sets EditorActive, the frame loop sets FrameTime and counts
// FrameCounter). This is the one definition; the shell includes this header.

#include <cstdint>

// 1 = no game ticks run.
extern uint8_t LogicOff;
// 1 = the per-frame engine-side step does not run.
extern uint8_t EngineOff;
// 1 = script event dispatch returns at once.
extern uint8_t ScriptingOff;
// 1 while the location editor holds the game.
extern uint8_t EditorActive;
// The capped time of the current engine frame in seconds.
extern float FrameTime;
// Engine frames seen by the game shell since the library was loaded.
extern int32_t FrameCounter;
