/*
 * Checks that costs are tested and paid, and rewards tested and granted, as the rules demand. A
 * test fills in fields of a fresh cost or reward record, calls CostRules or RewardRules on the
 * player, then reads the player's fields, the carried items, the recorded lines or the names of
 * received items. The rules constants, the random generator and the recorders are shared state, so
 * tests put them into a known state before the call that matters.
 */
#include "rules/logic_rewards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_item.h"
#include "database/db_ops.h"
#include "rules/rules_constants.h"
#include "rules/tests/story_fixture.h"

namespace {

using logic_test::LinesByPlayer;
using story_test::A;
using story_test::Lines;
using story_test::Received;
using story_test::Record;
using story_test::StateDrawing;

using Trace = std::vector<std::string>;

// Keeps the order of the words, which matters to GainAttribute: its first word can name the action
// and the later ones what it works on.
AtomArray Words(std::initializer_list<const char*> words) {
    AtomArray out;
    for (const char* word : words)
        *out.AppendOne() = A(word);
    return out;
}

class CostRewardTest : public story_test::StoryTest {
protected:
    // The base set-up runs first because the records are made on top of it. A failed ASSERT here
    // makes googletest skip the test body, so the tests use cost_ and reward_ without checking
    // them.
    void SetUp() override {
        StoryTest::SetUp();
        TheRulesConstants = RulesConstants();
        cost_ = Record<DbCost>("CST_A");
        reward_ = Record<DbReward>("RWD_A");
        ASSERT_TRUE(cost_ && reward_);
    }
    void TearDown() override {
        TheRulesConstants = RulesConstants();
        StoryTest::TearDown();
    }
    // A carried item of the template, in the player's Inventory.
    DbItem* Carry(const char* id) {
        // The cast is unchecked, so the id must name an item template.
        auto* item = static_cast<DbItem*>(DbCreateInstance(A(id), kTypeInvalid, 0));
        EXPECT_TRUE(item);
        *player_->Inventory.AppendOne() = item;
        return item;
    }

    DbCost* cost_ = nullptr;
    DbReward* reward_ = nullptr;
};

// The purse is held against GoldMax, whatever will be drawn later: with a range of 10 to 50, 49 is
// refused and 50 is enough. A payment that passed the test can therefore not cost more than the
// player has.
TEST_F(CostRewardTest, ARandomCostIsTestedAtItsTopAndPaidWithinItsRange) {
    cost_->GoldMin = 10;
    cost_->GoldMax = 50;
    player_->InventoryCash = 49;
    EXPECT_FALSE(CostRules::CanAfford(*cost_, player_, A("rnd"), nullptr));
    EXPECT_FALSE(CostRules::TestFor(*cost_, player_));
    player_->InventoryCash = 50;
    EXPECT_TRUE(CostRules::CanAfford(*cost_, player_, A("rnd"), nullptr));
    EXPECT_TRUE(CostRules::TestFor(*cost_, player_));

    // The turns are drawn first, the gold second.
    const struct {
        // The value the generator is made to give for the gold: 0 pays the minimum of 10, and
        // 16384 pays 30, the middle of 10 to 50.
        int r;
        int paid;
    } rows[] = {{0, 10}, {16384, 30}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.r);
        player_->InventoryCash = 100;
        // The state is set again before each payment because paying uses up draws. The 2 places
        // the wanted value on the second draw, the one the gold takes.
        SetRandomState(StateDrawing(row.r, 2));
        CostRules::Pay(*cost_, player_, A("rnd"), nullptr);
        EXPECT_EQ(100 - player_->InventoryCash, row.paid);
    }
    // Ordinary seeds check the bounds only; both ends, 10 and 50, may be paid.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        player_->InventoryCash = 100;
        SeedRandom(seed);
        CostRules::Pay(*cost_, player_, A("rnd"), nullptr);
        EXPECT_GE(100 - player_->InventoryCash, 10);
        EXPECT_LE(100 - player_->InventoryCash, 50);
    }
    EXPECT_EQ(Lines().front(), "CST_A executed CHA_PLAYER");
}

