/*
 * Checks how the item generator turns a template record into a live item: which names give null,
 * and how properties, materials, effect lists and craft are filled in for unique, common and rare
 * templates. A test builds its templates on the stack, registers them with DefineRecords and then
 * calls GenerateItem, which finds them by name, so the lists must be filled in before the
 * registration. World level, rules constants, hooks and the random sequence are global state that
 * the fixture sets before each test. Rolled values are checked over many draws against a range or
 * a set of outcomes, while fixed values are checked exactly.
 */
#include "rules/item_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "database/db_generator.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "foundation/random.h"
#include "rules/game_episode.h"
#include "rules/rules_constants.h"
#include "testing/game/records.h"

namespace {

using test_support::Atoms;

using test_support::A;
using test_support::Record;

// Builds a list one value at a time, so it may be shorter than the name list it is paired with;
// some tests rely on such uneven lists.
FloatArray Floats(std::initializer_list<float> values) {
    FloatArray out;
    for (float value : values)
        *out.AppendOne() = value;
    return out;
}

// Turns a word list into one string with single spaces between the words, so lists compare by
// content and order. An empty list gives an empty string.
std::string Joined(const AtomArray& list) {
    std::string text;
    for (Atom word : list)
        text.append(text.empty() ? "" : " ").append(word.Text());
    return text;
}

// A template with only its id, type and class set. Each test adds the lists it needs, and whatever
// it leaves out stays empty for the generator to deal with.
struct ItemTemplate : DbItemGenerator {
    ItemTemplate(const char* id, const char* type, const char* itemClass) {
        SetId(A(id));
        Type = A(type);
        Class = A(itemClass);
    }
};

// Every test starts from an empty registry, the rules' defaults, world level
// 1 and the item generator in place, and leaves them so.
class ItemGeneratorTest : public ::testing::Test {
protected:
    // The hooks are saved before InstallItemGenerator so that TearDown can put back what was there
    // before. The fixed seed makes the draws of each test repeat from run to run.
    void SetUp() override {
        savedHooks_ = GetItemGeneratorHooks();
        DbInit();
        DbRegistry::ClearClassList();
        InstallItemGenerator();
        TheRulesConstants = RulesConstants();
        WorldLevel = 1.0f;
        SeedRandom(1234);
    }
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetItemGeneratorHooks() = savedHooks_;
        TheRulesConstants = RulesConstants();
        WorldLevel = 0.0f;
    }

private:
    ItemGeneratorHooks savedHooks_;
};

TEST_F(ItemGeneratorTest, AUniqueItemIsNeverCopied) {
    ItemTemplate crown("ITM_Crown", "trinket", "unique");
    ItemTemplate ring("ITM_Ring", "trinket", "unique");
    // Both ranges are wide (4 to 40, 1 to 9), so a rolled value would hardly pass for the minimum
    // expected below. Lists 0 and 2 are filled and list 1 is left empty.
    for (ItemTemplate* t : {&crown, &ring}) {
        t->FloatPropertyName = Atoms({"Power", "Weight"});
        t->FloatPropertyMin = Floats({4.0f, 1.0f});
        t->FloatPropertyMax = Floats({40.0f, 9.0f});
        t->EffectMacro_0 = Atoms({"u", "f", "wear", "heal", "MAGIC"});
        t->EffectMacro_2 = Atoms({"u", "f", "wear", "glow", "MAGIC"});
    }
    ASSERT_TRUE(test_support::DefineRecords({&crown, &ring}));

    ASSERT_NE(Record("ITM_Crown"), nullptr);
    // Counted once the crown is live, so a refused call that still left a record behind would show
    // up as a higher count.
    const int32_t before = DbObjectCount();
    EXPECT_EQ(GenerateItem(A("ITM_Crown"), kTypeInvalid, 0), nullptr);
    EXPECT_EQ(GenerateItem(A("ITM_Crown"), 0.5f), nullptr);
    EXPECT_EQ(DbObjectCount(), before);

    // Without a live definition a unique template makes its item (the first
    // free number is 0): the minimum values, no craft, the first description
    // line known. Once it lives, it is not copied either.
    auto* item = static_cast<DbTrinket*>(GenerateItem(A("ITM_Ring"), 1.0f));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Number(), 0);
    // The same call made an item a moment ago; now that item is the live ring, and the second call
    // gives null.
    EXPECT_EQ(GenerateItem(A("ITM_Ring"), 1.0f), nullptr);
    EXPECT_FLOAT_EQ(item->Power, 4.0f);
    EXPECT_FLOAT_EQ(item->Weight, 1.0f);
    EXPECT_FLOAT_EQ(item->Craft, 0.0f);
    EXPECT_EQ(item->KnownDescFlags, 1);
    EXPECT_EQ(item->Class, A("unique"));
    // Passes whether the item shares the template's list or holds its own copy with the same
    // words.
    EXPECT_TRUE(item->EffectMacro_0.SharesWith(ring.EffectMacro_0) ||
                Joined(item->EffectMacro_0) == Joined(ring.EffectMacro_0));
    EXPECT_EQ(Joined(item->EffectMacro_2), "u f wear glow MAGIC");
}

