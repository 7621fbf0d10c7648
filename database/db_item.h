#pragma once
// The item records: the abstract base DbItem (family "item", no kind) and its
// eleven kinds. Every item has the 26 DbItem fields (0-10 definition, 11-25
// state); each kind continues the list at index 26 with its own fields, the
// definition fields first. DbRosetteWeapon is the weapon class of the one
// weapon that holds gems ("ITM_SharpnessOfScythe"); it answers the kind
// "weapon" like DbWeapon and differs only in its field list. Each member is
// named as its field.
//
// What an item does on its own fields (stack count, kind matches, user
// alignment, property improvement, the belt and wear tests, the utility's
// recharge countdown) is answered here. Its after-create step and its move to
// another holder belong to the characters' item rules, which the record
// reaches through RecordServices (itemCreated, moveItem); with those entries
// empty an item keeps its world object and its holder.

#include <cstdint>

#include "database/db_root.h"
#include "database/db_schema.h"

class DbCharacter;

class DbItem : public DbObject {
public:
    Atom GetFamily() const override;  // "item"
    // Description line i ("STR_Desc"[i]) while bit i of "KnownDescFlags" is
    // set; -1 for an unknown line or an index outside the list.
    Atom GetDescriptionKey(int32_t index) override;
    // "STR_Name", or the record's id when it is -1.
    Atom GetNameKey() override;
    // The instantiation hook, then the item rules' after-create step
    // (RecordServices::itemCreated).
    void OnCreated() override;
    // A new world object from the fields as they are
    // (RecordServices::rebuildItemProxy).
    void RebuildProxy() override;
    // Makes the holder (a character, a location or null) the item's holder
    // (RecordServices::moveItem).
    void Use(DbObject* holder) override;
    // The kind, id or family (DbObject), else the Class, else the type word
    // (WeaponType, BodyPart or TrinketType) is in the list. Materials do not
    // count; an unset Class or type word matches nothing.
    bool MatchesAnyKind(const AtomArray& kinds) override;
    DB_SCHEMA_DECLARE();

    // Operations added by the item family, in their order.
    // How well the item suits the user, written into UserAlignment: 0 when
    // either side has no positive sphere, else the sphere profiles' agreement
    // plus a six-hundredth of the item's sphere sum, held to 0..1.
    virtual void ComputeUserAlignment(DbCharacter* user);
    // Raises a FLOAT field of the item by a percentage ("Ease" lowers Weight
    // instead); large values grow more slowly. Nothing for any other name.
    virtual void ImproveProperty(Atom name, float percent);
    // Whether the item goes on a belt (potions, foci, belt utilities).
    virtual bool IsBeltItem(DbCharacter* character);
    // Whether the item acts through its worn effects (clothing, weapons,
    // trinkets, foci).
    virtual bool IsWearable(DbCharacter* character);

    // Quantity for the Class "cumulative", else 1.
    int32_t GetStackCount() const;
    // The word is the item's kind, its Class, one of its Materials or its type
    // word (shop filters). An invalid word matches nothing.
    bool MatchesKind(Atom word) const;
    // WeaponType, BodyPart or TrinketType for those kinds; -1 for the others.
    virtual Atom GetTypeWord() const;

    // Definition fields (0-10).
    Atom STR_Name;
    AtomArray STR_Desc;
    Atom PRE_Model;
    Atom PRE_Image;
    Atom Class;
    DbObject* Interaction = nullptr;
    DbObject* PickupEvent = nullptr;
    DbObject* ExistanceCondition = nullptr;
    AtomArray ModNames;
    FloatArray ModFactors;
    float UserAlignment = 0.0f;

    // State fields (11-25).
    DbObject* Location = nullptr;
    float Weight = 0.0f;
    float Craft = 0.0f;
    AtomArray EffectMacro_0;
    float EffectPower_0 = 0.0f;
    AtomArray EffectMacro_1;
    float EffectPower_1 = 0.0f;
    AtomArray EffectMacro_2;
    float EffectPower_2 = 0.0f;
    float SphereTerran = 0.0f;
    float SphereLunar = 0.0f;
    float SphereSolar = 0.0f;
    AtomArray Materials;
    int32_t KnownDescFlags = 0;
    int32_t Quantity = 0;

protected:
    DbItem() = default;  // never made by itself
};

