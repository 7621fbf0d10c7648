#include "rules/character_generator.h"

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/record_services.h"
#include "foundation/random.h"
#include "rules/game_episode.h"
#include "rules/game_services.h"
#include "rules/item_generator.h"
#include "rules/rules_constants.h"
#include "rules/tests/fixed_draws.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_object.h"
#include "testing/game/records.h"
#include "world/shared_proxy.h"

namespace {

using test_support::A;
using test_support::Atoms;
using test_support::FixedDraws;

// What the generated characters learnt, were handed and put on, in order.
std::vector<std::pair<DbObject*, std::string>> learnt;
std::vector<std::pair<DbObject*, DbObject*>> handed;
std::vector<std::pair<DbObject*, DbObject*>> equipped;

struct CharacterTemplate : DbCharacterGenerator {
    CharacterTemplate(const char* id, const char* type) {
        SetId(A(id));
        Type = A(type);
    }
};

// A crowd template drawing min .. max members from the names.
struct CrowdTemplate : CharacterTemplate {
    CrowdTemplate(const char* id, int32_t min, int32_t max,
                  std::initializer_list<const char*> names)
        : CharacterTemplate(id, "crowd") {
        CrowdMin = min;
        CrowdMax = max;
        CrowdMembers = Atoms(names);
    }
};

struct ItemTemplate : DbItemGenerator {
    ItemTemplate(const char* id, const char* type) {
        SetId(A(id));
        Type = A(type);
        Class = A("common");
    }
};

std::vector<std::string> Learnt(DbObject* character) {
    std::vector<std::string> names;
    for (const auto& [who, name] : learnt) {
        if (who == character) names.push_back(name);
    }
    return names;
}

std::vector<std::string> IdsOf(const std::vector<std::pair<DbObject*, DbObject*>>& list,
                               DbObject* character) {
    std::vector<std::string> ids;
    for (const auto& [who, item] : list) {
        if (who == character) ids.push_back(item->Id().Text());
    }
    return ids;
}

// Every test starts from an empty registry, the rules' defaults, world level
// 1, the character and item generators in place and the character services
// faked, and leaves them so.
class CharacterGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedCharacters_ = GetCharacterGeneratorHooks();
        savedItems_ = GetItemGeneratorHooks();
        savedGame_ = GetGameServices();
        DbInit();
        DbRegistry::ClearClassList();
        savedRecords_ = GetRecordServices();
        InstallCharacterGenerator();
        InstallItemGenerator();
        GameServices& game = GetGameServices();
        game.learnAbility = [](DbObject* character, Atom name) {
            learnt.emplace_back(character, name.Text());
        };
        game.equipItem = [](DbObject* character, DbObject* item) {
            equipped.emplace_back(character, item);
        };
        GetRecordServices().moveItem = [](DbItem* item, DbObject* holder) {
            handed.emplace_back(holder, item);
        };
        TheRulesConstants = RulesConstants();
        WorldLevel = 1.0f;
        SeedRandom(4321);
        learnt.clear();
        handed.clear();
        equipped.clear();
    }
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetCharacterGeneratorHooks() = savedCharacters_;
        GetItemGeneratorHooks() = savedItems_;
        GetGameServices() = savedGame_;
        GetRecordServices() = savedRecords_;
        TheRulesConstants = RulesConstants();
        WorldLevel = 0.0f;
    }

    // A new instance of the template made with the creation words and the
    // draws given; a FLOAT argument is the world level, as world linking
    // passes it.
    static DbObject* Make(const char* id, int32_t kind, RollDraws& draws) {
        ScopedGeneratorDraws scope(draws);
        return DbCreateInstance(A(id), kind, kind == kTypeFloat ? WorldLevelWord() : 0);
    }

    // Defines the template CHA_Wolf; the generator then only notes the level
    // it reads for each instance made of it, in order.
    const std::vector<CharacterLevel>& WatchWolfLevels() {
        static std::vector<CharacterLevel> seen;
        seen.clear();
        GetCharacterGeneratorHooks().generate = [](DbCharacterGenerator&, DbObject*, int32_t kind,
                                                   int32_t value) {
            seen.push_back(ReadCharacterLevel(kind, value));
        };
        EXPECT_TRUE(test_support::DefineRecords({&wolf_}));
        return seen;
    }

