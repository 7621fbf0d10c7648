/*
 * Checks how a character's abilities are learned, measured and improved, working on one hero
 * record that is set up anew for each test. AbilityNames and AbilityProfs run in parallel: the
 * index of a name is also the index of its proficiency, and a missing proficiency counts as 0.
 * Levels and the points above a level follow from that pair. Learning and rebuilding also sort the
 * names into lists by kind, such as Spells and QuestSkills. A spell's School or a skill's Class is
 * therefore written to its definition record before the ability is learned.
 */
#include "characters/character_abilities.h"

#include <cmath>

#include "characters/tests/character_fixture.h"
#include "database/db_action.h"
#include "rules/rules_constants.h"

namespace {

using Abilities = CharacterAbilities;

class AbilitiesTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        hero_ = Record<DbCharacter>("CHA_HERO");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use hero_
        // without a check of their own.
        ASSERT_NE(hero_, nullptr);
    }
    // The spell's definition record with its School and IsAggressive.
    DbSpell* Spell(const char* id, const char* school, int32_t aggressive) {
        DbSpell* spell = Record<DbSpell>(id);
        spell->School = A(school);
        spell->IsAggressive = aggressive;
        return spell;
    }
    // Replaces both lists, so a table row starts without the abilities of the row before it. Each
    // pair appends one name and one proficiency, which keeps the indexes aligned. The lists by
    // kind are left as they were.
    void Know(std::initializer_list<std::pair<const char*, float>> abilities) {
        hero_->AbilityNames = AtomArray();
        hero_->AbilityProfs = FloatArray();
        for (const auto& [name, proficiency] : abilities) {
            *hero_->AbilityNames.AppendOne() = A(name);
            *hero_->AbilityProfs.AppendOne() = proficiency;
        }
    }

    DbCharacter* hero_ = nullptr;
};

TEST_F(AbilitiesTest, LevelsGrowEveryHundredPointsOfProficiency) {
    // A level is 100 points wide and the first is 1: 199.99 gives 1 + 1 = 2, and 250 gives 1 + 2 =
    // 3. Negative and NaN proficiencies stay at level 1. The last row is what holding the value at
    // the int32 maximum gives: 2147483647 / 100 = 21474836, plus 1.
    const struct {
        float proficiency;
        int32_t level;
    } rows[] = {
        {0.0f, 1},   {99.9f, 1},  {100.0f, 2}, {199.99f, 2},
        {250.0f, 3}, {-50.0f, 1}, {NAN, 1},    {1e30f, 21474837},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.proficiency);
        Know({{"SKL_Stealth", row.proficiency}});
        EXPECT_EQ(Abilities::GetAbilityLevel(*hero_, A("SKL_Stealth")), row.level);
    }
    // Level 0 is kept for a name that is not listed; a listed one has level 1 even at proficiency
    // 0.
    EXPECT_EQ(Abilities::GetAbilityLevel(*hero_, A("SKL_Map")), 0);
}

