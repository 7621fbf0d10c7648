#pragma once
// The combat brain's requests to the action queue: the priority rule of
// CombatBrain::SubmitRequest, the request builders, cancelling, and the
// planning of an ActionRequest with its prerequisites and follow-ups. The
// members are declared with the brain (characters/combat_brain.h); the
// helpers they share are here.
//
// Priority rule for a node of priority p (2 move, 3 scripted action,
// 4 strike, 6 cast, 7 defend, 8 dodge, 9 recovery, 10 generic action):
// refused when bit p of the owner's LockAction is set, when the owner has no
// action queue, or when the queue holds actions and a running priority not
// below p holds it. An empty queue takes any priority.

#include <cstdint>

#include "characters/combat_brain.h"

// Prerequisites and follow-ups are expanded at most this many levels below
// the request; deeper ones are not asked (an action that names itself as its
// own prerequisite would recurse forever), and the cut is logged once.
inline constexpr int32_t kMaxRequestExpansionDepth = 8;

// The speed of a built node: a raw speed s stays s up to 1.0, above it
// becomes its square root; with a floor it is then raised to the floor (a raw
// speed that is not a number gives the floor).
float RequestSpeed(float raw);
float RequestSpeed(float raw, float floor);

// The brain's behaviour for the services and links below the characters:
// GameServices::cancelAllActions (a forced cancel), and the strike's links to
// the fighting-school selection and the request builders.
void InstallBrainRequests();
