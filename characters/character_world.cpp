/*
 * Links characters' world objects and the scripts' object commands to each character's combat
 * brain, magic lists and belongings. InstallCharacterWorldLinks fills two service tables with
 * small adapters, and the calls then arrive through those tables. The crafting-visual adapters
 * share one flattened numbering of four effect lists, so a position in the key list also selects
 * the effect to publish. BindBrainProperties works differently: it hands scripts the addresses of
 * a brain's own fields instead of copying values.
 */
#include "characters/character_world.h"

#include <iterator>

#include "characters/action_protocol.h"
#include "characters/character_belongings.h"
#include "characters/character_magic.h"
#include "characters/combat_brain.h"
#include "characters/interaction_requests.h"
#include "database/db_character.h"
#include "rules/combat_rolls.h"
#include "rules/magic_table.h"
#include "script/script_host.h"
#include "script/script_object.h"
#include "world/character_proxy.h"

namespace {

// The effects whose crafting visual shows, in the order strike, worn, trap,
// bfire; empty without lists.
struct CraftEffectLists {
    // Borrowed pointers into the character's own lists, not copies; all four stay null when the
    // character has no magic lists, so users test each one.
    const MagicEffectArray* lists[4] = {};
};

// The order set here defines the flattened index that CraftEffectKeys produces and
// PublishCraftEffect resolves; both go through this function so that they cannot disagree.
CraftEffectLists CraftListsOf(DbCharacter& character) {
    CraftEffectLists order;
    if (CharacterMagicLists* lists = CharacterMagic::FindLists(character)) {
        order.lists[0] = &lists->strikeEffects;
        order.lists[1] = &lists->wornEffects;
        order.lists[2] = &lists->trapEffects;
        order.lists[3] = &lists->bfireEffects;
    }
    return order;
}

CraftFxEntry KeyOf(const MagicEffect& effect) {
    const MagicEffectKey key(effect);
    CraftFxEntry entry;
    entry.effect = key.effect;
    entry.delivery = key.delivery;
    entry.target = key.target;
    entry.branch = key.branch;
    entry.negative = key.negative;
    return entry;
}

// Adds one key per effect without merging equal ones, because dropping a duplicate would shift
// every later position away from the index PublishCraftEffect counts.
CraftFxList CraftEffectKeys(DbCharacter& character) {
    CraftFxList keys;
    const CraftEffectLists order = CraftListsOf(character);
    for (const MagicEffectArray* list : order.lists) {
        if (!list) continue;
        for (const MagicEffect& effect : *list)
            *keys.AppendOne() = KeyOf(effect);
    }
    return keys;
}

// Walks the lists, subtracting the length of each one passed. With 2 strike, 0 worn and 3 trap
// effects, index 3 becomes 1 after strike, stays 1 after worn, and picks the second trap effect. A
// negative index or one past the last effect publishes nothing.
void PublishCraftEffect(DbCharacter& character, int32_t index) {
    if (index < 0) return;
    const CraftEffectLists order = CraftListsOf(character);
    for (const MagicEffectArray* list : order.lists) {
        if (!list) continue;
        if (index < list->Count()) {
            // A copy: the handlers the publication runs may change the list.
            const MagicEffect effect = (*list)[index];
            CharacterMagic::PublishCraftEffect(character, effect);
            return;
        }
        index -= list->Count();
    }
}

// The key's branch and negative fields are not passed on, so keys that differ only in those reset
// the same variables.
void ResetCraftVariables(DbCharacter& character, const CraftFxEntry& key) {
    CharacterMagic::ResetCraftVariables(character, key.effect, key.delivery, key.target);
}

// A script's PLAY Action goes through the brain's one rule of submission.
bool SubmitRequest(DbCharacter& character, PipeAction* node, int32_t priority, int32_t flags) {
    return GetCombatBrain(character).SubmitRequest(node, priority, flags) != nullptr;
}

bool CancelActions(DbCharacter& character, bool forced) {
    return GetCombatBrain(character).CancelActions(forced);
}

}  // namespace

