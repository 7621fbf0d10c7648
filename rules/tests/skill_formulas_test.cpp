/*
 * Checks the rules formulas for shop item values, spell costs and effects, burglary, harvesting
 * and gems. A fixture replaces the character queries and the applyMagic hook with fakes: a test
 * writes what a character knows into gKnows, calls a formula on records it builds itself, and
 * reads landed effects back from gLanded. That state, the rules constants and the world level
 * outlive a single test, so they are set afresh before each one. Many tests walk a table whose
 * first column names the case in a failure message. The spell tests extend the fixture with a
 * six-slot spell whose effect list must be built before it is cast.
 */
#include "rules/skill_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_world.h"
#include "database/script_query.h"
#include "rules/game_episode.h"
#include "rules/magic_table.h"
#include "rules/record_effects.h"
#include "rules/rules_constants.h"
#include "rules/tests/fixed_draws.h"
#include "testing/atoms.h"
#include "world/placed_proxy.h"
#include "world/world_hooks.h"

namespace {

using test_support::A;
using test_support::Atoms;
using test_support::FixedDraws;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// What the fake character services answer: a proficiency and an ability
// level for one ability name, the proficiency over level 3 of harvesting.
struct Knowledge {
    const char* ability = "";
    float proficiency = 0.0f;
    // Level 0 means the skill is not known, which makes GetBurglaryTurns answer -1. Level 1 with
    // proficiency 0 is enough to work on a lock.
    int32_t level = 0;
    // Answered for SKL_Harvesting at level 3 whatever `ability` says, so a test can set it without
    // naming a skill.
    float overLevel3 = 0.0f;
};
// At namespace scope because the fake services are lambdas without captures. Tests assign it with
// braces in member order, and a member left out goes back to its default.
Knowledge gKnows;

// One effect that landed: on whom, and the copy as it arrived.
struct Landed {
    DbObject* recipient;
    // Held by value, since the hook is handed a pointer and the tests look at the effect after the
    // cast has returned.
    MagicEffect effect;
};
std::vector<Landed> gLanded;

// A placed world object with a "mass".
class Body : public PlacedProxy {
public:
    explicit Body(float mass) : mass_(mass) {}
    // Any name other than "mass" answers 0, so a formula that asks for a different shape value
    // sees a body without mass.
    float GetShapeValue(Atom name) override { return name.IsText("mass") ? mass_ : 0.0f; }

private:
    float mass_;
};

// Isolates the tests from each other: the service tables and the world level are saved and put
// back, while the rules constants are reset to their defaults on both sides of a test.
class SkillFormulas : public ::testing::Test {
protected:
    void SetUp() override {
        // The saves have to come before the fakes go in below, or TearDown would put the fakes
        // back.
        savedQueries_ = GetCharacterQueryServices();
        savedHooks_ = GetWorldHooks();
        savedWorldLevel_ = WorldLevel;
        // The expected numbers in the tables are worked out from default constants, except where a
        // test sets a rules value itself.
        TheRulesConstants = RulesConstants();
        MagicTable::Load(nullptr);
        WorldLevel = 0.0f;
        gKnows = Knowledge();
        gLanded.clear();
        CharacterQueryServices& queries = GetCharacterQueryServices();
        // Answers for the one known ability and 0 for others, so a formula that asks for the wrong
        // skill loses its bonus and misses the expected number.
        queries.getProficiency = [](DbCharacter*, Atom ability) {
            return ability.IsText(gKnows.ability) ? gKnows.proficiency : 0.0f;
        };
        queries.getAbilityLevel = [](DbCharacter*, Atom ability) {
            return ability.IsText(gKnows.ability) ? gKnows.level : 0;
        };
        queries.getProficiencyOverLevel = [](DbCharacter*, Atom ability, int32_t level) {
            return ability.IsText("SKL_Harvesting") && level == 3 ? gKnows.overLevel3 : 0.0f;
        };
        // Records the effect instead of applying it. The recipient's statistics therefore stay
        // unchanged between casts, and gLanded keeps the order in which the effects arrived.
        GetWorldHooks().applyMagic = [](DbObject* record, const MagicEffect* effect) {
            gLanded.push_back({record, *effect});
        };
    }
    void TearDown() override {
        GetCharacterQueryServices() = savedQueries_;
        GetWorldHooks() = savedHooks_;
        WorldLevel = savedWorldLevel_;
        TheRulesConstants = RulesConstants();
    }