TEST_F(ItemGeneratorTest, NamesThatMakeNoItemGiveNull) {
    ItemTemplate untyped("ITM_Untyped", "trinket", "common");
    // The constructor set a type; clearing it leaves a template that is defined but does not say
    // what kind of record to make.
    untyped.Type = Atom();
    ASSERT_TRUE(test_support::DefineRecords({&untyped}));
    EXPECT_EQ(GenerateItem(A("ITM_Untyped"), 0.5f), nullptr);
    EXPECT_EQ(GenerateItem(A("ITM_Nothing"), 0.5f), nullptr);
    EXPECT_EQ(DbObjectCount(), 0);
}

TEST_F(ItemGeneratorTest, ClothingGainsTheBonusesOfItsMaterials) {
    struct Case {
        const char* id;
        std::initializer_list<const char*> materials;
        float bashing, piercing;
    };
    // The range is a single value, 10 for bashing and 20 for piercing, so any difference comes
    // from the materials. Leather gives bashing 10 * 1.5 = 15 and iron gives piercing 20 * 1.5 =
    // 30. Alloy with steel gives 10 * 1.6 * 1.6 = 25.6, but with leather present only one 1.6
    // counts: 10 * 1.5 * 1.6 = 24. Steel beside iron without alloy leaves bashing at 10.
    const Case kCases[] = {
        {"CLO_AlloySteel", {"alloy", "steel"}, 10.0f * 1.6f * 1.6f, 20.0f},
        {"CLO_LeatherIron", {"leather", "iron"}, 15.0f, 30.0f},
        {"CLO_LeatherAlloySteel", {"leather", "alloy", "steel"}, 10.0f * 1.5f * 1.6f, 20.0f},
        {"CLO_IronSteel", {"iron", "steel"}, 10.0f, 30.0f},
        {"CLO_Cloth", {"cloth"}, 10.0f, 20.0f},
        {"CLO_None", {}, 10.0f, 20.0f},
    };
    for (const Case& c : kCases) {
        ItemTemplate t(c.id, "clothing", "common");
        t.FloatPropertyName = Atoms({"ACBashing", "ACPiercing"});
        t.FloatPropertyMin = Floats({10.0f, 20.0f});
        t.FloatPropertyMax = Floats({10.0f, 20.0f});
        t.Materials = Atoms(c.materials);
        ASSERT_TRUE(test_support::DefineRecords({&t}));
        auto* item = static_cast<DbClothing*>(GenerateItem(A(c.id), 0.5f));
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_FLOAT_EQ(item->ACBashing, c.bashing) << c.id;
        EXPECT_FLOAT_EQ(item->ACPiercing, c.piercing) << c.id;
    }
    // Only clothing gains them.
    ItemTemplate sword("WPN_Alloy", "weapon", "common");
    sword.FloatPropertyName = Atoms({"Grip"});
    sword.FloatPropertyMin = Floats({3.0f});
    sword.FloatPropertyMax = Floats({3.0f});
    sword.Materials = Atoms({"alloy", "steel"});
    ASSERT_TRUE(test_support::DefineRecords({&sword}));
    auto* weapon = static_cast<DbWeapon*>(GenerateItem(A("WPN_Alloy"), 0.5f));
    ASSERT_NE(weapon, nullptr);
    EXPECT_FLOAT_EQ(weapon->Grip, 3.0f);
}