void BindBrainProperties(CombatBrain& brain, ScriptVariableBatch& batch) {
    // The names and kinds are the same for every brain: their keys are made
    // once, and a brain only writes the addresses.
    using Step = ScriptVariableStep;
    // Each key pairs by position with the address in members below: the fifth, bCombatState, reads
    // brain.stance. The kind given here must fit that field's type, since the address is passed as
    // a plain void pointer.
    static const uint64_t kKeys[] = {
        Step::BindKey(AtomOf<"bFOV">(), kTypeFloat),
        Step::BindKey(AtomOf<"bFOVRay">(), kTypeInteger),
        Step::BindKey(AtomOf<"bFOVFilter">(), kTypeAtom),
        Step::BindKey(AtomOf<"bCombat">(), kTypeInteger),
        Step::BindKey(AtomOf<"bCombatState">(), kTypeAtom),
        Step::BindKey(AtomOf<"bGuard">(), kTypeAtom),
        Step::BindKey(AtomOf<"bRngTarget">(), kTypeInteger),
        Step::BindKey(AtomOf<"bRngTargetBusy">(), kTypeInteger),
        Step::BindKey(AtomOf<"bRngTargetKeep">(), kTypeInteger),
        Step::BindKey(AtomOf<"bHitHit">(), kTypeFloat),
        Step::BindKey(AtomOf<"bHitTarget">(), kTypeReference),
        Step::BindKey(AtomOf<"bHitDmgP">(), kTypeFloat),
        Step::BindKey(AtomOf<"bHitDmgB">(), kTypeFloat),
        Step::BindKey(AtomOf<"bHitChain">(), kTypeInteger),
        Step::BindKey(AtomOf<"bState">(), kTypeInteger),
    };
    const void* const members[] = {
        &brain.fovLimit,         &brain.rayChecks,
        &brain.perception,       &brain.inCombat,
        &brain.stance,           &brain.guardAtom,
        &brain.motion.seekBands, &brain.motion.keepOnTargetBands,
        &brain.motion.keepBands, &brain.strike.HitFraction,
        &brain.strike.Target,    &brain.strike.Piercing,
        &brain.strike.Bashing,   &brain.strikeCount,
        &brain.motion.mode,
    };
    // Catches a key or member added on one side only; it compares counts, so a swapped order or a
    // wrong kind still compiles.
    static_assert(std::size(members) == std::size(kKeys));
    // The batch receives the shared keys first, then the loop fills one address word per key in
    // the same order.
    uint64_t* words = batch.AppendKeys(kKeys);
    for (const void* member : members)
        *words++ = Step::WordOfAddress(member);
}

void InstallCharacterWorldLinks() {
    CharacterProxyHooks& hooks = GetCharacterProxyHooks();
    hooks.bindBrain = [](DbCharacter& character, ScriptVariableBatch& batch) {
        BindBrainProperties(GetCombatBrain(character), batch);
    };
    hooks.submitRequest = &SubmitRequest;
    hooks.cancelActions = &CancelActions;
    hooks.craftEffectKeys = &CraftEffectKeys;
    hooks.publishCraftEffect = &PublishCraftEffect;
    hooks.resetCraftVariables = &ResetCraftVariables;

    // What the scripts' object commands ask of a character: the brain's
    // contact rings, its cancels and the worn items. A cancel of everything
    // also empties the character's own action queue.
    ObjectCommandServices& objects = GetObjectCommandServices();
    objects.contactRing = [](DbCharacter* character, int32_t ring) {
        ScriptContactList entries;
        // Rings 0 to 4 are valid; a null character or any other ring gives an empty list, and the
        // test comes before the brain is looked up or its bands indexed.
        if (!character || ring < 0 || ring > 4) return entries;
        for (const ContactRecord& contact : GetCombatBrain(*character).bands[ring]) {
            ScriptContact& entry = *entries.AppendOne();
            entry.record = contact.contactRecord;
            entry.proxy = contact.contactObject;
            entry.attitude = contact.hostility;
            entry.hidden = contact.unnoticed;
        }
        return entries;
    };
    objects.cancelAllActions = [](DbCharacter* character) {
        if (character) CharacterActionQueue::CancelAllActions(*character);
    };
    // Cancels only through the brain and unforced, whereas cancelAllActions above goes through the
    // character's action queue.
    objects.cancelActions = [](DbCharacter* character) {
        if (character) GetCombatBrain(*character).CancelActions(false);
    };
    objects.equippedItems = [](DbCharacter* character) {
        return character ? CharacterBelongings::GetEquippedItems(*character) : RecordArray();
    };
}