    // Gives the record a proxy, which is what puts it in the world. A record that was never passed
    // here has no position or mass, and the harvesting and gem tests use that as a case of its
    // own.
    static void Place(DbObject& record, const Vec3& position, float mass = 0.0f) {
        auto* body = new Body(mass);
        body->position = position;
        record.SetProxy(body);
    }

    CharacterQueryServices savedQueries_;
    WorldHooks savedHooks_;
    float savedWorldLevel_ = 0.0f;
};

// ---- item values

TEST_F(SkillFormulas, ItemValuesInAShop) {
    DbShop shop;
    shop.ValueMagicLit = 2.0f;
    shop.ValueMagicAlc = 3.0f;
    // Pairs with ValueMaterials by position: iron is worth 2 and wood 4 per unit of weight, while
    // index 2 lies past the end of the values and counts as 0.
    shop.TradeMaterials = Atoms({"iron", "wood", "silk"});
    *shop.ValueMaterials.AppendOne() = 2.0f;
    *shop.ValueMaterials.AppendOne() = 4.0f;  // "silk" has no value entry

    DbTrinket common;
    common.Class = A("common");
    common.Power = 10.0f;
    *common.ModFactors.AppendOne() = 5.0f;  // ignored for a common item
    // Magic value: (Power 10 + factors 1 + 2) x ValueMagicLit 2 = 26. The base value stays at 20
    // as for the common trinket, so the factors do not enter it.
    DbTrinket rare;
    rare.Class = A("rare");
    rare.Power = 10.0f;
    *rare.ModFactors.AppendOne() = 1.0f;
    *rare.ModFactors.AppendOne() = 2.0f;
    rare.Craft = 25.0f;
    DbFocus focus;
    focus.Class = A("magic");
    focus.FocusAmplifier = 10.0f;
    focus.PowerAmplifier = 10.0f;
    focus.RangeAmplifier = 10.0f;
    focus.Craft = 30.0f;
    DbReagent reagent;
    reagent.Power = 4.0f;
    reagent.Craft = 30.0f;
    DbGem gem;
    gem.Brilliance = 50.0f;
    gem.Purity = 20.0f;
    gem.Craft = 30.0f;
    // Base value: bashing 3 x Grip 2 + piercing 4 x Balance 5 = 26. Material value: the mean of
    // iron 2 and wood 4, times weight 3, gives 9; "bone" is not traded and does not lower the
    // mean.
    DbWeapon weapon;
    weapon.DamageBashing = 3.0f;
    weapon.Grip = 2.0f;
    weapon.DamagePiercing = 4.0f;
    weapon.Balance = 5.0f;
    weapon.Materials = Atoms({"iron", "wood", "bone"});
    weapon.Weight = 3.0f;
    weapon.Craft = 30.0f;
    // Base value is the sum of the armour values, 2 + 3 = 5. With Craft 0 the lore starts at -30,
    // as for the common trinket, and the spheres 1 + 2 + 3 raise it to -24. Lore may thus be
    // negative.
    DbClothing cloak;
    cloak.ACPiercing = 2.0f;
    cloak.ACBashing = 3.0f;
    cloak.Materials = Atoms({"silk"});
    cloak.Weight = 10.0f;
    cloak.SphereSolar = 1.0f;
    cloak.SphereLunar = 2.0f;
    cloak.SphereTerran = 3.0f;
    DbUtility lamp;
    lamp.Class = A("unique");
    lamp.Craft = 2.0f;
    lamp.SphereTerran = 6.0f;
    lamp.KnownDescFlags = 0xB;  // bits 0, 1 and 3: two of the first three
    lamp.Materials = Atoms({"cotton"});
    lamp.Weight = 5.0f;
    DbArrow arrow;
    arrow.Craft = 30.0f;
    DbPotion potion;
    potion.Class = A("rare");
    potion.Craft = 26.0f;
    potion.SphereLunar = 1.0f;
    potion.KnownDescFlags = 4;

    const struct {
        const char* what;
        const DbItem& item;
        float lit, alc, base, material, lore;
    } rows[] = {
        {"a common trinket: its power only", common, 20, 0, 20, 0, -30},
        {"a rare trinket: power and factors", rare, 26, 0, 20, 0, 0},
        {"a focus: its amplifiers", focus, 20, 0, 0, 0, 0},
        {"a reagent", reagent, 0, 12, 0, 0, 0},
        {"a gem", gem, 0, 300, 0, 0, 0},
        {"a weapon of two traded materials", weapon, 0, 0, 26, 9, 0},
        {"clothing of a material without value", cloak, 0, 0, 5, 0, -24},
        {"a unique utility of no traded material", lamp, 0, 0, 10, 0, 1250},
        {"an arrow", arrow, 0, 0, 10, 0, 0},
        {"a rare potion", potion, 0, 0, 0, 0, 3 + 50 + 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FLOAT_EQ(GetMagicValueLit(shop, row.item), row.lit);
        EXPECT_FLOAT_EQ(GetMagicValueAlc(shop, row.item), row.alc);
        EXPECT_FLOAT_EQ(GetBaseValue(shop, row.item), row.base);
        EXPECT_FLOAT_EQ(GetMaterialValue(shop, row.item), row.material);
        EXPECT_FLOAT_EQ(GetLoreValue(shop, row.item), row.lore);
    }
}

// ---- spells

TEST_F(SkillFormulas, TheStaminaLimitCostDividesByTheHeldConsistence) {
    // The divisor is Consistence held between the two rules limits, with the lower limit itself
    // never below 0.2. The lower limit wins when the maximum lies under it, and values that are
    // not numbers end at 0.2. A burn of 6 thus costs 6 / 3 = 2 for Consistence 10 and at most 6 /
    // 0.2 = 30 with these minimums.
    const struct {
        const char* what;
        float consistence, min, max;
        float divisor;
    } rows[] = {
        {"Consistence 10 is held at 3", 10, 0.2f, 3, 3},
        {"Consistence 1.5 as it is", 1.5f, 0.2f, 3, 1.5f},
        {"Consistence 0 is held at 0.2", 0, 0.2f, 3, 0.2f},
        {"a rules minimum of 0", 0, 0, 3, 0.2f},
        {"a negative rules minimum", 0, -1, 3, 0.2f},
        {"a minimum that is not a number", 0, kNaN, 3, 0.2f},
        {"a maximum of 0", 10, 0.2f, 0, 0.2f},
        {"Consistence that is not a number", kNaN, 0.2f, 3, 0.2f},
        {"a rules minimum of 1", 0.5f, 1, 3, 1},
    };
    DbSpell spell;
    spell.StaminaLimitBurn = 6.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Set before the call, because the limits are rules values that the cost formula reads,
        // not arguments.
        ConsistencyMin = row.min;
        ConsistencyMax = row.max;
        DbCharacter caster;
        caster.Consistence = row.consistence;
        const float cost = GetStaminaLimitCost(spell, caster);
        EXPECT_TRUE(std::isfinite(cost));
        EXPECT_FLOAT_EQ(cost, 6.0f / row.divisor);
    }
}

// A spell with an effect in every slot, effect i of power i + 1 (each on its
// own statistic) and the thresholds 10, 20 and 30.
class SpellEffects : public SkillFormulas {
protected:
    // The base fixture goes first, so that the spell is built under default constants and with the
    // fakes in place.
    void SetUp() override {
        SkillFormulas::SetUp();
        spell_.SetId(A("SPE_Test"));
        const char* fields[] = {"Strength",     "Agility", "Willpower",
                                "Intelligence", "Health",  "Stamina"};
        AtomArray* macros[] = {&spell_.EffectMacro_0, &spell_.EffectMacro_1, &spell_.EffectMacro_2,
                               &spell_.EffectMacro_3, &spell_.EffectMacro_4, &spell_.EffectMacro_5};
        // Index i must be slot i in all three arrays: the power i + 1 is the mark by which Slots()
        // later tells which slot an effect came from.
        float* powers[] = {&spell_.EffectPower_0, &spell_.EffectPower_1, &spell_.EffectPower_2,
                           &spell_.EffectPower_3, &spell_.EffectPower_4, &spell_.EffectPower_5};
        for (int i = 0; i < 6; ++i) {
            *macros[i] = Atoms({"u", "f", "wear", "modulate", "p", "+", fields[i], "X"});
            *powers[i] = static_cast<float>(i + 1);
        }
        // Slots 1 to 3 have thresholds; slots 0, 4 and 5 have none and land at any craft.
        spell_.Threshold_1 = 10.0f;
        spell_.Threshold_2 = 20.0f;
        spell_.Threshold_3 = 30.0f;
        // Turns the macros and powers into the effect list that a cast goes through, so it has to
        // follow the loop above. A spell without this step lands nothing.
        RebuildSpellEffects(spell_);
        // Stretches the duration of landed effects: a Persistence of 2 doubles it.
        caster_.Persistence = 2.0f;
    }

