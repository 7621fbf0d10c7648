#include "characters/equipment.h"

#include <algorithm>
#include <utility>

#include "characters/character_attitude.h"
#include "characters/character_magic.h"
#include "characters/combat_brain.h"
#include "characters/player_record.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/object_handle.h"
#include "database/record_body.h"

namespace {

// A player's interface shows the extended belt (on) or the plain one; nothing
// for other characters.
void ShowBeltEx(DbCharacter& character, bool on) {
    if (IsPlayerRecord(&character)) PlayerRecord::ShowBeltEx(static_cast<DbPlayer&>(character), on);
}

// After a change: the magic update, then the statistics recomputation.
void RefreshMagicAndStats(DbCharacter& character) {
    CharacterMagic::UpdateMagicEffects(character);
    CharacterMagic::RecomputeStats(character);
}

// The new weapon or shield is announced and the brain loads its fighting
// schools again at its next need.
void AnnounceWeapon(DbCharacter& character) {
    character.FireEvent(AtomOf<"ON">(), AtomOf<"Weapon">());
    GetCombatBrain(character).schoolKey = Atom();
}

// The first null entry among the first `limit` entries of the list; -1 when none.
int32_t FirstNullEntry(const RecordArray& list, int32_t limit) {
    const int32_t n = std::min<int32_t>(list.Count(), limit);
    for (int32_t i = 0; i < n; ++i) {
        if (list[i] == nullptr) return i;
    }
    return -1;
}

// The position for a new entry: the wanted one when it is free (null, or beyond
// the list but within the capacity, the list then growing with nulls up to it),
// else the first null entry, else a new entry while the list is below its
// capacity; -1 when the list is full. Only positions below the capacity are
// chosen.
int32_t ChooseListPosition(RecordArray& list, int32_t capacity, int32_t wanted) {
    const int32_t count = list.Count();
    if (wanted >= 0 && wanted < count && wanted < capacity && list[wanted] == nullptr) {
        return wanted;
    }
    if (wanted >= count && wanted < capacity) {
        list.Resize(wanted + 1);
        return wanted;
    }
    const int32_t free = FirstNullEntry(list, capacity);
    if (free >= 0) return free;
    if (count < capacity) {
        list.Resize(count + 1);
        return count;
    }
    return -1;
}

void RemoveAll(RecordArray& list, DbObject* record) {
    list.MakeUnique();
    for (int32_t at = list.IndexOf(record); at >= 0; at = list.IndexOf(record))
        list.RemoveRange(at, 1);
}

// The scythe's gem list when the character wields the scythe; null otherwise.
RecordArray* WieldedRosette(DbCharacter& character) {
    ObjectPtr weapon(character.Weapon);
    if (!weapon.IsKind(AtomOf<"weapon">()) || !weapon.IdIs(AtomOf<"ITM_SharpnessOfScythe">())) {
        return nullptr;
    }
    return GetProperty(character.Weapon, AtomOf<"RosetteGems">()).AsReferences();
}

// Sets the gem into the wielded scythe or takes it out. False when the scythe
// is full and the gem stays out (Equip then stops at once).
bool ToggleGem(DbCharacter& character, DbObject* gem) {
    RecordArray* gems = WieldedRosette(character);
    if (!gems) return true;
    gems->MakeUnique();
    const int32_t at = gems->IndexOf(gem);
    if (at >= 0) {
        character.Inventory.MakeUnique();
        character.Inventory.AddUnique(gem);
        character.FireEventWith(AtomOf<"SCYTHE">(), AtomOf<"GemOut">(), gem);
        // The event's handlers may have changed the weapon or its list.
        if (RecordArray* after = WieldedRosette(character)) {
            after->MakeUnique();
            const int32_t still = after->IndexOf(gem);
            if (still >= 0) (*after)[still] = nullptr;
        }
        return true;
    }
    const int32_t p = ChooseListPosition(*gems, Equipment::kRosetteGems, character.BeltSlot);
    if (p < 0) return false;
    (*gems)[p] = gem;
    character.FireEventWith(AtomOf<"SCYTHE">(), AtomOf<"GemIn">(), gem);
    RemoveAll(character.Inventory, gem);
    character.BeltSlot = std::min(p + 1, Equipment::kRosetteGems - 1);
    ShowBeltEx(character, true);
    return true;
}

// Puts a belt item on the belt at BeltSlot (an item there first comes off) or
// takes it off; after a successful insertion BeltSlot moves to the first free
// entry.
void ToggleBelt(DbCharacter& character, DbObject* item) {
    const Atom belt = AtomOf<"Belt">();
    const int32_t slot = character.BeltSlot;
    if (character.BeltUt.IndexOf(item) < 0 && slot >= 0 && slot < character.BeltUt.Count()) {
        DbObject* there = character.BeltUt[slot];
        if (there != nullptr) {
            Equipment::ToggleEquipListSlot(character, character.BeltUt, there,
                                           Equipment::kBeltEntries, slot, belt);
        }
    }
    const int32_t placed = Equipment::ToggleEquipListSlot(character, character.BeltUt, item,
                                                          Equipment::kBeltEntries, slot, belt);
    if (placed >= 0) {
        const RecordArray& entries = character.BeltUt;
        const int32_t free = FirstNullEntry(entries, Equipment::kBeltEntries);
        character.BeltSlot =
            free >= 0 ? free : std::min<int32_t>(entries.Count(), Equipment::kBeltEntries - 1);
    }
    ShowBeltEx(character, false);
}

// The first entry of Bracelets is its single slot; the list gets one null entry
// when it has none. The entry is looked up again after the "OFF" event, which
// may have changed the list.
void ToggleBracelet(DbCharacter& character, DbObject* item) {
    const Atom word = AtomOf<"Equipment">();
    RecordArray& list = character.Bracelets;
    list.MakeUnique();
    if (list.Count() == 0) list.Resize(1);
    DbObject* old = list[0];
    if (IsItem(old)) {
        list[0] = nullptr;
        character.FireEventWith(AtomOf<"OFF">(), word, old);
    }
    if (old == item) return;
    list.MakeUnique();
    if (list.Count() == 0) list.Resize(1);
    list[0] = item;
    character.FireEventWith(AtomOf<"ON">(), word, item);
}

void EquipWeapon(DbCharacter& character, DbWeapon* weapon) {
    DbObject* DbCharacter::*slot = &DbCharacter::Weapon;
    const Atom word = AtomOf<"Equipment">();
    if (character.Weapon == weapon) {
        Equipment::ToggleEquipSlot(character, slot, weapon, word);
        return;
    }
    const AtomArray strikes = character.Strikes;
    for (const Atom name : strikes) {
        DbObject* record = AsStrike(ObjectPtr(name, 0));
        if (!record) continue;
        if (static_cast<DbStrike*>(record)->WeaponTypes.IndexOf(weapon->WeaponType) < 0) continue;
        Equipment::ToggleEquipSlot(character, slot, weapon, word);
        return;
    }
}

void EquipClothing(DbCharacter& character, DbClothing* clothing) {
    const Atom part = clothing->BodyPart;
    DbObject* DbCharacter::*slot = nullptr;
    if (part == AtomOf<"upper">()) {
        slot = &DbCharacter::Armour;
    } else if (part == AtomOf<"head">()) {
        slot = &DbCharacter::Helmet;
    } else if (part == AtomOf<"gloves">()) {
        slot = &DbCharacter::Gloves;
    } else if (part == AtomOf<"boots">()) {
        slot = &DbCharacter::Boots;
    } else if (part == AtomOf<"shield">()) {
        slot = &DbCharacter::Shield;
    }
    if (slot) Equipment::ToggleEquipSlot(character, slot, clothing, AtomOf<"Equipment">());
}

void EquipTrinket(DbCharacter& character, DbTrinket* trinket) {
    const Atom type = trinket->TrinketType;
    const Atom word = AtomOf<"Equipment">();
    if (type == AtomOf<"necklace">()) {
        Equipment::ToggleEquipSlot(character, &DbCharacter::Necklace, trinket, word);
    } else if (type == AtomOf<"ring">()) {
        Equipment::ToggleEquipListSlotAny(character, character.Rings, trinket, Equipment::kRings,
                                          word);
    } else if (type == AtomOf<"bracelet">()) {
        ToggleBracelet(character, trinket);
    } else if (type == AtomOf<"earring">()) {
        Equipment::ToggleEquipListSlotAny(character, character.Earrings, trinket,
                                          Equipment::kEarrings, word);
    }
}

}  // namespace

