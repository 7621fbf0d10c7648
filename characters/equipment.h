#pragma once
// Equipment: what a character wears and carries ready for use. Items sit in the
// equipment fields of the character record (Weapon, Shield, Armour, Helmet,
// Boots, Gloves, Necklace, Bracelets, Earrings, Rings), on its belt (BeltUt,
// selected by BeltSlot) or, for gems, in the scythe "ITM_SharpnessOfScythe"
// that the character wields (its RosetteGems). Equip is a toggle: an item that
// is already worn comes off again. Every change fires a script event at the
// character's world object:
//
//   ("ON" / "OFF", "Equipment")  an item enters / leaves a weapon, clothing or
//                                trinket slot ("$" the item)
//   ("ON" / "OFF", "Belt")       an item enters / leaves the belt
//   ("SCYTHE", "GemIn" / "GemOut") a gem is set into / taken out of the scythe
//   ("ON", "Weapon")             Weapon or Shield changed
//
// List slots keep their positions: an item taken off leaves a null entry, and a
// new item fills the wanted or first null entry before the list grows. A list
// never holds more than its capacity of items (4 rings, 2 earrings, 8 belt
// entries, 6 gems); entries beyond the capacity, as a damaged save may bring
// them, are never chosen for a new item, though an item found there still comes
// off.
//
// What equipping asks of the rest of the character (its known strikes, its
// magic and statistics, its combat brain and the player's interface) goes
// through CharacterItemHooks; an empty entry gives the quiet answer.

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/seam.h"
#include "foundation/shared_array.h"

class DbCharacter;
class DbObject;

struct CharacterItemHooks {
    // The names of the strike abilities the character knows, in order.
    SeamEntry<AtomArray(DbCharacter* character)> knownStrikes{"CharacterItemHooks::knownStrikes"};
    // Whether the item is among the character's equipped items.
    SeamEntry<bool(DbCharacter* character, DbObject* item)> isEquipped{
        "CharacterItemHooks::isEquipped"};
    // The character's magic update and statistics recomputation.
    SeamEntry<void(DbCharacter* character)> updateMagicEffects{
        "CharacterItemHooks::updateMagicEffects"};
    SeamEntry<void(DbCharacter* character)> recomputeStats{"CharacterItemHooks::recomputeStats"};
    // The combat brain forgets the key of its loaded fighting-school set.
    SeamEntry<void(DbCharacter* character)> forgetSchoolKey{"CharacterItemHooks::forgetSchoolKey"};
    // A player's interface shows the extended belt (on) or the plain one;
    // refreshes its tome. Nothing for other characters.
    SeamEntry<void(DbCharacter* character, bool on)> showBeltEx{"CharacterItemHooks::showBeltEx"};
    SeamEntry<void(DbCharacter* character)> refreshTome{"CharacterItemHooks::refreshTome"};
    // The item's run-time magic effects rebuilt from its EffectMacro and
    // EffectPower fields.
    SeamEntry<void(DbObject* item)> rebuildItemEffects{"CharacterItemHooks::rebuildItemEffects"};
    // A copy of each of the item's effects, its magnitude computed for the item
    // and the user, applied to the target; the number applied.
    SeamEntry<int32_t(DbObject* item, DbCharacter* user, DbCharacter* target)> applyItemEffects{
        "CharacterItemHooks::applyItemEffects"};
    // The user's request of the item's interaction (the item as its target)
    // queued; true when the request had an action.
    SeamEntry<bool(DbObject* item, DbCharacter* user)> queueItemInteraction{
        "CharacterItemHooks::queueItemInteraction"};
};

// The one set of hooks; every entry empty until its owner fills it.
CharacterItemHooks& GetCharacterItemHooks();

class Equipment {
public:
    // The capacities of the list slots.
    static constexpr int32_t kRings = 4;
    static constexpr int32_t kEarrings = 2;
    static constexpr int32_t kBeltEntries = 8;
    static constexpr int32_t kRosetteGems = 6;

    // Puts the item where it belongs or takes it off (see the file comment);
    // then, unless a full scythe refused a gem, the magic update and the
    // statistics recomputation run, and a change of Weapon or Shield fires
    // ("ON", "Weapon") and makes the brain reload its fighting schools.
    static void Equip(DbCharacter& character, DbObject* item);
    // Exchanges Weapon/Shield with WeaponAlt/ShieldAlt ("OFF" for the old
    // pair, "ON" for the new one, even for empty slots).
    static void SwapWeaponSets(DbCharacter& character);
    // Shield holds a record of kind "clothing".
    static bool HasShield(const DbCharacter& character);
    // The WeaponType of a Weapon of kind "weapon"; "hand" otherwise.
    static Atom GetWeaponType(const DbCharacter& character);

    // A single slot: an item there comes off ("OFF", word); unless it was the
    // given item, the given item goes on ("ON", word).
    static void ToggleEquipSlot(DbCharacter& character, DbObject* DbCharacter::*slot,
                                DbObject* item, Atom word);
    // A list slot: an item in the list comes off (its entry null, "OFF", word;
    // -1). Otherwise it goes to the wanted entry when that is null or lies
    // beyond the list but within the capacity (the list grows with nulls), else
    // to the first null entry, else to a new entry while the list is below its
    // capacity ("ON", word; its position). -1 and nothing changed when full.
    static int32_t ToggleEquipListSlot(DbCharacter& character, RecordArray& list, DbObject* item,
                                       int32_t capacity, int32_t wanted, Atom word);
    static int32_t ToggleEquipListSlotAny(DbCharacter& character, RecordArray& list, DbObject* item,
                                          int32_t capacity, Atom word) {
        return ToggleEquipListSlot(character, list, item, capacity, -1, word);
    }
};