    // The slots that landed, by the power of their effects.
    static std::vector<int> Slots() {
        // Subtracting 1 undoes the power i + 1, so base 5 is slot 4. The result keeps the order of
        // arrival, which makes the comparisons check order as well as choice.
        std::vector<int> out;
        for (const Landed& landed : gLanded)
            out.push_back(static_cast<int>(landed.effect.base) - 1);
        return out;
    }
    // The magnitude of a modulation of strength 1 for a percentage.
    static float Magnitude(float percent, int slot) {
        // For slot 1 at 20 percent: (20 x 0.01 x 0.5 + 0.25) x 2 = 0.7. Even 0 percent leaves a
        // quarter of the power.
        return (percent * 0.01f * 0.5f + 0.25f) * static_cast<float>(slot + 1);
    }

    DbSpell spell_;
    DbCharacter caster_;
    DbCharacter target_;
};

// Craft is WFTerran 20 + proficiency 5 = 25, and power adds FTerran 5 for 30. Slot 3 with
// threshold 30 stays out although the power would reach it, which shows that craft alone chooses
// the slots. The magnitude then uses power minus the slot's threshold: slot 2 gets 30 - 20 = 10
// percent, so (0.05 + 0.25) x 3 = 0.9.
TEST_F(SpellEffects, OnOneselfTheCraftChoosesTheSlotsAndThePowerTheirMagnitudes) {
    caster_.WFTerran = 20.0f;
    caster_.FTerran = 5.0f;
    gKnows = {"SPE_Test", 5.0f};  // c = 25, P = 30
    EXPECT_TRUE(ApplyEffects(spell_, caster_));
    EXPECT_EQ(Slots(), (std::vector<int>{0, 1, 2, 4, 5}));
    const float thresholds[] = {0, 10, 20, 30, 0, 0};
    // Read from the spell's own list, as the reference for the landed copies, whose duration is
    // multiplied by Persistence.
    const float duration = (*FindRecordEffects(&spell_))[0].duration;
    for (const Landed& landed : gLanded) {
        const int slot = static_cast<int>(landed.effect.base) - 1;
        SCOPED_TRACE(slot);
        EXPECT_EQ(landed.recipient, &caster_);
        EXPECT_FLOAT_EQ(landed.effect.magnitude, Magnitude(30.0f - thresholds[slot], slot));
        EXPECT_FLOAT_EQ(landed.effect.duration, duration * 2.0f);
    }
    // The spell's own effects stay as they were built.
    EXPECT_FLOAT_EQ((*FindRecordEffects(&spell_))[0].magnitude, 0.0f);
}

// Craft is the sphere's WF minus the target's resistance, held at 0; power is that craft plus F,
// times an alignment factor of 1 + |alignment| / 400 with alignment held to 100. Good alignment
// helps a spell on oneself, evil an aimed one: -40 gives 15 + 5 = 20, then x 1.1 = 22. At
// resistance 50 the craft is 0 before F is added, so the power is still 5.
TEST_F(SpellEffects, TheSphereAlignmentAndResistanceShapeTheCast) {
    const struct {
        const char* what;
        const char* sphere;
        float alignment;
        float resistance;  // of the target; none when negative
        float craft, power;
    } rows[] = {
        // F 5 / WF 20 lunar, F 1 / WF 2 solar, F 3 / WF 4 terran.
        {"lunar on oneself", "lunar", 0, -1, 20, 25},
        {"solar on oneself", "solar", 0, -1, 2, 3},
        {"another word is terran", "ember", 0, -1, 4, 7},
        {"good alignment strengthens a self spell", "lunar", 100, -1, 20, 25 * 1.25f},
        {"alignment beyond 100 counts 100", "lunar", 400, -1, 20, 25 * 1.25f},
        {"evil alignment does not weaken it", "lunar", -100, -1, 20, 25},
        {"resistance lessens an aimed spell", "lunar", 0, 5, 15, 20},
        {"evil alignment strengthens an aimed spell", "lunar", -40, 5, 15, 20 * 1.1f},
        {"the craft never falls below 0", "lunar", 0, 50, 0, 5},
        {"alignment that is not a number counts 0", "lunar", kNaN, 0, 20, 25},
    };
    caster_.FLunar = 5.0f;
    caster_.WFLunar = 20.0f;
    caster_.FSolar = 1.0f;
    caster_.WFSolar = 2.0f;
    caster_.FTerran = 3.0f;
    caster_.WFTerran = 4.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        spell_.Sphere = A(row.sphere);
        caster_.Alignment = row.alignment;
        target_.RLunar = row.resistance;
        // A null target means a spell on oneself, which changes both the resistance and the side
        // of alignment that helps. The negative RLunar set above is then not looked at.
        const SpellPower cast =
            GetSpellPower(spell_, caster_, row.resistance >= 0 ? &target_ : nullptr);
        EXPECT_FLOAT_EQ(cast.craft, row.craft);
        EXPECT_FLOAT_EQ(cast.power, row.power);
    }
}

