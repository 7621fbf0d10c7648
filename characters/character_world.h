#pragma once
// What a character record's world object (world/character_proxy.h) asks of
// the characters: the character record gets its CharacterProxy when it is
// created, the proxy binds the combat brain's members as script properties,
// hands the actions scripts play to the brain and reads the record's active
// magic effects for the crafting visual. InstallCharacterServices calls it.
//
// A script's PLAY Action and CANCEL go through the combat brain
// (CombatBrain::SubmitRequest and CancelActions), so the rule of submission
// lives once. The same install fills the actor's answers the fighting
// schools ask for (action blocks, reaches, the guard pose); the brain reaches
// the world object's action queue itself (BrainWorld, brain_world.h).

class CombatBrain;
class DbCharacter;
class ScriptVariableBatch;

void InstallCharacterWorldLinks();

// The brain's members as the character's script properties: "bFOV",
// "bFOVRay", "bFOVFilter", "bCombat", "bCombatState", "bGuard", "bRngTarget",
// "bRngTargetBusy", "bRngTargetKeep", "bHitHit", "bHitTarget", "bHitDmgP",
// "bHitDmgB", "bHitChain", "bState".
void BindBrainProperties(CombatBrain& brain, ScriptVariableBatch& batch);
