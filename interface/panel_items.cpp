// The item panels: the inventory with the sale prices an open shop would pay,
// the worn equipment, the open shop's goods, the card of one item and the
// card of a gem's captured monster.

#include <algorithm>
#include <cstdint>

#include "characters/interactions.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_world.h"
#include "database/storage_paths.h"
#include "foundation/float_to_int.h"
#include "interface/db_interface.h"
#include "interface/hud_panels.h"
#include "interface/panels.h"
#include "interface/ui_document.h"
#include "rules/game_clock.h"
#include "rules/magic_table.h"
#include "rules/record_effects.h"
#include "rules/shops.h"

namespace {

// The test to pass before a record is cast to DbItem or given to ItemPanelFlags.
bool IsItem(DbObject* record) {
    return ObjectPtr(record).IsFamily(AtomOf<"item">());
}

// The record is used without a check, so callers test its kind or family first.
SharedString IconText(DbObject* record, Atom variable) {
    return SharedString(record->GetVarAtomOrIcon(variable).Text());
}

// The four parallel lists of an item list panel.
struct ItemRows {
    // One index means the same item in all four lists, so they must keep the same length and
    // order.
    SharedStringArray icons;
    SharedStringArray references;
    IntArray flags;
    IntArray prices;

    // Rows start blank because the callers skip records that are not items. With a non-item in the
    // middle of three records, row 1 stays "", "", 0, 0 and the third record is still row 2.
    explicit ItemRows(int count) : icons(count), references(count), flags(count), prices(count) {
        for (int i = 0; i < count; ++i) {
            icons[i] = SharedString("");
            references[i] = SharedString("");
            flags[i] = 0;
            prices[i] = 0;
        }
    }
    // Fills three of the four columns. The price is left to the caller, since the inventory shows
    // what the shop would pay and the shop panel what it asks.
    void Describe(int i, DbObject* item) {
        icons[i] = IconText(item, AtomOf<"iconInventory">());
        references[i] = PanelHandle(item);
        flags[i] = static_cast<int32_t>(ItemPanelFlags(item));
    }
    void Set(UiDocument& document) const {
        document.SetStringList(AtomOf<"itmIcons">(), icons);
        document.SetStringList(AtomOf<"itmReferences">(), references);
        document.SetIntList(AtomOf<"itmFlags">(), flags);
        document.SetIntList(AtomOf<"itmPrices">(), prices);
    }
};

// What the open shop pays for the item: 0 without a shop or for a story item,
// 1 when the shop will not buy it, else its offer.
int32_t SalePrice(DbShop* shop, DbObject* item, DbCharacter& player) {
    if (!shop) return 0;
    DbGame* game = CurrentGame();
    // Without a current game the story test is skipped and the item is priced like any other.
    if (game && !GameClock::IsNotStoryItemForPanel(*game, item)) return 0;
    int32_t value = 0;
    int32_t offer = 0;
    // WillBuy fills offer through its reference parameter, so offer may be read only after the
    // call; the conditional operator guarantees that order. The other result, value, is not needed
    // here.
    return Shops::WillBuy(*shop, item, &player, value, offer) ? offer : 1;
}

// Flags and icon go under the same slot name, one as an integer and one as a string; the handle
// has a name of its own. For a record that is not an item nothing is written at all.
void FillEquipmentSlot(UiDocument& document, DbObject* item, Atom slot, Atom reference) {
    if (!IsItem(item)) return;
    document.SetInt(slot, static_cast<int32_t>(ItemPanelFlags(item)));
    document.SetString(slot, IconText(item, AtomOf<"iconPuppet">()).CStr());
    document.SetString(reference, PanelHandle(item).CStr());
}

// Unlike the single slot, a list keeps a blank row for a record that is not an item, so that the
// later rows hold their positions.
void FillEquipmentSlotList(UiDocument& document, const RecordArray& items, Atom slot,
                           Atom reference) {
    const int n = items.Count();
    IntArray flags(n);
    SharedStringArray icons(n);
    SharedStringArray references(n);
    for (int i = 0; i < n; ++i) {
        DbObject* item = items[i];
        const bool isItem = IsItem(item);
        flags[i] = isItem ? static_cast<int32_t>(ItemPanelFlags(item)) : 0;
        icons[i] = isItem ? IconText(item, AtomOf<"iconPuppet">()) : SharedString("");
        references[i] = isItem ? PanelHandle(item) : SharedString("");
    }
    document.SetIntList(slot, flags);
    document.SetStringList(slot, icons);
    document.SetStringList(reference, references);
}

// The kind text of the item card and its property rows.
Atom CardKind(DbItem* item, SharedStringArray& props, IntArray& values) {
    // The kind decides which record type the item is cast to, so each cast must stay behind its
    // own test. Property rows are added on the way; a kind without rows of its own leaves both
    // lists as they came in.
    const Atom kind = item->GetKind();
    auto prop = [&](const char* key, float value) {
        AppendPropertyRow(props, values, AtomTable::Intern(key), FloatToInt(value));
    };
    if (kind == AtomOf<"weapon">()) {
        auto* w = static_cast<DbWeapon*>(item);
        // Rows hold whole numbers, so these three are scaled by ten to keep one decimal: a weight
        // of 1.5 becomes 15. The damage values below go in unscaled.
        prop("Weight", w->Weight * 10.0f);
        prop("Balance", w->Balance * 10.0f);
        prop("Grip", w->Grip * 10.0f);
        prop("DBashing", w->DamageBashing);
        prop("DPiercing", w->DamagePiercing);
        // The weapon's type is returned in place of the general kind, so the card names the
        // narrower one. Clothing and trinkets do the same with their own fields.
        return w->WeaponType;
    }
    if (kind == AtomOf<"clothing">()) {
        auto* c = static_cast<DbClothing*>(item);
        prop("ABashing", c->ACBashing);
        prop("APiercing", c->ACPiercing);
        return c->BodyPart;
    }
    // The text key for this kind is "arrows", not the kind itself.
    if (kind == AtomOf<"arrow">()) return AtomOf<"arrows">();
    if (kind == AtomOf<"potion">() || kind == AtomOf<"reagent">() || kind == AtomOf<"note">())
        return kind;
    if (kind == AtomOf<"focus">()) {
        auto* f = static_cast<DbFocus*>(item);
        prop("RangeAmplifier", f->RangeAmplifier);
        prop("PowerAmplifier", f->PowerAmplifier);
        prop("FocusAmplifier", f->FocusAmplifier);
        return kind;
    }
    if (kind == AtomOf<"trinket">()) return static_cast<DbTrinket*>(item)->TrinketType;
    if (kind == AtomOf<"gem">()) {
        auto* g = static_cast<DbGem*>(item);
        prop("Purity", g->Purity);
        prop("Brilliance", g->Brilliance);
        return kind;
    }
    if (kind == AtomOf<"utility">())
        return JoinAtomsColon(AtomOf<"utility">(), static_cast<DbUtility*>(item)->UtilityType);
    // A kind with no case above is its own text key and gets no rows.
    return kind;
}

// The composed description of the item card.
SharedString CardDescription(DbItem* item, DbCharacter* player, const SharedString& kindText) {
    // The text is put together from table fragments in a fixed order: the kind, the materials, the
    // interaction, the modifiers, then up to four descriptions. An empty part is left out together
    // with its fragments.
    SharedString desc(PanelText(AtomOf<"ITEM:1">()));
    desc.Append(kindText.CStr());
    desc.Append(PanelText(AtomOf<"ITEM:2">()));
    if (item->Materials.Count() > 0) {
        desc.Append(PanelText(AtomOf<"ITEM:MAT:1">()));
        for (int i = 0; i < item->Materials.Count(); ++i) {
            // The separator comes before each material but the first: three materials give MAT:1,
            // a, MAT:2, b, MAT:2, c, MAT:3.
            if (i > 0) desc.Append(PanelText(AtomOf<"ITEM:MAT:2">()));
            desc.Append(PanelText(item->Materials[i]));
        }
        desc.Append(PanelText(AtomOf<"ITEM:MAT:3">()));
    }
    if (DbObject* interaction = item->Interaction) {
        // The kind test comes first because the cast in the last operand is valid only for an
        // "interaction" record. A record of another kind, or a card without a player, counts as
        // available.
        const bool available =
            !ObjectPtr(interaction).IsKind(AtomOf<"interaction">()) || !player ||
            InteractionRecord::IsAvailable(*static_cast<DbInteraction*>(interaction), player);
        desc.Append(PanelText(AtomOf<"ITEM:INT:1">()));
        // INT:2 and INT:3 enclose the name and share one condition, so an opening fragment is not
        // left without its closing one.
        if (available) desc.Append(PanelText(AtomOf<"ITEM:INT:2">()));
        desc.Append(interaction->GetDisplayName().CStr());
        if (available) desc.Append(PanelText(AtomOf<"ITEM:INT:3">()));
        desc.Append("\n");
    }
    desc.Append("\n");
    if (item->ModFactors.Count() > 0) {
        // A name without its factor is left out.
        const int n = std::min(item->ModNames.Count(), item->ModFactors.Count());
        for (int i = 0; i < n; ++i) {
            const float f = item->ModFactors[i];
            // The sign is told by the choice of fragments and the number is written without it: -5
            // gives MODNEG:1, the name, MODNEG:2, "5", MODNEG:3. A factor of 0 takes the MODPOS
            // texts.
            const bool negative = f < 0.0f;
            desc.Append(PanelText(negative ? AtomOf<"MODNEG:1">() : AtomOf<"MODPOS:1">()));
            desc.Append(PanelText(item->ModNames[i]));
            desc.Append(PanelText(negative ? AtomOf<"MODNEG:2">() : AtomOf<"MODPOS:2">()));
            desc.Append(SharedString::FromInt(FloatToInt(negative ? -f : f)).CStr());
            desc.Append(PanelText(negative ? AtomOf<"MODNEG:3">() : AtomOf<"MODPOS:3">()));
        }
        desc.Append("\n");
    }
    for (int i = 0; i < 4; ++i) {
        const Atom key = item->GetDescriptionKey(i);
        // A missing key is skipped and does not end the loop, so a later description still appears
        // after a gap.
        if (!key.IsValid()) continue;
        desc.Append(PanelText(key));
        desc.Append("\n\n");
    }
    return desc;
}

}  // namespace

