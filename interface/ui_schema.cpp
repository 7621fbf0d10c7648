/*
 * Builds the registry of document layouts from a fixed table and answers lookups by name.
 * RegisterUiSchemas takes the table row by row: Begin links a new schema behind the root, and the
 * three Add calls split the texts of the row into atoms on that schema. The Add calls are not told
 * which schema they fill, so they must come after their own Begin and before the next one. Find
 * then walks the resulting chain from the newest schema to the oldest.
 */
#include "interface/ui_schema.h"

namespace {

// The registry root: name -1, no fields; its next link is the newest schema.
UiSchema& Root() {
    // Made at the first call, so the chain can be used whatever the order in which static objects
    // are set up.
    static UiSchema root;
    return root;
}

// One schema of the game's table; each list is one text of names.
struct SchemaRow {
    const char* name;
    // One name may stand in two texts of a row, as "aspects" does in CChart, because float, int
    // and string fields are looked up in separate lists.
    const char* floats;
    const char* ints;
    const char* strings;
};

// The schemas in registration order. The order of the names in every text is
// the wire order the client reads.
const SchemaRow kSchemas[] = {
    {"CChart", "aspects", "", "aspects"},
    {"CSheet", "", "stat_L stat_P", "stat stat_N"},
    {"CSpir", "", "stat_L skill_L spellE_L spellA_L stat_P skill_P spellE_P spellA_P",
     "stat skill spellA spellE stat_N skill_N spellA_N spellE_N"},
    {"CCorp", "", "stat_L skill_L strike_L stat_P skill_P strike_P",
     "stat skill strike stat_N skill_N strike_N"},
    {"SShop", "", "itmFlags itmPrices", "itmIcons itmReferences"},
    {"IInventory", "", "Cash itmFlags itmPrices", "itmIcons itmReferences"},
    {"IEquipment", "",
     "weapon  helmet  gloves  necklace  shield  upper  boots  ring  earring  bracelet",
     "weaponR helmetR glovesR necklaceR shieldR upperR bootsR ringR earringR braceletR "
     "weapon  helmet  gloves  necklace  shield  upper  boots  ring  earring  bracelet"},
    {"IItem", "SSolar SLunar STerran", "Props Mods",
     "Class Name Desc Model Effect EffectOver EffectTipA EffectTipB Props Mods"},
    {"IMonster", "", "stat_L stat_P", "Class Name Desc View ViewGem ReferenceGem stat stat_N"},
    {"JEntry", "", "", "Text Title"},
    {"HInfo", "", "", "Text"},
    {"UDialog", "", "", "Speakers Texts Sounds Answers Links"},
    {"UAction", "", "actState", "actNames actIcons actDesc"},
    {"UBelt", "", "slot selected", "slot slot_over slot_ref tip_A tip_B"},
    {"UBeltEx", "", "slot selected valid", "slot slot_over slot_ref tip_A tip_B"},
    {"UDate", "", "Year Month Date Day", "Month Day"},
    {"UHealth", "Monsters", "Health Stamina StaminaLimit Concentration", ""},
    {"UStatus", "", "PType NType",
     "PEffect PEffectOver PTipA PTipB NEffect NEffectOver NTipA NTipB"},
    {"UFocus", "Health", "Type", "Name"},
    {"UTimepass",
     "Clock FogDensity FogLow FogHigh RainDensity RainWeight RainSpeed WindOri WindSpeed",
     "Transition Year Month Date", "Day"},
    {"EEnvironment",
     "FogR FogG FogB FogNearZ FogFarZ FogNearestZ HorizonLow FarZ FarCamera Illumination",
     "Fog Interior FPCamera", "SkyBox"},
};

bool IsSeparator(char c) {
    // Where char is signed, the byte E9 would read as -23 and pass for a separator; the cast keeps
    // bytes above 127 as parts of names.
    return static_cast<unsigned char>(c) <= 32;
}

// Appends the names of the text, in order, to the list.
void AppendNames(AtomArray& list, const char* names) {
    if (!names) return;
    const char* p = names;
    while (*p) {
        // A run of separators counts as one, so "weapon  helmet" with two blanks still puts weapon
        // at 0 and helmet at 1.
        while (*p && IsSeparator(*p))
            ++p;
        const char* start = p;
        while (*p && !IsSeparator(*p))
            ++p;
        // Taken when the text ends in separators; going on would append an empty name, which would
        // take up a position of its own.
        if (p == start) break;
        const SharedString name(start, static_cast<int>(p - start));
        *list.AppendOne() = AtomTable::InternString(name);
    }
}

}  // namespace

void UiSchema::Begin(const char* name) {
    auto schema = std::make_unique<UiSchema>();
    schema->name_ = AtomTable::Intern(name);
    UiSchema& root = Root();
    // The old chain has to move into the new schema before the root link is replaced, since
    // overwriting a link that still owned it would destroy the older schemas. After CChart and
    // CSheet the links run root, CSheet, CChart.
    schema->next_ = std::move(root.next_);
    root.next_ = std::move(schema);
}

// A field added after a document was Reset gets an index past that document's slots, which IndexIn
// answers with -1 until the next Reset.
void UiSchema::AddFloatFields(const char* names) {
    if (UiSchema* newest = Root().next_.get()) AppendNames(newest->floatFields_, names);
}

void UiSchema::AddIntFields(const char* names) {
    if (UiSchema* newest = Root().next_.get()) AppendNames(newest->intFields_, names);
}

void UiSchema::AddStringFields(const char* names) {
    if (UiSchema* newest = Root().next_.get()) AppendNames(newest->stringFields_, names);
}

const UiSchema* UiSchema::Find(Atom name) {
    if (name.Value() < 0) return nullptr;
    for (const UiSchema* schema = Root().next_.get(); schema; schema = schema->next_.get()) {
        if (schema->name_ == name) return schema;
    }
    return nullptr;
}

const UiSchema* UiSchema::Newest() {
    return Root().next_.get();
}

void RegisterUiSchemas() {
    static bool registered = false;
    if (registered) return;
    // The flag is a plain static without a lock, so two first calls must not overlap.
    registered = true;
    for (const SchemaRow& row : kSchemas) {
        UiSchema::Begin(row.name);
        UiSchema::AddFloatFields(row.floats);
        UiSchema::AddIntFields(row.ints);
        UiSchema::AddStringFields(row.strings);
    }
}