private:
    CharacterTemplate wolf_{"CHA_Wolf", "character"};
    CharacterGeneratorHooks savedCharacters_;
    ItemGeneratorHooks savedItems_;
    GameServices savedGame_;
    RecordServices savedRecords_;
};

// A FLOAT's value (its bits in the value word) is added to the world level,
// as an INTEGER's is; the world level itself so gives twice the world level.
TEST_F(CharacterGeneratorTest, TheLevelArgumentIsReadByItsKind) {
    WorldLevel = 3.0f;
    struct Case {
        int32_t kind;
        int32_t value;
        bool given;
        float level;
    };
    for (const Case& c :
         {Case{kTypeInvalid, 0, false, 0.0f},
          Case{kTypeFloat, std::bit_cast<int32_t>(1.5f), true, 4.5f},
          Case{kTypeFloat, WorldLevelWord(), true, 6.0f}, Case{kTypeFloat, 0, true, 3.0f},
          Case{kTypeInteger, 2, true, 5.0f}, Case{kTypeFloats, 0, true, 3.0f},
          // A set atom and a set reference read as 1, unset ones as 0.
          Case{kTypeAtom, A("CHA_Wolf").Value(), true, 4.0f},
          Case{kTypeAtom, Atom().Value(), true, 3.0f}, Case{kTypeReference, 1, true, 4.0f},
          Case{kTypeReference, 0, true, 3.0f}, Case{kTypeAtoms, 0, true, 3.0f}}) {
        const CharacterLevel level = ReadCharacterLevel(c.kind, c.value);
        EXPECT_EQ(level.given, c.given) << c.kind;
        EXPECT_FLOAT_EQ(level.level, c.level) << c.kind;
        EXPECT_FLOAT_EQ(level.spread1, 0.0f) << c.kind;
    }
}

// A script's "Replicate" hands its first argument on as it is, through the
// world's creation service: a set ATOM gives L = 1 + the world level, an
// unset one the world level.
TEST_F(CharacterGeneratorTest, ReplicateWithAnAtomGivesTheLevelOfItsTruth) {
    WorldLevel = 3.0f;
    const std::vector<CharacterLevel>& seen = WatchWolfLevels();
    const ObjectCommandServices savedObjects = GetObjectCommandServices();
    const FootprintServices savedFootprints = GetFootprintServices();
    InstallFootprintServices();
    ScriptModelPart model;
    ScriptHost host{&model, A("Object"), Atom(), "Props", SharedString("maker")};
    for (Atom argument : {A("wolf"), Atom()}) {
        host.DefaultList() = ScriptValueList(1);
        host.DefaultList()[0] = ScriptValue::FromAtom(A("CHA_Wolf"));
        TypedValueArray arguments(1);
        arguments[0] = TypedValue::BindAtom(&argument);
        EXPECT_TRUE(RunObjectCommand(A("Replicate"), arguments, host));
        EXPECT_NE(ScriptValueToRecord(host.DefaultList()[0], nullptr), nullptr);
    }
    GetObjectCommandServices() = savedObjects;
    GetFootprintServices() = savedFootprints;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].given);
    EXPECT_FLOAT_EQ(seen[0].level, 4.0f);
    EXPECT_TRUE(seen[1].given);
    EXPECT_FLOAT_EQ(seen[1].level, 3.0f);
}