bool FillInventoryPanel(DbInterface& self, UiDocument& document, const SharedString&) {
    DbCharacter* player = self.Character();
    if (!player) return true;
    const RecordArray inventory = player->Inventory;
    DbShop* shop = OpenShopOf(self);
    ItemRows rows(inventory.Count());
    for (int i = 0; i < inventory.Count(); ++i) {
        DbObject* item = inventory[i];
        // The row stays blank but is not dropped, so a row number is also the position in the
        // inventory.
        if (!IsItem(item)) continue;
        rows.Describe(i, item);
        rows.prices[i] = SalePrice(shop, item, *player);
    }
    document.SetInt(AtomOf<"Cash">(), player->InventoryCash);
    rows.Set(document);
    return true;
}

bool FillEquipmentPanel(DbInterface& self, UiDocument& document, const SharedString&) {
    DbCharacter* p = self.Character();
    if (!p) return true;
    // The names are interned at run time because AtomOf takes its text as a template argument,
    // which cannot come from a table read in a loop.
    const struct {
        const char* slot;
        const char* reference;
        DbObject* item;
    } slots[] = {
        {"weapon", "weaponR", p->Weapon},       {"shield", "shieldR", p->Shield},
        {"upper", "upperR", p->Armour},         {"gloves", "glovesR", p->Gloves},
        {"boots", "bootsR", p->Boots},          {"helmet", "helmetR", p->Helmet},
        {"necklace", "necklaceR", p->Necklace},
    };
    for (const auto& s : slots)
        FillEquipmentSlot(document, s.item, AtomTable::Intern(s.slot),
                          AtomTable::Intern(s.reference));
    // These three can hold several items, so each is sent as lists with one row per record.
    FillEquipmentSlotList(document, p->Rings, AtomOf<"ring">(), AtomOf<"ringR">());
    FillEquipmentSlotList(document, p->Bracelets, AtomOf<"bracelet">(), AtomOf<"braceletR">());
    FillEquipmentSlotList(document, p->Earrings, AtomOf<"earring">(), AtomOf<"earringR">());
    return true;
}

