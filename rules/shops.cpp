#include "rules/shops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/object_handle.h"
#include "database/record_body.h"
#include "database/script_query.h"
#include "database/typed_value.h"
#include "foundation/log.h"
#include "foundation/random.h"
#include "foundation/random_int.h"
#include "rules/character_stats.h"
#include "rules/combat_rolls.h"
#include "rules/game_clock.h"
#include "rules/item_generator.h"
#include "rules/skill_formulas.h"

namespace {

// Every price and value is held within these bounds before it becomes an
// integer.
constexpr double kLargestValue = 1.0e9;

// The value parts of the item as this shop values it.
struct ValueParts {
    float base = 0.0f;
    float lit = 0.0f;
    float alc = 0.0f;
    float material = 0.0f;
    float lore = 0.0f;
};

// The value parts of the item as this shop values it; all 0 for a record
// that is no item.
ValueParts PartsOf(const DbShop& shop, DbObject* record) {
    ValueParts parts;
    if (!ObjectPtr(record).IsFamily(AtomOf<"item">())) return parts;
    const DbItem& item = *static_cast<const DbItem*>(record);
    parts.base = GetBaseValue(shop, item);
    parts.lit = GetMagicValueLit(shop, item);
    parts.alc = GetMagicValueAlc(shop, item);
    parts.material = GetMaterialValue(shop, item);
    parts.lore = GetLoreValue(shop, item);
    return parts;
}

// The value truncated toward zero, held within +-kLargestValue (0 for NaN).
int64_t Truncated(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int64_t>(std::clamp(value, -kLargestValue, kLargestValue));
}

// x held to lo .. hi; lo for NaN.
double Held(double x, double lo, double hi) {
    if (!(x >= lo)) return lo;
    return x > hi ? hi : x;
}

// The remainder of integer division, its sign following the value.
int64_t Remainder(int64_t value, int32_t step) {
    return value % static_cast<int64_t>(step);
}

int32_t AtLeastOne(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 1, static_cast<int64_t>(kLargestValue)));
}

DbCharacter* TraderOf(const DbShop& shop) {
    return ObjectPtr(shop.Trader).IsFamily(AtomOf<"character">())
               ? static_cast<DbCharacter*>(shop.Trader)
               : nullptr;
}

bool IsItem(DbObject* record) {
    return ObjectPtr(record).IsFamily(AtomOf<"item">());
}

// A uniform index of a list of n entries: (r x (n - 1) + 16383) / 32767.
int32_t DrawIndex(RollDraws& draws, int32_t n) {
    return RandomIntFrom(draws.Next(), 0, n - 1);
}

// A slot count from data held at kMaxShopSlots, with a log line when beyond.
int32_t SlotCount(const DbShop& shop, const char* field, int32_t count) {
    if (count <= kMaxShopSlots) return count;
    CurrentLog->Printf("DbShop::Restock(%s) error: %s holds %d, beyond %d; %d is used.",
                       shop.Id().Text(), field, count, kMaxShopSlots, kMaxShopSlots);
    return kMaxShopSlots;
}

// A new item of the name as the shops make it (the creation words of the
// trader reference, which set no quality); null when the name makes no item
// (a record of another family goes again at once, not one more at every
// restock).
DbObject* MakeItem(Atom name) {
    return GenerateItemOnly(name, kTypeReference, 0);
}

// n items drawn from the names, those that are items appended to the list.
void Fill(RecordArray& list, const AtomArray names, int32_t n, RollDraws& draws) {
    if (n <= 0) return;
    list.MakeUnique();
    for (int32_t i = 0; i < n; ++i) {
        DbObject* item = MakeItem(names[DrawIndex(draws, names.Count())]);
        if (IsItem(item)) *list.AppendOne() = item;
    }
}

bool RemoveFirst(RecordArray& list, DbObject* item) {
    const int at = list.IndexOf(item);
    if (at < 0) return false;
    list.MakeUnique();
    list.RemoveRange(at, 1);
    return true;
}

