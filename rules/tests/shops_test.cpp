#include "rules/shops.h"

#include <gtest/gtest.h>

#include <cmath>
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
#include "database/script_query.h"
#include "foundation/random.h"
#include "rules/game_episode.h"
#include "rules/item_generator.h"
#include "rules/rules_constants.h"
#include "rules/tests/fixed_draws.h"
#include "testing/game/records.h"

namespace {

using test_support::A;
using test_support::Atoms;
using test_support::FixedDraws;

struct ItemTemplate : DbItemGenerator {
    ItemTemplate(const char* id, const char* type) {
        SetId(A(id));
        Type = A(type);
        Class = A("common");
    }
};

// Where the items bought by the shop went.
std::vector<std::pair<DbObject*, DbObject*>> moves;
// The proficiency that the faked character queries answer.
float manipulation = 0.0f;

// A note worth its material alone: its lore part is 0 (Craft 30, no
// spheres), its base part and demand are 0.
struct PlainNote : DbNote {
    explicit PlainNote(float weight = 1.0f) {
        Craft = 30.0f;
        Weight = weight;
        Materials = Atoms({"wood"});
    }
};

// A shop that values wood at `wood` per unit of weight and pays for it in
// full.
struct WoodShop : DbShop {
    explicit WoodShop(float wood = 0.0f) {
        TradeMaterials = Atoms({"wood"});
        ValueMaterials = FloatArray(1);
        ValueMaterials[0] = wood;
        SellMaterial = 1.0f;
        SellMax = 1000000;
    }
};

class ShopsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedItems_ = GetItemGeneratorHooks();
        DbInit();
        DbRegistry::ClearClassList();
        savedRecords_ = GetRecordServices();
        savedQueries_ = GetCharacterQueryServices();
        InstallItemGenerator();
        GetRecordServices().moveItem = [](DbItem* item, DbObject* holder) {
            moves.emplace_back(item, holder);
        };
        GetCharacterQueryServices().getProficiency = [](DbCharacter*, Atom ability) {
            return ability == A("SKL_Manipulation") ? manipulation : 0.0f;
        };
        TheRulesConstants = RulesConstants();
        WorldLevel = 1.0f;
        SeedRandom(99);
        moves.clear();
        manipulation = 0.0f;
        ItemTemplate bread("ITM_Bread", "utility");
        ItemTemplate knife("ITM_Knife", "weapon");
        ItemTemplate plan("ITM_Plan", "note");
        ASSERT_TRUE(test_support::DefineRecords({&bread, &knife, &plan}));
        ASSERT_TRUE(test_support::DefineTemplates({{"LINGO", "crowd"}, {"ITM_Odd", "crowd"}}));
    }
    void TearDown() override {
        DbFlushDestroyQueue();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetItemGeneratorHooks() = savedItems_;
        GetRecordServices() = savedRecords_;
        GetCharacterQueryServices() = savedQueries_;
        TheRulesConstants = RulesConstants();
        WorldLevel = 0.0f;
    }

    static RecordArray Items(const char* id, int n) {
        RecordArray items;
        for (int i = 0; i < n; ++i)
            *items.AppendOne() = GenerateItem(A(id), kTypeInvalid, 0);
        return items;
    }
    static int Surviving(const RecordArray& before, const RecordArray& after) {
        int kept = 0;
        for (DbObject* item : before)
            kept += after.IndexOf(item) >= 0 ? 1 : 0;
        return kept;
    }

private:
    ItemGeneratorHooks savedItems_;
    RecordServices savedRecords_;
    CharacterQueryServices savedQueries_;
};

// The sale price rises to the next step, a value already on a step by a
// whole step; the sell value falls to its step, never below 1.
TEST_F(ShopsTest, PricesRoundUpAndSellValuesDown) {
    struct Case {
        int32_t margin;
        float wood;
        int32_t rounding;
        int32_t price;
        int32_t sell;
    };
    for (const Case& c :
         {Case{57, 0.0f, 10, 60, 1}, Case{60, 0.0f, 10, 70, 1}, Case{0, 57.0f, 10, 60, 50},
          Case{0, 5.0f, 10, 10, 1}, Case{0, 57.0f, 1, 57, 57}, Case{0, 57.0f, 0, 57, 57},
          Case{-80, 57.0f, 10, 1, 50}}) {
        WoodShop shop(c.wood);
        shop.Margin = c.margin;
        shop.Rounding = c.rounding;
        PlainNote note;
        EXPECT_EQ(Shops::GetPrice(shop, &note, nullptr), c.price) << c.margin << " " << c.wood;
        EXPECT_EQ(Shops::GetSellValue(shop, &note, nullptr), c.sell) << c.margin << " " << c.wood;
    }
}

