/*
 * Checks the combat rolls of rules/combat_rolls.h against worked numbers: weapon speed, strike
 * damage, dodge, block, timing clips, hits taken, rank factors and the queries on HitOutcome and
 * CombatMotion. The fixture swaps the game services, character queries and world hooks for lambdas
 * that read or write the globals below, so a test sets a global, calls a roll and checks the
 * result. Randomness comes from FixedDraws, which hands out listed draws in order and counts how
 * many were taken. Globals and service tables outlive a single test, so SetUp must reset them and
 * TearDown must put the saved tables back.
 */
#include "rules/combat_rolls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/script_query.h"
#include "rules/game_services.h"
#include "rules/magic_effect.h"
#include "rules/rules_constants.h"
#include "rules/tests/fixed_draws.h"
#include "testing/atoms.h"
#include "world/world_hooks.h"

namespace {

using test_support::A;
using test_support::FixedDraws;

// What the fake services answer and record.
CombatMotion gMotion;
// One answer for any character and any ability; a test that needs two different proficiencies has
// to extend the lambda in SetUp.
float gProficiency = 0.0f;
// The proficiency over level 1, 2 and 3.
float gOverLevel[4] = {};
// Copies of the effects in the order applied, so a test can inspect them after the roll has
// returned. Loops over rows must clear it themselves, as SetUp runs only once per test.
std::vector<MagicEffect> gEffects;
// Whether a damage effect takes its magnitude off Health.
bool gDamageDrains = true;

// Tests run with default rules constants, motion and proficiencies unless they change them. The
// character under test is local to each test; the weapon belongs to the fixture.
class CombatRolls : public ::testing::Test {
protected:
    // The three service tables are copied before any entry is replaced; saving them later would
    // make TearDown restore the fakes.
    void SetUp() override {
        savedGame_ = GetGameServices();
        savedQueries_ = GetCharacterQueryServices();
        savedHooks_ = GetWorldHooks();
        TheRulesConstants = RulesConstants();
        DbInit();
        DbRegistry::ClearClassList();
        gMotion = CombatMotion();
        gProficiency = 0.0f;
        for (float& value : gOverLevel)
            value = 0.0f;
        gEffects.clear();
        gDamageDrains = true;
        // Reads gMotion at the time of the call, so a test can change mode or schoolHand between
        // two rolls without installing the service again.
        GetGameServices().combatMotion = [](DbObject*) { return gMotion; };
        GetCharacterQueryServices().getProficiency = [](DbCharacter*, Atom) {
            return gProficiency;
        };
        GetCharacterQueryServices().getProficiencyOverLevel = [](DbCharacter*, Atom ability,
                                                                 int32_t level) {
            // The level is checked before it is used as an index. Other abilities get 0, so a roll
            // that asks for the wrong skill name or level shows up as a missing bonus.
            return ability.IsText("SKL_Defense") && level >= 1 && level <= 3 ? gOverLevel[level]
                                                                             : 0.0f;
        };
        // Stands in for the world's handling of effects: it records each one and, for damage,
        // lowers Health. TakeHit's result depends on that change, which is why the draining can be
        // switched off.
        GetWorldHooks().applyMagic = [](DbObject* record, const MagicEffect* effect) {
            gEffects.push_back(*effect);
            if (gDamageDrains && effect->operation == kEffectDamage) {
                // The cast is unchecked, so records that reach this hook with a damage effect must
                // be DbCharacter objects.
                static_cast<DbCharacter*>(record)->Health -= effect->magnitude;
            }
        };
        weapon_.WeaponType = A("sword");
    }
    // Undoes the registry set-up and the changed constants too, so that a test that zeroes the
    // rules leaves nothing behind for the next.
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetGameServices() = savedGame_;
        GetCharacterQueryServices() = savedQueries_;
        GetWorldHooks() = savedHooks_;
        TheRulesConstants = RulesConstants();
    }

    // Held by value, because SetUp overwrites entries inside the live tables.
    GameServices savedGame_;
    CharacterQueryServices savedQueries_;
    WorldHooks savedHooks_;
    // GoogleTest builds a new fixture for each test, so this starts fresh there, but within a test
    // its fields carry over from one case to the next.
    DbWeapon weapon_;
};