// Up to k items leave the list, each at a uniform index among those still on
// it, and are destroyed in the order drawn; the others keep their order. The
// list is closed up once at the end: a count tree over the places finds the
// place of each drawn index, so every draw costs a logarithm of the list's
// length instead of a move of the whole tail.
void RemoveDrawn(RecordArray& list, int64_t k, RollDraws& draws) {
    const int32_t n = list.Count();
    if (n == 0 || k <= 0) return;
    list.MakeUnique();
    // tree[i] counts the remaining places (i - lowbit(i), i], 1-based.
    std::vector<int32_t> tree(static_cast<size_t>(n) + 1);
    for (int32_t i = 1; i <= n; ++i)
        tree[i] = i & -i;
    std::vector<uint8_t> gone(static_cast<size_t>(n), 0);
    const int32_t top = std::bit_floor(static_cast<uint32_t>(n));
    int32_t remaining = n;
    for (int64_t taken = 0; taken < k && remaining > 0; ++taken) {
        // The place of the (index + 1)-th remaining item.
        int32_t rest = DrawIndex(draws, remaining) + 1;
        int32_t place = 0;
        for (int32_t step = top; step > 0; step >>= 1) {
            if (place + step <= n && tree[place + step] < rest) {
                place += step;
                rest -= tree[place];
            }
        }
        for (int32_t i = place + 1; i <= n; i += i & -i)
            --tree[i];
        gone[place] = 1;
        --remaining;
        ObjectPtr(list[place]).Destroy();
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!gone[i]) list[kept++] = list[i];
    }
    list.RemoveRange(kept, n - kept);
}

}  // namespace

void Shops::Restock(DbShop& shop) {
    Restock(shop, GameDraws());
}

void Shops::Restock(DbShop& shop, RollDraws& draws) {
    // Regular items: one of each name that the list does not hold. Each name
    // is tested against what the shop holds at that moment: an item made for a
    // name listed twice holds it for the second.
    const AtomArray regular = shop.OfferRegItems;
    if (regular.Count() > 0) {
        std::set<Atom> held;
        for (DbObject* item : RecordArray(shop.TradeRegItems)) {
            if (item) held.insert(item->Id());
        }
        for (Atom name : regular) {
            if (held.count(name) != 0) continue;
            if (DbObject* item = MakeItem(name)) {
                shop.TradeRegItems.MakeUnique();
                *shop.TradeRegItems.AppendOne() = item;
                held.insert(item->Id());
            }
        }
    }

    // Stock items: the free stock slots refilled.
    const AtomArray stock = shop.OfferStkItems;
    if (stock.Count() > 0) {
        const int32_t slots = SlotCount(shop, "OfferStkSlots", shop.OfferStkSlots);
        Fill(shop.TradeStkItems, stock, slots - shop.TradeStkItems.Count(), draws);
    }

    // Changing items: some leave, fewer when slots are empty...
    const int32_t slots = SlotCount(shop, "OfferChgSlots", shop.OfferChgSlots);
    const int64_t leaving =
        static_cast<int64_t>(shop.OfferChgChg) + std::min(0, shop.TradeChgItems.Count() - slots);
    if (leaving > 0) RemoveDrawn(shop.TradeChgItems, leaving, draws);
    // ... and new ones fill the free slots.
    const AtomArray changing = shop.OfferChgItems;
    if (changing.Count() > 0) {
        Fill(shop.TradeChgItems, changing, slots - shop.TradeChgItems.Count(), draws);
    }

    shop.BoughtDay = 0;
}

float Shops::GetDemandFactor(const DbShop& shop, DbObject* item) {
    const ObjectPtr record(item);
    if (record.IsKind(AtomOf<"weapon">())) return shop.CostDemandCombat;
    if (record.IsKind(AtomOf<"clothing">())) {
        const float bashing = GetFloatProperty(item, AtomOf<"ACBashing">());
        const float piercing = GetFloatProperty(item, AtomOf<"ACPiercing">());
        return bashing > 0.0f || piercing > 0.0f ? shop.CostDemandCombat : shop.CostDemandClothing;
    }
    if (record.IsKind(AtomOf<"potion">())) {
        return 0.5f * shop.CostDemandCombat + 0.5f * shop.CostDemandTech;
    }
    if (record.IsKind(AtomOf<"trinket">()) || record.IsKind(AtomOf<"gem">())) {
        return shop.CostDemandJewels;
    }
    if (record.IsKind(AtomOf<"utility">())) return shop.CostDemandTech;
    return 0.0f;
}