// The stamina limit falls by turns times the cost per turn and stops at 0: 50 - 4 x 3 = 38, 10 -
// 12 gives 0, and 50 - 4 x 2 = 42.
TEST_F(CostRewardTest, PayingTimeAddsPenaltyTurnsAndWearsTheStaminaLimit) {
    // Equal ends leave nothing to chance, so the expected numbers can be exact.
    cost_->TimeMinTurns = cost_->TimeMaxTurns = 4;
    const struct {
        float costPerTurn;
        float before;
        float after;
    } rows[] = {{3.0f, 50.0f, 38.0f}, {3.0f, 10.0f, 0.0f}, {2.0f, 50.0f, 42.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.before);
        StaminaLimitCostTurn = row.costPerTurn;
        // Starting from 1 shows that the turns are added to the old count (1 + 4 = 5) and do not
        // replace it.
        player_->PenaltyTurns = 1;
        player_->StaminaLimit = row.before;
        CostRules::Pay(*cost_, player_, Atom(), nullptr);
        EXPECT_EQ(player_->PenaltyTurns, 5);
        EXPECT_FLOAT_EQ(player_->StaminaLimit, row.after);
    }
}

TEST_F(CostRewardTest, ACostNeedsItsItemsAndTheTime) {
    *cost_->Items.AppendOne() = A("ITM_0");
    EXPECT_FALSE(CostRules::TestFor(*cost_, player_));
    Carry("ITM_0");
    EXPECT_TRUE(CostRules::TestFor(*cost_, player_));
    // That is 241 turns against the 240 of ten days. The item is still carried, so the time alone
    // makes the test fail.
    cost_->TimeMaxTurns = 10 * 24 + 1;  // more than the ten days left
    EXPECT_FALSE(CostRules::TestFor(*cost_, player_));
    EXPECT_FALSE(CostRules::TestFor(*cost_, nullptr));
}

TEST_F(CostRewardTest, AFixedRewardGivesItsMinimaTruncated) {
    reward_->GoldMin = 12;
    reward_->GoldMax = 40;
    reward_->AlignmentMin = 0.5f;
    reward_->AlignmentMax = 0.9f;
    player_->Alignment = 3.0f;
    RewardRules::Grant(*reward_, player_, Atom(), nullptr);
    EXPECT_EQ(player_->InventoryCash, 12);
    EXPECT_FLOAT_EQ(player_->Alignment, 3.0f);

    reward_->AlignmentMin = 2.7f;
    RewardRules::Grant(*reward_, player_, Atom(), nullptr);
    EXPECT_FLOAT_EQ(player_->Alignment, 5.0f);
}

// One item comes from each filled list in turn, and the rest of the count comes from Item_0: six
// items over four lists are 0, 1, 2, 3, 0, 0. An ItemsMax of 0 still gives one item, while -1
// gives none. Each list holds a single name, so the random choice is certain.
TEST_F(CostRewardTest, RandomItemsComeFromTheirListsAndTheirCountIsCapped) {
    *reward_->Item_0.AppendOne() = A("ITM_0");
    const struct {
        int32_t itemsMax;
        bool fourLists;
        Trace received;
    } rows[] = {
        {6, true, {"ITM_0", "ITM_1", "ITM_2", "ITM_3", "ITM_0", "ITM_0"}},
        {3, false, {"ITM_0", "ITM_0", "ITM_0"}},
        {0, false, {"ITM_0"}},
        {-1, false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.itemsMax);
        reward_->ItemsMax = row.itemsMax;
        // The reward record lives through all rows, so the lists must be emptied again or the
        // first row's names would appear in the later ones.
        reward_->Item_1 = row.fourLists ? Words({"ITM_1"}) : AtomArray();
        reward_->Item_2 = row.fourLists ? Words({"ITM_2"}) : AtomArray();
        reward_->Item_3 = row.fourLists ? Words({"ITM_3"}) : AtomArray();
        Received().clear();
        RewardRules::Grant(*reward_, player_, Atom(), nullptr);
        EXPECT_EQ(Received(), row.received);
    }
    // A huge count in the data must not make a huge number of items; the grant stops at
    // kMaxRewardItems.
    reward_->ItemsMax = 1000000;
    Received().clear();
    RewardRules::Grant(*reward_, player_, Atom(), nullptr);
    EXPECT_EQ(static_cast<int32_t>(Received().size()), kMaxRewardItems);
}

