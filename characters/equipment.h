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
// After a change the character's magic is updated and its statistics are
// recomputed (character_magic.h), a new weapon or shield makes the combat brain
// load its fighting schools again, and a player's interface hears of the belt
// and the tome (player_record.h).

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"

class DbCharacter;
class DbObject;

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
    // pair, "ON" for the new one, even for empty slots), then as a change of
    // weapon, and refreshes a player's tome. The combat brain calls it when
    // the player asked for the other set (brain_tick.h).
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