// One case for GetWeaponSpeed. The four weapon fields count only when weaponType is set.
struct SpeedRow {
    const char* what;
    const char* weaponType;  // null: bare-handed
    float weight, balance, alignment, grip;
    float strength, speedStrike;
    // With all four equal, their sum is four times this: 100 gives 400, and 74.75 gives 299, just
    // under the 300 at which initiative starts.
    float pools;  // Health, Willpower, StaminaLimit and Stamina each
    float extra;
    int32_t hand;
    float expected;
};

// Expected values show the final shaping: a raw speed above 1 is replaced by its square root, one
// below 1 is kept, and 0.1 is the floor. An extra of 1000 would give (1000 - 300) / 200 = 3.5, but
// initiative stops at 1.5. In the last two rows the raw speed falls from 6 to 4.5 when SpeedStrike
// doubles: the grip's share of 3 is halved to 1.5.
TEST_F(CombatRolls, WeaponSpeedFromInitiativeStrengthWeightAndGrip) {
    const float third = 1.0f / 39.0f;
    const SpeedRow rows[] = {
        {"bare-handed", nullptr, 0, 0, 0, 0, 100, 1, 100, 0, 0, 1.0f},
        {"a weapon of type hand", "hand", 0, 0, 0, 0, 100, 1, 100, 0, 0, 1.0f},
        {"never below 0.1", "sword", 0, 0, 0, 0, 0, 1, 0, 0, 0, 0.1f},
        {"a raw 4 becomes 2", "sword", 0, 0, 0, 0, 4, 1, 0, 0, 0, 2.0f},
        {"a raw 0.5 stays", "sword", 0, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0.5f},
        {"pools below 300 give no initiative", "sword", 0, 0, 0, 0, 0, 1, 74.75f, 0, 0, 0.1f},
        {"initiative (400 - 300) / 200", "sword", 0, 0, 0, 0, 0, 1, 100, 0, 0, 0.5f},
        {"initiative stops at 1.5", "sword", 0, 0, 0, 0, 0, 1, 0, 1000, 0, std::sqrt(1.5f)},
        {"two-handed weight", "sword", third, 0, 0, 0, 4, 1, 0, 0, 1, std::sqrt(5.0f)},
        {"balance and grip", "sword", 0, 10, 2, 10, 1, 1, 0, 0, 0, std::sqrt(6.0f)},
        {"grip over the strike speed", "sword", 0, 10, 2, 10, 1, 2, 0, 0, 0, std::sqrt(4.5f)},
    };
    // Armed rows rewrite all four numeric weapon fields, so nothing leaks from the row before.
    for (const SpeedRow& row : rows) {
        SCOPED_TRACE(row.what);
        DbCharacter c;
        if (row.weaponType) {
            weapon_.WeaponType = A(row.weaponType);
            weapon_.Weight = row.weight;
            weapon_.Balance = row.balance;
            weapon_.UserAlignment = row.alignment;
            weapon_.Grip = row.grip;
            c.Weapon = &weapon_;
        }
        c.Strength = row.strength;
        c.SpeedStrike = row.speedStrike;
        c.Health = c.Willpower = c.StaminaLimit = c.Stamina = row.pools;
        gMotion.schoolHand = row.hand;
        EXPECT_NEAR(GetWeaponSpeed(c, row.extra), row.expected, 1e-5f);
    }
}

// Covers divisions whose divisor can become 0, where a plain division would give infinity or NaN
// and spoil every later calculation.
TEST_F(CombatRolls, WeaponSpeedStaysFiniteWithoutADivisorOrAWeightTerm) {
    DbCharacter c;
    c.Weapon = &weapon_;
    c.SpeedStrike = 1.0f;

    // No initiative divisor: the limit of the division.
    InitiativeDivide = 0.0f;
    // 700 over a divisor of 0 counts as unlimited initiative and is held at the cap of 1.5, whose
    // square root is the speed.
    EXPECT_FLOAT_EQ(GetWeaponSpeed(c, 1000.0f), std::sqrt(1.5f));
    EXPECT_FLOAT_EQ(GetWeaponSpeed(c, 0.0f), 0.1f);
    // Exactly 300 is the 0 / 0 case. It must count as no initiative and end at the floor, not as
    // NaN.
    EXPECT_FLOAT_EQ(GetWeaponSpeed(c, 300.0f), 0.1f);
    InitiativeDivide = 200.0f;

    // A weight of -1/39 takes the weight term to (about) 0.
    c.Strength = 4.0f;
    weapon_.Weight = -1.0f / 39.0f;
    // Only finiteness is checked, since rounding decides how close to 0 the term comes and so how
    // large the speed gets.
    EXPECT_TRUE(std::isfinite(GetWeaponSpeed(c, 0.0f)));
    // A two-handed factor of 0 makes it exactly 0: the weight then counts
    // for nothing.
    weapon_.Weight = 1.0f;
    SpeedTwoHandedWeight = 0.0f;
    gMotion.schoolHand = 1;
    // Strength 4 alone remains, and its square root is 2.
    EXPECT_FLOAT_EQ(GetWeaponSpeed(c, 0.0f), 2.0f);
}