class DbWeapon : public DbItem {
public:
    DbWeapon() = default;
    Atom GetKind() const override;                     // "weapon"
    bool IsWearable(DbCharacter* character) override;  // true
    Atom GetTypeWord() const override;                 // WeaponType
    DB_SCHEMA_DECLARE();

    // 26-28 definition, 29-32 state.
    Atom WeaponType;
    Atom WeaponRange;
    Atom CastRange;
    float Balance = 0.0f;
    float Grip = 0.0f;
    float DamagePiercing = 0.0f;
    float DamageBashing = 0.0f;
};

class DbRosetteWeapon : public DbWeapon {
public:
    DbRosetteWeapon() = default;
    DB_SCHEMA_DECLARE();

    // 33-36 state: the gems set into the weapon and their powers.
    RecordArray RosetteGems;
    float RosettePower_Terran = 0.0f;
    float RosettePower_Lunar = 0.0f;
    float RosettePower_Solar = 0.0f;
};

class DbPotion : public DbItem {
public:
    DbPotion() = default;
    Atom GetKind() const override;                     // "potion"
    bool IsBeltItem(DbCharacter* character) override;  // true
    DB_SCHEMA_DECLARE();

    // 26-27 definition, 28 state.
    Atom PotionSize;
    Atom EffectLevel;
    int32_t IsFull = 0;
};

class DbClothing : public DbItem {
public:
    DbClothing() = default;
    Atom GetKind() const override;                     // "clothing"
    bool IsWearable(DbCharacter* character) override;  // true
    Atom GetTypeWord() const override;                 // BodyPart
    DB_SCHEMA_DECLARE();

    // 26 definition, 27-28 state.
    Atom BodyPart;
    float ACBashing = 0.0f;
    float ACPiercing = 0.0f;
};

class DbUtility : public DbItem {
public:
    DbUtility() = default;
    Atom GetKind() const override;  // "utility"
    // UtilityType is "belt", "offensive" or "defensive".
    bool IsBeltItem(DbCharacter* character) override;
    // The recharge countdown: Recharging drops by one while above 0 (a tick
    // of the carrying character).
    void OnFrame() override;
    DB_SCHEMA_DECLARE();

    // 26-27 definition, 28 state.
    Atom UtilityType;
    float RechargingDuration = 0.0f;
    int32_t Recharging = 0;
};

class DbTrinket : public DbItem {
public:
    DbTrinket() = default;
    Atom GetKind() const override;                     // "trinket"
    bool IsWearable(DbCharacter* character) override;  // true
    Atom GetTypeWord() const override;                 // TrinketType
    DB_SCHEMA_DECLARE();

    // 26-28 definition, 29 state.
    Atom TrinketType;
    Atom Sphere;
    Atom Bonus;
    float Power = 0.0f;
};

// An arrow has exactly the 26 item fields.
class DbArrow : public DbItem {
public:
    DbArrow() = default;
    Atom GetKind() const override;  // "arrow"
};

class DbReagent : public DbItem {
public:
    DbReagent() = default;
    Atom GetKind() const override;  // "reagent"
    DB_SCHEMA_DECLARE();

    // 26-28 definition, 29 state.
    Atom SphereBig;
    Atom SphereSmall;
    Atom CartridgeSize;
    float Power = 0.0f;
};

class DbFocus : public DbItem {
public:
    DbFocus() = default;
    Atom GetKind() const override;                     // "focus"
    bool IsBeltItem(DbCharacter* character) override;  // true
    bool IsWearable(DbCharacter* character) override;  // true
    DB_SCHEMA_DECLARE();

    // 26-28, all state.
    float RangeAmplifier = 0.0f;
    float PowerAmplifier = 0.0f;
    float FocusAmplifier = 0.0f;
};

class DbNote : public DbItem {
public:
    DbNote() = default;
    Atom GetKind() const override;  // "note"
    DB_SCHEMA_DECLARE();

    // 26-27, both definition.
    Atom NoteType;
    Atom STR_Note;
};

class DbGem : public DbItem {
public:
    DbGem() = default;
    Atom GetKind() const override;  // "gem"
    DB_SCHEMA_DECLARE();

    // 26-28, all state.
    float Purity = 0.0f;
    float Brilliance = 0.0f;
    DbObject* Monster = nullptr;
};
