/*
 * Answers what a character holds, wears and can reach, and moves items and cash in and out of it.
 * The reach test ends in the ownership tests, and these, like the carried list, go through the
 * scythe lookup, so gems count only while that weapon is wielded. Item and gem lists are gathered
 * in a local vector, which keeps their order, and handed back as a new RecordArray. Removal by
 * name takes an item out of the Inventory before destroying it.
 */
#include "characters/character_belongings.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "characters/item_record.h"
#include "characters/monster_record.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "rules/location_rules.h"

namespace {

RecordArray ToArray(const std::vector<DbObject*>& records) {
    RecordArray array;
    if (records.empty()) return array;
    array.ResetSize(static_cast<int>(records.size()));
    array.CopyIn(records.data(), static_cast<int>(records.size()));
    return array;
}

void AppendSet(std::vector<DbObject*>& out, const RecordArray& list) {
    for (DbObject* record : list) {
        if (record) out.push_back(record);
    }
}

// Brings a 64-bit sum back into range: 2147483000 + 1000 = 2147484000 becomes 2147483647.
int32_t SaturateInt32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The item moves to its new holder (a character or a location).
void MoveItem(DbObject* item, DbObject* holder) {
    // The cast is unchecked, so the family test must come first; a record of another family stays
    // where it is.
    if (ObjectPtr(item).IsFamily(AtomOf<"item">()))
        ItemRecords::MoveTo(*static_cast<DbItem*>(item), holder);
}

}  // namespace

const RecordArray* CharacterBelongings::ScytheGems(const DbCharacter& character) {
    const ObjectPtr weapon(character.Weapon);
    // Kind and definition must both match before the gems are read. Callers take null as "no
    // gems".
    if (!weapon.IsKind(AtomOf<"weapon">()) || !weapon.IdIs(AtomOf<"ITM_SharpnessOfScythe">())) {
        return nullptr;
    }
    return GetProperty(character.Weapon, AtomOf<"RosetteGems">()).AsReferences();
}

bool CharacterBelongings::CanTake(DbCharacter& character, DbObject* record) {
    if (!record) return false;
    if (MonsterRecord::ReachesOwnHolder(character, record)) return true;
    // The kind test guards the cast. A character without a location falls through to the ownership
    // tests.
    if (ObjectPtr(character.Location).IsKind(AtomOf<"location">()) &&
        LocationRules::Contains(*static_cast<DbLocation*>(character.Location), record)) {
        return true;
    }
    return Owns(character, record) || HasGemOf(character, record);
}

bool CharacterBelongings::HasInInventory(const DbCharacter& character, DbObject* record) {
    // IndexOf is negative for an unlisted record. Null is refused first, because the list may hold
    // null entries that it would match.
    return record && character.Inventory.IndexOf(record) >= 0;
}

bool CharacterBelongings::Owns(const DbCharacter& character, DbObject* record) {
    if (HasInInventory(character, record)) return true;
    const RecordArray* gems = ScytheGems(character);
    return record && gems && gems->IndexOf(record) >= 0;
}

bool CharacterBelongings::HasGemOf(const DbCharacter& character, DbObject* record) {
    // The gem list itself is not searched: wielding the scythe and being the monster's Controller
    // is enough.
    if (!ObjectPtr(record).IsKind(AtomOf<"monster">()) || !ScytheGems(character)) return false;
    return GetReferenceProperty(record, AtomOf<"Controller">()) == &character;
}

bool CharacterBelongings::IsPlayerSide(const DbCharacter& character) {
    // Monsters are decided here alone; IsBuilding has no say for them.
    if (character.GetKind() == AtomOf<"monster">()) {
        return MonsterRecord::IsPlayerSide(static_cast<const DbMonster&>(character));
    }
    return character.IsBuilding != 0 || character.GetKind() == AtomOf<"player">();
}

void CharacterBelongings::ReceiveItem(DbCharacter& character, DbObject* item) {
    if (item) MoveItem(item, &character);
}

void CharacterBelongings::ReceiveItems(DbCharacter& character, const RecordArray& records) {
    // The loop walks its own handle, so a move that edits the caller's list does not disturb it.
    const RecordArray list = records;
    for (DbObject* record : list) {
        if (ObjectPtr(record).IsFamily(AtomOf<"item">())) ReceiveItem(character, record);
    }
}