// Follows one character from bare hands to a blade to a club. Weapon fields not set again, such as
// Balance and UserAlignment, still hold in the club case.
TEST_F(CombatRolls, StrikeDamageBareHandedAndWithWeapons) {
    DbCharacter c;
    c.Concentration = 40.0f;
    c.Agility = 60.0f;
    c.Willpower = 18.0f;
    c.Intelligence = 9.0f;
    c.Strength = 12.0f;
    c.SpeedStrike = 1.5f;

    // The strike's speed is the given speed times SpeedStrike: 0.8 x 1.5 = 1.2. Bare hands still
    // report a weapon type, "hand", and deal bashing only.
    HitOutcome bare = GetStrikeDamage(c, 0.8f);
    EXPECT_EQ(bare.Target, nullptr);
    EXPECT_TRUE(bare.WeaponType.IsText("hand"));
    EXPECT_TRUE(bare.Outcome.IsText("Hit"));
    EXPECT_FLOAT_EQ(bare.HitFraction, 0.0f);
    EXPECT_FLOAT_EQ(bare.StaminaBurn, 1.0f);
    EXPECT_FLOAT_EQ(bare.Speed, 1.2f);
    EXPECT_FLOAT_EQ(bare.Attack, 0.4f);  // 40 x 0.0025 + 60 x 0.005
    EXPECT_FLOAT_EQ(bare.Piercing, 0.0f);
    // Intelligence goes with the piercing strength: 18/18 + 9/9 + 12/6.
    EXPECT_FLOAT_EQ(bare.Bashing, 4.0f);

    // A blade: its bashing of exactly 1.0 gives none.
    c.Strength = 9.0f;
    c.SpeedStrike = 1.0f;
    weapon_.Balance = 1.0f;
    weapon_.UserAlignment = 1.0f;
    weapon_.DamageBashing = 1.0f;
    weapon_.DamagePiercing = 5.0f;
    c.Weapon = &weapon_;
    HitOutcome blade = GetStrikeDamage(c, 1.0f);
    EXPECT_TRUE(blade.WeaponType.IsText("sword"));
    // The same 0.1 and 0.3 as for bare hands, each raised by a factor of 1.2 now that Balance and
    // UserAlignment are 1.
    EXPECT_FLOAT_EQ(blade.Attack, 0.48f);   // 1.2 x 0.1 + 1.2 x 0.3
    EXPECT_FLOAT_EQ(blade.Piercing, 7.0f);  // 9/9 + 18/18 + 5
    EXPECT_FLOAT_EQ(blade.Bashing, 0.0f);

    // A club: its piercing of exactly 1.0 gives none; the bashing counts the
    // weight and the strike's speed.
    weapon_.WeaponType = A("club");
    weapon_.Weight = 1.0f;
    weapon_.DamageBashing = 2.0f;
    weapon_.DamagePiercing = 1.0f;
    HitOutcome club = GetStrikeDamage(c, 1.0f);
    EXPECT_FLOAT_EQ(club.Bashing, 4.5f);  // (1 + 5 x 1 + 9) / 6 + 2
    EXPECT_FLOAT_EQ(club.Piercing, 0.0f);
}

