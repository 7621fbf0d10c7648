#include "database/generator_generate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_schema.h"
#include "database/db_world.h"
#include "database/record_services.h"
#include "database/tests/registry_support.h"
#include "foundation/log.h"
#include "foundation/wfile.h"
#include "testing/atoms.h"
#include "testing/temp_folder.h"

namespace {

using test_support::Atoms;

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

template <typename Array, typename T>
Array List(std::initializer_list<T> values) {
    Array out;
    for (const T& value : values)
        *out.AppendOne() = value;
    return out;
}

std::vector<Atom> Elements(const AtomArray& list) {
    return std::vector<Atom>(list.begin(), list.end());
}

std::vector<Atom> AtomsOf(std::initializer_list<const char*> texts) {
    return Elements(Atoms(texts));
}

struct Template : DbGenericGenerator {
    Template(const char* id, const char* type) {
        SetId(A(id));
        Type = A(type);
    }
};

class GenerateTest : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        Template sword("ITM_Sword", "weapon");
        Template shield("ITM_Shield", "weapon");
        ASSERT_TRUE(ReadBaseDefinitions({&sword, &shield}));
    }
};

TEST_F(GenerateTest, EveryLiveRecordIsFilledByItsDefinition) {
    Template hero("CHA_Guard", "character");
    hero.IntegerPropertyName = Atoms({"InventoryCash", "Health", "Missing"});
    hero.IntegerPropertyValue = List<IntArray>({50, 7, 9});
    hero.FloatPropertyName = Atoms({"Health", "Stamina"});
    hero.FloatPropertyValue = List<FloatArray>({80.5f});  // one value for two names
    hero.AtomPropertyName = Atoms({"Class", "Weapon"});
    hero.AtomPropertyValue = Atoms({"boss", "ITM_Sword"});
    hero.ReferencePropertyName = Atoms({"Weapon", "Shield", "Class"});
    hero.ReferencePropertyValue = Atoms({"ITM_Sword", "ITM_Nowhere", "ITM_Shield"});
    ASSERT_TRUE(ReadBaseDefinitions({&hero}));

    DbCharacter* first = static_cast<DbCharacter*>(DbFindOrCreate(ObjectHandle(A("CHA_Guard"), 0)));
    DbCharacter* second = static_cast<DbCharacter*>(DbCreateInstance(A("CHA_Guard"), 0, 0));
    for (DbCharacter* guard : {first, second}) {
        ASSERT_NE(guard, nullptr);
        EXPECT_EQ(guard->InventoryCash, 50);
        EXPECT_EQ(guard->Health, 80.5f);  // the INTEGER 7 is refused by the FLOAT field
        EXPECT_EQ(guard->Stamina, 0.0f);
        EXPECT_EQ(guard->Class, A("boss"));
        EXPECT_EQ(guard->Weapon, DbFindObject(A("ITM_Sword"), 0));
        EXPECT_EQ(guard->Shield, nullptr);
    }
    EXPECT_NE(first->Weapon, nullptr);
    // The shield was made for the ATOM field "Class" that refused it: every
    // reference value is resolved.
    EXPECT_NE(DbFindObject(A("ITM_Shield"), 0), nullptr);
}

