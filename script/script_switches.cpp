/*
 * Defines the shared switches and frame values, which start at zero.
 */
#include "script/script_switches.h"

uint8_t LogicOff = 0;
uint8_t EngineOff = 0;
uint8_t ScriptingOff = 0;
uint8_t EditorActive = 0;
float FrameTime = 0.0f;
int32_t FrameCounter = 0;