// Skill over level 1 raises only part of the value: with d = 1.5 the 0.5 term becomes 0.75, and
// 0.75 + 0.125 + 0.25 = 1.125. Modes 3, 4 and 5 multiply the whole sum by 1.3.
TEST_F(CombatRolls, DodgeValueGrowsWithSkillAndSidewaysMovement) {
    DbCharacter c;
    c.Agility = c.Perception = c.Intelligence = 100.0f;
    c.SpeedMove = 2.0f;
    EXPECT_FLOAT_EQ(GetDodgeValue(c), 0.875f);  // 0.5 + 0.125 + 0.25
    gOverLevel[1] = 100.0f;                     // d = 1.5
    EXPECT_FLOAT_EQ(GetDodgeValue(c), 1.125f);
    gOverLevel[1] = 0.0f;
    for (int32_t mode : {3, 4, 5}) {
        gMotion.mode = mode;
        EXPECT_FLOAT_EQ(GetDodgeValue(c), 0.875f * 1.3f) << mode;
    }
    gMotion.mode = 1;
    EXPECT_FLOAT_EQ(GetDodgeValue(c), 0.875f);
}

// One case for RollDodge; an expected 0 means the attack was dodged, anything else is the hit
// fraction.
struct DodgeRow {
    const char* what;
    float agility;  // Perception and Intelligence 100 unless the agility is not positive
    float attack;
    int draw;
    float expected;
};

// The attack over the modified dodge value is p, and the attack lands when the draw is below p. A
// landed hit returns p held between 0.5 and 1.1: 0.2 / 0.74375 is about 0.27 and becomes 0.5. With
// p 0 and a draw of 0 the attack is still dodged, so a tie goes to the defender.
TEST_F(CombatRolls, DodgeRollAgainstTheDefendersDodgeValue) {
    // Dodge value 0.875, times DodgeModifier 0.85: 0.74375.
    const DodgeRow rows[] = {
        {"an attack of 0 is always dodged", 100, 0.0f, 0, 0.0f},
        {"an attack of 0 is dodged at the lowest draw too", 100, 0.0f, 32767, 0.0f},
        {"p above 1 always lands, at most 1.1", 100, 1.0f, 32767, 1.1f},
        {"p 0.672 at a draw of 0.6 lands", 100, 0.5f, FixedDraws::Of(0.6), 0.5f / 0.74375f},
        {"p 0.672 at a draw of 0.7 is dodged", 100, 0.5f, FixedDraws::Of(0.7), 0.0f},
        {"a weak hit is raised to 0.5", 100, 0.2f, 0, 0.5f},
        {"dodge value 0: an attack of 0 still dodges", 0, 0.0f, 0, 0.0f},
        {"dodge value 0: any other attack lands", 0, 0.3f, 32767, 1.1f},
        {"dodge value 0: a negative attack lands weakly", 0, -0.3f, 32767, 0.5f},
        {"a negative dodge value dodges a positive attack", -100, 0.3f, 32767, 0.0f},
    };
    for (const DodgeRow& row : rows) {
        SCOPED_TRACE(row.what);
        DbCharacter defender;
        defender.Agility = row.agility;
        if (row.agility > 0.0f) defender.Perception = defender.Intelligence = 100.0f;
        HitOutcome hit;
        hit.Attack = row.attack;
        FixedDraws draws{row.draw};
        const float result = RollDodge(defender, hit, draws);
        EXPECT_NEAR(result, row.expected, 1e-5f);
        EXPECT_TRUE(std::isfinite(result));
        // One draw is taken even where the outcome is already settled, which keeps the sequence of
        // later draws independent of the attack and dodge values.
        EXPECT_EQ(draws.Taken(), 1u);
    }
}

// A defender slower than the attacker's TopSpeed cannot block, and then no draw is used. Otherwise
// the chance is kept between 0.1 and 0.6, which the draws on either side of each bound pin down.
TEST_F(CombatRolls, BlockRollNeedsTheTopSpeedAndStaysWithinItsBounds) {
    DbCharacter defender;  // bare-handed: block speed 1.0 x SpeedStrike x 0.9
    defender.SpeedStrike = 1.0f;
    HitOutcome hit;
    hit.TopSpeed = 1.0f;
    FixedDraws none{0};
    EXPECT_FALSE(RollBlock(defender, hit, none));
    EXPECT_EQ(none.Taken(), 0u);

    // Just at the threshold the probability is raised to 0.1.
    hit.TopSpeed = 0.9f;
    // Block speed 0.9 equals TopSpeed 0.9, so equality is enough to be allowed a roll.
    FixedDraws low{FixedDraws::Of(0.09), FixedDraws::Of(0.11)};
    EXPECT_TRUE(RollBlock(defender, hit, low));
    EXPECT_FALSE(RollBlock(defender, hit, low));

    // Far above it the probability stops at 0.6.
    defender.SpeedStrike = 10.0f;
    hit.TopSpeed = 1.0f;
    FixedDraws high{FixedDraws::Of(0.59), FixedDraws::Of(0.61)};
    EXPECT_TRUE(RollBlock(defender, hit, high));
    EXPECT_FALSE(RollBlock(defender, hit, high));
}