// A FLOATS argument (a script's "Summon" with three numbers) gives L as its
// element 0, unchanged, and the spreads from elements 1 and 2; with fewer
// values L is the world level. The values serve one instance only.
TEST_F(CharacterGeneratorTest, AFloatsArgumentGivesTheLevelAndTheSpreads) {
    WorldLevel = 3.0f;
    const std::vector<CharacterLevel>& seen = WatchWolfLevels();
    FloatArray three(3);
    three[0] = 7.0f;
    three[1] = 0.5f;
    three[2] = 2.0f;
    ASSERT_NE(DbCreateInstanceWithFloats(A("CHA_Wolf"), three), nullptr);
    FloatArray two(2);
    two[0] = 7.0f;
    ASSERT_NE(DbCreateInstanceWithFloats(A("CHA_Wolf"), two), nullptr);
    ASSERT_NE(DbCreateInstance(A("CHA_Wolf"), kTypeFloats, 0), nullptr);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen[0].level, 7.0f);
    EXPECT_FLOAT_EQ(seen[0].spread1, 0.5f);
    EXPECT_FLOAT_EQ(seen[0].spread2, 2.0f);
    for (int i : {1, 2}) {
        EXPECT_FLOAT_EQ(seen[i].level, 3.0f) << i;
        EXPECT_FLOAT_EQ(seen[i].spread1, 0.0f) << i;
    }
}

// Without a level a character gets the generic properties, full vitals and
// its role, and nothing else: no rank, class, waypoints, abilities or items.
TEST_F(CharacterGeneratorTest, WithoutALevelOnlyPropertiesVitalsAndRole) {
    CharacterTemplate guard("CHA_Guard", "character");
    guard.Role = A("guard");
    guard.FloatPropertyName = Atoms({"SphereTerran"});
    guard.FloatPropertyValue = FloatArray(1);
    guard.FloatPropertyValue[0] = 2.0f;
    guard.RankChoice = Atoms({"hero"});
    guard.ClassChoice = Atoms({"boss"});
    guard.AbilityChoice = Atoms({"SKL_Lore"});
    guard.WayptLocations = Atoms({"LOC_Gate"});
    guard.InventoryChoice = Atoms({"ITM_Bread"});
    ItemTemplate bread("ITM_Bread", "utility");
    ASSERT_TRUE(test_support::DefineRecords({&guard, &bread}));

    FixedDraws draws;
    auto* character = static_cast<DbCharacter*>(Make("CHA_Guard", kTypeInvalid, draws));
    ASSERT_NE(character, nullptr);
    EXPECT_FLOAT_EQ(character->SphereTerran, 2.0f);
    for (float vital :
         {character->Health, character->Stamina, character->StaminaLimit, character->Concentration})
        EXPECT_FLOAT_EQ(vital, 100.0f);
    EXPECT_EQ(character->Role, A("guard"));
    EXPECT_EQ(character->Rank, Atom());
    EXPECT_EQ(character->Class, Atom());
    EXPECT_EQ(character->WayptLocations.Count(), 0);
    EXPECT_TRUE(learnt.empty());
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(draws.Taken(), 0u);
}

// Regenerated at the world level (a FLOAT argument), L is twice the world
// level: with no rank or class the sphere factor is L x BonusSphere + 1.
TEST_F(CharacterGeneratorTest, AFloatArgumentScalesByTwiceTheWorldLevel) {
    WorldLevel = 3.0f;
    CharacterTemplate wolf("CHA_Wolf", "character");
    wolf.FloatPropertyName = Atoms({"SphereTerran", "ResistLunar", "AspectCorporeal"});
    wolf.FloatPropertyValue = FloatArray(3);
    for (float& value : wolf.FloatPropertyValue)
        value = 1.0f;
    ASSERT_TRUE(test_support::DefineRecords({&wolf}));

    FixedDraws draws;
    auto* character = static_cast<DbCharacter*>(Make("CHA_Wolf", kTypeInvalid, draws));
    ASSERT_NE(character, nullptr);
    {
        ScopedGeneratorDraws scope(draws);
        RegenerateAtWorldLevel(character);
    }
    EXPECT_FLOAT_EQ(character->SphereTerran, 6.0f / 15.0f + 1.0f);
    EXPECT_FLOAT_EQ(character->ResistLunar, 6.0f / 15.0f + 1.0f);
    EXPECT_FLOAT_EQ(character->AspectCorporeal, 6.0f / 3.0f + 1.0f);
    EXPECT_EQ(character->Rank, A("fodder"));
    EXPECT_EQ(character->Class, A("member"));
    // No ability choice: the character still knows how to fight.
    EXPECT_EQ(Learnt(character), std::vector<std::string>({"COMBAT"}));
}

