#pragma once
// Shops: a shop record sells items from three lists (regular items, of which
// it always offers one of each name; stock items refilled to a number of
// slots; changing items of which some are replaced each day) and buys items
// from the player. They are the shop record's operations written over it:
// the new-day restock, the demand factor, the price, the sell value, whether
// the shop buys an item, and the list changes of a sale and a purchase. The
// cash itself moves in the interface's buy and sell commands.
//
// Prices are built from the item's value parts as this shop values them
// (rules/skill_formulas.h), the shop's factors and the buyer's manipulation.
// Every computed value is held within [1, 10^9] before it becomes an integer,
// so that no data (a trader's Lore1 of -1, a negative SellMax, huge factors)
// gives an undefined conversion. Counts of slots from data are held at
// kMaxShopSlots.

#include <cstdint>

class DbCharacter;
class DbGame;
class DbObject;
class DbShop;
class RollDraws;

// The most stock or changing slots a shop fills (a larger count is logged and
// held).
inline constexpr int32_t kMaxShopSlots = 1000;

class Shops {
public:
    // The new day: the regular items completed, the stock slots refilled, up
    // to OfferChgChg changing items replaced, BoughtDay 0. Items are made by
    // the item generator with the creation words (4, 0).
    static void Restock(DbShop& shop);
    static void Restock(DbShop& shop, RollDraws& draws);
    // The demand factor of the item's kind: weapons and armour (clothing with
    // ACBashing or ACPiercing above 0) CostDemandCombat, other clothing
    // CostDemandClothing, potions the mean of combat and tech, trinkets and
    // gems CostDemandJewels, utilities CostDemandTech, anything else 0.
    static float GetDemandFactor(const DbShop& shop, DbObject* item);
    // What the buyer pays for the item: the sale price rounded up to a step,
    // moved toward the shop's own buying value by the buyer's bargain (at
    // most 80 % of the gap); at least 1.
    static int32_t GetPrice(DbShop& shop, DbObject* item, DbCharacter* buyer);
    // What the shop's valuation of the item is when the seller offers it,
    // rounded down to a step; at least 1.
    static int32_t GetSellValue(DbShop& shop, DbObject* item, DbCharacter* seller);
    // Whether the shop buys the item from the seller: value is its sell
    // value, offer that value held at SellMax. False for a null record or one
    // that is no item, one matching no entry of a non-empty
    // SellItemsInclusive, one valued below SellMin, or an offer of 0.
    static bool WillBuy(DbShop& shop, DbObject* item, DbCharacter* seller, int32_t& value,
                        int32_t& offer);
    // The first occurrence of the item leaves the regular list, else the
    // changing list, else the stock list.
    static void RemoveItem(DbShop& shop, DbObject* item);
    // The item bought from the player moves to the holding record "LINGO"
    // and joins the changing items.
    static void TakeSoldItem(DbShop& shop, DbObject* item);

    // The shop of the current episode that stands in the location: the first
    // record of the episode's Shops that is a shop with that Location; null
    // when none (or without a current episode).
    static DbShop* FindShopAt(DbGame& game, DbObject* location);
};

// Fills the shop record's hook (ShopRecordHooks) with Restock.
void InstallShops();
