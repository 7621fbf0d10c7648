/*
 * Runs the character statistics rules on characters mostly built on the stack and compares the
 * results with hand-worked numbers. The statistics pass has a fixed order: reset the working
 * values from the definition fields, compute attributes, derive statistics, add skill bonuses,
 * then finish with the overall caps. The remaining tests call single rules directly: stamina,
 * health drain, sight and hearing, stealth, gain curves, attitude, combat gains and the lucky
 * index. The fixture swaps some game and query services for fakes that read or fill variables at
 * namespace scope, so a test sets those variables, calls a rule and checks the character or the
 * recorded calls.
 */
#include "rules/character_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "database/script_query.h"
#include "foundation/random.h"
#include "rules/game_services.h"
#include "rules/rules_constants.h"
#include "testing/game/records.h"

namespace {

using test_support::A;

// What the fake services answer and record.
int32_t gPriority = 0;
// Answered for any ability and any level, so a test that cares which level was asked for has to
// install its own getProficiencyOverLevel.
float gOverLevel = 0.0f;
// One "name amount" entry per improve call, in call order. The amount comes from std::to_string
// and so has six decimals, which expected strings must spell out ("2.000000").
std::vector<std::string> gImproved;

// Puts the fakes in place before a test and restores the real service tables after it. The fakes
// capture nothing; they reach their state through the variables above, which is why those live
// outside the class.
class CharacterStats : public ::testing::Test {
protected:
    void SetUp() override {
        // Both tables must be copied before the fakes are assigned below. Copied later, they would
        // hold the fakes, and TearDown would leave those installed for the tests that follow.
        savedGame_ = GetGameServices();
        savedQueries_ = GetCharacterQueryServices();
        TheRulesConstants = RulesConstants();
        DbInit();
        DbRegistry::ClearClassList();
        // These variables outlive a test, so a priority or a list of gains left by the previous
        // one has to be cleared here.
        gPriority = 0;
        gOverLevel = 0.0f;
        gImproved.clear();
        // Reads gPriority when called, so a test can change it between two rule calls without
        // installing the service again.
        GetGameServices().runningPriority = [](DbObject*) { return gPriority; };
        GetCharacterQueryServices().getProficiencyOverLevel = [](DbCharacter*, Atom, int32_t) {
            return gOverLevel;
        };
        GetCharacterQueryServices().improveStat = [](DbCharacter*, Atom field, float amount) {
            gImproved.push_back(std::string(AtomTable::Text(field)) + " " + std::to_string(amount));
        };
        GetCharacterQueryServices().improveAbility = [](DbCharacter*, Atom ability, float amount) {
            gImproved.push_back(std::string(AtomTable::Text(ability)) + " " +
                                std::to_string(amount));
        };
    }
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetGameServices() = savedGame_;
        GetCharacterQueryServices() = savedQueries_;
        TheRulesConstants = RulesConstants();
    }

    // Fills the definition fields, not the working values such as SSolar, so ResetStatistics must
    // run afterwards before the attributes are computed.
    static void SetSpheres(DbCharacter& c, float spheres, float aspects) {
        c.SphereTerran = c.SphereLunar = c.SphereSolar = spheres;
        c.AspectCorporeal = c.AspectSpiritual = aspects;
    }

    GameServices savedGame_;
    CharacterQueryServices savedQueries_;
};

// An attribute is a sphere times an aspect over 10: 10 x 10 / 10 = 10 for Strength. Level instead
// takes the sums of the three spheres and of the two aspects.
TEST_F(CharacterStats, LevelAndAttributesComeFromSpheresAndAspects) {
    DbCharacter c;
    SetSpheres(c, 10.0f, 10.0f);
    ResetStatistics(c);
    ComputeAttributes(c);
    ComputeDerivedStatistics(c);
    FinishStatistics(c);
    EXPECT_NEAR(c.Level, 0.36f, 1e-6f);  // (30 x 20 x 0.01) x 0.01 x 6
    EXPECT_FLOAT_EQ(c.Strength, 10.0f);
    EXPECT_FLOAT_EQ(c.HealthMax, 10.0f);

    // Unequal inputs show which pair feeds which attribute: Agility is lunar by corporeal, 20 x 30
    // / 10 = 60, and Intelligence lunar by spiritual, 20 x 5 / 10 = 10. The terran sphere is
    // unset, so Strength is 0.
    DbCharacter d;
    d.SphereLunar = 20.0f;
    d.AspectCorporeal = 30.0f;
    d.AspectSpiritual = 5.0f;
    ResetStatistics(d);
    ComputeAttributes(d);
    EXPECT_FLOAT_EQ(d.Agility, 60.0f);
    EXPECT_FLOAT_EQ(d.Intelligence, 10.0f);
    EXPECT_FLOAT_EQ(d.Strength, 0.0f);
}