void Equipment::Equip(DbCharacter& character, DbObject* item) {
    DbObject* const weapon = character.Weapon;
    DbObject* const shield = character.Shield;

    const ObjectPtr record(item);
    if (record.IsKind(AtomOf<"weapon">())) {
        EquipWeapon(character, static_cast<DbWeapon*>(item));
    } else if (record.IsKind(AtomOf<"clothing">())) {
        EquipClothing(character, static_cast<DbClothing*>(item));
    } else if (record.IsKind(AtomOf<"trinket">())) {
        EquipTrinket(character, static_cast<DbTrinket*>(item));
    } else if (record.IsKind(AtomOf<"gem">())) {
        if (!ToggleGem(character, item)) return;
    } else if (IsItem(record) && static_cast<DbItem*>(item)->IsBeltItem(&character)) {
        ToggleBelt(character, item);
    }

    RefreshMagicAndStats(character);
    if (character.Weapon != weapon || character.Shield != shield) AnnounceWeapon(character);
}

void Equipment::SwapWeaponSets(DbCharacter& character) {
    const Atom equipment = AtomOf<"Equipment">();
    character.FireEventWith(AtomOf<"OFF">(), equipment, character.Weapon);
    character.FireEventWith(AtomOf<"OFF">(), equipment, character.Shield);
    std::swap(character.Weapon, character.WeaponAlt);
    std::swap(character.Shield, character.ShieldAlt);
    RefreshMagicAndStats(character);
    character.FireEventWith(AtomOf<"ON">(), equipment, character.Weapon);
    character.FireEventWith(AtomOf<"ON">(), equipment, character.Shield);
    AnnounceWeapon(character);
    if (IsPlayerRecord(&character)) PlayerRecord::RefreshTome(static_cast<DbPlayer&>(character));
}