// Craft is 25 - 5 = 20. A threshold equal to the craft counts as reached, so slot 2 lands and slot
// 3 with 30 does not.
TEST_F(SpellEffects, AnAimedSpellLandsOnACharacterOnly) {
    caster_.WFTerran = 25.0f;
    target_.RTerran = 5.0f;  // c = 20: threshold 20 is reached
    EXPECT_TRUE(ApplyEffectsTo(spell_, caster_, &target_));
    EXPECT_EQ(Slots(), (std::vector<int>{0, 1, 2, 4, 5}));
    for (const Landed& landed : gLanded)
        EXPECT_EQ(landed.recipient, &target_);

    // The list grows with every cast, so it must be emptied before checking that nothing landed.
    gLanded.clear();
    DbProp chest;
    // The result is true although nothing lands on a prop or on null, so callers cannot take it as
    // a sign that an effect arrived.
    EXPECT_TRUE(ApplyEffectsTo(spell_, caster_, &chest));
    EXPECT_TRUE(ApplyEffectsTo(spell_, caster_, nullptr));
    EXPECT_TRUE(gLanded.empty());

    // A spell whose list was never built lands nothing.
    DbSpell bare;
    EXPECT_TRUE(ApplyEffects(bare, caster_));
    EXPECT_TRUE(gLanded.empty());
}

