/*
 * Makes new game records from templates and fills them, in two steps: Create builds a record of
 * the kind named in the template's Type, then Generate puts values into it. The tables at the top
 * describe each template's fields, so that they can be reached by name and number. Generic
 * templates fill a record through GenerateGeneric, while character and item templates hand the
 * work to hooks that the game rules install. Those hooks live in one shared object per template
 * family, so they have to be filled before the templates that rely on them generate anything.
 */
#include "database/db_generator.h"

#include "database/generator_generate.h"

#include "database/record_factory.h"

// Row order gives the field numbers, here 0 for Type to 20 for LFloatPropertyValues. A row
// inserted here shifts the rows after it and also the numbers of DbCharacterGenerator, which
// continue from this table. The "L" lists work in threes: with two names, counts 2 and 3 and five
// values, the first name owns values 0-1 and the second values 2-4. A wrong count therefore
// misplaces the elements of the names that follow.
const FieldRow DbGenericGenerator::kFields[] = {
    DB_FIELD(DbGenericGenerator, Atom, Type, "Type", kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, IntegerPropertyName, "IntegerPropertyName",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Integers, IntegerPropertyValue, "IntegerPropertyValue",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, FloatPropertyName, "FloatPropertyName", kDefinitionField),
    DB_FIELD(DbGenericGenerator, Floats, FloatPropertyValue, "FloatPropertyValue",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, AtomPropertyName, "AtomPropertyName", kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, AtomPropertyValue, "AtomPropertyValue", kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, ReferencePropertyName, "ReferencePropertyName",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, ReferencePropertyValue, "ReferencePropertyValue",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, LAtomPropertyName, "LAtomPropertyName", kDefinitionField),
    DB_FIELD(DbGenericGenerator, Integers, LAtomPropertyCount, "LAtomPropertyCount",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, LAtomPropertyValues, "LAtomPropertyValues",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, LReferencePropertyName, "LReferencePropertyName",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Integers, LReferencePropertyCount, "LReferencePropertyCount",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, LReferencePropertyValues, "LReferencePropertyValues",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, LIntegerPropertyName, "LIntegerPropertyName",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Integers, LIntegerPropertyCount, "LIntegerPropertyCount",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Integers, LIntegerPropertyValues, "LIntegerPropertyValues",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Atoms, LFloatPropertyName, "LFloatPropertyName", kDefinitionField),
    DB_FIELD(DbGenericGenerator, Integers, LFloatPropertyCount, "LFloatPropertyCount",
             kDefinitionField),
    DB_FIELD(DbGenericGenerator, Floats, LFloatPropertyValues, "LFloatPropertyValues",
             kDefinitionField),
};
// The second argument is the base class. DbGenerator declares no fields of its own, so the
// numbering of this table starts at 0.
DB_SCHEMA_DEFINE(DbGenericGenerator, DbGenerator)

const FieldRow DbCharacterGenerator::kFields[] = {
    DB_FIELD(DbCharacterGenerator, Atoms, WeaponChoice, "WeaponChoice", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, ArmourChoice, "ArmourChoice", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, ShieldChoice, "ShieldChoice", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, HelmetChoice, "HelmetChoice", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, BootsChoice, "BootsChoice", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, GlovesChoice, "GlovesChoice", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, EquipmentChoice, "EquipmentChoice", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, InventoryChoice, "InventoryChoice", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, InventoryBonus, "InventoryBonus", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, AbilityChoice, "AbilityChoice", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Integers, AbilityLevel, "AbilityLevel", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Floats, AbilityProficiency, "AbilityProficiency",
             kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atom, Puppet, "Puppet", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atom, Role, "Role", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, ClassChoice, "ClassChoice", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, RankChoice, "RankChoice", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, KnowledgeItem, "KnowledgeItem", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Integer, KnowledgeDesc, "KnowledgeDesc", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, WayptLocations, "WayptLocations", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, WayptConditions, "WayptConditions", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Integers, WayptTimeFlags, "WayptTimeFlags", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, WayptRoles, "WayptRoles", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, WayptSpots, "WayptSpots", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Integer, CrowdMin, "CrowdMin", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Integer, CrowdMax, "CrowdMax", kDefinitionField),
    DB_FIELD(DbCharacterGenerator, Atoms, CrowdMembers, "CrowdMembers", kDefinitionField),
};
// With DbGenericGenerator as the base, these 26 rows follow its 21: WeaponChoice is field 21 and
// CrowdMembers is field 46.
DB_SCHEMA_DEFINE(DbCharacterGenerator, DbGenericGenerator)

