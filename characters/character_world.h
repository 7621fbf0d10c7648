#pragma once
// What a character record's world object (world/character_proxy.h) asks of
// the characters: the character record gets its CharacterProxy when it is
// created, the proxy binds the combat brain's members as script properties,
// hands the actions scripts play to the brain and reads the record's active
// magic effects for the crafting visual. InstallCharacterServices calls it.
//
// Until the brain's behaviour is built, a submitted action follows the
// brain's rule of submission only: refused while the character's LockAction
// has the priority's bit, and while the queue plays something of an equal or
// higher running priority; otherwise the action queue takes it (or refuses
// it and releases it). A cancel clears the brain's travelling and last clip
// and, when forced or while only a move or a scripted action runs, stops the
// queue's actions.

class CombatBrain;
class DbCharacter;
class ScriptHost;

void InstallCharacterWorldLinks();

// The brain's members as the character's script properties: "bFOV",
// "bFOVRay", "bFOVFilter", "bCombat", "bCombatState", "bGuard", "bRngTarget",
// "bRngTargetBusy", "bRngTargetKeep", "bHitHit", "bHitTarget", "bHitDmgP",
// "bHitDmgB", "bHitChain", "bState".
void BindBrainProperties(CombatBrain& brain, ScriptHost& host);
