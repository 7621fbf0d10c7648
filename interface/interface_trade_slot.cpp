// DbInterface: the shop's part of an action-bar slot. The slot holds what the
// bar offers for the player's target (the interactions with the focused
// record, or without a focus those of the location, where the episode's shop
// adds "Trade"); its "Trade" opens the shop of the player's location, and
// pressed while a shop is open closes it. The bar's other actions are left to
// the action input.

#include "characters/character_attitude.h"
#include "characters/combat_brain.h"
#include "characters/interaction_requests.h"
#include "database/db_character.h"
#include "database/db_world.h"
#include "interface/db_interface.h"
#include "rules/game_clock.h"

void DbInterface::UseTradeSlot(int32_t slot) {
    DbCharacter* player = Character();
    if (!player || player->IsDead != 0) return;
    DbObject* focus = player->Focus;
    const Atom relation = focus ? ClassifyTarget(*player, focus) : Atom();
    if (focus && relation.IsValid() && relation != AtomOf<"Ally">() &&
        relation != AtomOf<"EquipmentSelf">()) {
        return;
    }
    if (!focus && GetCombatBrain(*player).inCombat != 0) return;
    const ActionRequestArray offered = InteractionRequests::GetInteractionsFor(*player, focus);
    if (slot < 0 || slot >= offered.Count()) return;
    const bool trade = ObjectPtr(offered[slot].action).IdIs(AtomOf<"Trade">());
    if (openShop_) {
        if (!trade) return;
        openShop_ = nullptr;
        Notify(AtomOf<"interface">(), AtomOf<"shop_off">(), Atom());
        return;
    }
    if (!trade) return;
    DbGame* game = CurrentGame();
    openShop_ = game ? GameClock::FindShopAt(*game, player->Location) : nullptr;
    if (!openShop_) return;
    Notify(AtomOf<"interface">(), AtomOf<"shop_on">(), Atom());
    player->FireEventWith(AtomOf<"ON">(), AtomOf<"ShopEnter">(), openShop_);
}