TEST_F(ItemGeneratorTest, TheQualityFloorComesFromAFloatOrTheWorldLevel) {
    struct Case {
        int32_t kind;
        float value;
        float worldLevel;
        float floor;
    };
    // A float counts as a fraction of 100, so 0.5 gives 50 and 1.0 is cut to 90; a float of 0
    // gives 0 even at world level 7, and NaN gives 0 too. Other kinds ignore the value and use the
    // world level: 2 * 20 = 40, 4.5 * 20 = 90, and 8 * 20 = 160 is cut to 90.
    const Case kCases[] = {
        {kTypeFloat, 1.0f, 1.0f, 90.0f},  // held at 90
        {kTypeFloat, 0.5f, 1.0f, 50.0f},   {kTypeFloat, 0.0f, 7.0f, 0.0f},
        {kTypeFloat, NAN, 1.0f, 0.0f},     {kTypeInvalid, 0.0f, 1.0f, 20.0f},  // 20 per world level
        {kTypeInteger, 0.5f, 2.0f, 40.0f}, {kTypeReference, 0.5f, 4.5f, 90.0f},
        {kTypeFloats, 0.5f, 8.0f, 90.0f},
    };
    for (const Case& c : kCases) {
        WorldLevel = c.worldLevel;
        EXPECT_FLOAT_EQ(ItemQualityFloor(c.kind, ItemQualityWord(c.value)), c.floor)
            << c.kind << " " << c.value << " " << c.worldLevel;
    }
    // The factor is half the world level, held at 2.5 from level 5 on: level 9 gives 2.5, not 4.5.
    const std::pair<float, float> kLevels[] = {
        {1.0f, 0.5f}, {4.0f, 2.0f}, {5.0f, 2.5f}, {9.0f, 2.5f}};
    for (const auto& [worldLevel, factor] : kLevels) {
        WorldLevel = worldLevel;
        EXPECT_FLOAT_EQ(ItemLevelFactor(), factor) << worldLevel;
    }

    // At the top quality and level every craft lands in the top quarter of
    // its range (the draws start at 90 percent of three quarters).
    WorldLevel = 5.0f;
    ItemTemplate t("WPN_Fine", "weapon", "common");
    t.FloatPropertyName = Atoms({"Craft"});
    t.FloatPropertyMin = Floats({0.0f});
    t.FloatPropertyMax = Floats({100.0f});
    ASSERT_TRUE(test_support::DefineRecords({&t}));
    for (int i = 0; i < 40; ++i) {
        auto* item = static_cast<DbWeapon*>(GenerateItem(A("WPN_Fine"), 1.0f));
        ASSERT_NE(item, nullptr);
        // A quality of 1.0 has the floor 90, and 0.9 * 75 = 67.5 is the lowest craft expected
        // here. The small tolerance allows for float rounding.
        EXPECT_GE(item->Craft, 67.5f - 1e-3f);
        EXPECT_LE(item->Craft, 100.0f);
    }
}