// A name in the item lists whose template makes no item (here an event)
// gives nothing, and what it made does not stay in the database.
TEST_F(CostRewardTest, ItemNamesThatMakeNoItemLeaveNothingBehind) {
    reward_->Item_0 = Words({"EVT_D"});
    reward_->Item_1 = Words({"ITM_1"});
    // Three items are asked for, but only the one from Item_1 can be made; the failed names are
    // not replaced by further tries.
    reward_->ItemsMax = 3;
    const int32_t before = DbObjectCount();
    Received().clear();
    RewardRules::Grant(*reward_, player_, Atom(), nullptr);
    // Destroyed objects wait in a queue, so the count is right only after the flush. The one
    // object more than before is the ITM_1 the player received.
    DbFlushDestroyQueue();
    EXPECT_EQ(Received(), (Trace{"ITM_1"}));
    EXPECT_EQ(DbObjectCount(), before + 1);
}

TEST_F(CostRewardTest, AbilitiesAndASingleAttribute) {
    // A second player is needed to tell lines sent to everyone from lines sent to the rewarded
    // player.
    ASSERT_TRUE(test_support::DefineTemplates({{"CHA_OTHER", "player"}}));
    *game_->Players.AppendOne() = Record("CHA_OTHER");
    reward_->LearnName = A("SKL_Climb");
    reward_->LearnDegree = A("improve");
    // Nothing in this test has taught the player SKL_Climb, so there is nothing to improve, while
    // learning it is possible.
    EXPECT_FALSE(RewardRules::TestFor(*reward_, player_));
    reward_->LearnDegree = A("learn");
    EXPECT_TRUE(RewardRules::TestFor(*reward_, player_));

    // A single word is taken as the name of an attribute, not as an action. The ability is handled
    // before the attribute, as the order of the lines shows.
    reward_->GainAttribute = Words({"Strength"});
    RewardRules::Grant(*reward_, player_, Atom(), nullptr);
    EXPECT_EQ(Lines(), (Trace{"RWD_A executed CHA_PLAYER", "learn SKL_Climb CHA_PLAYER",
                              "reward: RWD_A gain Strength"}));
    // Every player hears that the reward was granted; the gain is told to the
    // rewarded player alone.
    EXPECT_EQ(LinesByPlayer(),
              (Trace{"CHA_PLAYER RWD_A executed CHA_PLAYER", "CHA_OTHER RWD_A executed CHA_PLAYER",
                     "CHA_PLAYER reward: RWD_A gain Strength"}));
}

