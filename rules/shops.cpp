#include "rules/shops.h"

#include "database/db_world.h"
#include "rules/combat_rolls.h"
#include "rules/game_clock.h"

void Shops::Restock(DbShop& shop) {
    Restock(shop, GameDraws());
}

void Shops::Restock(DbShop&, RollDraws&) {}

float Shops::GetDemandFactor(const DbShop&, DbObject*) {
    return 0.0f;
}

int32_t Shops::GetPrice(DbShop&, DbObject*, DbCharacter*) {
    return 1;
}

int32_t Shops::GetSellValue(DbShop&, DbObject*, DbCharacter*) {
    return 1;
}

bool Shops::WillBuy(DbShop&, DbObject*, DbCharacter*, int32_t& value, int32_t& offer) {
    value = 0;
    offer = 0;
    return false;
}

void Shops::RemoveItem(DbShop&, DbObject*) {}

void Shops::TakeSoldItem(DbShop&, DbObject*) {}

DbShop* Shops::FindShopAt(DbGame& game, DbObject* location) {
    return static_cast<DbShop*>(GameClock::FindShopAt(game, location));
}

void InstallShops() {
    GetShopRecordHooks().restock = [](DbShop& shop) { Shops::Restock(shop); };
}