// ---- lock breaking and picking

TEST_F(SkillFormulas, BurglaryTurns) {
    // Disabling takes (LockLevel + 40 x world level - bonus) x 0.3125 turns, shattering (Toughness
    // + 30 x world level - blow) / blow. Either is truncated and held between 1 and ClipBurglary,
    // and the 1 wins when the clip is lower. Converting a float beyond the int32 range is
    // undefined in C++, so the 1e30 row depends on the limit being applied before the conversion.
    // For shattering at world level 0.5: (0 + 15 - 3) / 3 = 4.
    const struct {
        const char* what;
        const char* verb;
        const char* known;  // the skill the character knows
        float toughness, lockLevel, worldLevel;
        int32_t clip;
        int32_t turns;
    } rows[] = {
        {"another verb", "Open", "SKL_Shatter", 0, 0, 0, 6, -1},
        {"without the skill", "Disable", "SKL_Shatter", 0, 100, 0, 6, -1},
        {"a lock easier than the bonus takes 1", "Disable", "SKL_Disable", 0, 1, 0, 6, 1},
        {"(10 - 0) x 0.3125 truncates to 3", "Disable", "SKL_Disable", 0, 10, 0, 6, 3},
        {"the skill's own name as the verb", "SKL_Disable", "SKL_Disable", 0, 10, 0, 6, 3},
        {"the world level adds 40 a level", "Disable", "SKL_Disable", 0, 0, 0.25f, 6, 3},
        {"a very hard lock takes ClipBurglary", "Disable", "SKL_Disable", 0, 1e6f, 0, 6, 6},
        {"an infinite lock", "Disable", "SKL_Disable", 0, kInf, 0, 6, 6},
        {"a lock level that is not a number", "Disable", "SKL_Disable", 0, kNaN, 0, 6, 6},
        {"beyond the int32 range with a large clip", "Disable", "SKL_Disable", 0, 1e30f, 0,
         2147483647, 2147483647},
        {"a clip below 1 still takes 1", "Disable", "SKL_Disable", 0, 1e6f, 0, 0, 1},
        {"(12 - 3) / 3 shatters in 3", "Shatter", "SKL_Shatter", 12, 0, 0, 6, 3},
        {"the shatter skill's name", "SKL_Shatter", "SKL_Shatter", 12, 0, 0, 6, 3},
        {"the world level adds 30 a level", "Shatter", "SKL_Shatter", 0, 0, 0.5f, 6, 4},
        {"a blow beyond the toughness", "Shatter", "SKL_Shatter", 2, 0, 0, 6, 1},
    };
    // Shatter: only the proficiency counts (no blow bonus); disable: none.
    ShatterBonusDamage = 0.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Level 1 makes the skill known. The name goes through std::string because == on two char
        // pointers would compare addresses. The 3 is the whole blow when shattering, and the 0
        // leaves disabling without a bonus.
        gKnows = {row.known, std::string(row.known) == "SKL_Shatter" ? 3.0f : 0.0f, 1};
        DbProp door;
        door.Toughness = row.toughness;
        door.LockLevel = row.lockLevel;
        WorldLevel = row.worldLevel;
        ClipBurglary = row.clip;
        DbCharacter thief;
        EXPECT_EQ(GetBurglaryTurns(door, thief, A(row.verb)), row.turns);
    }
}