TEST_F(ItemGeneratorTest, FloatPropertiesStayWithinTheirRanges) {
    ItemTemplate t("WPN_Sword", "weapon", "common");
    // The third name has a minimum but no maximum: it is not rolled.
    t.FloatPropertyName = Atoms({"Grip", "Weight", "DamageBashing"});
    t.FloatPropertyMin = Floats({1.0f, 3.0f, 5.0f});
    t.FloatPropertyMax = Floats({2.0f, 4.0f});
    ItemTemplate wide("WPN_Wide", "weapon", "common");
    wide.FloatPropertyName = Atoms({"Craft", "Balance"});
    // The whole craft range lies above 150, so every roll ends at the limit of 150 and the test
    // can expect that exact value.
    wide.FloatPropertyMin = Floats({200.0f, 0.0f});
    wide.FloatPropertyMax = Floats({300.0f, 1.0f});
    ASSERT_TRUE(test_support::DefineRecords({&t, &wide}));
    for (int i = 0; i < 30; ++i) {
        auto* sword = static_cast<DbWeapon*>(GenerateItem(A("WPN_Sword"), 0.3f));
        ASSERT_NE(sword, nullptr);
        EXPECT_GE(sword->Grip, 1.0f);
        EXPECT_LE(sword->Grip, 2.0f);
        EXPECT_GE(sword->Weight, 3.0f);
        EXPECT_LE(sword->Weight, 4.0f);
        // A roll would have given at least the minimum of 5, so 0 shows that the field was left
        // alone.
        EXPECT_FLOAT_EQ(sword->DamageBashing, 0.0f);
        // Craft not listed: drawn from 0 to 100.
        EXPECT_GE(sword->Craft, 0.0f);
        EXPECT_LE(sword->Craft, 100.0f);
        auto* other = static_cast<DbWeapon*>(GenerateItem(A("WPN_Wide"), 0.3f));
        ASSERT_NE(other, nullptr);
        EXPECT_FLOAT_EQ(other->Craft, 150.0f);
        EXPECT_GE(other->Balance, 0.0f);
        EXPECT_LE(other->Balance, 1.0f);
    }
    EXPECT_TRUE(IsCombatProperty(A("Grip")));
    EXPECT_TRUE(IsCombatProperty(A("PowerAmplifier")));
    EXPECT_FALSE(IsCombatProperty(A("Weight")));
    EXPECT_FALSE(IsCombatProperty(A("Craft")));
}

TEST_F(ItemGeneratorTest, ACommonItemTakesTheTemplatesWordsAndLists) {
    // The interaction must exist before the axe is generated, since the reference is looked up by
    // name. EVT_Nowhere is not defined, so PickupEvent stays null.
    ASSERT_TRUE(test_support::DefineTemplates({{"INT_Use", "interaction"}}));
    ItemTemplate t("WPN_Axe", "weapon", "common");
    // Names and values pair up by position; the third name has no value, and the item must still
    // be made.
    t.AtomPropertyName = Atoms({"WeaponType", "Weight", "Missing"});
    t.AtomPropertyValue = Atoms({"axe", "heavy"});
    t.ReferencePropertyName = Atoms({"Interaction", "PickupEvent"});
    t.ReferencePropertyValue = Atoms({"INT_Use", "EVT_Nowhere"});
    t.ModNames = Atoms({"Strength", "Agility"});
    // One factor for two names: both lists arrive at their own length, neither padded nor cut to
    // match the other.
    t.ModFactors = Floats({25.0f});
    t.STR_Desc = Atoms({"DESC_Axe", "DESC_Axe2"});
    t.EffectMacro_0 = Atoms({"u", "f", "wear", "heal", "MAGIC"});
    t.EffectMacro_1 = Atoms({"u", "f", "strike", "damage", "i", "+", "fire", "MAGIC"});
    ASSERT_TRUE(test_support::DefineRecords({&t}));

    auto* axe = static_cast<DbWeapon*>(GenerateItem(A("WPN_Axe"), kTypeInvalid, 0));
    ASSERT_NE(axe, nullptr);
    EXPECT_EQ(axe->Class, A("common"));
    EXPECT_EQ(axe->WeaponType, A("axe"));
    EXPECT_FLOAT_EQ(axe->Weight, 0.0f);  // a FLOAT field refuses an atom
    EXPECT_EQ(axe->Interaction, DbFindObject(A("INT_Use"), 0));
    EXPECT_NE(axe->Interaction, nullptr);
    EXPECT_EQ(axe->PickupEvent, nullptr);
    EXPECT_EQ(Joined(axe->ModNames), "Strength Agility");
    ASSERT_EQ(axe->ModFactors.Count(), 1);
    EXPECT_EQ(Joined(axe->STR_Desc), "DESC_Axe DESC_Axe2");
    EXPECT_EQ(Joined(axe->EffectMacro_0), "u f wear heal MAGIC");
    EXPECT_EQ(Joined(axe->EffectMacro_1), "u f strike damage i + fire MAGIC");
    EXPECT_EQ(axe->EffectMacro_2.Count(), 0);
    // 7 is 1 + 2 + 4, the bits of all three effect lists, whether or not a list has words; the
    // unique ring above had only bit 1.
    EXPECT_EQ(axe->KnownDescFlags, 7);
    EXPECT_GE(axe->Craft, 0.0f);
}

