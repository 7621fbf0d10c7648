/*
 * Checks how a modifier turns a character's values into a percentage, and how that percentage
 * moves a cost or a reward between its minimum and maximum. The tests set the hero's values and
 * the modifier's divisors by hand, then call ModifierRules directly. Abilities come from the map
 * of the fixture, attributes from the hero record. The "rnd" operator draws from the global random
 * generator, whose state is therefore saved before each test and put back after it.
 */
#include "rules/logic_modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/random.h"
#include "rules/tests/logic_fixture.h"

namespace {

using logic_test::A;
using logic_test::Record;

class ModifierTest : public logic_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        modifier_ = Record<DbModifier>("MOD_SKILL");
        ASSERT_TRUE(modifier_);
        savedRandom_ = RandomState();
    }
    void TearDown() override {
        // The generator outlives the test, so the seeds used here must not carry over into tests
        // that run later.
        SetRandomState(savedRandom_);
        LogicTest::TearDown();
    }
    DbModifier* modifier_ = nullptr;
    uint32_t savedRandom_ = 0;
};

// Each value is divided by its divisor, the terms are summed, and only then is the fraction
// dropped. In the combined row 2.5 + 2.5 + 1.5 = 6.5 gives 6 points and 60 %; cutting each term
// first would give 5 points and 50 %.
TEST_F(ModifierTest, ThePercentageCountsWholePointsOfTheSum) {
    struct Row {
        const char* what;
        float strength, contribST, lore, loreDivisor, perception, perceptionUnit;
        float pointPercents;
        float percent;
    };
    const Row rows[] = {
        {"a sum of 7.9 gives 7 points", 7.9f, 1.0f, 0, 0, 0, 0, 10.0f, 70.0f},
        {"a value below its divisor counts nothing", 0.9f, 1.0f, 0, 0, 0, 0, 10.0f, 0.0f},
        {"a divisor below 1.0 switches its term off", 50.0f, 0.5f, 0, 0, 0, 0, 10.0f, 0.0f},
        {"ability, property and attribute add up", 10.0f, 4.0f, 250.0f, 100.0f, 30.0f, 20.0f, 10.0f,
         60.0f},  // 2.5 + 2.5 + 1.5 = 6.5
        {"a property below its unit", 0, 0, 0, 0, 19.0f, 20.0f, 10.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        hero_->Strength = row.strength;
        modifier_->ContribST = row.contribST;
        logic_test::Abilities()["Lore"] = {3, row.lore};
        // An invalid name leaves the slot unused, so the ability, and likewise the attribute
        // below, adds nothing in rows that don't set a divisor for it.
        modifier_->AbilityName_0 = row.loreDivisor > 0 ? A("Lore") : Atom();
        modifier_->AbilityProf_0 = row.loreDivisor;
        hero_->Perception = row.perception;
        modifier_->StatName_1 = row.perceptionUnit > 0 ? A("Perception") : Atom();
        modifier_->StatUnit_1 = row.perceptionUnit;
        modifier_->PointPercents = row.pointPercents;
        EXPECT_FLOAT_EQ(ModifierRules::ComputePercent(*modifier_, *hero_), row.percent);
    }
}

// The range is 40 wide. At 50 % the cost is 50 - 20 = 30 and the reward 10 + 20 = 30. With
// "noclip" 150 % moves both by 60: the reward reaches 70, while the cost would be -10 and stops at
// 0. "neg" at 25 % takes the reward down from the maximum, 50 - 10 = 40, and leaves the cost
// falling as usual.
TEST_F(ModifierTest, CostsFallAndRewardsRiseWithThePercentage) {
    struct Row {
        const char* what;
        float percent;  // Strength with ContribST 1 and PointPercents 1
        const char* op;
        bool withModifier;
        int32_t cost;
        float reward;
    };
    const Row rows[] = {
        {"no modifier: the maximum cost, the minimum reward", 40, "", false, 50, 10.0f},
        {"\"neg\" without a modifier is fixed", 40, "neg", false, 50, 10.0f},
        {"0 %", 0, "", true, 50, 10.0f},
        {"50 %", 50, "fixed", true, 30, 30.0f},
        {"150 % is capped at 100 %", 150, "", true, 10, 50.0f},
        {"150 % with \"noclip\"", 150, "noclip", true, 0, 70.0f},
        {"\"neg\" lowers the reward", 25, "neg", true, 40, 40.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        hero_->Strength = row.percent;
        modifier_->ContribST = 1.0f;
        modifier_->PointPercents = 1.0f;
        DbObject* modifier = row.withModifier ? modifier_ : nullptr;
        const Atom op = A(row.op);
        EXPECT_EQ(ModifierRules::CostValue(10, 50, op, modifier, hero_), row.cost);
        EXPECT_FLOAT_EQ(ModifierRules::RewardValue(10, 50, op, modifier, hero_), row.reward);
    }
    // A record of another kind counts as no modifier.
    EXPECT_EQ(ModifierRules::CostValue(10, 50, Atom(), hero_, hero_), 50);
    EXPECT_EQ(AsModifier(hero_), nullptr);
    EXPECT_EQ(AsModifier(nullptr), nullptr);
}

TEST_F(ModifierTest, RandomDrawsLieBetweenTheMinimumAndTheModifiedTop) {
    hero_->Strength = 50.0f;
    modifier_->ContribST = 1.0f;
    modifier_->PointPercents = 1.0f;
    const Atom rnd = A("rnd");
    // A fixed seed makes the 200 draws the same on each run, so the bounds on the spread below
    // can't fail by chance.
    SeedRandom(7);
    int32_t lowest = 1000, highest = -1;
    for (int i = 0; i < 200; ++i) {
        const int32_t cost = ModifierRules::CostValue(10, 50, rnd, modifier_, hero_);
        EXPECT_GE(cost, 10);
        EXPECT_LE(cost, 30);
        const float reward = ModifierRules::RewardValue(10, 50, rnd, modifier_, hero_);
        EXPECT_GE(reward, 10.0f);
        EXPECT_LE(reward, 30.0f);
        const float wide = ModifierRules::RewardValue(10, 50, rnd, nullptr, hero_);
        EXPECT_GE(wide, 10.0f);
        EXPECT_LE(wide, 50.0f);
        lowest = std::min(lowest, cost);
        highest = std::max(highest, cost);
    }
    // Staying within the limits is not enough, since a constant would do that too; the draws must
    // also come near both ends of 10 to 30.
    EXPECT_LT(lowest, 15);
    EXPECT_GT(highest, 25);
    // One draw: min + (top - min) x r / 32767 with the generator's next r.
    SeedRandom(11);
    const int r = Random();
    // Reading r moved the generator on, so it is seeded again to let CostValue draw the same r.
    // For r = 16384 the sum is 10 + 20.0006, cut to 30.
    SeedRandom(11);
    EXPECT_EQ(ModifierRules::CostValue(10, 50, rnd, nullptr, hero_),
              static_cast<int32_t>(10.0f + 40.0f * static_cast<float>(r) * (1.0f / 32767.0f)));
}

}  // namespace
