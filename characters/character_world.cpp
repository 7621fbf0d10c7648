#include "characters/character_world.h"

#include <new>

#include "characters/character_belongings.h"
#include "characters/character_links.h"
#include "characters/character_magic.h"
#include "characters/combat_brain.h"
#include "database/db_character.h"
#include "rules/magic_table.h"
#include "script/script_host.h"
#include "script/script_object.h"
#include "world/character_proxy.h"

namespace {

// The effects whose crafting visual shows, in the order strike, worn, trap,
// bfire; empty without lists.
struct CraftOrder {
    const MagicEffectArray* lists[4] = {};
};

CraftOrder CraftListsOf(DbCharacter& character) {
    CraftOrder order;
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

CraftFxList CraftEffectKeys(DbCharacter& character) {
    CraftFxList keys;
    const CraftOrder order = CraftListsOf(character);
    for (const MagicEffectArray* list : order.lists) {
        if (!list) continue;
        for (const MagicEffect& effect : *list)
            *keys.AppendOne() = KeyOf(effect);
    }
    return keys;
}

void PublishCraftEffect(DbCharacter& character, int32_t index) {
    if (index < 0) return;
    const CraftOrder order = CraftListsOf(character);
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

void ResetCraftVariables(DbCharacter& character, const CraftFxEntry& key) {
    CharacterMagic::ResetCraftVariables(character, key.effect, key.delivery, key.target);
}

// The character's world object as a body; null without one.
world::CharacterLevel* BodyOf(DbCharacter& character) {
    return dynamic_cast<world::CharacterLevel*>(character.GetProxy());
}

bool SubmitRequest(DbCharacter& character, PipeAction* node, int32_t priority, int32_t flags) {
    CombatBrain& brain = GetCombatBrain(character);
    world::CharacterLevel* body = BodyOf(character);
    const bool locked = (static_cast<uint32_t>(character.LockAction) &
                         (1u << (static_cast<uint32_t>(priority) & 31u))) != 0;
    bool refused = locked || !body;
    if (!refused) {
        if (body->Count() > 0) {
            refused = brain.runningPriority != 0 && priority <= brain.runningPriority;
        } else {
            brain.runningPriority = 0;
        }
    }
    if (refused) {
        // As the queue does with a node it refuses: the node goes unless
        // someone else holds a reference to it.
        if (node) {
            node->AddRef();
            node->Release();
        }
        return false;
    }
    // The queue releases a node it refuses; it is not touched after that.
    if (!body->Enqueue(node, flags)) return false;
    brain.runningPriority = priority;
    if (priority != kPriorityMove) brain.motion.lastDirection = 8;
    return true;
}

bool CancelActions(DbCharacter& character, bool forced) {
    CombatBrain& brain = GetCombatBrain(character);
    brain.travelling = 0;
    brain.lastClip = 0.0f;
    // The queued requests are released by the action protocol, which is not
    // built yet; they stay until then.
    if (!forced) {
        switch (brain.runningPriority) {
            case kPriorityStrike:
            case kPriorityCast:
            case kPriorityDefend:
            case kPriorityDodge:
            case kPriorityRecovery:
            case kPriorityAction:
                return false;
            default:
                break;
        }
    }
    brain.runningPriority = 0;
    world::CharacterLevel* body = BodyOf(character);
    return body ? body->CancelAll(forced) : false;
}

}  // namespace

void BindBrainProperties(CombatBrain& brain, ScriptHost& host) {
    const struct {
        Atom name;
        TypedValue view;
    } kBound[] = {
        {AtomOf<"bFOV">(), TypedValue::BindFloat(&brain.fovLimit)},
        {AtomOf<"bFOVRay">(), TypedValue::BindInteger(&brain.rayChecks)},
        {AtomOf<"bFOVFilter">(), TypedValue::BindAtom(&brain.perception)},
        {AtomOf<"bCombat">(), TypedValue::BindInteger(&brain.inCombat)},
        {AtomOf<"bCombatState">(), TypedValue::BindAtom(&brain.stance)},
        {AtomOf<"bGuard">(), TypedValue::BindAtom(&brain.guardAtom)},
        {AtomOf<"bRngTarget">(), TypedValue::BindInteger(&brain.motion.seekBands)},
        {AtomOf<"bRngTargetBusy">(), TypedValue::BindInteger(&brain.motion.keepOnTargetBands)},
        {AtomOf<"bRngTargetKeep">(), TypedValue::BindInteger(&brain.motion.keepBands)},
        {AtomOf<"bHitHit">(), TypedValue::BindFloat(&brain.strike.HitFraction)},
        {AtomOf<"bHitTarget">(), TypedValue::BindReference(&brain.strike.Target)},
        {AtomOf<"bHitDmgP">(), TypedValue::BindFloat(&brain.strike.Piercing)},
        {AtomOf<"bHitDmgB">(), TypedValue::BindFloat(&brain.strike.Bashing)},
        {AtomOf<"bHitChain">(), TypedValue::BindInteger(&brain.strikeCount)},
        {AtomOf<"bState">(), TypedValue::BindInteger(&brain.motion.mode)},
    };
    for (const auto& row : kBound)
        host.BindVariable(row.name, row.view, false);
}

void InstallCharacterWorldLinks() {
    GetCharacterLinks().createProxy = [](DbCharacter& character) -> RecordProxy* {
        return CharacterProxy::Create(&character);
    };
    CharacterProxyHooks& hooks = GetCharacterProxyHooks();
    hooks.bindBrain = [](DbCharacter& character, ScriptHost& host) {
        BindBrainProperties(GetCombatBrain(character), host);
    };
    hooks.submitRequest = &SubmitRequest;
    hooks.cancelActions = &CancelActions;
    hooks.craftEffectKeys = &CraftEffectKeys;
    hooks.publishCraftEffect = &PublishCraftEffect;
    hooks.resetCraftVariables = &ResetCraftVariables;

    // What the scripts' object commands ask of a character: the brain's
    // contact rings, its cancels and the worn items. The brain's requests are
    // its only queue, so a cancel of everything empties it too.
    ObjectCommandServices& objects = GetObjectCommandServices();
    objects.contactRing = [](DbCharacter* character, int32_t ring) {
        ScriptContactList entries;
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
        if (character) GetCombatBrain(*character).CancelActions(true);
    };
    objects.cancelActions = [](DbCharacter* character) {
        if (character) GetCombatBrain(*character).CancelActions(false);
    };
    objects.equippedItems = [](DbCharacter* character) {
        return character ? CharacterBelongings::GetEquippedItems(*character) : RecordArray();
    };
}