// Natural armour is scaled by the Level already on the character when the reset starts, here 4 x
// 2.5 = 10. A Level worked out from the spheres and aspects set here would be 0, so the reset must
// not recompute it first.
TEST_F(CharacterStats, ResetTakesTheWorkingValuesFromTheDefinitionAndScalesNaturalArmourByLevel) {
    DbCharacter c;
    c.SphereSolar = 7.0f;
    c.ResistLunar = 3.0f;
    c.FocusTerran = 2.0f;
    c.NaturalACPiercing = 4.0f;
    c.Level = 2.5f;
    // The reset has to overwrite this, not add to it; otherwise item bonuses would pile up from
    // tick to tick.
    c.SSolar = 99.0f;  // what an item left from the previous tick
    c.Transparency = 1.0f;
    ResetStatistics(c);
    EXPECT_FLOAT_EQ(c.SSolar, 7.0f);
    EXPECT_FLOAT_EQ(c.RLunar, 3.0f);
    EXPECT_FLOAT_EQ(c.FTerran, 2.0f);
    EXPECT_FLOAT_EQ(c.ACPiercingMax, 10.0f);
    EXPECT_FLOAT_EQ(c.Transparency, 0.0f);
    EXPECT_FLOAT_EQ(c.Perception, 100.0f);
    // The unqualified HealthGrow is the rules constant, not the field. It also seeds
    // ConcentrationGrow, as the next line checks.
    EXPECT_FLOAT_EQ(c.HealthGrow, HealthGrow);
    EXPECT_FLOAT_EQ(c.ConcentrationGrow, HealthGrow);
}

TEST_F(CharacterStats, SpeedMoveStopsAtTheNaturalCapThenAtTheOverallCap) {
    DbCharacter c;
    SetSpheres(c, 100.0f, 100.0f);  // Agility 1000: 1 + 1.0 before the cap
    ResetStatistics(c);
    ComputeAttributes(c);
    ComputeDerivedStatistics(c);
    EXPECT_FLOAT_EQ(c.SpeedMove, 1.5f);

    // Acrobatics adds at most MaxSpeedMoveSkill.
    gOverLevel = 100000.0f;
    AtomArray skills;
    *skills.AppendOne() = A("SKL_Acrobatics");
    ApplySkillBonuses(c, skills);
    // The skill bonus goes on top of the naturally capped speed, 1.5 + 1.0 = 2.5. The natural cap
    // must therefore be applied before the skills; applied after them it would cut the bonus away.
    EXPECT_FLOAT_EQ(c.SpeedMove, 2.5f);

    // Whatever items and effects add, the finish holds every speed at 4.
    c.SpeedMove += 3.0f;
    // SpeedMove now stands at 2.5 + 3 = 5.5, so each of the three speeds enters the finish above 4
    // and has to be cut.
    c.SpeedStrike = 9.0f;
    c.SpeedCast = 4.5f;
    FinishStatistics(c);
    EXPECT_FLOAT_EQ(c.SpeedMove, 4.0f);
    EXPECT_FLOAT_EQ(c.SpeedStrike, 4.0f);
    EXPECT_FLOAT_EQ(c.SpeedCast, 4.0f);
}

