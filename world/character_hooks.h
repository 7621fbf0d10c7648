#pragma once
// What a character's world object (world/character_proxy.h) asks of the
// characters above it, and the key by which it follows the record's active
// magic effects. Kept apart from the world object's header, which brings the
// model parts with it.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/seam.h"
#include "foundation/shared_array.h"

class DbCharacter;
class PipeAction;
class ScriptVariableBatch;

// The key of an active magic effect whose crafting visual is on: its effect,
// delivery, target and branch words and its sign.
struct CraftFxEntry {
    Atom effect;
    Atom delivery;
    Atom target;
    Atom branch;
    uint8_t negative = 0;

    friend bool operator==(const CraftFxEntry&, const CraftFxEntry&) = default;
};
using CraftFxList = SharedArray<CraftFxEntry, 8>;

// What the character's world object asks of the characters above it: the
// combat brain and the record's magic. The characters fill these when the game
// starts; an empty entry gives its quiet result (nothing bound, nothing done,
// false, an empty list).
struct CharacterProxyHooks {
    // Binds the combat brain's properties ("bFOV" ... "bState") through a
    // batch of the host's variables.
    SeamEntry<void(DbCharacter& character, ScriptVariableBatch& batch)> bindBrain{
        "CharacterProxyHooks::bindBrain"};
    // Turns the character toward its enemy (the brain's combat facing).
    SeamEntry<void(DbCharacter& character)> faceEnemy{"CharacterProxyHooks::faceEnemy"};
    // The brain takes the action node or refuses it; a refused node is
    // released by the brain, an accepted one belongs to the action queue.
    SeamEntry<bool(DbCharacter& character, PipeAction* node, int32_t priority, int32_t flags)>
        submitRequest{"CharacterProxyHooks::submitRequest"};
    // The brain cancels its running and queued requests.
    SeamEntry<bool(DbCharacter& character, bool forced)> cancelActions{
        "CharacterProxyHooks::cancelActions"};
    // Releases every entry of the character's action request queue.
    SeamEntry<void(DbCharacter& character)> clearActionQueue{
        "CharacterProxyHooks::clearActionQueue"};
    // The keys of the record's active magic effects, from its four lists in
    // the order strike, worn, trap, bfire.
    SeamEntry<CraftFxList(DbCharacter& character)> craftEffectKeys{
        "CharacterProxyHooks::craftEffectKeys"};
    // Publishes the effect at that position of craftEffectKeys' order into the
    // crafting variables (nothing when no effect stands there any more).
    SeamEntry<void(DbCharacter& character, int32_t index)> publishCraftEffect{
        "CharacterProxyHooks::publishCraftEffect"};
    // Sets the crafting variables back for the ended effect of that key.
    SeamEntry<void(DbCharacter& character, const CraftFxEntry& key)> resetCraftVariables{
        "CharacterProxyHooks::resetCraftVariables"};
};
CharacterProxyHooks& GetCharacterProxyHooks();
