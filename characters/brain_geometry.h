#pragma once
// The combat brain's spatial side: movement steps, free headings, eye and
// chest points, rays, reaches, the choice of a strike move, turning toward
// the enemy, path moves and teleports, and the reset on placement. The
// operations are members of CombatBrain and MoveController
// (characters/combat_brain.h); the names shared with their callers are here.
//
// Positions are the world object's (x, y, z), y up; headings are yaws in
// degrees, 0 facing +z and 90 facing +x. A step in direction d goes along the
// facing + 45 x d.

#include <cstdint>

#include "foundation/atom.h"

class DbCharacter;

// Movement step directions; kNoDirection marks no accepted step.
inline constexpr int32_t kStepForward = 0;
inline constexpr int32_t kStepRight = 2;
inline constexpr int32_t kStepBack = 4;
inline constexpr int32_t kStepLeft = 6;
inline constexpr int32_t kNoDirection = 8;

// Bit of LockAI with which a character ignores obstacles (every heading is
// free, a path move goes straight to its point).
inline constexpr uint32_t kLockAIIgnoreObstacles = 1u << 7;
// Bit of LockAI with which a character only picks targets that target it.
inline constexpr uint32_t kLockAIPicky = 1u << 6;

// The length the owner's weapon adds to its reach: 0.75 x the height of the
// "size" of the weapon's world object for a record of kind "weapon" whose
// world object is not held as "hand"; else 0.
float WeaponLength(DbCharacter& owner);