// The comments beside the inputs give the attributes that follow from them, and the expected
// values below are written as constant times attribute so that each weight stays visible.
TEST_F(CharacterStats, DerivedStatisticsWeighTheAttributesByTheRulesConstants) {
    DbCharacter c;
    c.SphereTerran = 30.0f;  // Strength 30, Willpower 15
    c.SphereLunar = 20.0f;   // Agility 20, Intelligence 10
    c.SphereSolar = 40.0f;   // HealthMax 40, ConcentrationMax 20
    c.AspectCorporeal = 10.0f;
    c.AspectSpiritual = 5.0f;
    c.ResistSolar = 2.0f;
    ResetStatistics(c);
    ComputeAttributes(c);
    ComputeDerivedStatistics(c);
    EXPECT_FLOAT_EQ(c.Fluidity, 0.2f * 20.0f);
    EXPECT_FLOAT_EQ(c.Recovery, 0.2f * 40.0f + 0.1f * 20.0f);
    // One bonus, 0.01 x Strength 30 + 0.02 x Willpower 15 = 0.6, is shared by the schools and
    // added to what the reset copied from the definition: 2.6 for solar, and 0.6 for terran, whose
    // base is 0.
    const float resistance = 0.01f * 30.0f + 0.02f * 15.0f;
    EXPECT_FLOAT_EQ(c.RSolar, 2.0f + resistance);
    EXPECT_FLOAT_EQ(c.RTerran, resistance);
    EXPECT_FLOAT_EQ(c.StaminaGrow, 1.0f + 0.01f * 40.0f + 30.0f / 150.0f);
    EXPECT_FLOAT_EQ(c.StaminaLimitGrow, 0.002f * 40.0f + 30.0f / 900.0f);
    // 1.02 lies below the natural cap of 1.5, so the plain formula shows here.
    EXPECT_FLOAT_EQ(c.SpeedMove, 1.0f + 0.001f * 20.0f);
    EXPECT_FLOAT_EQ(c.SpeedCast, 1.0f + 10.0f / 350.0f + 20.0f / 450.0f);
    // The willpower constant weighs Intelligence (10), not Willpower (15).
    EXPECT_FLOAT_EQ(c.Persistence, 1.0f + 10.0f / 350.0f + 40.0f / 450.0f);
}

TEST_F(CharacterStats, RangerAndAcrobaticsAskForTheProficiencyOverEachLevel) {
    // Answering ten times the level makes each result reveal the level asked for: 10, 20 and 30
    // stand for levels 1, 2 and 3.
    GetCharacterQueryServices().getProficiencyOverLevel = [](DbCharacter*, Atom, int32_t level) {
        return 10.0f * static_cast<float>(level);
    };
    DbCharacter c;
    ResetStatistics(c);
    AtomArray skills;
    *skills.AppendOne() = A("SKL_Ranger");
    *skills.AppendOne() = A("SKL_Acrobatics");
    ApplySkillBonuses(c, skills);
    // Without a ComputeDerivedStatistics call the bases are those of the reset. Ranger raises
    // StaminaGrow by level 1, Recovery by level 2 and StaminaLimitGrow by level 3; Acrobatics does
    // the same for SpeedMove, Fluidity and SpeedStrike.
    EXPECT_FLOAT_EQ(c.StaminaGrow, 1.0f + 10.0f * 0.05f);
    EXPECT_FLOAT_EQ(c.Recovery, 20.0f * 1.0f);
    EXPECT_FLOAT_EQ(c.StaminaLimitGrow, 30.0f * 0.01f);
    EXPECT_FLOAT_EQ(c.SpeedMove, 1.0f + 10.0f / 300.0f);
    EXPECT_FLOAT_EQ(c.Fluidity, 20.0f * 1.0f);
    EXPECT_FLOAT_EQ(c.SpeedStrike, 1.0f + 30.0f / 600.0f);
}

// These two skills add the proficiency itself, found in AbilityProfs at the index the name has in
// AbilityNames, so the two arrays must grow together. gOverLevel is 0 here and could not supply
// these numbers.
TEST_F(CharacterStats, SkillBonusesFollowTheSkillListAndIgnoreOtherSkills) {
    DbCharacter c;
    ResetStatistics(c);
    *c.AbilityNames.AppendOne() = A("SKL_Observation");
    *c.AbilityProfs.AppendOne() = 30.0f;
    *c.AbilityNames.AppendOne() = A("SKL_Stealth");
    *c.AbilityProfs.AppendOne() = 45.0f;
    // The list to apply is passed separately from the character's own abilities. Harvesting
    // changes neither statistic checked, and the lower-case name would double Stealth to 90 if it
    // matched.
    AtomArray skills;
    for (const char* name : {"SKL_Observation", "SKL_Stealth", "SKL_Harvesting", "skl_stealth"})
        *skills.AppendOne() = A(name);
    ApplySkillBonuses(c, skills);
    EXPECT_FLOAT_EQ(c.Perception, 130.0f);
    EXPECT_FLOAT_EQ(c.Stealth, 45.0f);  // compared case-sensitively: added once
}