// The rank draw: trunc(r x D x (count - 1) / 32767) held to the list, with
// D = 0.25 r1 + 0.1 L. With L = 1 no draw reaches the second entry; with
// L = 20 the top draws do. A word outside hero/expert/grunt is "fodder".
TEST_F(CharacterGeneratorTest, TheRankDrawLeansUpWithTheLevel) {
    CharacterTemplate grunt("CHA_Grunt", "character");
    grunt.RankChoice = Atoms({"grunt", "hero"});
    CharacterTemplate odd("CHA_Odd", "character");
    odd.RankChoice = Atoms({"captain"});
    ASSERT_TRUE(test_support::DefineRecords({&grunt, &odd}));

    struct Case {
        const char* id;
        float worldLevel;  // L = 2 x world level
        int draw;
        const char* rank;
    };
    for (const Case& c :
         {Case{"CHA_Grunt", 0.5f, 0, "grunt"}, Case{"CHA_Grunt", 0.5f, 16384, "grunt"},
          Case{"CHA_Grunt", 0.5f, 32767, "grunt"}, Case{"CHA_Grunt", 10.0f, 16000, "grunt"},
          Case{"CHA_Grunt", 10.0f, 16384, "hero"}, Case{"CHA_Grunt", 10.0f, 32767, "hero"},
          Case{"CHA_Odd", 1.0f, 32767, "fodder"}}) {
        WorldLevel = c.worldLevel;
        FixedDraws draws({c.draw});
        auto* character = static_cast<DbCharacter*>(Make(c.id, kTypeFloat, draws));
        ASSERT_NE(character, nullptr);
        EXPECT_EQ(character->Rank, A(c.rank)) << c.worldLevel << " " << c.draw;
    }
}

// Without crowd spread values the class bias is 0: always the first class,
// or "unique" when the list holds it anywhere.
TEST_F(CharacterGeneratorTest, WithoutSpreadTheClassIsTheFirstOrUnique) {
    CharacterTemplate boss("CHA_Boss", "character");
    boss.ClassChoice = Atoms({"boss", "member"});
    boss.FloatPropertyName = Atoms({"SphereSolar"});
    boss.FloatPropertyValue = FloatArray(1);
    boss.FloatPropertyValue[0] = 1.0f;
    CharacterTemplate king("CHA_King", "character");
    king.ClassChoice = Atoms({"member", "unique"});
    ASSERT_TRUE(test_support::DefineRecords({&boss, &king}));
    WorldLevel = 0.0f;

    // Draws: rank (none listed: no draw), three rank growth factors, then the
    // class index and the boss's three factors (the sphere's first).
    FixedDraws draws({0, 0, 0, 32767, 32767, 0, 0});
    auto* first = static_cast<DbCharacter*>(Make("CHA_Boss", kTypeFloat, draws));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Class, A("boss"));
    EXPECT_FLOAT_EQ(first->SphereSolar, MaxBoss);

    FixedDraws more({0, 0, 0, 32767});
    auto* second = static_cast<DbCharacter*>(Make("CHA_King", kTypeFloat, more));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Class, A("unique"));
}