TEST_F(AbilitiesTest, ProficiencyOverLevelCountsFromTheStartOfTheRequiredLevel) {
    // The result is proficiency - 100 x (required - 1), or 0 when the level is not reached. An
    // unlisted ability has proficiency 0 and level 0, so level 0 is met and gives 0 - 100 x (0 -
    // 1) = 100. For INT32_MIN, taking away 1 no longer fits an int32, so a wider type is needed:
    // 100 x 2147483649 = 214748364900.
    const struct {
        const char* what;
        float proficiency;
        const char* asked;
        int32_t required;
        float over;
    } rows[] = {
        {"level 2 at 150", 150.0f, "SKL_Stealth", 2, 50.0f},
        {"below level 2 at 90", 90.0f, "SKL_Stealth", 2, 0.0f},
        {"level 1 counts it all", 150.0f, "SKL_Stealth", 1, 150.0f},
        {"level 3 not reached", 150.0f, "SKL_Stealth", 3, 0.0f},
        {"unknown ability, level 0 asked", 150.0f, "SKL_Map", 0, 100.0f},
        {"unknown ability, level 1 asked", 150.0f, "SKL_Map", 1, 0.0f},
        {"a far negative level does not overflow", 0.0f, "SKL_Stealth", INT32_MIN, 214748364900.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Know({{"SKL_Stealth", row.proficiency}});
        EXPECT_FLOAT_EQ(Abilities::GetProficiencyOverLevel(*hero_, A(row.asked), row.required),
                        row.over);
    }
}

TEST_F(AbilitiesTest, ProficiencyOverLevelsAnswerAsEachLevelAskedAlone) {
    const float proficiencies[] = {0.0f, 99.9f, 100.0f, 150.0f, 250.0f, 399.0f, -50.0f, 1e30f};
    for (const float proficiency : proficiencies) {
        SCOPED_TRACE(proficiency);
        // SKL_Lore comes second, so if just one of the two methods read the first entry by
        // mistake, their answers would differ.
        Know({{"SKL_Map", 10.0f}, {"SKL_Lore", proficiency}});
        for (const char* asked : {"SKL_Lore", "SKL_Stealth"}) {
            // Slot i receives the answer for required level i + 1, hence the index required - 1
            // below.
            float over[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
            Abilities::GetProficiencyOverLevels(*hero_, A(asked), over, 4);
            for (int32_t required = 1; required <= 4; ++required) {
                EXPECT_FLOAT_EQ(over[required - 1],
                                Abilities::GetProficiencyOverLevel(*hero_, A(asked), required))
                    << asked << " level " << required;
            }
        }
    }
    // A name without its proficiency (a short list) reads 0.0, so level 1.
    *hero_->AbilityNames.AppendOne() = A("SKL_Herbs");
    // The slots start at -1, so one left unwritten cannot pass for the expected 0.
    float over[2] = {-1.0f, -1.0f};
    Abilities::GetProficiencyOverLevels(*hero_, A("SKL_Herbs"), over, 2);
    EXPECT_FLOAT_EQ(over[0], 0.0f);
    EXPECT_FLOAT_EQ(over[1], 0.0f);
}

TEST_F(AbilitiesTest, AShortProficiencyListReadsZeroAndIsExtendedByTheRebuild) {
    // A save may hold fewer proficiencies than names.
    hero_->AbilityNames = Atoms({"SKL_Stealth", "SKL_Map"});
    // With one proficiency for two names, index 1 of SKL_Map lies past the end of this list.
    hero_->AbilityProfs = FloatArray();
    *hero_->AbilityProfs.AppendOne() = 120.0f;
    EXPECT_FLOAT_EQ(Abilities::GetProficiency(*hero_, A("SKL_Map")), 0.0f);
    EXPECT_EQ(Abilities::GetAbilityLevel(*hero_, A("SKL_Map")), 1);

    Abilities::RebuildAbilityLists(*hero_);
    ASSERT_EQ(hero_->AbilityProfs.Count(), 2);
    EXPECT_FLOAT_EQ(hero_->AbilityProfs[0], 120.0f);
    EXPECT_FLOAT_EQ(hero_->AbilityProfs[1], 0.0f);
}

TEST_F(AbilitiesTest, LearningASpellTeachesItsWholeSchoolOnce) {
    Spell("SPE_Spark", "fire", 0);
    Spell("SPE_Blaze", "fire", 0);
    Spell("SPE_Ember", "fire", 0);
    Spell("SPE_Frost", "ice", 1);

    // Blaze is asked for, yet all three fire spells arrive at proficiency 1, with Spark at index
    // 0. Frost stays out because its School differs.
    Abilities::LearnAbility(*hero_, A("SPE_Blaze"));
    const AtomArray fire = Atoms({"SPE_Spark", "SPE_Blaze", "SPE_Ember"});
    ASSERT_EQ(hero_->AbilityNames.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hero_->AbilityNames.IndexOf(fire[i]), i) << fire[i].Text();
        EXPECT_FLOAT_EQ(hero_->AbilityProfs[i], 1.0f);
    }
    EXPECT_EQ(hero_->Spells.Count(), 3);
    ASSERT_EQ(hero_->SpellSchools.Count(), 1);
    EXPECT_EQ(hero_->SpellSchools[0], A("fire"));
    EXPECT_EQ(hero_->AggressiveSchools.Count(), 0);

    // Again: nothing new, and a raised proficiency stays.
    hero_->AbilityProfs[1] = 40.0f;
    Abilities::LearnAbility(*hero_, A("SPE_Spark"));
    EXPECT_EQ(hero_->AbilityNames.Count(), 3);
    EXPECT_FLOAT_EQ(hero_->AbilityProfs[1], 40.0f);
    EXPECT_EQ(hero_->SpellSchools.Count(), 1);

    // Frost is alone in its school, so one name is added. Its IsAggressive of 1 also puts ice into
    // AggressiveSchools, where fire did not go.
    Abilities::LearnAbility(*hero_, A("SPE_Frost"));
    EXPECT_EQ(hero_->AbilityNames.Count(), 4);
    EXPECT_EQ(hero_->Spells.Count(), 4);
    ASSERT_EQ(hero_->AggressiveSchools.Count(), 1);
    EXPECT_EQ(hero_->AggressiveSchools[0], A("ice"));
}

TEST_F(AbilitiesTest, AbilitiesAreFiledByKindAndClass) {
    // Class chooses between the two skill lists: quest leads to QuestSkills and corporeal to
    // Skills. It has to be set before the learning that files the name.
    Record<DbSkill>("SKL_Map")->Class = A("quest");
    Record<DbSkill>("SKL_Stealth")->Class = A("corporeal");
    Abilities::LearnAbility(*hero_, A("SKL_Map"));
    Abilities::LearnAbility(*hero_, A("SKL_Stealth"));
    Abilities::LearnAbility(*hero_, A("STR_Slash"));
    // Not an action: not learned. Unknown: nothing.
    Abilities::LearnAbility(*hero_, A("ITM_Potion"));
    Abilities::LearnAbility(*hero_, A("SKL_Nowhere"));

    EXPECT_EQ(hero_->AbilityNames.Count(), 3);
    ASSERT_EQ(hero_->QuestSkills.Count(), 1);
    EXPECT_EQ(hero_->QuestSkills[0], A("SKL_Map"));
    ASSERT_EQ(hero_->Skills.Count(), 1);
    EXPECT_EQ(hero_->Skills[0], A("SKL_Stealth"));
    ASSERT_EQ(hero_->Strikes.Count(), 1);
    EXPECT_EQ(hero_->Strikes[0], A("STR_Slash"));
    EXPECT_EQ(hero_->Spells.Count(), 0);

    // A name that is no ability stays listed but is filed nowhere.
    *hero_->AbilityNames.AppendOne() = A("ITM_Potion");
    Abilities::RebuildAbilityLists(*hero_);
    // A sum that stays at 3 shows that the rebuild does not append to the old entries, which would
    // give 6.
    EXPECT_EQ(hero_->Skills.Count() + hero_->QuestSkills.Count() + hero_->Strikes.Count() +
                  hero_->Spells.Count(),
              3);
}

TEST_F(AbilitiesTest, ImprovementsGoThroughTheirGainCurves) {
    // Three curves apart: at or above its constant a gain of g gives
    // h + g/2 / ((v + h) / C) with h = g/2 / (v / C); below it, g itself.
    GainCurveAbility = 5.0f;
    GainCurveStat = 10.0f;
    GainCurveAspect = 1.0f;

    Know({{"SKL_Stealth", 10.0f}});
    Abilities::ImproveAbility(*hero_, A("SKL_Stealth"), 2.0f);
    // h = 0.5, then 1 / (10.5 / 5).
    EXPECT_NEAR(hero_->AbilityProfs[0], 10.0f + 0.5f + 1.0f / 2.1f, 1e-5f);
    // Improving does not teach: a name that is not listed is not added.
    Abilities::ImproveAbility(*hero_, A("SKL_Map"), 2.0f);
    EXPECT_EQ(hero_->AbilityNames.Count(), 1);

    hero_->SphereLunar = 5.0f;
    hero_->AspectSpiritual = 5.0f;
    Abilities::ImproveStat(*hero_, A("SphereLunar"), 1.0f);
    Abilities::ImproveStat(*hero_, A("AspectSpiritual"), 1.0f);
    // A statistic below its constant 10 gains all of it; the aspect above its
    // constant 1: h = 0.1, then 0.5 / 5.1.
    EXPECT_FLOAT_EQ(hero_->SphereLunar, 6.0f);
    EXPECT_NEAR(hero_->AspectSpiritual, 5.0f + 0.1f + 0.5f / 5.1f, 1e-5f);
    // Not a FLOAT field, not a field: nothing.
    Abilities::ImproveStat(*hero_, A("InventoryCash"), 1.0f);
    Abilities::ImproveStat(*hero_, A("Nothing"), 1.0f);
    EXPECT_EQ(hero_->InventoryCash, 0);
}

}  // namespace
