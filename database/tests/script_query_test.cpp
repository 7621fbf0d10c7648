/*
 * Drives a character's script queries end to end and checks both the typed answers and the side
 * effects they request. The fixture replaces the global character services with recording fakes
 * and loads four small templates. Each test then builds arguments and sends a query word through
 * the record. The fakes log to one global, which the tests compare with the expected headings or
 * calls. The order matters there, because the logs grow with each query until a test clears them
 * or the next setup resets them.
 */
#include "database/script_query.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/record_services.h"
#include "database/tests/registry_support.h"
#include "foundation/memory_stream.h"
#include "foundation/random.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// A generic template of the type with ATOM properties {field, value}.
struct Template : DbGenericGenerator {
    // The names and values go into two parallel arrays, so a field and its value share an index
    // and must be appended together.
    Template(const char* id, const char* type,
             std::initializer_list<std::pair<const char*, const char*>> atoms = {}) {
        SetId(A(id));
        Type = A(type);
        for (const auto& [field, value] : atoms) {
            *AtomPropertyName.AppendOne() = A(field);
            *AtomPropertyValue.AppendOne() = A(value);
        }
    }
};

// What the characters' fake machinery was asked.
struct Asked {
    std::vector<float> headings;
    std::vector<std::string> calls;
    // The answer the fake heading check gives; true reaches the script as integer 1, false as 0.
    bool free = true;
    float proxyHeading = 0.0f;
} g_asked;

// A world object that answers its icon and heading.
class IconProxy : public RecordProxy {
public:
    // The proxy is asked for lower-case "icon" although the script's query word is "ICON"; other
    // names get the empty atom.
    Atom GetIcon(Atom name) override { return name.IsText("icon") ? A("ICO_Sword") : Atom(); }
};

// Views of typed argument values.
struct Arguments {
    // The views hold addresses into the two vectors below, so those are sized up front and must
    // not grow. That limits a query to eight arguments, and the object must outlive the query that
    // reads it.
    TypedValueArray views;
    std::vector<::Atom> atoms = std::vector<::Atom>(8);
    std::vector<float> floats = std::vector<float>(8);
    int used = 0;

    Arguments& Word(const char* text) {
        // One counter indexes both vectors, leaving gaps: after two words a float lands in
        // floats[2], while its view is still the third in order.
        atoms[used] = A(text);
        *views.AppendOne() = TypedValue::BindAtom(&atoms[used++]);
        return *this;
    }
    Arguments& Float(float value) {
        floats[used] = value;
        *views.AppendOne() = TypedValue::BindFloat(&floats[used++]);
        return *this;
    }
};

class ScriptQueryTest : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        // The services are one global table, so this copy must be taken before the fakes overwrite
        // it; TearDown puts it back for later tests.
        savedQueries_ = GetCharacterQueryServices();
        g_asked = Asked();
        CharacterQueryServices& services = GetCharacterQueryServices();
        // The fakes capture nothing, so what they record and what they answer both pass through
        // g_asked.
        services.isHeadingFree = [](DbCharacter*, float heading) {
            g_asked.headings.push_back(heading);
            return g_asked.free;
        };
        services.proxyHeading = [](DbCharacter*) { return g_asked.proxyHeading; };
        services.getAbilityLevel = [](DbCharacter*, Atom ability) {
            // Two different non-zero levels let a test tell one answer from the next.
            return ability.IsText("SKL_Defense") ? 3 : ability.IsText("SKL_Attack") ? 5 : 0;
        };
        services.getHostility = [](DbCharacter*, DbCharacter* other) {
            // Only the second character decides: asking about the foe gives 1, asking the other
            // way round gives -1. This tells "MeOfThem" and "ThemOfMe" apart.
            return other->Id().IsText("CHA_Foe") ? 1.0f : -1.0f;
        };
        services.improveAbility = [](DbCharacter*, Atom ability, float amount) {
            g_asked.calls.push_back(std::string("ability ") + ability.Text() + " " +
                                    std::to_string(amount));
        };
        services.improveStat = [](DbCharacter*, Atom stat, float amount) {
            g_asked.calls.push_back(std::string("stat ") + stat.Text() + " " +
                                    std::to_string(amount));
        };
        services.queueAbility = [](DbCharacter*, bool first, Atom school, Atom sphere) {
            g_asked.calls.push_back(std::string("queue ") + (first ? "first " : "second ") +
                                    school.Text() + " " + sphere.Text());
        };
        Template foe("CHA_Foe", "character");
        Template knife("ITM_Knife", "weapon");
        Template spark("SPE_Spark", "spell", {{"School", "Fire"}, {"Sphere", "Solar"}});
        Template frost("SPE_Frost", "spell", {{"School", "Ice"}, {"Sphere", "Lunar"}});
        // A failed assertion here makes the framework skip the test body but still run TearDown,
        // so the services are restored either way.
        ASSERT_TRUE(ReadBaseDefinitions({&foe, &knife, &spark, &frost}));
    }
    void TearDown() override {
        RegistryFixture::TearDown();
        GetCharacterQueryServices() = savedQueries_;
    }

    // Through the record's own query operation, as scripts reach it.
    TypedValue Query(const char* word, const Arguments& arguments = Arguments()) {
        DbObject& record = me_;
        // The character is also passed as the context record, the starting point for paths such as
        // "@Enemy".
        return record.ScriptQuery(A(word), arguments.views, &me_);
    }

    DbCharacter me_;