// Each grant adds one flag, trying 2 first, then 4, then 1, so an unknown item goes 0, 2, 6, 7. At
// 7 nothing is left to learn and the reward is no longer offered.
TEST_F(CostRewardTest, IdentifyingMakesAnItemFullyKnownStepByStep) {
    reward_->GainAttribute = Words({"identify", "ITM_0"});
    EXPECT_FALSE(RewardRules::TestFor(*reward_, player_));
    DbItem* item = Carry("ITM_0");
    DbItem* unique = Carry("ITM_0");
    // Same template, but a unique item is passed over: its flags stay 0, and it does not keep the
    // reward on offer once the plain item is known.
    unique->Class = A("unique");
    DbItem* other = Carry("ITM_1");
    const int32_t steps[] = {2, 6, 7};
    for (int32_t flags : steps) {
        EXPECT_TRUE(RewardRules::TestFor(*reward_, player_));
        RewardRules::Grant(*reward_, player_, Atom(), nullptr);
        EXPECT_EQ(item->KnownDescFlags, flags);
    }
    EXPECT_FALSE(RewardRules::TestFor(*reward_, player_));
    EXPECT_EQ(unique->KnownDescFlags, 0);
    EXPECT_EQ(other->KnownDescFlags, 0);

    // From what an item is made with (a rare item knows the line of the one
    // effect it copied: 1, 2 or 4), it still ends fully known and stops being
    // offered; with 2 and 4 alone it would stay at 6 for ever.
    const struct {
        int32_t made;
        // The flags after each grant. From 1 the missing 2 and 4 are added (3, 7); from 2 it is 4
        // and then 1 (6, 7); from 4 it is 2 and then 1 (6, 7).
        int32_t steps[2];
    } starts[] = {{1, {3, 7}}, {2, {6, 7}}, {4, {6, 7}}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.made);
        // The items of earlier rounds are already at 7, so the new one is the only one a grant can
        // work on.
        DbItem* rare = Carry("ITM_0");
        rare->KnownDescFlags = start.made;
        for (int32_t flags : start.steps) {
            EXPECT_TRUE(RewardRules::TestFor(*reward_, player_));
            RewardRules::Grant(*reward_, player_, Atom(), nullptr);
            EXPECT_EQ(rare->KnownDescFlags, flags);
        }
        EXPECT_FALSE(RewardRules::TestFor(*reward_, player_));
    }
}

TEST_F(CostRewardTest, AligningMovesTheItemsSpheresTowardTheCharacters) {
    DbItem* item = Carry("ITM_0");
    player_->Weapon = item;
    reward_->GainAttribute = Words({"align", "Weapon"});
    // Equal ends fix the gain at 50, which here moves half of the difference.
    reward_->GainMin = reward_->GainMax = 50.0f;
    item->SphereTerran = 4.0f;
    RewardRules::Grant(*reward_, player_, Atom(), nullptr);
    // A character without spheres leaves the item as it is.
    EXPECT_FLOAT_EQ(item->SphereTerran, 4.0f);
    EXPECT_FLOAT_EQ(item->SphereSolar, 0.0f);

    // The item's total of 4 is kept and shared out as the character's spheres are, here all solar.
    // Half way there terran is 2 and solar 2; moving straight toward the character's own solar of
    // 2 would have given 1.
    player_->SphereSolar = 2.0f;
    RewardRules::Grant(*reward_, player_, Atom(), nullptr);
    EXPECT_FLOAT_EQ(item->SphereTerran, 2.0f);
    EXPECT_FLOAT_EQ(item->SphereSolar, 2.0f);

    // The player holds nothing in Shield, so there is no item to align.
    reward_->GainAttribute = Words({"align", "Shield"});
    EXPECT_FALSE(RewardRules::TestFor(*reward_, player_));
}

// The three words are the action, the player property that holds the item, and the bonus. The item
// is looked up at each call, so the same reward becomes possible as soon as Weapon is filled.
TEST_F(CostRewardTest, ImprovingWorksOnTheItemHeldByTheNamedProperty) {
    reward_->GainAttribute = Words({"improve", "Weapon", "Craft"});
    EXPECT_FALSE(RewardRules::TestFor(*reward_, player_));  // no weapon
    player_->Weapon = Carry("ITM_0");
    EXPECT_TRUE(RewardRules::TestFor(*reward_, player_));
    RewardRules::Grant(*reward_, player_, Atom(), nullptr);
    EXPECT_EQ(Lines().back(), "ITM_0 Craft CHA_PLAYER");

    // "none" names no bonus: the item is found, nothing changes.
    reward_->GainAttribute = Words({"improve", "Weapon", "none"});
    Lines().clear();
    RewardRules::Grant(*reward_, player_, Atom(), nullptr);
    EXPECT_EQ(Lines(), (Trace{"RWD_A executed CHA_PLAYER"}));
    // Two words are too few for "improve".
    reward_->GainAttribute = Words({"improve", "Weapon"});
    EXPECT_FALSE(RewardRules::TestFor(*reward_, player_));
}

}  // namespace