// The bargain moves the price toward the shop's buying value by b percent of
// the gap, at most 80 %; a bargain below 0 counts as 0. With a trader it is
// the buyer's manipulation bonus, without one a third of its proficiency.
TEST_F(ShopsTest, TheBargainTakesAtMostEightyPercentOfTheGap) {
    WoodShop shop(20.0f);
    shop.Margin = 100;  // P = 120, S = 20
    PlainNote note;
    DbCharacter buyer;
    struct Case {
        float proficiency;
        int32_t price;
    };
    for (const Case& c : {Case{0.0f, 120}, Case{150.0f, 70}, Case{300.0f, 40}, Case{3000.0f, 40},
                          Case{-60.0f, 120}}) {
        manipulation = c.proficiency;
        EXPECT_EQ(Shops::GetPrice(shop, &note, &buyer), c.price) << c.proficiency;
    }

    DbCharacter trader;
    shop.Trader = &trader;
    buyer.Manipulation = 150.0f;  // a bonus of 100 and more
    manipulation = 0.0f;
    EXPECT_EQ(Shops::GetPrice(shop, &note, &buyer), 120 - 80);
    buyer.Manipulation = 0.0f;
    EXPECT_EQ(Shops::GetPrice(shop, &note, &buyer), 120);
}

TEST_F(ShopsTest, DemandFollowsTheItemsKind) {
    DbShop shop;
    shop.CostDemandCombat = 2.0f;
    shop.CostDemandClothing = 3.0f;
    shop.CostDemandJewels = 5.0f;
    shop.CostDemandTech = 7.0f;
    DbWeapon weapon;
    DbClothing armour;
    armour.ACBashing = 0.5f;
    DbClothing robe;
    DbPotion potion;
    DbTrinket trinket;
    DbGem gem;
    DbUtility utility;
    DbNote note;
    DbArrow arrow;
    struct Case {
        DbObject* item;
        float demand;
    };
    for (const Case& c :
         {Case{&weapon, 2.0f}, Case{&armour, 2.0f}, Case{&robe, 3.0f}, Case{&potion, 4.5f},
          Case{&trinket, 5.0f}, Case{&gem, 5.0f}, Case{&utility, 7.0f}, Case{&note, 0.0f},
          Case{&arrow, 0.0f}, Case{nullptr, 0.0f}}) {
        EXPECT_FLOAT_EQ(Shops::GetDemandFactor(shop, c.item), c.demand)
            << (c.item ? c.item->GetKind().Text() : "null");
    }
    // Demand 0: a note is priced from its other parts alone.
    WoodShop wood(4.0f);
    wood.CostDemandCombat = 100.0f;
    PlainNote plain(2.0f);
    EXPECT_EQ(Shops::GetPrice(wood, &plain, nullptr), 8);
}

TEST_F(ShopsTest, WhatTheShopBuysAndForHowMuch) {
    PlainNote note;  // worth 40 to the shop
    DbShop other;
    struct Case {
        const char* name;
        std::vector<const char*> inclusive;
        int32_t sellMin;
        int32_t sellMax;
        DbObject* item;
        bool buys;
        int32_t value;
        int32_t offer;
    };
    const Case cases[] = {
        {"anything", {}, 0, 1000, &note, true, 40, 40},
        {"by material", {"stone", "wood"}, 0, 1000, &note, true, 40, 40},
        {"by kind", {"note"}, 0, 1000, &note, true, 40, 40},
        {"no match", {"stone", "weapon"}, 0, 1000, &note, false, 0, 0},
        {"below SellMin", {}, 41, 1000, &note, false, 40, 40},
        {"at SellMin", {}, 40, 1000, &note, true, 40, 40},
        {"above SellMax", {}, 0, 25, &note, true, 40, 25},
        {"SellMax 0", {}, 0, 0, &note, false, 40, 0},
        {"negative SellMax", {}, 0, -50, &note, false, 40, 0},
        {"no item", {}, 0, 1000, &other, false, 0, 0},
        {"null", {}, 0, 1000, nullptr, false, 0, 0},
    };
    for (const Case& c : cases) {
        WoodShop shop(40.0f);
        for (const char* word : c.inclusive)
            *shop.SellItemsInclusive.AppendOne() = A(word);
        shop.SellMin = c.sellMin;
        shop.SellMax = c.sellMax;
        int32_t value = -1;
        int32_t offer = -1;
        EXPECT_EQ(Shops::WillBuy(shop, c.item, nullptr, value, offer), c.buys) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(offer, c.offer) << c.name;
    }
}