// Each clip is a limit times one draw, with the limit capped at 1. Strike and defend use
// proficiency and Fluidity; dodge uses Fluidity alone, so it reaches 0.5 where the others reach
// 0.6.
TEST_F(CombatRolls, TimingClipsAreFractionsAndExactlyOneInRetreat) {
    DbCharacter c;
    c.Fluidity = 50.0f;
    gProficiency = 20.0f;
    FixedDraws top{32767, 32767, 32767, 0, 0, 0};
    EXPECT_NEAR(RollStrikeClip(c, A("STR_Slash"), top), 0.6f, 1e-6f);  // (0.5 x 20 + 50) x 0.01
    EXPECT_NEAR(RollDefendClip(c, top), 0.6f, 1e-6f);
    EXPECT_NEAR(RollDodgeClip(c, top), 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(RollStrikeClip(c, A("STR_Slash"), top), 0.0f);
    EXPECT_FLOAT_EQ(RollDefendClip(c, top), 0.0f);
    EXPECT_FLOAT_EQ(RollDodgeClip(c, top), 0.0f);

    c.Fluidity = 500.0f;
    FixedDraws again{32767, 32767, 32767};
    EXPECT_FLOAT_EQ(RollStrikeClip(c, A("STR_Slash"), again), 1.0f);
    EXPECT_FLOAT_EQ(RollDefendClip(c, again), 1.0f);
    EXPECT_FLOAT_EQ(RollDodgeClip(c, again), 1.0f);

    // In mode 3 the defend and dodge clips are 1 even with Fluidity 0, and the generator is left
    // untouched. The comparison is exact because no arithmetic should be involved.
    gMotion.mode = 3;
    c.Fluidity = 0.0f;
    FixedDraws retreat{0, 0};
    EXPECT_EQ(RollDefendClip(c, retreat), 1.0f);
    EXPECT_EQ(RollDodgeClip(c, retreat), 1.0f);
    EXPECT_EQ(retreat.Taken(), 0u);
}

// One case for TakeHit; r1 is the draw for piercing armour, r2 the one for bashing armour.
struct HitRow {
    const char* what;
    float fraction;
    uint8_t surprise;
    float sideSkill;  // proficiency over level 2 of "SKL_Defense"
    float piercingMin, piercingMax, bashingMin, bashingMax;
    int r1, r2;
    float damage;
};

// Armour soaks its minimum plus the draw's share of its maximum, so 2 and 4 soak 6 at the top
// draw, not 4. Damage is then (10 - 6 + 10) x 0.5 = 7. With surprise 1 and side skill 50 the soak
// grows to 8, giving (2 + 10) x 0.5 = 6. Each kind stops at 0 separately, so excess armour never
// heals.
TEST_F(CombatRolls, TakeHitSoaksWithArmourAndDealsTheRestAsDamage) {
    // Piercing 10 and Bashing 10; DamageModifier 0.5.
    const HitRow rows[] = {
        {"fraction 1, no armour", 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 10.0f},
        {"fraction 0.2 uses 0.5", 0.2f, 0, 0, 0, 0, 0, 0, 0, 0, 5.0f},
        {"piercing armour at its top draw", 1.0f, 0, 0, 2, 4, 0, 0, 32767, 0, 7.0f},
        {"a side blow widens the armour", 1.0f, 1, 50, 2, 4, 0, 0, 32767, 0, 6.0f},
        {"a front blow does not use the side skill", 1.0f, 0, 50, 2, 4, 0, 0, 32767, 0, 7.0f},
        {"bashing armour takes the second draw", 1.0f, 0, 0, 0, 0, 1, 5, 0, 32767, 7.0f},
        {"armour that soaks everything", 1.0f, 0, 0, 20, 0, 20, 0, 0, 0, 0.0f},
    };
    for (const HitRow& row : rows) {
        SCOPED_TRACE(row.what);
        gEffects.clear();
        gOverLevel[2] = row.sideSkill;
        DbCharacter c;
        c.Health = 50.0f;
        c.ACPiercingMin = row.piercingMin;
        c.ACPiercingMax = row.piercingMax;
        c.ACBashingMin = row.bashingMin;
        c.ACBashingMax = row.bashingMax;
        HitOutcome hit;
        hit.Piercing = hit.Bashing = 10.0f;
        // TakeHit takes the hit fraction from Attack, and values below 0.5 count as 0.5.
        hit.Attack = row.fraction;
        hit.Surprise = row.surprise;
        FixedDraws draws{row.r1, row.r2};
        EXPECT_EQ(TakeHit(c, hit, draws), row.damage > 0.0f);
        EXPECT_EQ(draws.Taken(), 2u);
        // Fully soaked hits still apply one effect, of magnitude 0. The assertion must stop the
        // test here, since the next lines index the first element.
        ASSERT_EQ(gEffects.size(), 1u);
        EXPECT_EQ(gEffects[0].operation, kEffectDamage);
        EXPECT_EQ(gEffects[0].mode, kModeInstant);
        EXPECT_EQ(gEffects[0].source, nullptr);
        EXPECT_NEAR(gEffects[0].magnitude, row.damage, 1e-5f);
        EXPECT_NEAR(c.Health, 50.0f - row.damage, 1e-5f);
    }

    // A damage effect that leaves Health as it was: no hit.
    gDamageDrains = false;
    DbCharacter c;
    c.Health = 50.0f;
    HitOutcome hit;
    hit.Piercing = hit.Bashing = 10.0f;
    FixedDraws draws;
    // The result reports whether Health really fell, not whether the computed damage was positive.
    EXPECT_FALSE(TakeHit(c, hit, draws));
}

// Names are matched with case, so "Unique" and "Hero" give 0 just as blank ones do. The role
// "story" adds 2.0 on top of the class and rank factor.
TEST_F(CombatRolls, RankFactorsByClassRankKindAndRole) {
    struct Row {
        const char* cls;
        const char* rank;
        float factor;
    };
    const Row rows[] = {
        {"unique", "hero", 1.0f}, {"boss", "expert", 0.5f}, {"leader", "grunt", 0.3f},
        {"common", "hero", 0.3f}, {"Unique", "Hero", 0.0f}, {"", "", 0.0f},
    };
    for (const Row& row : rows) {
        DbCharacter c;
        c.Class = A(row.cls);
        c.Rank = A(row.rank);
        EXPECT_NEAR(GetRankFactor(c), row.factor, 1e-6f) << row.cls << " " << row.rank;
        EXPECT_NEAR(GetLeaderRank(c), row.factor, 1e-6f);
        c.Role = A("story");
        EXPECT_NEAR(GetLeaderRank(c), row.factor + 2.0f, 1e-6f);
    }
    DbPlayer player;
    player.Role = A("story");
    EXPECT_FLOAT_EQ(GetLeaderRank(player), 4.0f);
}

// A newly made outcome is empty yet still counts as a hit; Reset gives it a HitFraction of 0.5,
// after which it is no longer empty. Blocking needs both the Blocked flag and a fraction strictly
// above 0.2.
TEST_F(CombatRolls, HitOutcomeQueries) {
    HitOutcome hit;
    EXPECT_TRUE(hit.IsEmptyHit());
    EXPECT_TRUE(hit.IsHit());
    hit.Reset();
    EXPECT_FLOAT_EQ(hit.HitFraction, 0.5f);
    EXPECT_FALSE(hit.IsEmptyHit());

    hit.Blocked = 1;
    hit.HitFraction = 0.2f;
    EXPECT_FALSE(hit.IsBlockableHit());
    hit.HitFraction = 0.21f;
    EXPECT_TRUE(hit.IsBlockableHit());
    hit.Blocked = 0;
    EXPECT_FALSE(hit.IsBlockableHit());

    struct Row {
        const char* outcome;
        float rest, soak;
        bool isHit;
    };
    // The lower-case "hit" gets the same factors as "Hit", because unknown outcomes fall through
    // to those values, but IsHit demands the exact text.
    const Row rows[] = {
        {"HitMissed", 1.2f, 0.25f, false}, {"HitBlocked", 0.8f, 0.5f, false},
        {"HitSoaked", 0.7f, 0.75f, false}, {"Hit", 0.7f, 1.0f, true},
        {"hit", 0.7f, 1.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.outcome);
        hit.Outcome = A(row.outcome);
        EXPECT_NEAR(hit.RestFactor(0.3f), row.rest, 1e-6f);
        EXPECT_FLOAT_EQ(hit.SoakFactor(), row.soak);
        EXPECT_EQ(hit.IsHit(), row.isHit);
    }
}

// Neither input decides alone: priority 2 forbids dodging and recovering in mode 0 but allows both
// in mode 1. Dodging and recovering also differ, as priority 8 and modes 4 and 5 allow only
// recovery. Mode 2 slows the strike to 0.9 when travelling and leaves it at 1.0 otherwise.
TEST_F(CombatRolls, MotionPermissionsByPriorityAndMode) {
    struct Row {
        int32_t priority, mode;
        uint8_t travelling;
        bool notAttacking, canDodge, canRecover;
        float factor;
    };
    const Row rows[] = {
        {0, 0, 0, true, true, true, 1.0f},   {2, 1, 0, false, true, true, 1.0f},
        {2, 0, 0, true, false, false, 1.0f}, {4, 1, 0, false, false, false, 1.0f},
        {6, 2, 0, true, false, false, 1.0f}, {7, 0, 0, true, true, true, 1.0f},
        {8, 0, 0, true, false, true, 1.0f},  {9, 0, 0, true, false, false, 1.0f},
        {10, 2, 0, true, true, true, 1.0f},  {0, 3, 0, true, false, false, 0.7f},
        {0, 4, 0, true, false, true, 0.85f}, {0, 5, 1, true, false, true, 0.85f},
        {0, 2, 1, true, true, true, 0.9f},   {0, 1, 1, false, true, true, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.priority) + " in mode " + std::to_string(row.mode));
        CombatMotion motion;
        motion.runningPriority = row.priority;
        motion.mode = row.mode;
        motion.travelling = row.travelling;
        EXPECT_EQ(motion.IsNotAttacking(), row.notAttacking);
        EXPECT_EQ(motion.CanDodge(), row.canDodge);
        EXPECT_EQ(motion.CanRecover(), row.canRecover);
        EXPECT_FLOAT_EQ(motion.StrikeSpeedFactor(), row.factor);
    }
}