// With the Inventory [A1, B1, A2] and the names {A, A}, the first pass takes A1 and leaves [B1,
// A2], and the second takes A2.
void CharacterBelongings::RemoveItemsByName(DbCharacter& character, const AtomArray& names) {
    const AtomArray wanted = names;
    DbObject* holder = nullptr;
    for (Atom name : wanted) {
        DbObject* found = nullptr;
        for (DbObject* item : character.Inventory) {
            if (item && !item->IsDead() && item->Id() == name) {
                found = item;
                break;
            }
        }
        if (!found) continue;
        // Looked up on the first match only, so a call that finds nothing creates no location.
        if (!holder) holder = DbFindOrCreate(ObjectHandle(AtomOf<"LINGO">(), 0));
        MoveItem(found, holder);
        // The item never stays listed once it is gone: the next name of the
        // same definition must find the next item.
        const int at = character.Inventory.IndexOf(found);
        // The index is taken after the move, which may already have unlisted the item. MakeUnique
        // comes before the edit so that other handles on the same list keep their entries.
        if (at >= 0) {
            character.Inventory.MakeUnique();
            character.Inventory.RemoveRange(at, 1);
        }
        DbDestroyObject(found->Id(), found->Number());
    }
}

void CharacterBelongings::AddCash(DbCharacter& character, int32_t n) {
    // The sum is made in 64 bits, as an int32 sum could overflow before it is clamped. A negative
    // n lowers the cash, and here nothing stops it at 0.
    character.InventoryCash = SaturateInt32(static_cast<int64_t>(character.InventoryCash) + n);
}

void CharacterBelongings::RemoveCash(DbCharacter& character, int32_t n) {
    // 50 - 80 gives -30, which is stored as 0.
    const int32_t cash = SaturateInt32(static_cast<int64_t>(character.InventoryCash) - n);
    character.InventoryCash = cash < 0 ? 0 : cash;
}

// A record set in two slots is listed twice. CharacterMagic applies item modifiers and effects in
// this order.
RecordArray CharacterBelongings::GetEquippedItems(const DbCharacter& character) {
    std::vector<DbObject*> items;
    AppendSet(items, character.Bracelets);
    AppendSet(items, character.Rings);
    AppendSet(items, character.Earrings);
    DbObject* const single[] = {character.Weapon,  character.Shield, character.Armour,
                                character.Helmet,  character.Boots,  character.Gloves,
                                character.Necklace};
    for (DbObject* item : single) {
        if (item) items.push_back(item);
    }
    AppendSet(items, character.BeltUt);
    return ToArray(items);
}

bool CharacterBelongings::IsEquipped(const DbCharacter& character, DbObject* item) {
    return item && GetEquippedItems(character).IndexOf(item) >= 0;
}

RecordArray CharacterBelongings::GetCarriedItems(const DbCharacter& character) {
    std::vector<DbObject*> items;
    // The set finds repeats while the vector keeps the order of first sight: [A, B, A] gives [A,
    // B].
    std::unordered_set<DbObject*> seen;
    for (DbObject* item : character.Inventory) {
        if (item && seen.insert(item).second) items.push_back(item);
    }
    if (const RecordArray* gems = ScytheGems(character)) {
        for (DbObject* gem : *gems) {
            if (gem && seen.insert(gem).second) items.push_back(gem);
        }
    }
    return ToArray(items);
}

bool CharacterBelongings::HasItemsByName(const DbCharacter& character, const AtomArray& names) {
    if (names.Count() == 0) return true;
    // Items of a definition are interchangeable: count them once, then let
    // every name take one.
    std::unordered_map<int32_t, int32_t> carried;
    for (DbObject* item : character.Inventory) {
        if (item) ++carried[item->Id().Value()];
    }
    // With two items of A carried, the names {A, A, A} bring the count from 2 to 1 to 0, and the
    // third name fails.
    for (Atom name : names) {
        auto found = carried.find(name.Value());
        if (found == carried.end() || found->second == 0) return false;
        --found->second;
    }
    return true;
}

float CharacterBelongings::GetItemValue(const DbCharacter& character, DbObject* item) {
    if (!item) return 0.0f;
    const ObjectPtr record(item);
    // Works on stored values: CharacterMagic::UpdateMagicEffects sets the lore fields and has
    // equipped items compute their alignment. A weapon with Lore2 at 40 and an alignment of 0.2
    // gives 40 + 15 = 55.
    float lore = character.Lore1;
    if (record.IsKind(AtomOf<"weapon">()) || record.IsKind(AtomOf<"clothing">())) {
        lore = character.Lore2;
    } else if (record.IsKind(AtomOf<"utility">())) {
        lore = character.Lore3;
    }
    return lore + 75.0f * GetFloatProperty(item, AtomOf<"UserAlignment">());
}