// d ranks above the drawn one hold back the last d spells and other
// abilities; one strike is drawn, "COMBAT" only without one.
TEST_F(CharacterGeneratorTest, RanksAboveHoldBackSpellsAndAbilities) {
    ASSERT_TRUE(test_support::DefineTemplates({{"SPL_Spark", "spell"},
                                               {"SPL_Frost", "spell"},
                                               {"SPL_Storm", "spell"},
                                               {"STR_Jab", "strike"},
                                               {"STR_Hook", "strike"}}));
    CharacterTemplate mage("CHA_Mage", "character");
    mage.RankChoice = Atoms({"grunt", "expert", "hero"});
    mage.AbilityChoice = Atoms({"SPL_Spark", "SPL_Frost", "SPL_Storm"});
    CharacterTemplate apprentice("CHA_Apprentice", "character");
    apprentice.RankChoice = Atoms({"grunt", "expert", "hero"});
    apprentice.AbilityChoice = Atoms({"SPL_Spark", "STR_Jab", "STR_Hook", "SKL_Lore"});
    ASSERT_TRUE(test_support::DefineRecords({&mage, &apprentice}));
    WorldLevel = 0.5f;

    // Rank draw 0: grunt, two ranks above.
    FixedDraws draws;
    DbObject* first = Make("CHA_Mage", kTypeFloat, draws);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Learnt(first), std::vector<std::string>({"SPL_Spark", "COMBAT"}));

    // One spell and one other ability under two ranks: none of them; the
    // strike drawn last of two.
    FixedDraws strike({0, 0, 0, 0, 32767});
    DbObject* second = Make("CHA_Apprentice", kTypeFloat, strike);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Learnt(second), std::vector<std::string>({"STR_Hook"}));
}

// The proficiencies of a character with abilities never fall below
// ProficiencyUnit x (world level + 1).
TEST_F(CharacterGeneratorTest, ProficienciesHaveAFloor) {
    CharacterTemplate scout("CHA_Scout", "character");
    scout.AbilityChoice = Atoms({"SKL_Track"});
    scout.LFloatPropertyName = Atoms({"AbilityProfs"});
    scout.LFloatPropertyCount = IntArray(1);
    scout.LFloatPropertyCount[0] = 2;
    scout.LFloatPropertyValues = FloatArray(2);
    ASSERT_TRUE(test_support::DefineRecords({&scout}));

    // Draws: three rank factors, then one per proficiency.
    FixedDraws draws({0, 0, 0, 0, 32767});
    auto* character = static_cast<DbCharacter*>(Make("CHA_Scout", kTypeFloat, draws));
    ASSERT_NE(character, nullptr);
    ASSERT_EQ(character->AbilityProfs.Count(), 2);
    EXPECT_FLOAT_EQ(character->AbilityProfs[0], 70.0f);
    EXPECT_FLOAT_EQ(character->AbilityProfs[1], 70.0f);  // 35 x (0 + 1 + 1) at the top
}

// A story character equips every EquipmentChoice item and carries every
// InventoryChoice item; its weapon is still drawn. Others draw their items.
TEST_F(CharacterGeneratorTest, AStoryCharacterTakesItsFullLists) {
    ItemTemplate coat("ITM_Coat", "clothing");
    ItemTemplate hat("ITM_Hat", "clothing");
    ItemTemplate bread("ITM_Bread", "utility");
    ItemTemplate knife("ITM_Knife", "weapon");
    ItemTemplate sword("ITM_Sword", "weapon");
    CharacterTemplate elder("CHA_Elder", "character");
    elder.Role = A("story");
    elder.EquipmentChoice = Atoms({"ITM_Coat", "ITM_Hat"});
    elder.InventoryChoice = Atoms({"ITM_Bread", "ITM_Nothing"});
    elder.WeaponChoice = Atoms({"ITM_Knife", "ITM_Sword"});
    CharacterTemplate bandit("CHA_Bandit", "character");
    bandit.EquipmentChoice = Atoms({"ITM_Coat", "ITM_Hat"});
    bandit.InventoryChoice = Atoms({"ITM_Nothing", "ITM_Bread"});
    ASSERT_TRUE(
        test_support::DefineRecords({&coat, &hat, &bread, &knife, &sword, &elder, &bandit}));

    FixedDraws draws;
    DbObject* story = Make("CHA_Elder", kTypeFloat, draws);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(IdsOf(equipped, story),
              std::vector<std::string>({"ITM_Coat", "ITM_Hat", "ITM_Knife"}));
    EXPECT_EQ(IdsOf(handed, story),
              std::vector<std::string>({"ITM_Coat", "ITM_Hat", "ITM_Knife", "ITM_Bread"}));

    // Fodder with no ranks: both equipment picks, both inventory picks (a
    // name that makes nothing is drawn again).
    FixedDraws picks({0, 0, 0, 0, 0, 0, 32767, 0, 0, 32767, 0, 32767});
    DbObject* other = Make("CHA_Bandit", kTypeFloat, picks);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(IdsOf(equipped, other), std::vector<std::string>({"ITM_Coat", "ITM_Hat"}));
    EXPECT_EQ(IdsOf(handed, other),
              std::vector<std::string>({"ITM_Coat", "ITM_Hat", "ITM_Bread", "ITM_Bread"}));
}