private:
    CharacterQueryServices savedQueries_;
};

TEST_F(ScriptQueryTest, IconIsTheDefaultQuery) {
    TypedValue icon = Query("ICON");
    ASSERT_EQ(icon.kind, kTypeAtom);
    // Without a world object the answer is still an atom, only an empty one; an unknown word
    // instead gives the invalid kind. Query words are case-sensitive.
    EXPECT_EQ(*icon.AsAtom(), Atom());
    EXPECT_EQ(Query("icon").kind, kTypeInvalid);
    EXPECT_EQ(Query("Nothing").kind, kTypeInvalid);

    me_.SetProxy(new IconProxy);
    icon = Query("ICON");
    ASSERT_EQ(icon.kind, kTypeAtom);
    EXPECT_EQ(*icon.AsAtom(), A("ICO_Sword"));
}

TEST_F(ScriptQueryTest, FreewayTurnsTheDirectionWordsIntoHeadings) {
    const TypedValue free = Query("Freeway", Arguments().Word("L"));
    ASSERT_EQ(free.kind, kTypeInteger);
    EXPECT_EQ(*free.AsInteger(), 1);
    Query("Freeway", Arguments().Word("R"));
    Query("Freeway", Arguments().Word("B"));
    Query("Freeway", Arguments().Word("F"));
    // An unknown word counts as straight ahead, heading 0, as does a missing argument; a number is
    // passed on as it is.
    Query("Freeway", Arguments().Word("Up"));
    Query("Freeway", Arguments().Float(45.5f));
    Query("Freeway");
    EXPECT_EQ(g_asked.headings,
              (std::vector<float>{240.0f, 90.0f, 180.0f, 0.0f, 0.0f, 45.5f, 0.0f}));

    // With a world object its heading is added and the sum normalised.
    g_asked.headings.clear();
    g_asked.free = false;
    g_asked.proxyHeading = 200.0f;
    me_.SetProxy(new RecordProxy);
    const TypedValue blocked = Query("Freeway", Arguments().Word("L"));
    EXPECT_EQ(*blocked.AsInteger(), 0);
    // "L" is 240, plus the proxy's 200 makes 440, and less one full turn that is 80.
    EXPECT_EQ(g_asked.headings, std::vector<float>{80.0f});
}

TEST_F(ScriptQueryTest, QueriesAnswerThroughSharedCells) {
    const TypedValue none = Query("Level");
    ASSERT_EQ(none.kind, kTypeInteger);
    EXPECT_EQ(*none.AsInteger(), 0);

    const TypedValue defense = Query("Level", Arguments().Word("SKL_Defense"));
    // Read the value before the next query: an answer is a view of a cell that the next "Level"
    // query overwrites.
    EXPECT_EQ(*defense.AsInteger(), 3);
    const TypedValue attack = Query("Level", Arguments().Word("SKL_Attack"));
    // The first answer's view now shows the second value.
    EXPECT_EQ(defense.address, attack.address);
    EXPECT_EQ(*defense.AsInteger(), 5);
}