// Sets every rules constant to zero, so each divisor taken from the rules is 0, and checks that no
// roll yields infinity or NaN, bare-handed or armed.
TEST_F(CombatRolls, ZeroedRulesAndABlankCharacterGiveFiniteRolls) {
// RULES_CONSTANTS expands this once per constant, so constants added to that list are zeroed here
// without a change to the test.
#define ZERO_RULES_CONSTANT(section, type, key, value) key = type();
    RULES_CONSTANTS(ZERO_RULES_CONSTANT)
#undef ZERO_RULES_CONSTANT
    for (DbObject* held : {static_cast<DbObject*>(nullptr), static_cast<DbObject*>(&weapon_)}) {
        // Made outside the draw loop, so Health carries the damage of earlier draws and a
        // non-finite value would persist.
        DbCharacter c;
        c.Weapon = held;
        for (int draw : {0, 16383, 32767}) {
            // Enough for one pass: one draw each for dodge, block and the three clips, and two for
            // TakeHit.
            FixedDraws draws{draw, draw, draw, draw, draw, draw, draw, draw};
            const float speed = GetWeaponSpeed(c, 0.0f);
            HitOutcome hit = GetStrikeDamage(c, speed);
            for (float value :
                 {speed, hit.Attack, hit.Piercing, hit.Bashing, hit.Speed, GetDodgeValue(c),
                  RollDodge(c, hit, draws), RollStrikeClip(c, A("STR_Slash"), draws),
                  RollDefendClip(c, draws), RollDodgeClip(c, draws)}) {
                EXPECT_TRUE(std::isfinite(value));
            }
            (void)RollBlock(c, hit, draws);
            // Replaces the attack computed under zeroed rules with a full-strength fraction before
            // the hit is taken.
            hit.Attack = 1.0f;
            (void)TakeHit(c, hit, draws);
            EXPECT_TRUE(std::isfinite(c.Health));
            // Must stop the test when nothing was recorded, as calling back() on an empty vector
            // is undefined.
            ASSERT_FALSE(gEffects.empty());
            EXPECT_TRUE(std::isfinite(gEffects.back().magnitude));
        }
    }
}

}  // namespace
