#pragma once
// The generation templates of the base database (family "factory"): a
// template names the kind of record it makes ("Type") and lists the values to
// put into it. They derive from DbRoot, not DbObject: a template has no
// routines, variables or world proxy. Every field of a template is a
// definition field. Each member is named as its field.
//
// Kinds: DbGenericGenerator ("F_generic"), DbCharacterGenerator
// ("F_character", the "F_generic" fields and the choices for a generated
// character) and DbItemGenerator ("F_item").

#include <cstdint>

#include "database/db_root.h"
#include "database/db_schema.h"
#include "foundation/seam.h"

class DbGenerator : public DbRoot {
public:
    Atom GetFamily() const override;  // "factory"

    // Operations added by the templates, in their order.
    // A new record for the template to fill, its number fields zeroed (as
    // CreateObjectRecord gives it); null at the root.
    virtual DbObject* Create(int32_t a, int32_t b);
    // Fills a record that Create made; nothing at the root.
    virtual void Generate(DbObject* record, int32_t a, int32_t b);

protected:
    DbGenerator() = default;  // never made by itself
};

class DbGenericGenerator : public DbGenerator {
public:
    DbGenericGenerator() = default;
    Atom GetKind() const override;  // "F_generic"
    // A record of the kind named by "Type", carrying the template's id
    // (CreateRecord); null when "Type" is -1 or names no record kind.
    DbObject* Create(int32_t a, int32_t b) override;
    // Fills the new record's named properties (GenerateGeneric).
    void Generate(DbObject* record, int32_t a, int32_t b) override;
    DB_SCHEMA_DECLARE();

    // 0-20, all definition: the kind to make, then parallel lists of field
    // names and values per value kind; for list fields the names, the number of
    // elements per name and all elements one after another.
    Atom Type;
    AtomArray IntegerPropertyName;
    IntArray IntegerPropertyValue;
    AtomArray FloatPropertyName;
    FloatArray FloatPropertyValue;
    AtomArray AtomPropertyName;
    AtomArray AtomPropertyValue;
    AtomArray ReferencePropertyName;
    AtomArray ReferencePropertyValue;
    AtomArray LAtomPropertyName;
    IntArray LAtomPropertyCount;
    AtomArray LAtomPropertyValues;
    AtomArray LReferencePropertyName;
    IntArray LReferencePropertyCount;
    AtomArray LReferencePropertyValues;
    AtomArray LIntegerPropertyName;
    IntArray LIntegerPropertyCount;
    IntArray LIntegerPropertyValues;
    AtomArray LFloatPropertyName;
    IntArray LFloatPropertyCount;
    FloatArray LFloatPropertyValues;
};

class DbCharacterGenerator : public DbGenericGenerator {
public:
    DbCharacterGenerator() = default;
    Atom GetKind() const override;  // "F_character"
    // Fills a new character or crowd by the template with the creation words
    // (CharacterGeneratorHooks::generate); while that hook is empty, as the
    // generic template does.
    void Generate(DbObject* record, int32_t a, int32_t b) override;
    DB_SCHEMA_DECLARE();

    // 21-46, all definition.
    AtomArray WeaponChoice;
    AtomArray ArmourChoice;
    AtomArray ShieldChoice;
    AtomArray HelmetChoice;
    AtomArray BootsChoice;
    AtomArray GlovesChoice;
    AtomArray EquipmentChoice;
    AtomArray InventoryChoice;
    AtomArray InventoryBonus;
    AtomArray AbilityChoice;
    IntArray AbilityLevel;
    FloatArray AbilityProficiency;
    Atom Puppet;
    Atom Role;
    AtomArray ClassChoice;
    AtomArray RankChoice;
    AtomArray KnowledgeItem;
    int32_t KnowledgeDesc = 0;
    AtomArray WayptLocations;
    AtomArray WayptConditions;
    IntArray WayptTimeFlags;
    AtomArray WayptRoles;
    AtomArray WayptSpots;
    int32_t CrowdMin = 0;
    int32_t CrowdMax = 0;
    AtomArray CrowdMembers;
};

class DbItemGenerator : public DbGenerator {
public:
    DbItemGenerator() = default;
    Atom GetKind() const override;  // "F_item"
    // As DbGenericGenerator::Create.
    DbObject* Create(int32_t a, int32_t b) override;
    // Rolls the new item's properties (ItemGeneratorHooks::generate).
    void Generate(DbObject* record, int32_t a, int32_t b) override;
    DB_SCHEMA_DECLARE();

    // 0-15, all definition; float properties come as ranges.
    AtomArray STR_Desc;
    Atom Type;
    Atom Class;
    AtomArray FloatPropertyName;
    FloatArray FloatPropertyMin;
    FloatArray FloatPropertyMax;
    AtomArray AtomPropertyName;
    AtomArray AtomPropertyValue;
    AtomArray ReferencePropertyName;
    AtomArray ReferencePropertyValue;
    AtomArray ModNames;
    FloatArray ModFactors;
    AtomArray Materials;
    AtomArray EffectMacro_0;
    AtomArray EffectMacro_1;
    AtomArray EffectMacro_2;
};

// The item templates' filling, which the game rules own (it reads the rules'
// item-level factors and the world level). Filled when the rules start; while
// empty an item template leaves its new record as made.
struct ItemGeneratorHooks {
    SeamEntry<void(DbItemGenerator& generator, DbObject* record, int32_t a, int32_t b)> generate{
        "ItemGeneratorHooks::generate"};
};
ItemGeneratorHooks& GetItemGeneratorHooks();

// The character templates' filling, which the game rules own (the level, rank
// and class draws, abilities and items). Filled when the rules start; while
// empty a character template fills its record as the generic template does.
struct CharacterGeneratorHooks {
    SeamEntry<void(DbCharacterGenerator& generator, DbObject* record, int32_t a, int32_t b)>
        generate{"CharacterGeneratorHooks::generate"};
};
CharacterGeneratorHooks& GetCharacterGeneratorHooks();