TEST_F(ScriptQueryTest, PathArgumentsNameRecords) {
    EXPECT_EQ(Query("Craft").kind, kTypeInvalid);
    const TypedValue craft = Query("Craft", Arguments().Word("CHA_Foe"));
    ASSERT_EQ(craft.kind, kTypeFloat);
    EXPECT_EQ(*craft.AsFloat(), 0.0f);

    // The knife exists but is no character, and the next name has no template; both give the
    // invalid kind rather than a neutral answer.
    EXPECT_EQ(Query("MeOfThem", Arguments().Word("ITM_Knife")).kind, kTypeInvalid);
    EXPECT_EQ(Query("MeOfThem", Arguments().Word("CHA_Nobody")).kind, kTypeInvalid);
    const TypedValue foe = Query("MeOfThem", Arguments().Word("CHA_Foe"));
    ASSERT_EQ(foe.kind, kTypeAtom);
    EXPECT_EQ(*foe.AsAtom(), A("enemy"));

    // "@" starts at the context record.
    me_.Enemy = DbFindOrCreate(ObjectHandle(A("CHA_Foe"), 0));
    EXPECT_EQ(*Query("ThemOfMe", Arguments().Word("@Enemy")).AsAtom(), A("ally"));
}

TEST_F(ScriptQueryTest, PlusImprovesAbilitiesAndStatistics) {
    const TypedValue answer =
        Query("+", Arguments().Word("Ability").Word("SKL_Defense").Float(5.0f));
    ASSERT_EQ(answer.kind, kTypeFloat);
    EXPECT_EQ(*answer.AsFloat(), 0.0f);
    Query("+", Arguments().Word("Strength").Float(2.0f));
    // This query and the two after it must log nothing: one lacks an amount, one starts with a
    // word other than "Ability" and has no number right behind it, and "-" is no improvement.
    Query("+", Arguments().Word("Strength"));
    Query("+", Arguments().Word("Skill").Word("SKL_Defense").Float(5.0f));
    Query("-", Arguments().Word("Strength").Float(2.0f));
    EXPECT_EQ(g_asked.calls,
              (std::vector<std::string>{"ability SKL_Defense 5.000000", "stat Strength 2.000000"}));
}

TEST_F(ScriptQueryTest, RandomCastQueuesASpellOfTheChosenSchool) {
    *me_.AbilityNames.AppendOne() = A("SPE_Frost");
    *me_.AbilityNames.AppendOne() = A("SPE_Spark");
    *me_.AbilityNames.AppendOne() = A("ITM_Knife");

    // No school to cast from.
    EXPECT_EQ(*Query("RandomCast").AsAtom(), Atom());

    *me_.SpellSchools.AppendOne() = A("Fire");
    // The seed makes the draw repeatable, though one school with one matching spell leaves a
    // single possible result.
    SeedRandom(1);
    const TypedValue cast = Query("RandomCast");
    ASSERT_EQ(cast.kind, kTypeAtom);
    EXPECT_EQ(*cast.AsAtom(), A("Fire"));
    // Exactly one entry also proves that the earlier query without a school queued nothing.
    EXPECT_EQ(g_asked.calls, std::vector<std::string>{"queue first Fire Solar"});

    // The second list serves only against a character enemy.
    me_.SpellSchools.Release();
    *me_.AggressiveSchools.AppendOne() = A("Ice");
    // Frost would match "Ice", but no enemy is set yet, so the answer is the empty atom.
    EXPECT_EQ(*Query("RandomCast").AsAtom(), Atom());
    me_.Enemy = DbFindOrCreate(ObjectHandle(A("CHA_Foe"), 0));
    EXPECT_EQ(*Query("RandomCast").AsAtom(), A("Ice"));
    EXPECT_EQ(g_asked.calls.back(), "queue second Ice Lunar");

    // A school without a known spell casts nothing.
    me_.AggressiveSchools.Release();
    *me_.AggressiveSchools.AppendOne() = A("Storm");
    // The enemy is still set here, so the empty answer comes from the missing "Storm" spell alone.
    EXPECT_EQ(*Query("RandomCast").AsAtom(), Atom());
}

// The fields are set one after another and never cleared, so each step shows the new one winning
// over those already filled.
TEST_F(ScriptQueryTest, RoleFallsBackFromQuestToLocationToOwnRole) {
    me_.Role = A("guard");
    EXPECT_EQ(*Query("Role").AsAtom(), A("guard"));
    // The word "default" counts as no role in the location, so the character's own role still
    // answers.
    me_.RoleInLocation = A("default");
    EXPECT_EQ(*Query("Role").AsAtom(), A("guard"));
    me_.RoleInLocation = A("merchant");
    EXPECT_EQ(*Query("Role").AsAtom(), A("merchant"));
    me_.RoleInQuest = A("traitor");
    EXPECT_EQ(*Query("Role").AsAtom(), A("traitor"));
}

}  // namespace