// A name in the item lists whose template makes no item (here a crowd) hands
// nothing, and what it made does not stay in the database: neither from a
// story character's full lists nor from the draws of another character.
TEST_F(CharacterGeneratorTest, ItemNamesThatMakeNoItemLeaveNothingBehind) {
    ItemTemplate bread("ITM_Bread", "utility");
    CharacterTemplate odd("ITM_Odd", "crowd");
    CharacterTemplate elder("CHA_Elder", "character");
    elder.Role = A("story");
    elder.EquipmentChoice = Atoms({"ITM_Odd"});
    elder.InventoryChoice = Atoms({"ITM_Odd", "ITM_Bread"});
    CharacterTemplate bandit("CHA_Bandit", "character");
    bandit.WeaponChoice = Atoms({"ITM_Odd"});
    bandit.InventoryChoice = Atoms({"ITM_Odd", "ITM_Bread"});
    ASSERT_TRUE(test_support::DefineRecords({&bread, &odd, &elder, &bandit}));

    FixedDraws draws;
    DbObject* story = Make("CHA_Elder", kTypeFloat, draws);
    ASSERT_NE(story, nullptr);
    // Three factors; the weapon pick draws ITM_Odd once; the first inventory
    // pick draws ITM_Odd, then ITM_Bread; the second ITM_Odd twice.
    FixedDraws picks({0, 0, 0, 0, 0, 0, 0, 32767, 0, 0, 0});
    DbObject* other = Make("CHA_Bandit", kTypeFloat, picks);
    ASSERT_NE(other, nullptr);
    DbFlushDestroyQueue();

    EXPECT_EQ(IdsOf(handed, story), std::vector<std::string>({"ITM_Bread"}));
    EXPECT_EQ(IdsOf(handed, other), std::vector<std::string>({"ITM_Bread"}));
    std::vector<std::string> ids;
    for (DbObject* record : DbAllObjects(false))
        ids.emplace_back(record->Id().Text());
    EXPECT_EQ(ids, std::vector<std::string>({"CHA_Elder", "ITM_Bread", "CHA_Bandit", "ITM_Bread"}));
}

class CrowdGeneratorTest : public CharacterGeneratorTest {};

