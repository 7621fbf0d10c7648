/*
 * Gathers the magic acting on a character and turns it into statistics, world object variables and
 * events. UpdateMagicEffects rebuilds the delivery lists from equipped items and lasting effects;
 * RecomputeStats reads the worn list, so statistics reflect the latest magic pass. ApplyMagic lets
 * that same worn list weaken an incoming effect, then acts at once or stores it in the active
 * list, from which the next pass delivers it. They share one lists object in runTimeMagic, made
 * when something must be written to it.
 */
#include "characters/character_magic.h"

#include <algorithm>
#include <memory>

#include "characters/character_abilities.h"
#include "characters/character_belongings.h"
#include "characters/item_record.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "rules/character_stats.h"
#include "rules/record_effects.h"
#include "script/script_host.h"
#include "world/world_proxy.h"

namespace {

// Offers the effect to the list's entries in order; the first alike absorbs
// it, else a copy is appended.
void MergeInto(MagicEffectArray& list, const MagicEffect& effect) {
    // MergeWith both tests and absorbs, so the search must stop at the first success or the effect
    // would count twice.
    for (MagicEffect& entry : list) {
        if (entry.MergeWith(effect)) return;
    }
    *list.AppendOne() = effect;
}

void FireCraft(DbCharacter& character, Atom event, const MagicEffect& effect) {
    character.FireEvent(event, effect.branch);
}

}  // namespace

CharacterMagicLists& CharacterMagic::ListsOf(DbCharacter& character) {
    if (!character.runTimeMagic) character.runTimeMagic = std::make_shared<CharacterMagicLists>();
    // The cast is unchecked: runTimeMagic must hold nothing but the CharacterMagicLists made here.
    return *static_cast<CharacterMagicLists*>(character.runTimeMagic.get());
}

CharacterMagicLists* CharacterMagic::FindLists(DbCharacter& character) {
    return static_cast<CharacterMagicLists*>(character.runTimeMagic.get());
}

void CharacterMagic::AddDeliveredEffect(DbCharacter& character, const MagicEffect& effect) {
    CharacterMagicLists& lists = ListsOf(character);
    switch (effect.delivery) {
        case kDeliveryWear:
            MergeInto(lists.wornEffects, effect);
            break;
        case kDeliveryTrap:
            MergeInto(lists.trapEffects, effect);
            break;
        case kDeliveryStrike:
            MergeInto(lists.strikeEffects, effect);
            break;
        case kDeliveryBfire:
            MergeInto(lists.bfireEffects, effect);
            break;
        default:
            break;
    }
}

void CharacterMagic::UpdateMagicEffects(DbCharacter& character) {
    CharacterMagicLists& lists = ListsOf(character);
    // activeEffects is left out on purpose: its entries carry the time they have left, which
    // cannot be rebuilt from the items.
    lists.strikeEffects.Release();
    lists.wornEffects.Release();
    lists.trapEffects.Release();
    lists.bfireEffects.Release();

    float lore[3];
    CharacterAbilities::GetProficiencyOverLevels(character, AtomOf<"SKL_Lore">(), lore, 3);
    character.Lore1 = lore[0];
    character.Lore2 = lore[1];
    character.Lore3 = lore[2];

    // Cleared first, so that a character without a weapon does not keep the spheres of its last
    // one.
    character.WFTerran = character.WFLunar = character.WFSolar = 0.0f;
    if (ObjectPtr(character.Weapon).IsKind(AtomOf<"weapon">())) {
        const auto* weapon = static_cast<const DbItem*>(character.Weapon);
        character.WFTerran = weapon->SphereTerran;
        character.WFLunar = weapon->SphereLunar;
        character.WFSolar = weapon->SphereSolar;
    }

    for (DbObject* record : CharacterBelongings::GetEquippedItems(character)) {
        if (!ObjectPtr(record).IsFamily(AtomOf<"item">())) continue;
        auto* item = static_cast<DbItem*>(record);
        // Computed before the wearable test, so an item the character cannot use still has an
        // alignment for GetItemValue to read.
        item->ComputeUserAlignment(&character);
        if (!item->IsWearable(&character)) continue;
        const MagicEffectArray* effects = FindRecordEffects(item);
        if (!effects) continue;
        // A copy of the list's handle: the item's list stays as it is even
        // when a hook rebuilds it meanwhile.
        const MagicEffectArray held = *effects;
        for (const MagicEffect& effect : held) {
            // The magnitude depends on the wearer, so it is worked out on a copy and the item's
            // own entry stays unchanged.
            MagicEffect copy = effect;
            copy.ComputeMagnitude(item, &character);
            AddDeliveredEffect(character, copy);
        }
    }

    // The active list is read through its own handle: an event handler may
    // add effects while it runs; the index is checked against the count each
    // time.
    MagicEffectArray& active = lists.activeEffects;
    // The index moves on only when an entry stays, since a removal shifts the next one into its
    // place. If the first of three effects runs out at index 0, the second is then at 0 and still
    // gets its tick in this pass.
    for (int32_t i = 0; i < active.Count();) {
        active[i].Tick();
        if (active[i].duration <= 0.0f) {
            // Copied because the removal ends the entry. The event comes after the removal, so a
            // handler no longer finds the effect in the list.
            const MagicEffect ended = active[i];
            active.RemoveRange(i, 1);
            PublishCraftEffect(character, ended);
            FireCraft(character, AtomOf<"Craft:OFF">(), ended);
            continue;
        }
        // Survivors are delivered on every pass, as the delivery lists were emptied above. A merge
        // there leaves the active entry and its remaining duration alone.
        const MagicEffect copy = active[i];
        AddDeliveredEffect(character, copy);
        ++i;
    }
}

