#pragma once
// The combat brain's per-tick step: once per game tick every living
// character whose world object is shown and whose LockBehavior is 0 runs
// CombatBrain::FrameStep (from its frame) and then CombatBrain::Tick (from
// its frame update). The members are declared with the brain
// (characters/combat_brain.h).
//
// The tick thinks only while the brain is idle (running priority 0 or 1):
//   - perception: the world object's "sense" contacts that are living
//     characters of the owner's location within the largest perception range
//     fill the five range bands; a contact is dropped when every line-of-sight
//     ray tested is blocked (up to `rayChecks` of three, the Focus and the
//     Enemy need none), and is listed unnoticed when the field-of-view, sight
//     and hearing tests of `perception` ("none", "hear", "see", "hear_see",
//     "fov") fail;
//   - combat: a hostile contact (noticed or not) or an Enemy puts the brain in
//     combat; the change fires ("ON", "Combat") or ("OFF", "Combat"), the
//     latter followed by the default pose;
//   - requests: "cbInterrupt", then the brain's queue, then the character's
//     own action queue (expanded with prerequisites and follow-ups);
//   - behaviours (LockAI bit k stops operation k): Bump, CheckEnemy or
//     SeekEnemy, FollowPath, Manoeuvre and TryStrike;
//   - the player's pending commands, the guard pose, contact with noticed
//     players (characters that are neither players nor monsters, out of
//     combat), the player's swap of the weapon sets (a pose reset, the
//     exchange of Weapon/Shield with WeaponAlt/ShieldAlt, the schools again)
//     and the idle events "cbIdleCombat" / "cbIdle".
//
// Every step reads the contact list the location keeps for the character;
// the tick is linear in the number of contacts.

#include <cstdint>

// LockAI bits of the behaviour operations, in table order.
inline constexpr uint32_t kLockAIBump = 1u << 0;
inline constexpr uint32_t kLockAIFollowPath = 1u << 1;
inline constexpr uint32_t kLockAICheckEnemy = 1u << 2;
inline constexpr uint32_t kLockAISeekEnemy = 1u << 3;
inline constexpr uint32_t kLockAITryStrike = 1u << 4;
inline constexpr uint32_t kLockAIManoeuvre = 1u << 5;

// commandFlags bits.
inline constexpr uint32_t kCommandSlot = 1u << 0;
inline constexpr uint32_t kCommandHand = 1u << 1;
inline constexpr uint32_t kCommandSwitchTarget = 1u << 3;
// The player's swap of the weapon sets, done by the idle tick with a pose
// reset.
inline constexpr uint32_t kCommandSwapWeaponSets = 1u << 4;

// At most this many line-of-sight rays are tested per contact.
inline constexpr int32_t kMaxPerceptionRays = 3;