const FieldRow DbItemGenerator::kFields[] = {
    DB_FIELD(DbItemGenerator, Atoms, STR_Desc, "STR_Desc", kDefinitionField),
    DB_FIELD(DbItemGenerator, Atom, Type, "Type", kDefinitionField),
    DB_FIELD(DbItemGenerator, Atom, Class, "Class", kDefinitionField),
    DB_FIELD(DbItemGenerator, Atoms, FloatPropertyName, "FloatPropertyName", kDefinitionField),
    DB_FIELD(DbItemGenerator, Floats, FloatPropertyMin, "FloatPropertyMin", kDefinitionField),
    DB_FIELD(DbItemGenerator, Floats, FloatPropertyMax, "FloatPropertyMax", kDefinitionField),
    DB_FIELD(DbItemGenerator, Atoms, AtomPropertyName, "AtomPropertyName", kDefinitionField),
    DB_FIELD(DbItemGenerator, Atoms, AtomPropertyValue, "AtomPropertyValue", kDefinitionField),
    DB_FIELD(DbItemGenerator, Atoms, ReferencePropertyName, "ReferencePropertyName",
             kDefinitionField),
    DB_FIELD(DbItemGenerator, Atoms, ReferencePropertyValue, "ReferencePropertyValue",
             kDefinitionField),
    DB_FIELD(DbItemGenerator, Atoms, ModNames, "ModNames", kDefinitionField),
    DB_FIELD(DbItemGenerator, Floats, ModFactors, "ModFactors", kDefinitionField),
    DB_FIELD(DbItemGenerator, Atoms, Materials, "Materials", kDefinitionField),
    DB_FIELD(DbItemGenerator, Atoms, EffectMacro_0, "EffectMacro_0", kDefinitionField),
    DB_FIELD(DbItemGenerator, Atoms, EffectMacro_1, "EffectMacro_1", kDefinitionField),
    DB_FIELD(DbItemGenerator, Atoms, EffectMacro_2, "EffectMacro_2", kDefinitionField),
};
// The base is DbGenerator, not the generic template, so numbering restarts at 0 with STR_Desc.
// Type and the property lists are this class's own members, although they share names with the
// generic ones.
DB_SCHEMA_DEFINE(DbItemGenerator, DbGenerator)

Atom DbGenerator::GetFamily() const {
    return AtomOf<"factory">();
}
// The two creation words are ignored here and in the overrides below; they matter only to
// Generate.
DbObject* DbGenerator::Create(int32_t, int32_t) {
    return nullptr;
}
void DbGenerator::Generate(DbObject*, int32_t, int32_t) {}

// The record's kind is not checked here; it is expected to come from this template's Create, which
// can also return null.
void DbGenericGenerator::Generate(DbObject* record, int32_t a, int32_t b) {
    GenerateGeneric(*this, record, a, b);
}

Atom DbGenericGenerator::GetKind() const {
    return AtomOf<"F_generic">();
}

// A template only ever makes records that take part in the game: a "Type"
// naming another template kind gives null.
DbObject* DbGenericGenerator::Create(int32_t, int32_t) {
    // Passing the template's own id links the record to its template; records made from the same
    // template therefore share that id.
    return CreateObjectRecord(Type, Id());
}

Atom DbCharacterGenerator::GetKind() const {
    return AtomOf<"F_character">();
}
// Create is not overridden, so the record comes from DbGenericGenerator::Create and only the
// filling differs.
void DbCharacterGenerator::Generate(DbObject* record, int32_t a, int32_t b) {
    CharacterGeneratorHooks& hooks = GetCharacterGeneratorHooks();
    // The test is needed because an empty hook must still fill the record from the generic lists.
    // Once the hook is filled it replaces the generic filling entirely: GenerateGeneric is not run
    // before or after it from here.
    if (hooks.generate.IsFilled()) {
        hooks.generate(*this, record, a, b);
    } else {
        GenerateGeneric(*this, record, a, b);
    }
}

Atom DbItemGenerator::GetKind() const {
    return AtomOf<"F_item">();
}
// Repeats the generic body because this class does not derive from DbGenericGenerator and reads
// its own Type.
DbObject* DbItemGenerator::Create(int32_t, int32_t) {
    return CreateObjectRecord(Type, Id());
}
void DbItemGenerator::Generate(DbObject* record, int32_t a, int32_t b) {
    // No fallback is needed, unlike for characters: with the hook empty, the record stays as
    // Create made it.
    GetItemGeneratorHooks().generate(*this, record, a, b);
}

ItemGeneratorHooks& GetItemGeneratorHooks() {
    // Built on the first call and kept until the program ends, so code that fills the hook during
    // start-up need not care about the initialisation order of globals.
    static ItemGeneratorHooks hooks;
    return hooks;
}

CharacterGeneratorHooks& GetCharacterGeneratorHooks() {
    static CharacterGeneratorHooks hooks;
    // Returned by reference so that a hook filled by one caller is the one Generate sees; a copy
    // would leave the generic fallback in use.
    return hooks;
}