int32_t Shops::GetPrice(DbShop& shop, DbObject* item, DbCharacter* buyer) {
    const ValueParts v = PartsOf(shop, item);
    const double demand = GetDemandFactor(shop, item);
    const double value = (static_cast<double>(v.base) + v.lit + v.alc + 0.1 * v.lore) * demand +
                         (static_cast<double>(v.alc) + v.lit) * shop.CostMagic +
                         static_cast<double>(v.lore) * shop.CostLore + v.material + shop.Margin;
    int64_t price = Truncated(value);
    // A price already on a step rises by a whole step.
    if (shop.Rounding > 1) price = price + shop.Rounding - Remainder(price, shop.Rounding);

    const int64_t sell = GetSellValue(shop, item, buyer);
    double bargain = 0.0;
    if (buyer) {
        if (DbCharacter* trader = TraderOf(shop)) {
            bargain = GetManipulationBonus(*buyer, trader->Alignment);
        } else {
            bargain =
                GetCharacterQueryServices().getProficiency(buyer, AtomOf<"SKL_Manipulation">()) /
                3.0;
        }
    }
    const double fraction = Held(bargain * 0.01, 0.0, 0.8);
    price -= Truncated(static_cast<double>(price - sell) * fraction);
    return AtLeastOne(price);
}

int32_t Shops::GetSellValue(DbShop& shop, DbObject* item, DbCharacter* seller) {
    double lore = 0.0;
    if (DbCharacter* trader = TraderOf(shop)) {
        if (seller) {
            // A trader's Lore1 of -1 divides by 0: the ratio's limit, held.
            lore = 0.25 * (static_cast<double>(seller->Lore1) + 1.0) /
                   (static_cast<double>(trader->Lore1) + 1.0);
        }
        lore = Held(lore, 0.0, 0.8);
    }
    const ValueParts v = PartsOf(shop, item);
    const double demand = GetDemandFactor(shop, item);
    const double value =
        (static_cast<double>(v.alc) + v.lit) * shop.CostMagic *
            (lore + (1.0 - lore) * shop.SellMagic) +
        static_cast<double>(v.lore) * shop.CostLore * (lore + (1.0 - lore) * shop.SellLore) +
        static_cast<double>(v.material) * shop.SellMaterial +
        (static_cast<double>(v.base) + v.lit + v.alc + 0.1 * v.lore) * demand * shop.SellValue;
    int64_t sell = Truncated(value);
    if (shop.Rounding > 1) sell -= Remainder(sell, shop.Rounding);
    return AtLeastOne(sell);
}

bool Shops::WillBuy(DbShop& shop, DbObject* item, DbCharacter* seller, int32_t& value,
                    int32_t& offer) {
    value = 0;
    offer = 0;
    if (!IsItem(item)) return false;
    const AtomArray wanted = shop.SellItemsInclusive;
    if (wanted.Count() > 0) {
        const DbItem* candidate = static_cast<const DbItem*>(item);
        if (std::none_of(wanted.begin(), wanted.end(),
                         [candidate](Atom word) { return candidate->MatchesKind(word); })) {
            return false;
        }
    }
    value = GetSellValue(shop, item, seller);
    // A shop never asks the seller to pay: an offer below 0 (a negative
    // SellMax) is no offer.
    offer = std::max(std::min(value, shop.SellMax), 0);
    if (value < shop.SellMin) return false;
    return offer != 0;
}

void Shops::RemoveItem(DbShop& shop, DbObject* item) {
    if (RemoveFirst(shop.TradeRegItems, item)) return;
    if (RemoveFirst(shop.TradeChgItems, item)) return;
    RemoveFirst(shop.TradeStkItems, item);
}

void Shops::TakeSoldItem(DbShop& shop, DbObject* item) {
    if (!item) return;
    item->Use(DbFindOrCreate(ObjectHandle(AtomOf<"LINGO">(), 0)));
    shop.TradeChgItems.MakeUnique();
    *shop.TradeChgItems.AppendOne() = item;
}

DbShop* Shops::FindShopAt(DbGame& game, DbObject* location) {
    return static_cast<DbShop*>(GameClock::FindShopAt(game, location));
}

void InstallShops() {
    GetShopRecordHooks().restock = [](DbShop& shop) { Shops::Restock(shop); };
}