TEST_F(CharacterStats, WornClothingAddsArmourOtherKindsAndEmptySlotsAddNothing) {
    ASSERT_TRUE(test_support::DefineTemplates({{"ITM_Coat", "clothing"}, {"ITM_Axe", "weapon"}}));
    DbObject* coat = test_support::Record("ITM_Coat");
    DbObject* axe = test_support::Record("ITM_Axe");
    ASSERT_NE(coat, nullptr);
    ASSERT_NE(axe, nullptr);
    // The wearer's alignment scales the minimum alone: 0.25 x 2 x 8 = 4 for piercing, while the
    // maximum rises by the item's full 8.
    SetFloatProperty(coat, A("UserAlignment"), 2.0f);
    SetFloatProperty(coat, A("ACPiercing"), 8.0f);
    SetFloatProperty(coat, A("ACBashing"), 4.0f);
    DbCharacter c;
    c.Armour = coat;
    // A filled slot is not enough to add armour: the record's kind decides, so a weapon held as a
    // shield is passed over. The slots left null must be skipped as well.
    c.Shield = axe;
    ResetStatistics(c);
    ComputeDerivedStatistics(c);
    EXPECT_FLOAT_EQ(c.ACPiercingMin, 0.25f * 2.0f * 8.0f);
    EXPECT_FLOAT_EQ(c.ACPiercingMax, 8.0f);
    EXPECT_FLOAT_EQ(c.ACBashingMin, 0.25f * 2.0f * 4.0f);
    EXPECT_FLOAT_EQ(c.ACBashingMax, 4.0f);
}

// One row is one UpdateStamina call. With StaminaGrow at 1, staminaAfter minus stamina is the fill
// factor itself, unless a limit cuts in.
struct StaminaRow {
    const char* what;
    int32_t priority;
    float stamina, limit;
    float staminaAfter;
};

// The factors are 0.5 when idle, 0.25 when moving, defending or dodging, 0.05 when recovering and
// 0 when striking or casting. The limits come after the fill: 99.9 + 0.5 is held at 100 even with
// a limit of 120.
TEST_F(CharacterStats, StaminaFillsByWhatTheBrainIsDoing) {
    const StaminaRow rows[] = {
        {"idle", 0, 10.0f, 50.0f, 10.5f},
        {"moving", 2, 10.0f, 50.0f, 10.25f},
        {"scripted action fills as idle", 3, 10.0f, 50.0f, 10.5f},
        {"striking", 4, 10.0f, 50.0f, 10.0f},
        {"casting", 6, 10.0f, 50.0f, 10.0f},
        {"defending", 7, 10.0f, 50.0f, 10.25f},
        {"dodging", 8, 10.0f, 50.0f, 10.25f},
        {"recovering", 9, 10.0f, 50.0f, 10.05f},
        {"generic action fills as idle", 10, 10.0f, 50.0f, 10.5f},
        {"at the limit it stays there", 4, 50.0f, 50.0f, 50.0f},
        {"above the limit it drops to it", 0, 70.0f, 50.0f, 50.0f},
        {"never above 100", 0, 99.9f, 120.0f, 100.0f},
    };
    for (const StaminaRow& row : rows) {
        SCOPED_TRACE(row.what);
        DbCharacter c;
        c.StaminaGrow = 1.0f;
        c.Stamina = row.stamina;
        c.StaminaLimit = row.limit;
        c.Health = c.Concentration = 100.0f;
        gPriority = row.priority;
        UpdateStamina(c);
        EXPECT_FLOAT_EQ(c.Stamina, row.staminaAfter);
    }
}