// A trader with Lore1 -1 (a division by 0), sellers with Lore1 -1, and
// factors far beyond any price give finite prices within [1, 10^9].
TEST_F(ShopsTest, OddDataGivesBoundedPrices) {
    DbTrinket ring;
    ring.Class = A("magic");
    ring.ModFactors = FloatArray(1);
    ring.ModFactors[0] = 10.0f;
    ring.Craft = 30.0f;
    DbShop shop;
    shop.ValueMagicLit = 1.0f;  // Lit = 10 + Power 0
    shop.CostMagic = 1.0f;
    shop.SellMagic = 0.0f;
    DbCharacter trader;
    trader.Lore1 = -1.0f;
    shop.Trader = &trader;
    DbCharacter seller;
    seller.Lore1 = 5.0f;
    // The lore ratio at its cap 0.8: 10 x 1 x 0.8.
    EXPECT_EQ(Shops::GetSellValue(shop, &ring, &seller), 8);
    seller.Lore1 = -1.0f;  // 0 / 0: no ratio
    EXPECT_EQ(Shops::GetSellValue(shop, &ring, &seller), 1);
    seller.Lore1 = -3.0f;  // a negative ratio counts as 0
    EXPECT_EQ(Shops::GetSellValue(shop, &ring, &seller), 1);

    shop.CostMagic = 1.0e30f;
    shop.SellMagic = 1.0f;
    shop.Rounding = 2000000000;
    EXPECT_EQ(Shops::GetSellValue(shop, &ring, &seller), 1);
    shop.Rounding = 0;
    EXPECT_EQ(Shops::GetSellValue(shop, &ring, &seller), 1000000000);
    EXPECT_EQ(Shops::GetPrice(shop, &ring, &seller), 1000000000);
    shop.CostMagic = -1.0e30f;
    EXPECT_EQ(Shops::GetPrice(shop, &ring, &seller), 1);
    shop.CostMagic = std::nanf("");
    EXPECT_EQ(Shops::GetPrice(shop, &ring, &seller), 1);
}

// OfferChgSlots 5 and OfferChgChg 2: with 5 changing items 2 leave and 2
// arrive; with 3 none leave and 2 arrive; with 7 (after buying from the
// player) 2 leave and none arrive.
TEST_F(ShopsTest, ChangingItemsAreReplacedByTheFreeSlots) {
    struct Case {
        int held;
        int kept;
        int after;
    };
    for (const Case& c : {Case{5, 3, 5}, Case{3, 3, 5}, Case{7, 5, 5}, Case{0, 0, 5}}) {
        DbShop shop;
        shop.OfferChgItems = Atoms({"ITM_Bread"});
        shop.OfferChgSlots = 5;
        shop.OfferChgChg = 2;
        shop.BoughtDay = 3;
        const RecordArray before = Items("ITM_Knife", c.held);
        shop.TradeChgItems = before;
        FixedDraws draws;
        Shops::Restock(shop, draws);
        EXPECT_EQ(shop.TradeChgItems.Count(), c.after) << c.held;
        EXPECT_EQ(Surviving(before, shop.TradeChgItems), c.kept) << c.held;
        EXPECT_EQ(static_cast<int>(DbDestroyQueue().Count()), c.held - c.kept) << c.held;
        EXPECT_EQ(shop.BoughtDay, 0);
        DbFlushDestroyQueue();
    }
}

// The leaving items are drawn one at a time, each among those still listed:
// the drawn ones go in the order drawn, the others keep their order.
TEST_F(ShopsTest, LeavingItemsAreDrawnAmongThoseStillListed) {
    struct Case {
        std::initializer_list<int> draws;
        const char* gone;
        const char* kept;
    };
    for (const Case& c :
         {Case{{32767, 0, 16383, 32767, 10000}, "hadgc", "bef"}, Case{{}, "abcde", "fgh"},
          Case{{32767, 32767, 32767, 32767, 32767}, "hgfed", "abc"},
          Case{{16383, 16383, 16383, 16383, 16383}, "decfb", "agh"}}) {
        DbShop shop;
        shop.OfferChgSlots = 8;
        shop.OfferChgChg = 5;
        const RecordArray items = Items("ITM_Knife", 8);
        shop.TradeChgItems = items;
        auto letters = [&](const RecordArray& list) {
            std::string text;
            for (DbObject* item : list)
                text += static_cast<char>('a' + items.IndexOf(item));
            return text;
        };
        FixedDraws draws(c.draws);
        Shops::Restock(shop, draws);
        EXPECT_EQ(letters(DbDestroyQueue()), c.gone);
        EXPECT_EQ(letters(shop.TradeChgItems), c.kept);
        EXPECT_EQ(letters(items), "abcdefgh");  // the list held before is not changed
        DbFlushDestroyQueue();
    }
}

