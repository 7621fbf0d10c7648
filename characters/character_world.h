#pragma once
// What a character record's world object (world/character_proxy.h) asks of
// the characters: the proxy binds the combat brain's members as script
// properties, hands the actions scripts play to the brain and reads the
// record's active magic effects for the crafting visual.
// InstallCharacterServices calls it.
//
// A script's PLAY Action and CANCEL go through the combat brain
// (CombatBrain::SubmitRequest and CancelActions), so the rule of submission
// lives once. The character record makes its CharacterProxy itself, the
// fighting schools ask the character's body (world::CharacterLevel) for its
// actor's actions, reaches and guard pose directly, and the brain reaches the
// world object's action queue through BrainWorld (brain_world.h).

class CombatBrain;
class DbCharacter;
class ScriptVariableBatch;

void InstallCharacterWorldLinks();

// The brain's members as the character's script properties: "bFOV",
// "bFOVRay", "bFOVFilter", "bCombat", "bCombatState", "bGuard", "bRngTarget",
// "bRngTargetBusy", "bRngTargetKeep", "bHitHit", "bHitTarget", "bHitDmgP",
// "bHitDmgB", "bHitChain", "bState".
void BindBrainProperties(CombatBrain& brain, ScriptVariableBatch& batch);