TEST_F(CharacterStats, TheStaminaLimitGrowsOnEveryHundredthTickAndHealthRefills) {
    ASSERT_TRUE(test_support::DefineTemplates({{"GAME", "game"}}));
    DbGame* game = test_support::Record<DbGame>("GAME");
    // The tick is read from the current game, so this record must be that game or the Tick values
    // set below would have no effect.
    ASSERT_EQ(CurrentGame(), game);
    DbCharacter c;
    c.StaminaLimitGrow = 2.0f;
    c.StaminaGrow = 1.0f;
    c.HealthGrow = 1.0f;
    c.ConcentrationGrow = 2.0f;
    c.Stamina = 10.0f;
    c.StaminaLimit = 40.0f;
    c.Health = 99.95f;
    c.Concentration = 50.0f;
    // 101 is not a multiple of 100, so the stamina limit has to stay at 40 through this call.
    game->Tick = 101;
    UpdateStamina(c);
    EXPECT_FLOAT_EQ(c.StaminaLimit, 40.0f);
    game->Tick = 200;
    UpdateStamina(c);  // still below the limit: the low fill
    EXPECT_FLOAT_EQ(c.StaminaLimit, 40.0f + StaminaLimitFillLow * 2.0f);
    // Two calls have run by now. Health began 0.05 short of 100, so its refill is stopped at the
    // ceiling, while concentration shows the whole gain of 0.4 over both calls.
    EXPECT_FLOAT_EQ(c.Health, 100.0f);
    EXPECT_FLOAT_EQ(c.Concentration, 50.4f);
    // Tick is still 200, so the limit grows again. Stamina equal to the limit is what selects the
    // full fill in place of the low one.
    c.Stamina = c.StaminaLimit = 99.5f;
    UpdateStamina(c);  // at the limit: the full fill, held at 100
    EXPECT_FLOAT_EQ(c.StaminaLimit, 100.0f);
}

// Each row starts from Health 50 and makes one DrainHealth call with the given amount; healthAfter
// is what remains.
struct DrainRow {
    const char* what;
    float healthMax, concentrationMax, staminaLimit, amount;
    bool arena, dead;
    float healthAfter;
};

// The loss is amount / maximum x 100, so 5 against 250 takes 2 and leaves 48. An arena divides by
// ConcentrationMax instead: the row with 0 there ends at 0 although HealthMax is 250. With a
// maximum of 0 the sign decides, a positive drain emptying health and zero or healing leaving it
// alone.
TEST_F(CharacterStats, DrainHealthDividesByTheMaximumAndNeverByZero) {
    ASSERT_TRUE(test_support::DefineTemplates({{"LOC_Pit", "location"}}));
    DbObject* pit = test_support::Record("LOC_Pit");
    ASSERT_NE(pit, nullptr);
    SetIntProperty(pit, A("IsArena"), 1);
    const DrainRow rows[] = {
        {"a hundredth of the maximum per unit", 250.0f, 100.0f, 50.0f, 5.0f, false, false, 48.0f},
        {"in an arena by the concentration", 250.0f, 250.0f, 50.0f, 5.0f, true, false, 48.0f},
        {"no stamina limit left empties health", 250.0f, 100.0f, 0.5f, 0.0f, false, false, 0.0f},
        {"a dead character keeps its health", 250.0f, 100.0f, 50.0f, 5.0f, false, true, 50.0f},
        {"a positive drain against no maximum kills", 0.0f, 0.0f, 50.0f, 5.0f, false, false, 0.0f},
        {"no drain against no maximum changes nothing", 0.0f, 0.0f, 50.0f, 0.0f, false, false,
         50.0f},
        {"healing against no maximum changes nothing", 0.0f, 0.0f, 50.0f, -5.0f, false, false,
         50.0f},
        {"an arena with no concentration maximum", 250.0f, 0.0f, 50.0f, 5.0f, true, false, 0.0f},
        {"a drain that is not a number changes nothing", 250.0f, 100.0f, 50.0f, NAN, false, false,
         50.0f},
    };
    for (const DrainRow& row : rows) {
        SCOPED_TRACE(row.what);
        DbCharacter c;
        c.HealthMax = row.healthMax;
        c.ConcentrationMax = row.concentrationMax;
        c.StaminaLimit = row.staminaLimit;
        c.Health = 50.0f;
        c.IsDead = row.dead ? 1 : 0;
        c.Location = row.arena ? pit : nullptr;
        DrainHealth(c, row.amount);
        EXPECT_FALSE(std::isnan(c.Health));
        EXPECT_FLOAT_EQ(c.Health, row.healthAfter);
    }
}

// The target of a perception test and what the observer of Perception 100
// makes of it in bands 0 to 4.
struct SenseRow {
    const char* what;
    float stealth, glow, shadewalk, transparency;
    // Handed out through gPriority. What the target is doing lowers its effective stealth, so the
    // same Stealth can give different answers.
    int32_t priority;
    bool seen[5];
    bool heard[5];
};

