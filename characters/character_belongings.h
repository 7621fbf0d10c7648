#pragma once
// What a character carries and may reach: its Inventory (item records whose
// Location is the character), the items it wears, its cash, and the reach test
// that every interaction and focus passes. The unique scythe
// ("ITM_SharpnessOfScythe"), when it is the character's Weapon, adds the gems
// set into it (its RosetteGems) to what the character owns and carries.

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"

class DbCharacter;
class DbObject;

class CharacterBelongings {
public:
    // The record is within the character's reach: its location holds it, the
    // character owns it, or it is a monster held in one of its scythe's gems;
    // a monster also reaches its Controller and its Home gem. False for null.
    static bool CanTake(DbCharacter& character, DbObject* record);
    // The record is listed in the Inventory (false for null).
    static bool HasInInventory(const DbCharacter& character, DbObject* record);
    // In the Inventory, or a gem set into the character's scythe.
    static bool Owns(const DbCharacter& character, DbObject* record);
    // A monster whose Controller is the character, while it wields the scythe.
    static bool HasGemOf(const DbCharacter& character, DbObject* record);
    // While it is being built, or when it is a player; a monster while its
    // Home is a gem.
    static bool IsPlayerSide(const DbCharacter& character);

    // The item moves to the character.
    static void ReceiveItem(DbCharacter& character, DbObject* item);
    // ReceiveItem for every record of the family "item", in list order.
    static void ReceiveItems(DbCharacter& character, const RecordArray& records);
    // For each name in order, the first Inventory item of that definition
    // leaves the Inventory for the holding location "LINGO" and is destroyed;
    // a name given twice takes two items. Names without an item are skipped.
    static void RemoveItemsByName(DbCharacter& character, const AtomArray& names);
    // Cash up or down by n, held at the ends of the int32 range; RemoveCash
    // never leaves it below 0.
    static void AddCash(DbCharacter& character, int32_t n);
    static void RemoveCash(DbCharacter& character, int32_t n);

    // Bracelets, Rings, Earrings, then the set ones of Weapon, Shield, Armour,
    // Helmet, Boots, Gloves, Necklace, then the belt; null entries left out.
    static RecordArray GetEquippedItems(const DbCharacter& character);
    static bool IsEquipped(const DbCharacter& character, DbObject* item);
    // The Inventory, each item once, then the scythe's gems not listed yet;
    // null entries left out.
    static RecordArray GetCarriedItems(const DbCharacter& character);
    // Every name matches a different Inventory item by definition (a name
    // given twice needs two); true for an empty list.
    static bool HasItemsByName(const DbCharacter& character, const AtomArray& names);
    // The item's lore value for the character: Lore2 for weapons and
    // clothing, Lore3 for utilities, Lore1 for any other item, plus 75 x the
    // item's UserAlignment; 0.0 for null.
    static float GetItemValue(const DbCharacter& character, DbObject* item);

    // The gems set into the character's Weapon when it is the scythe; null
    // otherwise.
    static const RecordArray* ScytheGems(const DbCharacter& character);
};