// CrowdMin = CrowdMax = 2 makes two members: new instances at the crowd's
// level that know their crowd and carry its waypoints; the last one leads.
TEST_F(CrowdGeneratorTest, ACrowdOfTwoMakesTwoMembers) {
    CrowdTemplate pack("CRW_Pack", 2, 2, {"CHA_Wolf"});
    pack.WayptLocations = Atoms({"LOC_Den"});
    CharacterTemplate wolf("CHA_Wolf", "character");
    wolf.FloatPropertyName = Atoms({"SphereLunar"});
    wolf.FloatPropertyValue = FloatArray(1);
    wolf.FloatPropertyValue[0] = 1.0f;
    ASSERT_TRUE(test_support::DefineRecords({&pack, &wolf}));

    FixedDraws draws;
    auto* crowd = static_cast<DbCrowd*>(Make("CRW_Pack", kTypeFloat, draws));
    ASSERT_NE(crowd, nullptr);
    ASSERT_EQ(crowd->Members.Count(), 2);
    for (DbObject* record : crowd->Members) {
        auto* member = static_cast<DbCharacter*>(record);
        EXPECT_EQ(member->Id(), A("CHA_Wolf"));
        EXPECT_EQ(member->Crowd, crowd);
        EXPECT_TRUE(member->IsGenerated());
        ASSERT_EQ(member->WayptLocations.Count(), 1);
        EXPECT_EQ(member->WayptLocations[0], A("LOC_Den"));
        // The crowd's L (2 x world level) unchanged, not raised again.
        EXPECT_FLOAT_EQ(member->SphereLunar, 2.0f / 15.0f + 1.0f);
    }
    EXPECT_NE(crowd->Members[0], crowd->Members[1]);
    EXPECT_EQ(crowd->Leader, crowd->Members[1]);
}

TEST_F(CrowdGeneratorTest, TheMemberCountFollowsItsBounds) {
    CharacterTemplate wolf("CHA_Wolf", "character");
    struct Case {
        int32_t min;
        int32_t max;
        int draw;
        int members;
    };
    const Case cases[] = {{3, 1, 32767, 2},
                          {3, 1, 0, 3},
                          {0, -4, 32767, 0},
                          {-2, -1, 0, 0},
                          {2000000000, 2000000000, 0, kMaxCrowdMembers}};
    std::vector<std::unique_ptr<CharacterTemplate>> crowds;
    std::vector<DbRoot*> definitions = {&wolf};
    for (size_t i = 0; i < std::size(cases); ++i) {
        crowds.push_back(
            std::make_unique<CharacterTemplate>(("CRW_" + std::to_string(i)).c_str(), "crowd"));
        crowds.back()->CrowdMin = cases[i].min;
        crowds.back()->CrowdMax = cases[i].max;
        crowds.back()->CrowdMembers = Atoms({"CHA_Wolf"});
        definitions.push_back(crowds.back().get());
    }
    ASSERT_TRUE(test_support::DefineRecordList(definitions));
    for (size_t i = 0; i < std::size(cases); ++i) {
        FixedDraws draws({cases[i].draw});
        auto* crowd =
            static_cast<DbCrowd*>(Make(("CRW_" + std::to_string(i)).c_str(), kTypeFloat, draws));
        ASSERT_NE(crowd, nullptr);
        EXPECT_EQ(crowd->Members.Count(), cases[i].members) << i;
    }
}

// A unique (or story) member joins as its definition record itself: no new
// instance, and its crowd reference and waypoints stay as they were.
TEST_F(CrowdGeneratorTest, AUniqueMemberJoinsAsItsDefinition) {
    CrowdTemplate court("CRW_Court", 1, 1, {"CHA_Queen"});
    court.WayptLocations = Atoms({"LOC_Hall"});
    CharacterTemplate queen("CHA_Queen", "character");
    queen.AtomPropertyName = Atoms({"Class"});
    queen.AtomPropertyValue = Atoms({"unique"});
    ASSERT_TRUE(test_support::DefineRecords({&court, &queen}));

    auto* definition = test_support::Record<DbCharacter>("CHA_Queen");
    ASSERT_NE(definition, nullptr);
    ASSERT_EQ(definition->Class, A("unique"));
    const int32_t before = DbObjectCount();
    FixedDraws draws;
    auto* crowd = static_cast<DbCrowd*>(Make("CRW_Court", kTypeFloat, draws));
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(DbObjectCount(), before + 1);  // the crowd alone
    ASSERT_EQ(crowd->Members.Count(), 1);
    EXPECT_EQ(crowd->Members[0], definition);
    EXPECT_EQ(crowd->Leader, definition);
    EXPECT_EQ(definition->Crowd, nullptr);
    EXPECT_EQ(definition->WayptLocations.Count(), 0);
}