// Glow, shadewalk and transparency change sight but not hearing in these rows; stealth works on
// both. Within a row, a sense that fails at one band also fails at the higher ones.
TEST_F(CharacterStats, SightAndHearingByBand) {
    const SenseRow rows[] = {
        {"plain sight", 0.0f, 0.0f, 0.0f, 0.0f, 0, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
        {"transparency 1 is never seen",
         0.0f,
         0.0f,
         0.0f,
         1.0f,
         0,
         {0, 0, 0, 0, 0},
         {1, 1, 1, 1, 1}},
        {"stealth 100 in the dark", 100.0f, 0.0f, 0.0f, 0.0f, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"stealth 50 in the dark", 50.0f, 0.0f, 0.0f, 0.0f, 0, {1, 1, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"stealth 50 in some light", 50.0f, 0.4f, 0.0f, 0.0f, 0, {1, 1, 1, 0, 0}, {0, 0, 0, 0, 0}},
        {"shadewalking in the dark", 50.0f, 0.0f, 1.0f, 0.0f, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"half transparent", 0.0f, 0.0f, 0.0f, 0.5f, 0, {1, 1, 0, 0, 0}, {1, 1, 1, 1, 1}},
        {"a faint sound", 0.5f, 0.0f, 0.0f, 0.0f, 0, {1, 1, 1, 1, 1}, {1, 1, 0, 0, 0}},
        {"a fainter sound", 0.1f, 0.0f, 0.0f, 0.0f, 0, {1, 1, 1, 1, 1}, {1, 1, 1, 0, 0}},
        {"stealth 150 striking is heard",
         150.0f,
         0.0f,
         0.0f,
         0.0f,
         4,
         {1, 1, 1, 1, 1},
         {1, 1, 1, 1, 1}},
        {"stealth 150 moving", 150.0f, 0.0f, 0.0f, 0.0f, 2, {1, 1, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"stealth 150 idle", 150.0f, 0.0f, 0.0f, 0.0f, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    };
    for (const SenseRow& row : rows) {
        DbCharacter observer;
        // Set by hand because ResetStatistics, which would give this same 100, is not run here.
        observer.Perception = 100.0f;
        DbCharacter target;
        target.Stealth = row.stealth;
        target.Glow = row.glow;
        target.Shadewalk = row.shadewalk;
        target.Transparency = row.transparency;
        // The last rows depend on this: Stealth 150 while moving counts as 50 and is seen like the
        // stealth 50 row, while striking brings it down to 0, the same as plain sight.
        gPriority = row.priority;
        for (int32_t band = 0; band < 5; ++band) {
            SCOPED_TRACE(std::string(row.what) + ", band " + std::to_string(band));
            EXPECT_EQ(CanSee(observer, target, band), row.seen[band]);
            EXPECT_EQ(CanHear(observer, target, band), row.heard[band]);
        }
    }
}

// Activities take off a flat amount: 100 for priorities 2 and 10, 200 for 4, 6, 7 and 8, and
// nothing for the others listed.
TEST_F(CharacterStats, EffectiveStealthDropsWithWhatTheCharacterDoes) {
    const std::pair<int32_t, float> rows[] = {{0, 250.0f}, {1, 250.0f}, {2, 150.0f}, {3, 250.0f},
                                              {4, 50.0f},  {5, 250.0f}, {6, 50.0f},  {7, 50.0f},
                                              {8, 50.0f},  {9, 250.0f}, {10, 150.0f}};
    DbCharacter c;
    c.Stealth = 250.0f;
    for (const auto& [priority, stealth] : rows) {
        gPriority = priority;
        EXPECT_FLOAT_EQ(GetEffectiveStealth(c), stealth) << "priority " << priority;
    }
    // 80 - 200 would be negative; effective stealth stops at 0.
    c.Stealth = 80.0f;
    gPriority = 4;
    EXPECT_FLOAT_EQ(GetEffectiveStealth(c), 0.0f);
}

struct CurveRow {
    const char* what;
    float curve, value, gain, result;
};

// From the constant upwards the gain is paid in two halves, each multiplied by constant / value,
// the second using the value already raised by the first. For constant 5, value 10 and gain 2 that
// is 5/10 = 0.5, then 5/10.5 = 0.476, together 0.976. Below the constant the gain is whole, even
// where it carries the value past it: 4 + 2 still gains 2.
TEST_F(CharacterStats, GainCurvesDiminishBeyondTheirConstant) {
    const CurveRow rows[] = {
        {"beyond the constant", 5.0f, 10.0f, 2.0f, 0.5f + 1.0f / (10.5f / 5.0f)},
        {"below the constant the whole gain", 5.0f, 4.0f, 2.0f, 2.0f},
        {"at the constant two halves", 5.0f, 5.0f, 2.0f, 1.0f + 1.0f / (6.0f / 5.0f)},
        {"a negative value the whole gain", 0.0f, -1.0f, 2.0f, 2.0f},
        {"a constant of 0 at 0", 0.0f, 0.0f, 2.0f, 0.0f},
        {"a constant of 0 beyond it", 0.0f, 10.0f, 2.0f, 0.0f},
        {"a negative constant", -1.0f, 10.0f, 2.0f, 0.0f},
    };
    for (const CurveRow& row : rows) {
        SCOPED_TRACE(row.what);
        const float result = GainCurve(row.curve, row.value, row.gain);
        EXPECT_FALSE(std::isnan(result));
        EXPECT_NEAR(result, row.result, 1e-5f);
    }
    EXPECT_NEAR(GainCurve(5.0f, 10.0f, 2.0f), 0.976f, 0.001f);
    // The two wrappers read separate constants, so the ability curve diminishes as above while the
    // stat curve, with its constant at 0, gives nothing.
    GainCurveAbility = 5.0f;
    GainCurveStat = 0.0f;
    EXPECT_NEAR(AbilityGainCurve(10.0f, 2.0f), 0.976f, 0.001f);
    EXPECT_FLOAT_EQ(StatGainCurve(0.0f, 2.0f), 0.0f);
}

// The affinity acts as a divisor, so zero, negative and NaN values must fall back to the default.
// Agility is then 20 x 30 / 10 = 60, the same as under the untouched rules.
TEST_F(CharacterStats, AnAspectAffinityOfZeroGivesTheDefaultAttributes) {
    for (const float affinity : {0.0f, -4.0f, NAN}) {
        SCOPED_TRACE(affinity);
        AspectAffinity = affinity;
        DbCharacter c;
        c.SphereLunar = 20.0f;
        c.AspectCorporeal = 30.0f;
        ResetStatistics(c);
        ComputeAttributes(c);
        EXPECT_FLOAT_EQ(c.Agility, 60.0f);
        EXPECT_FLOAT_EQ(c.Willpower, 0.0f);
    }
}

// Zeroed constants and a blank character turn many quotients into 0/0 or x/0. The whole pass and
// the single rules run on one character, so a bad value from an early step can also show up
// through a later one.
TEST_F(CharacterStats, ABlankCharacterUnderZeroedRulesLeavesNoNaN) {
    TheRulesConstants = RulesConstants();
    AspectAffinity = 0.0f;
    GainCurveAbility = GainCurveStat = GainCurveAspect = 0.0f;
    PerceptionModHear = PerceptionModSee = 0.0f;
    DbCharacter c;
    DbCharacter other;
    ResetStatistics(c);
    ComputeAttributes(c);
    ComputeDerivedStatistics(c);
    ApplySkillBonuses(c, AtomArray());
    FinishStatistics(c);
    UpdateStamina(c);
    DrainHealth(c, 0.0f);
    // With the maximum at 0, the call above would be 0/0 and this one 1/0 if the divisor were not
    // checked.
    DrainHealth(c, 1.0f);
    (void)CanSee(c, other, 0);
    (void)CanHear(c, other, 4);
    ChangeAttitude(c, other, 1.0f);
    // Walking the record's own field table means a newly added float field is checked without
    // touching this test. Other kinds, arrays included, are skipped.
    for (int32_t i = 0; i < c.GetFieldCount(); ++i) {
        const TypedValue field = c.GetField(i);
        if (field.kind != kTypeFloat) continue;
        EXPECT_TRUE(std::isfinite(*static_cast<float*>(field.address)))
            << AtomTable::Text(c.GetFieldName(i));
    }
    // A curve's result is returned, not stored in the character, so the field walk above cannot
    // cover it.
    EXPECT_FALSE(std::isnan(AspectGainCurve(0.0f, 1.0f)));
}

// Manipulation works as a percentage in the actor's favour: at 50 a gain of 10 becomes 15, and a
// loss of 10 shrinks to 5, taking the attitude from 15 to 10.
TEST_F(CharacterStats, AttitudeChangesAreWidenedOrNarrowedByTheActorsManipulation) {
    DbCharacter c;
    DbCharacter actor;
    actor.Manipulation = 50.0f;
    ChangeAttitude(c, actor, 10.0f);
    EXPECT_FLOAT_EQ(c.AttitudeTowardPlayers, 15.0f);
    ChangeAttitude(c, actor, -10.0f);
    EXPECT_FLOAT_EQ(c.AttitudeTowardPlayers, 10.0f);
    // At the cap of 100 a loss is cancelled entirely, so the attitude stays at 10. Uncapped, 500
    // would turn the loss into a gain.
    actor.Manipulation = 500.0f;  // the bonus stops at 100
    ChangeAttitude(c, actor, -10.0f);
    EXPECT_FLOAT_EQ(c.AttitudeTowardPlayers, 10.0f);
}

// A gain of 10 gives 2 to the corporeal aspect, 0.5 to the spiritual one and 5 to the skill; in an
// arena the two aspects swap their shares.
TEST_F(CharacterStats, CombatGainsGoToTheAspectsAndTheSchoolAndChangePlacesInAnArena) {
    ASSERT_TRUE(test_support::DefineTemplates(
        {{"LOC_Pit", "location"}, {"GEM_Dull", "gem"}, {"CHA_Wolf", "monster"}}));
    DbObject* pit = test_support::Record("LOC_Pit");
    SetIntProperty(pit, A("IsArena"), 1);
    DbCharacter c;
    DistributeCombatGain(c, A("SKL_Sword"), 10.0f);
    c.Location = pit;
    DistributeCombatGain(c, A("SKL_Sword"), 10.0f);
    // The list is not cleared between the two calls, so it holds the gains outside the arena first
    // and those inside it after them. The order within a call is checked too.
    const std::vector<std::string> expected = {
        "AspectCorporeal 2.000000", "AspectSpiritual 0.500000", "SKL_Sword 5.000000",
        "AspectCorporeal 0.500000", "AspectSpiritual 2.000000", "SKL_Sword 5.000000"};
    EXPECT_EQ(gImproved, expected);

    // A monster whose home is a gem of spheres 0 gains no spheres.
    gImproved.clear();
    auto* wolf = test_support::Record<DbMonster>("CHA_Wolf");
    ASSERT_NE(wolf, nullptr);
    // The home's spheres set a monster's sphere gains. With spheres of 0 the improve calls are
    // still made, with amount 0, and so appear in the list. Both aspects get 5 and no skill entry
    // follows.
    wolf->Home = test_support::Record("GEM_Dull");
    DistributeCombatGain(*wolf, A("SKL_Sword"), 10.0f);
    const std::vector<std::string> monster = {"AspectCorporeal 5.000000",
                                              "AspectSpiritual 5.000000", "SphereSolar 0.000000",
                                              "SphereLunar 0.000000", "SphereTerran 0.000000"};
    EXPECT_EQ(gImproved, monster);
}

TEST_F(CharacterStats, LuckyIndexStaysInsideTheList) {
    // An empty list has no valid index, so callers must be ready for -1.
    EXPECT_EQ(RollLuckyIndex(0.0f, 0), -1);
    // A fixed seed makes the counts repeat from run to run, so the comparisons below cannot fail
    // by chance.
    SeedRandom(7);
    int32_t counts[4] = {};
    for (int i = 0; i < 3000; ++i) {
        const int32_t index = RollLuckyIndex(0.0f, 4);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 4);
        ++counts[index];
    }
    // Rounded: the first entry is half as likely as an inner one, the last one
    // and a half times (1/8, 1/4, 1/4, 3/8).
    EXPECT_LT(counts[0], counts[1]);
    // Of 3000 rolls about 375, 750, 750 and 1125 are expected. The gaps are wide enough for plain
    // comparisons of neighbours to suffice.
    EXPECT_GT(counts[3], counts[2]);
    // Converting a float that is NaN or too large for an integer is undefined in C++, so the roll
    // has to be brought into range before it becomes an index.
    for (const float luck : {1e30f, -1e30f, 1.0f, -1.0f, NAN}) {
        for (int i = 0; i < 50; ++i) {
            const int32_t index = RollLuckyIndex(luck, 5);
            EXPECT_GE(index, 0);
            EXPECT_LT(index, 5);
        }
    }
    // A huge luck sends every roll but the lowest to the last entry.
    SeedRandom(3);
    int32_t last = 0;
    for (int i = 0; i < 100; ++i)
        last += RollLuckyIndex(1e30f, 5) == 4 ? 1 : 0;
    EXPECT_GE(last, 99);
}

}  // namespace
