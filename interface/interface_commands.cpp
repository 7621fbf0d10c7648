// DbInterface: interface commands (a panel request whose panel name is empty)
// and panel requests. Commands are compared with the words of the table in
// order, exactly and case-sensitively; the first equal word runs and nothing
// is sent back for the request itself.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "characters/character_belongings.h"
#include "characters/character_death.h"
#include "characters/character_magic.h"
#include "characters/character_record.h"
#include "characters/character_travel.h"
#include "characters/combat_brain.h"
#include "characters/dialogs.h"
#include "characters/equipment.h"
#include "characters/interaction_requests.h"
#include "characters/item_record.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "interface/db_interface.h"
#include "interface/interface_hooks.h"
#include "interface/panels.h"
#include "rules/game_clock.h"
#include "rules/game_episode.h"
#include "rules/shops.h"

namespace {

// A command's handler. The game session's commands go through its hooks
// (interface_hooks.h).
using CommandHandler = void (*)(DbInterface& self, const SharedString& argument);

struct CommandRow {
    const char* word;
    CommandHandler handler;
};

// "branch": "event|parameter" fires that event, anything else fires "CLIENT"
// with the whole text, at the player's world object at once. Unlike the other
// commands it interns the client's text: the event and the parameter are a
// script's words (a handler is found by the event, and one for any parameter
// keeps the parameter in "BRANCH").
void Branch(DbInterface& self, const SharedString& argument) {
    Atom event;
    Atom parameter;
    const int bar = argument.IsEmpty() ? -1 : argument.Find('|');
    if (bar >= 0) {
        event = AtomTable::InternString(SharedString::FromSubstring(argument, 0, bar));
        parameter = AtomTable::InternString(argument.Tail(bar + 1));
    } else {
        event = AtomOf<"CLIENT">();
        parameter = AtomTable::InternString(argument);
    }
    if (DbObject* player = self.GetPlayer()) player->FireEvent(event, parameter);
}

// The saturating number of a command's argument: a decimal number, 0 for a
// text that is no number, held within the int32 range.
int32_t NumberOf(const SharedString& argument) {
    char* end = nullptr;
    const long long value = std::strtoll(argument.CStr(), &end, 10);
    if (end == argument.CStr()) return 0;
    if (value < INT32_MIN) return INT32_MIN;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// The player when he is alive; null otherwise.
DbCharacter* LivingPlayer(DbInterface& self) {
    DbCharacter* player = self.Character();
    return player && player->IsDead == 0 ? player : nullptr;
}

// Tells the client that what its tome shows has changed.
void RefreshTome(DbInterface& self) {
    self.Notify(AtomOf<"interface">(), AtomOf<"tomeRefresh">(), Atom());
}

// "mapgo": the player travels to the location or through the exit, then takes
// a free exit spot where he arrives.
void MapGo(DbInterface& self, const SharedString& argument) {
    DbCharacter* player = self.Character();
    if (!player || argument.IsEmpty()) return;
    DbObject* target = DbFindObject(ClientAtom(argument), 0);
    if (!target) return;
    CharacterTravel::Travel(*player, target);
    player->TakeFreeSpot(AtomOf<"EXITS">(), Atom());
}

// "epi_load", "epi_restart": back to life (also a living player), and the
// episode starts at the next world link. The episode start takes the first
// definition whose id begins with the name; that definition is found here, so
// that the client's text is not interned: the request names it (none when no
// definition begins with the text, which starts nothing).
void StartEpisode(DbInterface& self, const SharedString& argument) {
    DbCharacter* player = self.Character();
    if (player) Resurrect(*player);
    const AtomArray matches =
        argument.IsEmpty() ? AtomArray() : DbRegistry::ListClassNamesWithPrefix(argument.CStr());
    GameEpisodes::RequestEpisode(matches.Count() > 0 ? matches[0] : Atom());
}

void Focus(DbInterface& self, const SharedString& argument) {
    DbCharacter* player = LivingPlayer(self);
    if (!player) return;
    DbObject* target = FindClientRecord(argument);
    if (!target) return;
    CharacterRecord::SetFocus(*player, target);
    self.SetAttackLock(false);
}

// Whether the shop offers the item: it is among its regular, changing or
// stocked goods.
bool ShopOffers(const DbShop& shop, DbObject* item) {
    return shop.TradeRegItems.IndexOf(item) >= 0 || shop.TradeChgItems.IndexOf(item) >= 0 ||
           shop.TradeStkItems.IndexOf(item) >= 0;
}

// "buy": an item the open shop offers, at its price for the whole stack, when
// the cash covers it; the cash never goes below 0.
void Buy(DbInterface& self, const SharedString& argument) {
    DbCharacter* player = LivingPlayer(self);
    DbShop* shop = player ? OpenShopOf(self) : nullptr;
    if (!shop) return;
    DbObject* record = FindClientRecord(argument);
    if (record && ShopOffers(*shop, record) && ObjectPtr(record).IsFamily(AtomOf<"item">())) {
        auto* item = static_cast<DbItem*>(record);
        const int64_t total = int64_t{Shops::GetPrice(*shop, item, player)} * item->GetStackCount();
        if (total > 0 && total <= player->InventoryCash) {
            player->InventoryCash -= static_cast<int32_t>(total);
            Shops::RemoveItem(*shop, item);
            ItemRecords::MoveTo(*item, player);
            player->FireEventWith(AtomOf<"ON">(), AtomOf<"ShopBuy">(), item);
        }
    }
    RefreshTome(self);
}

// "sell": an item the player carries. A worn one is only taken off; a story
// item is kept; a refused one pays 1 and is taken all the same.
void Sell(DbInterface& self, const SharedString& argument) {
    DbCharacter* player = LivingPlayer(self);
    DbShop* shop = player ? OpenShopOf(self) : nullptr;
    if (!shop) return;
    DbObject* record = FindClientRecord(argument);
    if (!record) return;
    const bool item = ObjectPtr(record).IsFamily(AtomOf<"item">());
    if (!item || static_cast<DbItem*>(record)->Location != player) {
        RefreshTome(self);
        return;
    }
    if (CharacterBelongings::IsEquipped(*player, record) || player->WeaponAlt == record ||
        player->ShieldAlt == record) {
        Equipment::Equip(*player, record);
        CharacterMagic::UpdateMagicEffects(*player);
        CharacterMagic::RecomputeStats(*player);
        return;
    }
    DbGame* game = CurrentGame();
    if (game && !GameClock::IsNotStoryItemForPanel(*game, record)) {
        RefreshTome(self);
        return;
    }
    int32_t value = 0;
    int32_t offer = 0;
    const int64_t pay = Shops::WillBuy(*shop, record, player, value, offer)
                            ? int64_t{offer} * static_cast<DbItem*>(record)->GetStackCount()
                            : 1;
    const int64_t cash = int64_t{player->InventoryCash} + pay;
    // A sum the purse cannot hold (or a negative one) refuses the sale whole.
    if (pay < 0 || cash > INT32_MAX) {
        RefreshTome(self);
        return;
    }
    player->InventoryCash = static_cast<int32_t>(cash);
    Shops::TakeSoldItem(*shop, record);
    player->FireEventWith(AtomOf<"ON">(), AtomOf<"ShopSell">(), record);
    RefreshTome(self);
}

// "equip": puts on (or takes off) an item the player carries; nothing at all
// in combat or when dead.
void EquipCommand(DbInterface& self, const SharedString& argument) {
    DbCharacter* player = LivingPlayer(self);
    if (!player || GetCombatBrain(*player).inCombat != 0) return;
    DbObject* record = FindClientRecord(argument);
    if (ObjectPtr(record).IsFamily(AtomOf<"item">()) &&
        static_cast<DbItem*>(record)->Location == player) {
        Equipment::Equip(*player, record);
    }
    RefreshTome(self);
}

// "dlgans": the answer of that index leads to its follow-up dialog, which is
// spoken.
void DialogAnswer(DbInterface& self, const SharedString& argument) {
    if (!self.IsInDialog()) return;
    self.SetOpenShop(nullptr);
    const int32_t n = NumberOf(argument);
    RecordArray& answers = self.DialogAnswers;
    if (n < 0 || n >= answers.Count()) return;
    DbObject* next = answers[n];
    self.SetDialog(next);
    if (ObjectPtr(next).IsKind(AtomOf<"dialog">())) {
        DbObject* partner = self.GetDialogPartner();
        DialogRecord::Trigger(*static_cast<DbDialog*>(next), self.Character(),
                              ObjectPtr(partner).IsFamily(AtomOf<"character">())
                                  ? static_cast<DbCharacter*>(partner)
                                  : nullptr);
    }
    self.Notify(AtomOf<"interface">(), AtomOf<"dialog_on">(), Atom());
}

// "beltclk" (click) and "belt" (use): a belt item, else a scythe gem.
void BeltUse(DbInterface& self, const SharedString& argument, bool click) {
    DbCharacter* player = LivingPlayer(self);
    if (!player) return;
    if (DbObject* record = FindClientRecord(argument)) {
        CharacterActionQueue::ClearActionQueue(*player);
        if (!self.UseBeltItem(record, click)) self.UseScytheGem(record, click);
    }
    RefreshTome(self);
}

const CommandRow kCommands[] = {
    {"mapgo", &MapGo},
    {"loadgame",
     [](DbInterface&, const SharedString& slot) {
         if (auto load = GetInterfaceHooks().loadSlotNamed) load(slot.CStr());
     }},
    {"savegame",
     [](DbInterface&, const SharedString& slot) {
         if (auto save = GetInterfaceHooks().saveSlotNamed) save(slot.CStr());
     }},
    {"quitgame",
     [](DbInterface&, const SharedString&) {
         if (auto reset = GetInterfaceHooks().resetGame) reset();
     }},
    {"branch", &Branch},
    {"vizzart_on", [](DbInterface& self, const SharedString&) { self.SetConsoleOn(true); }},
    {"vizzart_off", [](DbInterface& self, const SharedString&) { self.SetConsoleOn(false); }},
    {"res_load",
     [](DbInterface&, const SharedString&) {
         if (auto request = GetInterfaceHooks().requestLoadSlot) request();
     }},
    {"res_home", [](DbInterface& self, const SharedString&) { self.ResurrectAtHome(); }},
    {"res_leveldown",
     [](DbInterface& self, const SharedString&) { self.ResurrectWithLevelDown(); }},
    {"res_replay", [](DbInterface& self, const SharedString&) { self.ResurrectAtLastSpot(); }},
    {"epi_load", &StartEpisode},
    {"epi_restart", &StartEpisode},
    {"sendblit",
     [](DbInterface& self, const SharedString&) {
         if (!self.IsConsoleOn()) return;
         self.BuildConsolePage();
         self.DrawConsole();
         self.SendConsoleScreen();
     }},
    {"sendrefresh",
     [](DbInterface& self, const SharedString&) {
         for (int copy = 0; copy < DbInterface::kSentCopyCount; ++copy)
             self.LastSent(static_cast<DbInterface::SentCopy>(copy)).Clear();
     }},
    {"focus", &Focus},
    {"buy", &Buy},
    {"sell", &Sell},
    {"equip", &EquipCommand},
    {"beltsel",
     [](DbInterface& self, const SharedString& slot) {
         if (DbCharacter* player = self.Character())
             player->BeltSlot = std::clamp(NumberOf(slot), 0, 7);
     }},
    {"tomeoff", [](DbInterface& self, const SharedString&) { self.SetOpenShop(nullptr); }},
    {"dlgans", &DialogAnswer},
    {"beltclk", [](DbInterface& self, const SharedString& item) { BeltUse(self, item, true); }},
    {"belt", [](DbInterface& self, const SharedString& item) { BeltUse(self, item, false); }},
};

// The panels answered, in the order they are tested. ("CSheetMain" has no
// schema, so no request reaches a filler of it, and there is none.)
struct PanelRow {
    const char* schema;
    PanelFiller filler;
};

const PanelRow kPanels[] = {
    {"CChart", &FillChartPanel},
    {"CSheet", &FillSheetPanel},
    {"CSpir", &FillSpiritualPanel},
    {"CCorp", &FillCorporealPanel},
    {"IInventory", &FillInventoryPanel},
    {"IEquipment", &FillEquipmentPanel},
    {"IItem", &FillItemCard},
    {"IMonster", &FillMonsterCard},
    {"UDialog", &FillDialogPanel},
    {"HInfo", &FillHelpPanel},
    {"JEntry", &FillJournalPanel},
    {"SShop", &FillShopPanel},
};

}  // namespace

void DbInterface::HandleCommand(SharedString command, SharedString argument, SharedString) {
    if (command.IsEmpty()) return;
    const char* text = command.CStr();
    for (const CommandRow& row : kCommands) {
        if (std::strcmp(row.word, text) != 0) continue;
        if (row.handler) row.handler(*this, argument);
        return;
    }
}

bool DbInterface::FillPanel(UiDocument& document, PanelRequestArgs args) {
    for (const PanelRow& row : kPanels) {
        if (!document.SchemaIs(AtomTable::Intern(row.schema))) continue;
        return row.filler(*this, document, args.second);
    }
    return false;
}