TEST_F(ItemGeneratorTest, MaterialsAreOneGroupOfTheTemplatesList) {
    struct Case {
        const char* id;
        std::initializer_list<const char*> materials;
        float worldLevel;
        std::set<std::string> groups;
    };
    // A comma word separates groups, and an empty group counts as one. A trailing comma therefore
    // adds an empty last group, and two leading commas put two empty groups before "gold", which
    // the set shows as one entry.
    const Case kCases[] = {
        {"ITM_TwoGroups", {"leather", ",", "iron"}, 1.0f, {"leather", "iron"}},
        {"ITM_Trailing", {"wood", "bone", ","}, 1.0f, {"wood bone", ""}},
        {"ITM_Empty", {",", ",", "gold"}, 0.0f, {"", "gold"}},
        // A negative world level draws below 0: still only the first group.
        {"ITM_Low", {"leather", ",", "iron"}, -1e9f, {"leather"}},
        {"ITM_One", {"silk"}, 1.0f, {"silk"}},
    };
    for (const Case& c : kCases) {
        WorldLevel = c.worldLevel;
        ItemTemplate t(c.id, "trinket", "common");
        t.Materials = Atoms(c.materials);
        ASSERT_TRUE(test_support::DefineRecords({&t}));
        std::set<std::string> seen;
        // Repeated so that each group has a chance to turn up. Comparing the whole set fails on a
        // missing group as well as on one that runs across a comma.
        for (int i = 0; i < 60; ++i) {
            auto* item = static_cast<DbTrinket*>(GenerateItem(A(c.id), 0.5f));
            ASSERT_NE(item, nullptr);
            seen.insert(Joined(item->Materials));
        }
        EXPECT_EQ(seen, c.groups) << c.id;
    }
}

TEST_F(ItemGeneratorTest, ARareItemKnowsOneOfItsEffects) {
    ItemTemplate rare("ITM_Rare", "trinket", "rare");
    rare.EffectMacro_0 = Atoms({"u", "f", "wear", "heal", "MAGIC"});
    rare.EffectMacro_2 = Atoms({"u", "f", "wear", "glow", "MAGIC"});
    // Only one effect list has words here, and the next template has none. In both cases nothing
    // is drawn: the flags are 7 and any words are copied.
    ItemTemplate single("ITM_Single", "trinket", "rare");
    single.EffectMacro_1 = Atoms({"u", "f", "wear", "hum", "MAGIC"});
    ItemTemplate plain("ITM_Plain", "trinket", "rare");
    ASSERT_TRUE(test_support::DefineRecords({&rare, &single, &plain}));

    std::set<int32_t> flags;
    for (int i = 0; i < 60; ++i) {
        auto* item = static_cast<DbTrinket*>(GenerateItem(A("ITM_Rare"), 0.5f));
        ASSERT_NE(item, nullptr);
        flags.insert(item->KnownDescFlags);
        // Only the drawn list is copied; drawing the empty one leaves none.
        EXPECT_EQ(Joined(item->EffectMacro_0),
                  item->KnownDescFlags == 1 ? "u f wear heal MAGIC" : "");
        EXPECT_EQ(item->EffectMacro_1.Count(), 0);
        EXPECT_EQ(Joined(item->EffectMacro_2),
                  item->KnownDescFlags == 4 ? "u f wear glow MAGIC" : "");
    }
    // The drawn list sets its own bit: list 0 gives 1, list 1 gives 2, list 2 gives 4. The 2 must
    // turn up as well, which shows that the empty list takes part in the draw.
    EXPECT_EQ(flags, (std::set<int32_t>{1, 2, 4}));

    auto* one = static_cast<DbTrinket*>(GenerateItem(A("ITM_Single"), 0.5f));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->KnownDescFlags, 7);
    EXPECT_EQ(Joined(one->EffectMacro_1), "u f wear hum MAGIC");
    auto* none = static_cast<DbTrinket*>(GenerateItem(A("ITM_Plain"), 0.5f));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->KnownDescFlags, 7);
}

}  // namespace
