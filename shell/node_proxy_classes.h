#pragma once
// The engine classes of the framework's node proxies: "ANodeProxy", "ABrushProxy",
// "AGlobalLightProxy" and "LightGroup", through which world files place framework
// nodes and components. Their definitions and property tables are here; their
// objects behave as BaseClass until the node proxies themselves take over the
// creation messages.

#include <cstdint>

#include "shell/engine_classes.h"

class ANodeProxy : public BaseClass {};
class ABrushProxy : public ANodeProxy {};
class AGlobalLightProxy : public BaseClass {};
class LightGroup : public BaseClass {};
