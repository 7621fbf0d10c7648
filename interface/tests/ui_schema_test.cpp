/*
 * Checks the registry of UI schemas: which ones are registered and in what order, the order of
 * their field names, and lookup by name. The schemas form one process-wide chain that starts at
 * the newest. Begin adds a schema, and the calls that add fields then extend it. A schema added by
 * one test can still be in the chain when another runs, so the order test looks for the game's
 * block inside the chain.
 */
#include "interface/ui_schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Copies the atoms' texts into strings, so that a whole field list can be compared at once and a
// failure prints the names.
std::vector<std::string> Names(const AtomArray& list) {
    std::vector<std::string> names;
    for (Atom atom : list)
        names.emplace_back(atom.Text());
    return names;
}

// Registers first, so that a test using it does not depend on another test having run. The result
// is null for an unknown name, which callers must check.
const UiSchema* Schema(const char* name) {
    RegisterUiSchemas();
    return UiSchema::Find(AtomTable::Intern(name));
}

using List = std::vector<std::string>;

TEST(UiSchemaTest, RegistersTheTwentyOneSchemasInOrder) {
    RegisterUiSchemas();
    // The chain runs from the newest schema back to the first registered.
    std::vector<std::string> newestFirst;
    for (const UiSchema* schema = UiSchema::Newest(); schema; schema = schema->Next())
        newestFirst.emplace_back(schema->Name().Text());
    const List expected = {
        "CChart",  "CSheet",   "CSpir",   "CCorp",   "SShop",   "IInventory", "IEquipment",
        "IItem",   "IMonster", "JEntry",  "HInfo",   "UDialog", "UAction",    "UBelt",
        "UBeltEx", "UDate",    "UHealth", "UStatus", "UFocus",  "UTimepass",  "EEnvironment"};
    // Reversing the chain gives the order of registration.
    const List registered(newestFirst.rbegin(), newestFirst.rend());
    // Other tests may add schemas of their own before or after the game's.
    auto first = std::find(registered.begin(), registered.end(), "CChart");
    // If CChart is missing, first equals the end and the distance is 0, so the test stops here
    // before the next line would read past the end.
    ASSERT_GE(registered.end() - first, static_cast<long>(expected.size()));
    EXPECT_EQ(List(first, first + expected.size()), expected);

    RegisterUiSchemas();  // a second call adds nothing
    int count = 0;
    for (const UiSchema* schema = UiSchema::Newest(); schema; schema = schema->Next())
        ++count;
    // Compared with the earlier length of the chain, not with 21, because schemas from other tests
    // count too.
    EXPECT_EQ(count, static_cast<int>(newestFirst.size()));
}

// A written document carries counts and values but no field names, so a reader can tell fields
// apart only by position. Swapping two names here would change what the bytes mean.
TEST(UiSchemaTest, FieldListsKeepTheirWireOrder) {
    const UiSchema* env = Schema("EEnvironment");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(Names(env->FloatFields()),
              (List{"FogR", "FogG", "FogB", "FogNearZ", "FogFarZ", "FogNearestZ", "HorizonLow",
                    "FarZ", "FarCamera", "Illumination"}));
    EXPECT_EQ(Names(env->IntFields()), (List{"Fog", "Interior", "FPCamera"}));
    EXPECT_EQ(Names(env->StringFields()), (List{"SkyBox"}));

    // CSpir names spellE before spellA in its int lists and the other way round in its
    // string lists.
    const UiSchema* spir = Schema("CSpir");
    ASSERT_NE(spir, nullptr);
    EXPECT_EQ(Names(spir->IntFields()), (List{"stat_L", "skill_L", "spellE_L", "spellA_L", "stat_P",
                                              "skill_P", "spellE_P", "spellA_P"}));
    EXPECT_EQ(Names(spir->StringFields()), (List{"stat", "skill", "spellA", "spellE", "stat_N",
                                                 "skill_N", "spellA_N", "spellE_N"}));

    const UiSchema* equipment = Schema("IEquipment");
    ASSERT_NE(equipment, nullptr);
    const List strings = Names(equipment->StringFields());
    // This has to stop the test on failure, because the checks below index up to 19.
    ASSERT_EQ(strings.size(), 20u);
    // The twenty names form two runs of ten, and only the first and last name of each run are
    // checked.
    EXPECT_EQ(strings[0], "weaponR");
    EXPECT_EQ(strings[9], "braceletR");
    EXPECT_EQ(strings[10], "weapon");
    EXPECT_EQ(strings[19], "bracelet");
    EXPECT_EQ(equipment->IntFields().Count(), 10);

    const UiSchema* timepass = Schema("UTimepass");
    ASSERT_NE(timepass, nullptr);
    EXPECT_EQ(Names(timepass->IntFields()), (List{"Transition", "Year", "Month", "Date"}));
    EXPECT_EQ(timepass->FloatFields().Count(), 9);
    EXPECT_EQ(Names(timepass->StringFields()), (List{"Day"}));
}

TEST(UiSchemaTest, UnknownNamesFindNothing) {
    RegisterUiSchemas();
    // CSheet is registered, but a lookup needs the whole name, so a longer name that begins with
    // it finds nothing.
    EXPECT_EQ(UiSchema::Find(AtomTable::Intern("CSheetMain")), nullptr);
    EXPECT_EQ(UiSchema::Find(Atom()), nullptr);
}

TEST(UiSchemaTest, FieldTextsSplitAtControlCharactersAndAppendInCallOrder) {
    UiSchema::Begin("ZTestSplit");
    // Spaces at the ends, a tab and a doubled newline yield just a, b and c, with no empty names
    // between them.
    UiSchema::AddIntFields("  a\tb\n\nc  ");
    // A second call extends the same int list, so d comes after c.
    UiSchema::AddIntFields("d");
    UiSchema::AddStringFields("");
    const UiSchema* schema = UiSchema::Find(AtomTable::Intern("ZTestSplit"));
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(Names(schema->IntFields()), (List{"a", "b", "c", "d"}));
    EXPECT_EQ(schema->StringFields().Count(), 0);

    // A later schema of the same name shadows the first.
    UiSchema::Begin("ZTestSplit");
    // Lookup returns the newer of two schemas with one name. The pointer to the older one is only
    // compared here.
    EXPECT_NE(UiSchema::Find(AtomTable::Intern("ZTestSplit")), schema);
}

}  // namespace