bool FillShopPanel(DbInterface& self, UiDocument& document, const SharedString&) {
    DbShop* shop = OpenShopOf(self);
    if (!shop) return true;
    // Regular goods, then the changing ones, then the stock.
    RecordArray stock;
    stock.AppendAll(shop->TradeRegItems);
    stock.AppendAll(shop->TradeChgItems);
    stock.AppendAll(shop->TradeStkItems);
    DbCharacter* player = self.Character();
    // Row numbers run through the three lists joined: with 3 regular and 2 changing goods, the
    // first stock item is row 5.
    ItemRows rows(stock.Count());
    for (int i = 0; i < stock.Count(); ++i) {
        DbObject* item = stock[i];
        if (!IsItem(item)) continue;
        rows.Describe(i, item);
        // This is the shop's own price for the item, not SalePrice, which is what it would pay the
        // player.
        rows.prices[i] = Shops::GetPrice(*shop, item, player);
    }
    rows.Set(document);
    return true;
}

bool FillItemCard(DbInterface& self, UiDocument& document, const SharedString& arg) {
    DbObject* record = FindClientRecord(arg);
    // Fails before anything is written, so the document is untouched when the argument does not
    // lead to an item.
    if (!IsItem(record)) return false;
    auto* item = static_cast<DbItem*>(record);
    DbCharacter* player = self.Character();
    if (player) item->ComputeUserAlignment(player);

    document.SetString(AtomOf<"Name">(), item->GetDisplayName().CStr());
    document.SetFloat(AtomOf<"SSolar">(), item->SphereSolar);
    document.SetFloat(AtomOf<"SLunar">(), item->SphereLunar);
    document.SetFloat(AtomOf<"STerran">(), item->SphereTerran);
    document.SetString(AtomOf<"Model">(), IconText(item, AtomOf<"iconView">()).CStr());

    // The effects, each a copy whose magnitude is worked out for this player
    // when the item acts by being worn.
    EffectLists effectLists;
    if (MagicEffectArray* effects = FindRecordEffects(item)) {
        // The player is tested first, so IsWearable is not asked without one; the effects then
        // show their base values.
        const bool wearable = player && item->IsWearable(player);
        for (int i = 0; i < effects->Count(); ++i) {
            // The magnitude is written into a copy, so showing the card does not change the
            // effects stored with the item.
            MagicEffect copy = (*effects)[i];
            if (wearable) {
                copy.ComputeMagnitude(item, player);
            } else {
                copy.magnitude = copy.base;
            }
            AppendEffectEntry(effectLists, copy, 0);
        }
    }

    SharedStringArray props;
    IntArray values;
    // CardKind also fills props and values, so it has to run before they are sent below.
    SharedString kindText(PanelText(CardKind(item, props, values)));
    // The rarity goes in front of the kind text, with a blank between them. For other classes the
    // kind text stands alone.
    if (item->Class == AtomOf<"rare">() || item->Class == AtomOf<"unique">()) {
        SharedString rarity(PanelText(item->Class));
        rarity.Append(" ");
        rarity.Append(kindText.CStr());
        kindText = rarity;
    }
    document.SetString(AtomOf<"Desc">(), CardDescription(item, player, kindText).CStr());
    // Class and Mods are sent empty; the rarity and the modifiers are already part of Desc.
    document.SetString(AtomOf<"Class">(), "");
    // Both lists go under the name "Props", the texts as strings and the numbers as integers, and
    // are matched by index.
    document.SetStringList(AtomOf<"Props">(), props);
    document.SetIntList(AtomOf<"Props">(), values);
    document.SetStringList(AtomOf<"Mods">(), SharedStringArray());
    document.SetStringList(AtomOf<"Effect">(), effectLists.icons);
    document.SetStringList(AtomOf<"EffectOver">(), effectLists.overlays);
    document.SetStringList(AtomOf<"EffectTipA">(), effectLists.tipsA);
    document.SetStringList(AtomOf<"EffectTipB">(), effectLists.tipsB);
    return true;
}