// A regular item comes back the day after it was sold; one still offered is
// not made twice, nor is a name listed twice (the item made for its first
// entry holds it for the second). Stock slots are refilled; names that make
// no item are skipped.
TEST_F(ShopsTest, RegularItemsComeBackAndStockRefills) {
    DbShop shop;
    shop.OfferRegItems = Atoms({"ITM_Bread", "ITM_Knife", "ITM_Bread", "ITM_Nothing"});
    shop.OfferStkItems = Atoms({"ITM_Plan", "ITM_Odd"});
    shop.OfferStkSlots = 3;
    // Stock draws: the last name (no item) once, then the first.
    FixedDraws draws({32767, 0, 0});
    Shops::Restock(shop, draws);
    ASSERT_EQ(shop.TradeRegItems.Count(), 2);
    EXPECT_EQ(shop.TradeRegItems[0]->Id(), A("ITM_Bread"));
    EXPECT_EQ(shop.TradeRegItems[1]->Id(), A("ITM_Knife"));
    EXPECT_EQ(shop.TradeStkItems.Count(), 2);
    for (DbObject* item : shop.TradeStkItems)
        EXPECT_EQ(item->Id(), A("ITM_Plan"));

    DbObject* bread = shop.TradeRegItems[0];
    DbObject* knife = shop.TradeRegItems[1];
    Shops::RemoveItem(shop, knife);
    EXPECT_EQ(shop.TradeRegItems.Count(), 1);
    FixedDraws more;
    Shops::Restock(shop, more);
    ASSERT_EQ(shop.TradeRegItems.Count(), 2);
    EXPECT_EQ(shop.TradeRegItems[0], bread);
    EXPECT_EQ(shop.TradeRegItems[1]->Id(), A("ITM_Knife"));
    EXPECT_NE(shop.TradeRegItems[1], knife);
    EXPECT_EQ(shop.TradeStkItems.Count(), 3);
}

// A name whose template makes no item (here a crowd) is skipped in every
// list, and what it made does not stay in the database.
TEST_F(ShopsTest, NamesThatMakeNoItemLeaveNothingBehind) {
    DbShop shop;
    shop.OfferRegItems = Atoms({"ITM_Odd"});
    shop.OfferStkItems = Atoms({"ITM_Odd"});
    shop.OfferStkSlots = 2;
    shop.OfferChgItems = Atoms({"ITM_Odd"});
    shop.OfferChgSlots = 2;
    const int32_t before = DbObjectCount();
    FixedDraws draws;
    Shops::Restock(shop, draws);
    DbFlushDestroyQueue();
    EXPECT_EQ(shop.TradeRegItems.Count(), 0);
    EXPECT_EQ(shop.TradeStkItems.Count(), 0);
    EXPECT_EQ(shop.TradeChgItems.Count(), 0);
    EXPECT_EQ(DbObjectCount(), before);
}

TEST_F(ShopsTest, SlotCountsFromDataAreHeld) {
    DbShop shop;
    shop.OfferStkItems = Atoms({"ITM_Plan"});
    shop.OfferStkSlots = 1000000000;
    shop.OfferChgItems = Atoms({"ITM_Plan"});
    shop.OfferChgSlots = 1000000000;
    shop.OfferChgChg = 2000000000;
    FixedDraws draws;
    Shops::Restock(shop, draws);
    EXPECT_EQ(shop.TradeStkItems.Count(), kMaxShopSlots);
    EXPECT_EQ(shop.TradeChgItems.Count(), kMaxShopSlots);
    // Every changing item may leave; none is left to draw from.
    shop.OfferChgItems = AtomArray();
    Shops::Restock(shop, draws);
    EXPECT_EQ(shop.TradeChgItems.Count(), 0);
}

// A sale takes the first occurrence from the regular, else the changing,
// else the stock list; a purchase sends the item to "LINGO" and offers it.
TEST_F(ShopsTest, SalesAndPurchasesMoveItemsBetweenLists) {
    DbShop shop;
    const RecordArray items = Items("ITM_Bread", 3);
    *shop.TradeStkItems.AppendOne() = items[0];
    *shop.TradeChgItems.AppendOne() = items[0];
    *shop.TradeChgItems.AppendOne() = items[1];
    *shop.TradeChgItems.AppendOne() = items[0];
    Shops::RemoveItem(shop, items[0]);
    ASSERT_EQ(shop.TradeChgItems.Count(), 2);
    EXPECT_EQ(shop.TradeChgItems[0], items[1]);
    EXPECT_EQ(shop.TradeStkItems.Count(), 1);
    Shops::RemoveItem(shop, items[2]);  // not offered: nothing changes
    EXPECT_EQ(shop.TradeChgItems.Count(), 2);

    Shops::TakeSoldItem(shop, items[2]);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, items[2]);
    EXPECT_EQ(moves[0].second, test_support::Record("LINGO"));
    EXPECT_EQ(shop.TradeChgItems[2], items[2]);
}

}  // namespace