void CharacterMagic::RecomputeStats(DbCharacter& character) {
    // Taken once, so that all three item rounds run over the same items in the same order.
    const RecordArray items = CharacterBelongings::GetEquippedItems(character);
    // The worn list's handle, so that a step that changes the lists does not
    // pull the entries away under the loop.
    CharacterMagicLists* lists = FindLists(character);
    const MagicEffectArray worn = lists ? lists->wornEffects : MagicEffectArray();
    auto eachItem = [&](void (*step)(DbItem&, DbCharacter&)) {
        for (DbObject* record : items) {
            if (ObjectPtr(record).IsFamily(AtomOf<"item">())) {
                step(*static_cast<DbItem*>(record), character);
            }
        }
    };

    // The order decides what a modifier reaches. The first round of items and worn effects comes
    // before the attributes are computed and so feeds them, the second feeds the derived
    // statistics, and the third adjusts the results after the skill bonuses. Moving a round
    // changes the numbers.
    ResetStatistics(character);
    eachItem(&ItemRecords::ApplyBaseModifiers);
    for (const MagicEffect& effect : worn)
        effect.ApplyModeP(&character);
    ComputeAttributes(character);
    eachItem(&ItemRecords::ApplyModifiers);
    for (const MagicEffect& effect : worn)
        effect.ApplyModeS(&character);
    ComputeDerivedStatistics(character);
    ApplySkillBonuses(character, character.Skills);
    eachItem(&ItemRecords::ApplyFinalModifiers);
    for (const MagicEffect& effect : worn)
        effect.ApplyModeT(&character);
    FinishStatistics(character);
}

void CharacterMagic::ApplyMagic(DbCharacter& character, MagicEffect effect) {
    if (CharacterMagicLists* lists = FindLists(character)) {
        // The effect was passed by value, so the protections wear down this copy and not the
        // caller's. Once it is used up the call ends with no event and no variables set.
        const MagicEffectArray worn = lists->wornEffects;
        for (const MagicEffect& protection : worn) {
            protection.CancelFrom(effect);
            if (effect.magnitude <= 0.0f) return;
        }
    }
    // Catches an effect that arrived without magnitude when there was no worn effect to stop it.
    if (effect.magnitude <= 0.0f) return;
    // Both conditions are needed: an instant effect with another delivery goes to the active list.
    if (effect.mode == kModeInstant && effect.delivery == kDeliveryWear) {
        effect.ApplyTo(&character);
        PublishCraftEffect(character, effect);
        FireCraft(character, AtomOf<"Craft:IN">(), effect);
        return;
    }
    // The variables show the incoming effect as weakened, even when an active entry has absorbed
    // it.
    MergeInto(ListsOf(character).activeEffects, effect);
    PublishCraftEffect(character, effect);
    FireCraft(character, AtomOf<"Craft:ON">(), effect);
}

void CharacterMagic::PublishCraftEffect(DbCharacter& character, const MagicEffect& effect) {
    // Callers publish before they fire the craft event, so that its handlers read the values of
    // this effect.
    ScriptHost* host = FindScriptHost(ProxyOfRecord(&character));
    if (!host) return;
    host->SetVarFloat(AtomOf<"Craft">(), effect.magnitude);
    // An effect with castKind 0 shows -1; for others a remainder of 2.5 shows 2.5 and one of -0.1
    // shows 0.
    host->SetVarFloat(AtomOf<"Duration">(),
                      effect.castKind == 0 ? -1.0f : std::max(effect.duration, 0.0f));
    host->SetVarAtom(AtomOf<"Effect">(), effect.GetEffectWord());
    host->SetVarAtom(AtomOf<"Target">(), effect.GetDelivery());
    host->SetVarAtom(AtomOf<"Param">(), effect.GetTargetField());
    host->SetVarReference(AtomOf<"$">(), effect.source);
}

void CharacterMagic::ResetCraftVariables(DbCharacter& character, Atom effect, Atom target,
                                         Atom param) {
    ScriptHost* host = FindScriptHost(ProxyOfRecord(&character));
    if (!host) return;
    // Only the numbers go to zero; the three words are the caller's, and "$" keeps its last
    // source.
    host->SetVarFloat(AtomOf<"Duration">(), 0.0f);
    host->SetVarFloat(AtomOf<"Craft">(), 0.0f);
    host->SetVarAtom(AtomOf<"Effect">(), effect);
    host->SetVarAtom(AtomOf<"Target">(), target);
    host->SetVarAtom(AtomOf<"Param">(), param);
}

void CharacterMagic::DropActiveEffects(DbCharacter& character) {
    // No "Craft:OFF" is fired here, unlike when an effect runs out. Copies already delivered stay
    // in the other lists until the next pass.
    if (CharacterMagicLists* lists = FindLists(character)) lists->activeEffects.Release();
}