TEST_F(GenerateTest, ListPassesTakeConsecutiveValuesByCount) {
    Template t("CHA_Lists", "character");
    // Counts 1, 3 for two names take elements 0 and 1..3; a name the record
    // lacks still moves the offset.
    t.LAtomPropertyName = Atoms({"WayptLocations", "Missing", "WayptRoles"});
    t.LAtomPropertyCount = List<IntArray>({1, 2, 3});
    t.LAtomPropertyValues = Atoms({"a", "x", "y", "b", "c", "d"});
    t.LIntegerPropertyName = Atoms({"WayptTimeFlags"});
    t.LIntegerPropertyCount = List<IntArray>({2});
    t.LIntegerPropertyValues = List<IntArray>({4, 5, 6});
    t.LFloatPropertyName = Atoms({"AbilityProfs", "WayptSpots"});
    t.LFloatPropertyCount = List<IntArray>({2, 1});
    t.LFloatPropertyValues = List<FloatArray>({1.5f, 2.5f, 3.5f});
    // A reference id that names nothing takes no slot: the next moves up.
    t.LReferencePropertyName = Atoms({"Inventory"});
    t.LReferencePropertyCount = List<IntArray>({3});
    t.LReferencePropertyValues = Atoms({"ITM_Sword", "ITM_Nowhere", "ITM_Shield"});
    ASSERT_TRUE(ReadBaseDefinitions({&t}));

    DbCharacter* c = static_cast<DbCharacter*>(DbFindOrCreate(ObjectHandle(A("CHA_Lists"), 0)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Elements(c->WayptLocations), AtomsOf({"a"}));
    EXPECT_EQ(Elements(c->WayptRoles), AtomsOf({"b", "c", "d"}));
    EXPECT_EQ(std::vector<int32_t>(c->WayptTimeFlags.begin(), c->WayptTimeFlags.end()),
              (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(std::vector<float>(c->AbilityProfs.begin(), c->AbilityProfs.end()),
              (std::vector<float>{1.5f, 2.5f}));
    EXPECT_EQ(c->WayptSpots.Count(), 0);  // an ATOMS field is not a FLOATS one
    ASSERT_EQ(c->Inventory.Count(), 2);
    EXPECT_EQ(c->Inventory[0], DbFindObject(A("ITM_Sword"), 0));
    EXPECT_EQ(c->Inventory[1], DbFindObject(A("ITM_Shield"), 0));
}

TEST_F(GenerateTest, CountsThatDisagreeWithTheValuesNeverReadOutsideThem) {
    struct Case {
        std::vector<int32_t> counts;
        std::vector<Atom> locations;  // the first name's list afterwards
        std::vector<Atom> roles;      // the second name's list afterwards
    };
    const Case kCases[] = {
        // count 0 keeps the record's list, count 2 replaces it whole
        {{0, 2}, AtomsOf({"old"}), AtomsOf({"a", "b"})},
        // a count past the values takes what is there
        {{2, 5}, AtomsOf({"a", "b"}), AtomsOf({"c"})},
        {{7, 1}, AtomsOf({"a", "b", "c"}), {}},
        // a negative count empties the list and moves the offset back; values
        // before the start of the list are missing
        {{-1, 2}, {}, AtomsOf({"a"})},
        {{-5, 3}, {}, {}},
        // more names than counts: the name without a count is not applied
        {{1}, AtomsOf({"a"}), AtomsOf({"old"})},
        {{}, AtomsOf({"old"}), AtomsOf({"old"})},
    };
    for (const Case& c : kCases) {
        DbGenericGenerator g;
        g.LAtomPropertyName = Atoms({"WayptLocations", "WayptRoles"});
        for (int32_t count : c.counts)
            *g.LAtomPropertyCount.AppendOne() = count;
        g.LAtomPropertyValues = Atoms({"a", "b", "c"});
        DbCharacter record;
        record.WayptLocations = Atoms({"old"});
        record.WayptRoles = Atoms({"old"});
        ApplyGeneratorProperties(g, &record);
        EXPECT_EQ(Elements(record.WayptLocations), c.locations) << c.counts.size();
        EXPECT_EQ(Elements(record.WayptRoles), c.roles) << c.counts.size();
    }
}

TEST_F(GenerateTest, CountsBeyondTheLimitAreLoggedAndHeldAtIt) {
    struct Case {
        std::vector<int32_t> counts;
        std::vector<Atom> locations;
        std::vector<Atom> roles;
        int lines;
    };
    const Case kCases[] = {
        // held at 1000: the values there are taken, the next name reads past them
        {{5000, 1}, AtomsOf({"a", "b", "c"}), {}, 1},
        {{kMaxGeneratorCount, 1}, AtomsOf({"a", "b", "c"}), {}, 0},
        {{INT32_MIN, 2}, {}, {}, 1},
        {{INT32_MAX, INT32_MAX}, AtomsOf({"a", "b", "c"}), {}, 2},
    };
    const test_support::TempFolder temp("generator_counts");
    for (const Case& c : kCases) {
        DbGenericGenerator g;
        g.SetId(A("CHA_Counts"));
        g.LAtomPropertyName = Atoms({"WayptLocations", "WayptRoles"});
        for (int32_t count : c.counts)
            *g.LAtomPropertyCount.AppendOne() = count;
        g.LAtomPropertyValues = Atoms({"a", "b", "c"});
        DbCharacter record;
        const std::string logPath = temp.File("counts.log");
        {
            WFile log(logPath.c_str(), 1);
            CurrentLog->AttachFile(&log);
            const bool wasEnabled = CurrentLog->IsEnabled();
            CurrentLog->SetEnabled(true);
            ApplyGeneratorProperties(g, &record);
            CurrentLog->SetEnabled(wasEnabled);
            CurrentLog->AttachFile(nullptr);
        }
        std::ifstream in(logPath);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        in.close();
        std::remove(logPath.c_str());
        int lines = 0;
        for (size_t at = text.find("CHA_Counts"); at != std::string::npos;
             at = text.find("CHA_Counts", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.lines) << text;
        if (c.lines > 0) {
            EXPECT_NE(text.find("LAtomPropertyCount"), std::string::npos) << text;
        }
        EXPECT_EQ(Elements(record.WayptLocations), c.locations) << c.counts[0];
        EXPECT_EQ(Elements(record.WayptRoles), c.roles) << c.counts[0];
    }
}

// A reference list entry keeps the records its ids resolve to, in order, at
// any length; an entry whose ids all resolve to nothing, or whose count is
// negative, leaves an empty list (not the empty handle), and a count of 0
// leaves the record's list as it was.
TEST_F(GenerateTest, ReferenceListsKeepTheResolvedRecordsInOrder) {
    struct Case {
        std::vector<int32_t> counts;
        size_t inventory;  // records in the first list afterwards
        bool keptOld;      // the second list still the record's own
    };
    // 40 ids: sword, nowhere, shield, nowhere, ... (20 of them resolve).
    std::vector<const char*> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(i % 2 == 1 ? "ITM_Nowhere" : i % 4 == 0 ? "ITM_Sword" : "ITM_Shield");
    const Case kCases[] = {
        {{40, 0}, 20, true},  // past the few records held without an allocation
        {{3, 1}, 2, false},
        {{-2, 1}, 0, false},
    };
    for (const Case& c : kCases) {
        DbGenericGenerator g;
        g.LReferencePropertyName = Atoms({"Inventory", "Rings"});
        for (int32_t count : c.counts)
            *g.LReferencePropertyCount.AppendOne() = count;
        AtomArray values;
        for (const char* id : ids)
            *values.AppendOne() = A(id);
        g.LReferencePropertyValues = values;
        DbCharacter record;
        DbObject* const old = DbFindOrCreate(ObjectHandle(A("ITM_Shield"), 0));
        *record.Rings.AppendOne() = old;
        ApplyGeneratorProperties(g, &record);
        ASSERT_FALSE(record.Inventory.IsNull()) << c.counts[0];
        ASSERT_EQ(static_cast<size_t>(record.Inventory.Count()), c.inventory) << c.counts[0];
        for (size_t i = 0; i < c.inventory; ++i) {
            EXPECT_EQ(record.Inventory[static_cast<int>(i)]->Id(),
                      A(i % 2 == 0 ? "ITM_Sword" : "ITM_Shield"))
                << c.counts[0] << " " << i;
        }
        if (c.keptOld) {
            ASSERT_EQ(record.Rings.Count(), 1);
            EXPECT_EQ(record.Rings[0], old);
        } else {
            // The second entry starts where the first ended: at a nowhere id,
            // or (after a negative count) before the values.
            EXPECT_FALSE(record.Rings.IsNull()) << c.counts[0];
            EXPECT_EQ(record.Rings.Count(), 0) << c.counts[0];
        }
    }
}

// A record whose field names repeat: "Count" as INTEGER, then as FLOAT;
// "Tag" as ATOM twice.
class RepeatedNames : public DbObject {
public:
    DB_SCHEMA_DECLARE();
    Atom first;
    int32_t count = 0;
    Atom tag;
    float countAgain = 0.0f;
    Atom tagAgain;
    int32_t last = 0;
};

const FieldRow RepeatedNames::kFields[] = {
    DB_FIELD(RepeatedNames, Atom, first, "First", kDefinitionField),
    DB_FIELD(RepeatedNames, Integer, count, "Count", kDefinitionField),
    DB_FIELD(RepeatedNames, Atom, tag, "Tag", kDefinitionField),
    DB_FIELD(RepeatedNames, Float, countAgain, "Count", kDefinitionField),
    DB_FIELD(RepeatedNames, Atom, tagAgain, "Tag", kDefinitionField),
    DB_FIELD(RepeatedNames, Integer, last, "Last", kDefinitionField),
};
DB_SCHEMA_DEFINE(RepeatedNames, DbObject)

TEST_F(GenerateTest, APropertyGoesToTheFirstFieldOfItsName) {
    // Asked last field first, then earlier ones: each name reaches the first
    // field of that name, and only when it has the property's kind (the FLOAT
    // "Count" is never reached by name); unknown names change nothing.
    DbGenericGenerator g;
    g.IntegerPropertyName = Atoms({"Last", "Count", "Nowhere"});
    g.IntegerPropertyValue = List<IntArray>({4, 5, 6});
    g.FloatPropertyName = Atoms({"Count"});
    g.FloatPropertyValue = List<FloatArray>({2.5f});
    g.AtomPropertyName = Atoms({"Tag", "First", "Missing"});
    g.AtomPropertyValue = Atoms({"T", "F", "M"});
    RepeatedNames record;
    ApplyGeneratorProperties(g, &record);
    EXPECT_EQ(record.last, 4);
    EXPECT_EQ(record.count, 5);
    EXPECT_EQ(record.countAgain, 0.0f);
    EXPECT_EQ(record.tag, A("T"));
    EXPECT_FALSE(record.tagAgain.IsValid());
    EXPECT_EQ(record.first, A("F"));
}

TEST_F(GenerateTest, AReplacedListLeavesArraysThatSharedItsBlockAlone) {
    DbGenericGenerator g;
    g.LAtomPropertyName = Atoms({"WayptRoles"});
    g.LAtomPropertyCount = List<IntArray>({1});
    g.LAtomPropertyValues = Atoms({"new"});
    DbCharacter record;
    record.WayptRoles = Atoms({"old", "older"});
    const AtomArray sharer = record.WayptRoles;
    ApplyGeneratorProperties(g, &record);
    EXPECT_EQ(Elements(record.WayptRoles), AtomsOf({"new"}));
    EXPECT_EQ(Elements(sharer), AtomsOf({"old", "older"}));
    EXPECT_EQ(Elements(g.LAtomPropertyValues), AtomsOf({"new"}));
    ApplyGeneratorProperties(g, nullptr);
    GenerateGeneric(g, nullptr, 0, 0);
}

// A record whose class names a field twice, with fields of every single kind
// and a list, out of name order.
class TwiceNamed : public DbObject {
public:
    DB_SCHEMA_DECLARE();
    float zeta = 0.0f;
    int32_t alpha = 0;
    int32_t alphaAgain = 0;
    Atom mood;
    DbObject* link = nullptr;
    AtomArray tags;
    int32_t beta = 0;
};

const FieldRow TwiceNamed::kFields[] = {
    DB_FIELD(TwiceNamed, Float, zeta, "Zeta", kStateField),
    DB_FIELD(TwiceNamed, Integer, alpha, "Alpha", kStateField),
    DB_FIELD(TwiceNamed, Integer, alphaAgain, "Alpha", kStateField),
    DB_FIELD(TwiceNamed, Atom, mood, "Mood", kStateField),
    DB_FIELD(TwiceNamed, Reference, link, "Link", kStateField),
    DB_FIELD(TwiceNamed, Atoms, tags, "Tags", kStateField),
    DB_FIELD(TwiceNamed, Integer, beta, "Beta", kStateField),
};
DB_SCHEMA_DEFINE(TwiceNamed, DbObject)

// Each template property reaches the first field of its name when that field
// has the property's kind, and nothing else.
TEST_F(GenerateTest, PropertiesReachTheFirstFieldOfTheirNameAndKind) {
    DbGenericGenerator g;
    g.IntegerPropertyName = Atoms({"Alpha", "Zeta", "Beta", "Missing", "Alpha"});
    g.IntegerPropertyValue = List<IntArray>({7, 8, 9, 10, 11});
    g.FloatPropertyName = Atoms({"Zeta", "Beta"});
    g.FloatPropertyValue = List<FloatArray>({2.5f, 3.5f});
    g.AtomPropertyName = Atoms({"Mood", "Link"});
    g.AtomPropertyValue = Atoms({"grim", "ITM_Sword"});
    g.ReferencePropertyName = Atoms({"Link", "Mood"});
    g.ReferencePropertyValue = Atoms({"ITM_Shield", "ITM_Sword"});
    g.LAtomPropertyName = Atoms({"Tags", "Alpha"});
    g.LAtomPropertyCount = List<IntArray>({2, 1});
    g.LAtomPropertyValues = Atoms({"a", "b", "c"});
    TwiceNamed record;
    record.mood = A("calm");
    ApplyGeneratorProperties(g, &record);
    EXPECT_EQ(record.alpha, 11);  // the last pair for the name wins
    EXPECT_EQ(record.alphaAgain, 0);
    EXPECT_EQ(record.beta, 9);
    EXPECT_FLOAT_EQ(record.zeta, 2.5f);
    EXPECT_EQ(record.mood, A("grim"));
    ASSERT_NE(record.link, nullptr);
    EXPECT_EQ(record.link->Id(), A("ITM_Shield"));
    EXPECT_EQ(Elements(record.tags), AtomsOf({"a", "b"}));
}

// The fields' names are read once per class and kept for the records made
// after: records of two classes that share field names at other places,
// filled in turn by templates asking for the names in different orders (the
// last field first, then the first), each get their own class's fields.
TEST_F(GenerateTest, RecordsOfSeveralClassesInTurnEachGetTheirOwnFields) {
    DbGenericGenerator lateFirst;
    lateFirst.IntegerPropertyName = Atoms({"Last", "Beta", "Count", "Alpha"});
    lateFirst.IntegerPropertyValue = List<IntArray>({1, 2, 3, 4});
    DbGenericGenerator earlyFirst;
    earlyFirst.AtomPropertyName = Atoms({"First", "Mood", "Tag"});
    earlyFirst.AtomPropertyValue = Atoms({"F", "M", "T"});
    earlyFirst.IntegerPropertyName = Atoms({"Alpha", "Count", "Nowhere", "Last"});
    earlyFirst.IntegerPropertyValue = List<IntArray>({5, 6, 7, 8});
    for (int round = 0; round < 2; ++round) {
        for (const DbGenericGenerator* g : {&lateFirst, &earlyFirst}) {
            const bool late = g == &lateFirst;
            RepeatedNames repeated;
            TwiceNamed twice;
            ApplyGeneratorProperties(*g, &twice);
            ApplyGeneratorProperties(*g, &repeated);
            EXPECT_EQ(repeated.last, late ? 1 : 8) << round;
            EXPECT_EQ(repeated.count, late ? 3 : 6) << round;
            EXPECT_EQ(repeated.countAgain, 0.0f) << round;
            EXPECT_EQ(repeated.first, late ? Atom() : A("F")) << round;
            EXPECT_EQ(repeated.tag, late ? Atom() : A("T")) << round;
            EXPECT_FALSE(repeated.tagAgain.IsValid()) << round;
            EXPECT_EQ(twice.beta, late ? 2 : 0) << round;
            EXPECT_EQ(twice.alpha, late ? 4 : 5) << round;
            EXPECT_EQ(twice.alphaAgain, 0) << round;
            EXPECT_EQ(twice.mood, late ? Atom() : A("M")) << round;
        }
    }
}

TEST_F(GenerateTest, CreateMakesTheKindNamedByType) {
    Template crowd("CRW_Band", "crowd");
    Template none("GEN_None", "crowd");
    none.Type = Atom();
    Template unknown("GEN_Unknown", "Weapon");
    Template makesTemplate("GEN_Template", "F_character");
    ASSERT_TRUE(ReadBaseDefinitions({&crowd, &none, &unknown, &makesTemplate}));

    DbObject* band = DbRegistry::FindDefinition(A("CRW_Band"))->Create(0, 0);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->GetKind(), A("crowd"));
    EXPECT_TRUE(IsCrowdRecord(band));
    EXPECT_FALSE(IsCrowdRecord(DbRegistry::FindDefinition(A("CRW_Band"))));
    EXPECT_FALSE(IsCrowdRecord(nullptr));
    delete band;
    for (const char* id : {"GEN_None", "GEN_Unknown", "GEN_Template"}) {
        EXPECT_EQ(DbRegistry::FindDefinition(A(id))->Create(0, 0), nullptr) << id;
        EXPECT_EQ(DbCreateInstance(A(id), 0, 0), nullptr) << id;
    }
    EXPECT_EQ(DbObjectCount(), 0);
    ASSERT_NE(DbCreateInstance(A("CRW_Band"), 0, 0), nullptr);
}

TEST_F(GenerateTest, ARecordMayReferToItsOwnDefinitionsInstance) {
    // Instance 0 is registered before it is filled, so a record whose
    // definition names its own id finds itself instead of recursing.
    Template self("PRP_Self", "prop");
    self.LReferencePropertyName = Atoms({"ContainerReward"});
    self.LReferencePropertyCount = List<IntArray>({2});
    self.LReferencePropertyValues = Atoms({"PRP_Self", "ITM_Sword"});
    ASSERT_TRUE(ReadBaseDefinitions({&self}));
    DbProp* prop = static_cast<DbProp*>(DbFindOrCreate(ObjectHandle(A("PRP_Self"), 0)));
    ASSERT_NE(prop, nullptr);
    ASSERT_EQ(prop->ContainerReward.Count(), 2);
    EXPECT_EQ(prop->ContainerReward[0], prop);
    // A further instance refers to instance 0, not to itself.
    DbProp* next = static_cast<DbProp*>(DbCreateInstance(A("PRP_Self"), 0, 0));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->ContainerReward[0], prop);
}

}  // namespace