// Unique members drawn again join once, in the order they first joined.
TEST_F(CrowdGeneratorTest, UniqueMembersDrawnAgainJoinOnce) {
    CrowdTemplate court("CRW_Court", 5, 5, {"CHA_Queen", "CHA_King"});
    CharacterTemplate queen("CHA_Queen", "character");
    CharacterTemplate king("CHA_King", "character");
    for (CharacterTemplate* ruler : {&queen, &king}) {
        ruler->AtomPropertyName = Atoms({"Class"});
        ruler->AtomPropertyValue = Atoms({"unique"});
    }
    ASSERT_TRUE(test_support::DefineRecords({&court, &queen, &king}));
    auto* theQueen = test_support::Record<DbCharacter>("CHA_Queen");
    auto* theKing = test_support::Record<DbCharacter>("CHA_King");
    ASSERT_TRUE(theQueen && theKing);

    // The count, then King, Queen, King, Queen, King.
    FixedDraws draws({0, 32767, 0, 32767, 0, 32767});
    auto* crowd = static_cast<DbCrowd*>(Make("CRW_Court", kTypeFloat, draws));
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(draws.Taken(), 6u);
    ASSERT_EQ(crowd->Members.Count(), 2);
    EXPECT_EQ(crowd->Members[0], theKing);
    EXPECT_EQ(crowd->Members[1], theQueen);
}

// A crowd among its own members, directly or through another crowd, ends:
// the repeated crowd stays empty.
TEST_F(CrowdGeneratorTest, ACrowdListingItselfEnds) {
    CrowdTemplate loop("CRW_Loop", 2, 2, {"CRW_Loop"});
    CrowdTemplate ping("CRW_Ping", 3, 3, {"CRW_Pong"});
    CrowdTemplate pong("CRW_Pong", 3, 3, {"CRW_Ping"});
    ASSERT_TRUE(test_support::DefineRecords({&loop, &ping, &pong}));

    FixedDraws draws;
    ASSERT_NE(Make("CRW_Loop", kTypeFloat, draws), nullptr);
    EXPECT_EQ(DbObjectCount(), 1 + 2);
    ASSERT_NE(Make("CRW_Ping", kTypeFloat, draws), nullptr);
    EXPECT_EQ(DbObjectCount(), 3 + 1 + 3 + 9);
}

// Crowds of crowds make at most kMaxCrowdMembers members all together: 50
// bands of 50 wolves would make 2550 records; the count stops at the limit.
TEST_F(CrowdGeneratorTest, CrowdsOfCrowdsStopAtTheMemberLimit) {
    CrowdTemplate horde("CRW_Horde", 50, 50, {"CRW_Band"});
    CrowdTemplate band("CRW_Band", 50, 50, {"CHA_Wolf"});
    CharacterTemplate wolf("CHA_Wolf", "character");
    ASSERT_TRUE(test_support::DefineRecords({&horde, &band, &wolf}));

    FixedDraws draws;
    auto* crowd = static_cast<DbCrowd*>(Make("CRW_Horde", kTypeFloat, draws));
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(DbObjectCount(), 1 + kMaxCrowdMembers);
    // 19 whole bands of 50 and a twentieth cut short.
    int bands = 0;
    int wolves = 0;
    for (DbObject* record : DbAllObjects(false)) {
        bands += record->Id() == A("CRW_Band") ? 1 : 0;
        wolves += record->Id() == A("CHA_Wolf") ? 1 : 0;
    }
    EXPECT_EQ(bands, 20);
    EXPECT_EQ(wolves, 19 * 50 + 30);

    // The limit is for one crowd and what it holds: the next crowd starts anew.
    ASSERT_NE(Make("CRW_Band", kTypeFloat, draws), nullptr);
    EXPECT_EQ(DbObjectCount(), 1 + kMaxCrowdMembers + 1 + 50);
}

}  // namespace