TEST_F(SkillFormulas, PickingUsesIntelligenceAndAgilityAndShatteringTheBlow) {
    gKnows = {"SKL_Disable", 2.0f, 1};
    DbProp door;
    door.LockLevel = 30.0f;
    DbCharacter thief;
    thief.Intelligence = 12.0f;
    thief.Agility = 4.0f;  // bonus 16 x 0.25 + 2 = 6: (30 - 6) x 0.3125 = 7.5
    // Must stay above 7.5, so that the 7 comes from truncation and not from the clip.
    ClipBurglary = 10;
    EXPECT_EQ(GetBurglaryTurns(door, thief, A("Disable")), 7);

    // A stronger blow breaks faster.
    gKnows = {"SKL_Shatter", 0.0f, 1};
    door.Toughness = 60.0f;
    // High enough to keep the two results apart: if both were held at the clip they would be equal
    // and the comparison would fail.
    ClipBurglary = 100;
    DbCharacter weak;
    DbCharacter strong;
    strong.Strength = 500.0f;
    EXPECT_LT(GetBurglaryTurns(door, strong, A("Shatter")),
              GetBurglaryTurns(door, weak, A("Shatter")));
}

// ---- harvesting and the gems

TEST_F(SkillFormulas, WhoCanBeHarvested) {
    // A living victim of no higher level can be taken at full health. A stronger one must be below
    // a health ratio of (harvester + 0.1) / (victim + 0.1), or below HealthMin if that is higher:
    // 4.1 / 9.1 is 0.4505, between the healths 45 and 46. A victim level of -0.1 makes the divisor
    // 0, and the harvester's -5 keeps that victim the stronger one, so the ratio is really asked
    // for.
    const struct {
        const char* what;
        float harvesterLevel, proficiency, victimLevel, health;
        int32_t dead;
        bool expected;
    } rows[] = {
        {"a dead victim", 10, 0, 1, 0, 1, false},
        {"a weaker victim at full health", 10, 0, 5, 100, 0, true},
        {"an equal victim at full health", 9, 0, 9, 100, 0, true},
        {"proficiency raises the level", 4, 100, 9, 100, 0, true},
        {"a stronger victim below the ratio 4.1 / 9.1", 4, 0, 9, 45, 0, true},
        {"a stronger victim at the ratio", 4, 0, 9, 46, 0, false},
        {"below HealthMin", 0, 0, 9, 19.9f, 0, true},
        {"at HealthMin", 0, 0, 9, 20, 0, false},
        {"a victim level of -0.1 gives HealthMin", -5, 0, -0.1f, 19.9f, 0, true},
        {"a victim level of -0.1 at HealthMin", -5, 0, -0.1f, 20, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        gKnows = {"SKL_Harvesting", row.proficiency, 0};
        DbCharacter harvester;
        harvester.Level = row.harvesterLevel;
        DbCharacter victim;
        victim.Level = row.victimLevel;
        victim.Health = row.health;
        victim.IsDead = row.dead;
        EXPECT_EQ(CanBeHarvestedBy(victim, harvester), row.expected);
    }
}

// Both characters keep equal default levels, so nothing but distance can refuse the harvest here.
TEST_F(SkillFormulas, HarvestingReachesFartherWithTheSkillsLevel) {
    DbCharacter harvester;
    DbCharacter victim;
    Place(harvester, Vec3(0, 0, 0));
    // Only one of the two in the world: no range.
    EXPECT_TRUE(CanBeHarvestedBy(victim, harvester));
    Place(victim, Vec3(400, 0, 0));
    EXPECT_FALSE(CanBeHarvestedBy(victim, harvester));  // 300
    // Proficiency stays at 0, so the gain from 300 to 500 comes from the skill's level alone.
    gKnows = {"SKL_Harvesting", 0.0f, 1};
    EXPECT_TRUE(CanBeHarvestedBy(victim, harvester));  // 500
    Place(victim, Vec3(500, 0, 0));
    EXPECT_TRUE(CanBeHarvestedBy(victim, harvester));  // equal is in range
}

// Three bands of brilliance show: 95 takes unique monsters of any mass, 92 takes any mass but no
// unique monster, and 50 refuses unique monsters and also limits the mass, with 5000 itself still
// fitting.
TEST_F(SkillFormulas, WhatFitsIntoAGem) {
    const struct {
        const char* what;
        float brilliance;
        const char* monsterClass;
        float mass;  // none: not in the world
        bool expected;
    } rows[] = {
        {"a brilliance of 95 takes a unique monster", 95, "unique", 1e9f, true},
        {"92 never takes a unique monster", 92, "unique", -1, false},
        {"92 ignores the mass", 92, "common", 1e9f, true},
        {"50 takes a mass of 5000", 50, "common", 5000, true},
        {"50 refuses a mass above 5000", 50, "common", 5001, false},
        {"without a world object the mass is not asked", 50, "common", -1, true},
        {"below 90 a unique monster stays out", 50, "unique", 10, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DbCharacter monster;
        monster.Class = A(row.monsterClass);
        // A negative mass leaves the monster without a proxy, unlike a mass of 0, which would
        // place it.
        if (row.mass >= 0) Place(monster, Vec3(), row.mass);
        DbCharacter harvester;
        DbGem gem;
        gem.Brilliance = row.brilliance;
        EXPECT_EQ(FitsInGem(monster, harvester, gem), row.expected);
    }
}

// Success is 0.5 + draw x proficiency / 100, with the proficiency over level 3 held at 0 or more:
// 50 with a half draw gives 0.5 + 0.25 = 0.75. At 100 the answer is 1 without taking a draw, which
// the last column checks, since an extra draw would shift the random numbers that follow.
TEST_F(SkillFormulas, HarvestSuccessAndTheGemsNumbers) {
    const struct {
        const char* what;
        float overLevel3;
        int draw;
        float expected;
        size_t draws;
    } rows[] = {
        {"no proficiency above level 3", 0, 32767, 0.5f, 1},
        {"100 above level 3 always works", 100, 0, 1.0f, 0},
        {"50 and a full draw", 50, 32767, 1.0f, 1},
        {"50 and a half draw", 50, FixedDraws::Of(0.5), 0.75f, 1},
        {"a negative proficiency stays at 0.5", -50, 32767, 0.5f, 1},
        {"a proficiency that is not a number", kNaN, 32767, 0.5f, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        gKnows.overLevel3 = row.overLevel3;
        FixedDraws draws({row.draw});
        DbCharacter harvester;
        // Compared with a tolerance because a draw is a whole number up to 32767 and cannot be
        // exactly one half.
        EXPECT_NEAR(RollHarvestSuccess(harvester, draws), row.expected, 1e-4f);
        EXPECT_EQ(draws.Taken(), row.draws);
    }

    DbCharacter monster;
    monster.Level = 3.5f;
    // 25 per level, truncated: 3.5 x 25 = 87.5 becomes 87. A level that is not a number costs 0.
    EXPECT_EQ(GetResurrectionCost(monster), 87);
    monster.Level = kNaN;
    EXPECT_EQ(GetResurrectionCost(monster), 0);
    DbGem gem;
    gem.Purity = 50.0f;
    EXPECT_FLOAT_EQ(GetGemHealing(gem), 0.2f);
}

}  // namespace