bool Equipment::HasShield(const DbCharacter& character) {
    return ObjectPtr(character.Shield).IsKind(AtomOf<"clothing">());
}

Atom Equipment::GetWeaponType(const DbCharacter& character) {
    if (!ObjectPtr(character.Weapon).IsKind(AtomOf<"weapon">())) return AtomOf<"hand">();
    return static_cast<const DbWeapon*>(character.Weapon)->WeaponType;
}

void Equipment::ToggleEquipSlot(DbCharacter& character, DbObject* DbCharacter::*slot,
                                DbObject* item, Atom word) {
    DbObject* const old = character.*slot;
    if (IsItem(old)) {
        character.*slot = nullptr;
        character.FireEventWith(AtomOf<"OFF">(), word, old);
    }
    if (old == item) return;
    character.*slot = item;
    character.FireEventWith(AtomOf<"ON">(), word, item);
}

int32_t Equipment::ToggleEquipListSlot(DbCharacter& character, RecordArray& list, DbObject* item,
                                       int32_t capacity, int32_t wanted, Atom word) {
    if (!item) return -1;
    list.MakeUnique();
    const int32_t at = list.IndexOf(item);
    if (at >= 0) {
        list[at] = nullptr;
        character.FireEventWith(AtomOf<"OFF">(), word, item);
        return -1;
    }
    const int32_t position = ChooseListPosition(list, capacity, wanted);
    if (position < 0) return -1;
    list[position] = item;
    character.FireEventWith(AtomOf<"ON">(), word, item);
    return position;
}