bool FillMonsterCard(DbInterface&, UiDocument& document, const SharedString& arg) {
    DbObject* gem = FindClientRecord(arg);
    // Unlike FillItemCard, this returns true for a wrong record too, and also for a gem that holds
    // no character; the card is then left unfilled.
    if (!ObjectPtr(gem).IsKind(AtomOf<"gem">())) return true;
    DbObject* held = static_cast<DbGem*>(gem)->Monster;
    if (!ObjectPtr(held).IsFamily(AtomOf<"character">())) return true;
    auto* monster = static_cast<DbCharacter*>(held);

    SharedString name = monster->GetDisplayName();
    SharedString level;
    // The level is shown with one decimal, made from two integers: 12.3 gives 12, and 123 % 10 =
    // 3, so the text is " (Level 12.3)".
    SharedString::Format(level, " (Level %i.%i)", FloatToInt(monster->Level),
                         FloatToInt(monster->Level * 10.0f) % 10);
    name.Append(level.CStr());
    document.SetString(AtomOf<"Name">(), name.CStr());
    // The handle sent is the gem's, not the monster's, although the name and the rows describe the
    // monster.
    document.SetString(AtomOf<"ReferenceGem">(), PanelHandle(gem).CStr());
    document.SetString(AtomOf<"View">(), IconText(monster, AtomOf<"iconView">()).CStr());
    document.SetString(AtomOf<"ViewGem">(), IconText(gem, AtomOf<"iconView">()).CStr());
    PanelRows rows;
    // Both calls append to the same rows, so the mental rows come before the body rows in the
    // "stat" lists.
    AppendMentalRows(rows, *monster);
    AppendBodyRows(rows, *monster);
    SetPanelRows(document, "stat", rows);
    return true;
}
