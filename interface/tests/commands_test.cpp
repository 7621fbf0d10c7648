// The interface commands that trade, equip, travel, resurrect and use the
// belt, and the save at quit.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "characters/character_belongings.h"
#include "characters/combat_brain.h"
#include "characters/equipment.h"
#include "characters/interaction_requests.h"
#include "interface/panels.h"
#include "interface/tests/panel_fixture.h"
#include "rules/game_episode.h"
#include "rules/shops.h"
#include "world/placed_proxy.h"

namespace {

using Texts = std::vector<std::string>;

// Matches whole lines anywhere in the log. heroEvents_ keeps growing during a test, so a test that
// needs to know which command caused a line clears it first or looks at the last entry.
bool Has(const std::vector<std::string>& log, const std::string& line) {
    for (const std::string& entry : log) {
        if (entry == line) return true;
    }
    return false;
}

// The tests send a command word with a record's handle and look at three things: the records
// themselves, heroEvents_ for what was fired at the hero, and interface_.events for the notices to
// the interface. A refused command often still sends "tomeRefresh", so the notice alone does not
// mean success.
class CommandsTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // The shop buys clothing and values wood.
        shop_->TradeMaterials = test_support::Atoms({"wood"});
        // Runs parallel to TradeMaterials: entry 0 is the value of wood.
        shop_->ValueMaterials = FloatArray(1);
        shop_->ValueMaterials[0] = 50.0f;
        shop_->SellMaterial = 1.0f;
        shop_->SellMax = 1000000;
        // Clothing only, so a coat gets a real offer while a potion is something the shop will not
        // buy.
        shop_->SellItemsInclusive = test_support::Atoms({"clothing"});
        // Buying needs an open shop; without one the command ends without even a notice.
        interface_.SetOpenShop(shop_);
    }
    // A wooden item of that definition, new.
    DbItem* Wooden(const char* id) {
        // A separate item on each call, with no Location until someone takes it, which is how the
        // tests see that a purchase failed.
        DbItem* item = Instance<DbItem>(id);
        item->Materials = test_support::Atoms({"wood"});
        item->Craft = 30.0f;
        item->Weight = 2.0f;
        return item;
    }
    // A wooden coat the hero carries.
    DbItem* Coat() {
        // The cast relies on ITM_Cloak being defined as clothing. Use puts the coat among the
        // hero's things without wearing it; Equip then places it in Armour.
        auto* coat = static_cast<DbClothing*>(Wooden("ITM_Cloak"));
        coat->BodyPart = A("upper");
        coat->Use(hero_);
        return coat;
    }
    // Being listed in TradeStkItems is what makes an item an offer of the shop.
    DbItem* InStock(const char* id) {
        DbItem* item = Wooden(id);
        *shop_->TradeStkItems.AppendOne() = item;
        return item;
    }
    // Clears the interface events first, so a check afterwards sees this command's notices alone.
    // heroEvents_ is left as it is, and a plain Command clears neither.
    void Run(const char* word, DbObject* record) {
        interface_.events.clear();
        Command(word, PanelHandle(record).CStr());
    }
};

TEST_F(CommandsTest, BuyTakesAStackTheShopOffersWhenTheCashCoversIt) {
    DbItem* stack = InStock("ITM_Potion");
    stack->Class = A("cumulative");
    stack->Quantity = 3;
    const int32_t price = Shops::GetPrice(*shop_, stack, hero_);
    // Keeps the short sum below from going negative: at a price of 2, 3 * 2 - 5 is 1.
    ASSERT_GE(price, 2);

    hero_->InventoryCash = 3 * price - 5;
    // The purse is 5 short of the whole stack. Nothing is bought, not even a part of it, but the
    // panel is still refreshed.
    Run("buy", stack);
    EXPECT_EQ(hero_->InventoryCash, 3 * price - 5);
    EXPECT_EQ(stack->Location, nullptr);
    EXPECT_EQ(interface_.events, (Texts{"tomeRefresh"}));

    // The exact sum is enough and leaves 0; the stack then moves from the shop's stock to the
    // hero.
    hero_->InventoryCash = 3 * price;
    Run("buy", stack);
    EXPECT_EQ(hero_->InventoryCash, 0);
    EXPECT_EQ(stack->Location, hero_);
    EXPECT_EQ(shop_->TradeStkItems.IndexOf(stack), -1);
    EXPECT_TRUE(Has(heroEvents_, "ON ShopBuy"));
    EXPECT_EQ(interface_.events, (Texts{"tomeRefresh"}));
}

TEST_F(CommandsTest, BuyRefusesWhatTheShopDoesNotOfferAndStacksThatDoNotAddUp) {
    // The total is what must not go wrong. At a price of 2, INT_MAX pieces cost 4294967294, which
    // would wrap to -2 in 32 bits and look affordable. A quantity of 0 would cost nothing, and a
    // negative one would add cash.
    const struct {
        const char* name;
        bool offered;
        int32_t quantity;
        int32_t cash;
    } rows[] = {
        {"not offered", false, 1, 1000000},
        {"beyond 32 bits", true, INT_MAX, INT_MAX},
        {"quantity 0", true, 0, 1000000},
        {"negative quantity", true, -4, 1000000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The row that is not offered uses the same kind of item, only never put into the stock.
        DbItem* item = row.offered ? InStock("ITM_Potion") : Wooden("ITM_Potion");
        item->Class = A("cumulative");
        item->Quantity = row.quantity;
        hero_->InventoryCash = row.cash;
        Run("buy", item);
        EXPECT_EQ(hero_->InventoryCash, row.cash);
        EXPECT_EQ(item->Location, nullptr);
        EXPECT_EQ(interface_.events, (Texts{"tomeRefresh"}));
    }
    // No notice without a shop or for a dead player.
    DbItem* item = InStock("ITM_Potion");
    hero_->IsDead = 1;
    Run("buy", item);
    // Alive again, so that the missing shop is the only thing that stops the next command.
    hero_->IsDead = 0;
    interface_.SetOpenShop(nullptr);
    Run("buy", item);
    EXPECT_TRUE(interface_.events.empty());
}

TEST_F(CommandsTest, SellTakesOffAWornItemFirstAndSellsOnlyWhatThePlayerCarries) {
    // This is a coat despite the variable's name, so wearing it fills Armour.
    DbItem* sword = Coat();
    Equipment::Equip(*hero_, sword);
    ASSERT_EQ(hero_->Armour, sword);
    hero_->InventoryCash = 10;

    // The first "sell" on a worn item only takes it off: no cash moves and no notice is sent. The
    // second one sells it.
    Run("sell", sword);
    EXPECT_EQ(hero_->Armour, nullptr);
    EXPECT_EQ(hero_->InventoryCash, 10);
    EXPECT_TRUE(interface_.events.empty());

    int32_t value = 0;
    int32_t offer = 0;
    // Asked before the sale, because the sale itself changes who has the item. The hero is paid
    // offer, not value.
    ASSERT_TRUE(Shops::WillBuy(*shop_, sword, hero_, value, offer));
    Run("sell", sword);
    EXPECT_EQ(hero_->InventoryCash, 10 + offer);
    // What the player sells goes to TradeChgItems, not to the TradeStkItems list that purchases
    // are taken from.
    EXPECT_NE(shop_->TradeChgItems.IndexOf(sword), -1);
    EXPECT_NE(sword->Location, hero_);
    EXPECT_TRUE(Has(heroEvents_, "ON ShopSell"));
    EXPECT_EQ(interface_.events, (Texts{"tomeRefresh"}));

    // What the player does not carry (the shop's own good, now) is not sold.
    Run("sell", sword);
    EXPECT_EQ(hero_->InventoryCash, 10 + offer);
    EXPECT_EQ(interface_.events, (Texts{"tomeRefresh"}));

    // A sum the purse cannot hold is refused whole.
    DbItem* axe = Coat();
    // Any offer on top of INT_MAX would overflow, so the coat stays with the hero and the purse is
    // unchanged.
    hero_->InventoryCash = INT_MAX;
    Run("sell", axe);
    EXPECT_EQ(hero_->InventoryCash, INT_MAX);
    EXPECT_EQ(axe->Location, hero_);
    EXPECT_EQ(interface_.events, (Texts{"tomeRefresh"}));

    // An item the shop will not buy pays 1, and the shop takes it.
    DbItem* potion = Wooden("ITM_Potion");
    potion->Use(hero_);
    hero_->InventoryCash = 0;
    Run("sell", potion);
    EXPECT_EQ(hero_->InventoryCash, 1);
    EXPECT_NE(shop_->TradeChgItems.IndexOf(potion), -1);

    // A story item of the current episode stays with him.
    auto* episode = Record<DbEpisode>("EPI_One");
    // Story items are listed by definition id, so a new coat of the same definition is protected
    // too.
    episode->StoryItems = test_support::Atoms({"ITM_Cloak"});
    game_->CurrentEpisode = episode;
    DbItem* story = Coat();
    Run("sell", story);
    EXPECT_EQ(story->Location, hero_);
    // Still the 1 paid for the potion.
    EXPECT_EQ(hero_->InventoryCash, 1);
    EXPECT_EQ(interface_.events, (Texts{"tomeRefresh"}));
}

TEST_F(CommandsTest, EpisodeChoicesResurrectAlsoALivingPlayer) {
    // The request names the first definition that begins with the text, the
    // one the episode start takes; the text is not interned, and one that
    // begins no definition requests nothing (also in place of an earlier
    // request).
    struct Case {
        const char* text;
        const char* requested;
    };
    // "EPI_On" finds EPI_One by its beginning. The empty text requests nothing, although every
    // name begins with it.
    const Case cases[] = {{"EPI_One", "EPI_One"}, {"EPI_On", "EPI_One"}, {"EPI_Two", ""}, {"", ""}};
    Command("epi_load", "EPI_One");  // interns the words the resurrection uses
    // Taken after the first command has interned its words, so a later rise could come only from
    // the texts in the loop.
    const int atoms = AtomTable::Count();
    for (const char* word : {"epi_load", "epi_restart"}) {
        for (const Case& c : cases) {
            // An earlier request is planted each time, so the rows expecting "" show that a text
            // without a match also clears it.
            RequestedEpisode = A("LOC_HOME");
            hero_->Health = 40.0f;
            Command(word, c.text);
            EXPECT_STREQ(RequestedEpisode.Text(), c.requested) << word << " " << c.text;
            EXPECT_EQ(hero_->Health, 100.0f) << word;
        }
    }
    EXPECT_EQ(AtomTable::Count(), atoms);
    // The request is a global and would otherwise reach the tests that run after this one.
    RequestedEpisode = Atom();
}

TEST_F(CommandsTest, EquipActsOnlyOnCarriedItemsAndNotInCombat) {
    // In the shop's stock and not carried: the command refuses, but sends the refresh.
    auto* theirs = static_cast<DbClothing*>(InStock("ITM_Cloak"));
    theirs->BodyPart = A("upper");
    Run("equip", theirs);
    EXPECT_EQ(hero_->Armour, nullptr);
    EXPECT_EQ(interface_.events, (Texts{"tomeRefresh"}));

    DbItem* mine = Coat();
    // Combat stops the command earlier than a missing item does: no notice at all. The same coat
    // can be worn once the flag is cleared.
    GetCombatBrain(*hero_).inCombat = 1;
    Run("equip", mine);
    EXPECT_EQ(hero_->Armour, nullptr);
    EXPECT_TRUE(interface_.events.empty());
    GetCombatBrain(*hero_).inCombat = 0;
    Run("equip", mine);
    EXPECT_EQ(hero_->Armour, mine);
    EXPECT_EQ(interface_.events, (Texts{"tomeRefresh"}));
}

TEST_F(CommandsTest, MapGoTravelsAndTakesAFreeExitSpot) {
    DbObject* home = Record("LOC_HOME");
    // An unknown place must not leave a new record behind, so the count is compared around the
    // command.
    const int32_t records = DbObjectCount();
    Command("mapgo", "LOC_NOWHERE");
    EXPECT_EQ(DbObjectCount(), records);
    Command("mapgo", "LOC_HOME");
    EXPECT_EQ(hero_->Location, home);
    // The trailing blank belongs to the line: an exit was asked for without naming one.
    EXPECT_EQ(heroEvents_.back(), "spot EXITS ");

    // "focus": what the hero can reach (here: carries) becomes his focus.
    DbItem* coat = Coat();
    // Set beforehand so that the check below shows the focus command releasing it.
    interface_.SetAttackLock(true);
    Run("focus", coat);
    EXPECT_EQ(hero_->Focus, coat);
    EXPECT_FALSE(interface_.GetAttackLock());
}

TEST_F(CommandsTest, ResurrectionAtHomeUsesTheScriptsPlaceThenTheEpisodesHome) {
    Command("res_home");  // alive: nothing
    EXPECT_TRUE(interface_.events.empty());

    DbObject* home = Record("LOC_HOME");
    hero_->IsDead = 1;
    // The script names the place and the exit by id in two variables of the hero, and this place
    // goes before the episode's homes.
    hero_->SetVarAtom(A("resurrectLocation"), A("LOC_HOME"));
    hero_->SetVarAtom(A("resurrectEXITSpot"), A("EXIT_Gate"));
    heroEvents_.clear();
    Command("res_home");
    EXPECT_EQ(hero_->IsDead, 0);
    EXPECT_EQ(hero_->Location, home);
    Atom value;
    ASSERT_TRUE(hero_->GetVarAtom(A("resurrectLocation"), value));
    // Both variables are emptied once used, so a later death does not return to the same place;
    // the second death below depends on that.
    EXPECT_EQ(value, Atom());
    ASSERT_TRUE(hero_->GetVarAtom(A("resurrectEXITSpot"), value));
    EXPECT_EQ(value, Atom());
    // The order matters here: travelling first takes any free exit, and the named one follows. The
    // second search therefore starts at the first hit.
    const auto first = std::find(heroEvents_.begin(), heroEvents_.end(), "spot EXITS ");
    ASSERT_NE(first, heroEvents_.end());
    EXPECT_NE(std::find(first, heroEvents_.end(), "spot EXITS EXIT_Gate"), heroEvents_.end());
    EXPECT_EQ(interface_.events, (Texts{"tomeHide"}));

    // A second death without a named place: the episode's first home.
    auto* episode = Record<DbEpisode>("EPI_One");
    DbObject* yard = Record("LOC_YARD");
    *episode->HomeLocations.AppendOne() = yard;
    game_->CurrentEpisode = episode;
    hero_->IsDead = 1;
    Command("res_home");
    EXPECT_EQ(hero_->Location, yard);

    // No home at all: back to life where he lies.
    game_->CurrentEpisode = nullptr;
    hero_->IsDead = 1;
    interface_.events.clear();
    Command("res_home");
    EXPECT_EQ(hero_->IsDead, 0);
    EXPECT_EQ(hero_->Location, yard);
    EXPECT_EQ(interface_.events, (Texts{"tomeHide"}));
}

TEST_F(CommandsTest, ReplayAndLevelDownReturnToTheLastSpot) {
    interface_.SetLastSpot(LastSpot{A("PATH"), A("WELL"), 3});
    // One bonus is used up only while it is above 0: 2 becomes 1 and 0 stays. INT_MIN must stay as
    // well, since taking 1 from it would overflow. The hero is resurrected in all three cases.
    for (auto [bonus, left] : {std::pair{2, 1}, std::pair{0, 0}, std::pair{INT_MIN, INT_MIN}}) {
        hero_->IsDead = 1;
        hero_->TimeBonus = bonus;
        Command("res_replay");
        EXPECT_EQ(hero_->TimeBonus, left);
        EXPECT_EQ(hero_->IsDead, 0);
        EXPECT_TRUE(Has(heroEvents_, "spot PATH WELL 3"));
    }

    // The hostile ones around are weakened, down to the minimums.
    auto* yard = Record<DbLocation>("LOC_YARD");
    // Record gives the wolf known by that id and Instance a second one, so two wolves of one
    // definition can hold different values. The guard stands for those who are not hostile.
    auto* weak = Record<DbCharacter>("CHA_WOLF");
    auto* strong = Instance<DbCharacter>("CHA_WOLF");
    auto* guard = Record<DbCharacter>("CHA_GUARD");
    for (auto [c, v] :
         {std::pair{weak, 12.0f}, std::pair{strong, 20.0f}, std::pair{guard, 12.0f}}) {
        c->AspectCorporeal = v;
        c->SphereTerran = v;
        *yard->Characters.AppendOne() = c;
    }
    *yard->Characters.AppendOne() = hero_;
    // The characters to weaken are found through the hero's Location, so he has to stand in the
    // yard before the command.
    hero_->Location = yard;
    hero_->IsDead = 1;
    hero_->TimeBonus = 2;
    Command("res_leveldown");
    // Unlike "res_replay", this way back costs no bonus.
    EXPECT_EQ(hero_->TimeBonus, 2);
    EXPECT_EQ(hero_->IsDead, 0);
    // The aspect falls from 20 to 14, and from 12 only to its minimum of 10. The sphere falls from
    // 20 to 16, but its minimum is 15, so a wolf starting at 12 ends higher than before. The guard
    // keeps 12 in both.
    EXPECT_FLOAT_EQ(weak->AspectCorporeal, 10.0f);
    EXPECT_FLOAT_EQ(strong->AspectCorporeal, 14.0f);
    EXPECT_FLOAT_EQ(weak->SphereTerran, 15.0f);
    EXPECT_FLOAT_EQ(strong->SphereTerran, 16.0f);
    EXPECT_FLOAT_EQ(guard->AspectCorporeal, 12.0f);
    EXPECT_FLOAT_EQ(guard->SphereTerran, 12.0f);
}

TEST_F(CommandsTest, QuitGameResurrectsADeadPlayerBeforeSaving) {
    // The hooks' lambdas capture nothing and reach the fixture and the log through these statics.
    // Statics outlive a test run, hence the fresh assignment and the clear.
    static decltype(this) test;
    static std::vector<std::string> log;
    test = this;
    log.clear();
    // Quitting runs through this hook to SaveBeforeQuit, which in turn calls saveGame; the log
    // notes the hero's condition at that last step.
    GetInterfaceHooks().resetGame = [] { test->interface_.SaveBeforeQuit(); };
    GetInterfaceHooks().saveGame = [] {
        log.push_back(test->hero_->IsDead != 0 ? "saved dead" : "saved alive");
    };
    Command("quitgame");
    hero_->IsDead = 1;
    Command("quitgame");
    EXPECT_EQ(log, (Texts{"saved alive", "saved alive"}));
    // One notice for two quits: only the one with a dead hero had to resurrect him.
    EXPECT_EQ(interface_.events, (Texts{"tomeHide"}));
}

TEST_F(CommandsTest, ABeltPotionIsDrunkAndItsSlotRefilledThroughEquip) {
    DbItem* potions[3];
    // Three separate potions of one definition, all carried; only the first goes on the belt, so
    // the other two are the reserve for refilling.
    for (DbItem*& potion : potions) {
        potion = Instance<DbItem>("ITM_Potion");
        potion->Use(hero_);
    }
    Equipment::Equip(*hero_, potions[0]);

    // Looked up instead of assumed, since Equip chooses the entry.
    const int slot = hero_->BeltUt.IndexOf(potions[0]);
    ASSERT_GE(slot, 0);

    // The next of its kind takes the slot through Equip, which leaves BeltSlot
    // at the belt's first free entry.
    Run("belt", potions[0]);
    EXPECT_TRUE(potions[0]->DbRoot::IsDead());
    EXPECT_EQ(hero_->Inventory.IndexOf(potions[0]), -1);
    EXPECT_EQ(hero_->BeltUt.IndexOf(potions[0]), -1);
    EXPECT_EQ(hero_->BeltUt.IndexOf(potions[1]), slot);
    EXPECT_EQ(hero_->BeltSlot, 1);
    EXPECT_TRUE(Has(heroEvents_, "ON Use"));
    EXPECT_EQ(interface_.events, (Texts{"tomeRefresh"}));

    // The last of its kind leaves its slot empty, and selected.
    Run("belt", potions[1]);
    EXPECT_EQ(hero_->BeltUt.IndexOf(potions[2]), slot);
    // No potion of the kind is left to move up, so Equip is not run and BeltSlot stays on the
    // emptied entry.
    Run("belt", potions[2]);
    EXPECT_EQ(hero_->BeltSlot, slot);
    EXPECT_EQ(hero_->BeltUt[slot], nullptr);

    // An item that is not on the belt, and no gem either: only the notice.
    DbItem* cloak = Instance<DbItem>("ITM_Cloak");
    cloak->Use(hero_);
    // Run clears only the interface's events, so the hero's log is emptied here to show that
    // nothing was fired at him.
    heroEvents_.clear();
    Run("beltclk", cloak);
    EXPECT_TRUE(heroEvents_.empty());
    EXPECT_EQ(interface_.events, (Texts{"tomeRefresh"}));
}

// A placed world object that writes down the events fired at its record.
class PlacedLog : public PlacedProxy {
public:
    // The log is borrowed and must outlive the object. Sharing one log between two objects keeps
    // their events in the order they were fired.
    explicit PlacedLog(std::vector<std::string>* log) : log_(log) {}
    // Reports the event as handled and writes it as "event param", such as "SCYTHE GemActivate";
    // the number is not logged.
    bool FireEvent(Atom event, Atom param, float) override {
        log_->push_back(std::string(event.Text()) + " " + param.Text());
        return true;
    }

private:
    std::vector<std::string>* log_;
};

TEST_F(CommandsTest, ScytheGemsActivateReleaseAndCapture) {
    auto* scythe = Instance<DbRosetteWeapon>("ITM_SharpnessOfScythe");
    auto* gem = Instance<DbGem>("ITM_Gem");
    auto* wolf = Record<DbMonster>("CHA_WOLF");
    *scythe->RosetteGems.AppendOne() = gem;
    hero_->Weapon = scythe;
    gem->Monster = wolf;
    wolf->Trapped = 1;
    hero_->SetProxy(new PlacedLog(&heroEvents_));
    // The pointer is kept because the release is seen in this object's position.
    auto* placed = new PlacedLog(&heroEvents_);
    wolf->SetProxy(placed);
    // Gives the point where a released creature will be placed, so it has to come before the
    // release below.
    interface_.OnGoTo(30.0f, 0.0f, 40.0f);

    Run("beltclk", gem);
    EXPECT_EQ(heroEvents_.back(), "SCYTHE GemActivate");
    // Below 99 health the creature is not let out: it is not moved and nothing is queued. At
    // exactly 99 it is.
    wolf->Health = 98.5f;
    Run("belt", gem);
    EXPECT_EQ(placed->position.x, 0.0f);
    EXPECT_EQ(CharacterActionQueue::Count(*hero_), 0);
    wolf->Health = 99.0f;
    Run("belt", gem);
    EXPECT_EQ(placed->position.x, 30.0f);
    EXPECT_EQ(placed->position.z, 40.0f);
    ActionRequest queued;
    // Taking the request also removes it from the queue, so the counts further down start from
    // nothing.
    ASSERT_TRUE(CharacterActionQueue::TakeQueuedRequest(*hero_, queued));
    EXPECT_EQ(ObjectPtr(queued.action).Id(), A("HarvestRelease"));
    EXPECT_EQ(queued.secondTarget, gem);

    // The same click now deactivates the gem, because its creature is already out.
    wolf->Trapped = 0;
    Run("beltclk", gem);
    EXPECT_EQ(heroEvents_.back(), "SCYTHE GemDeactivate");

    // An empty gem takes the free monster in focus.
    gem->Monster = nullptr;
    // The capture takes its monster from the hero's focus; the gem itself names none any more.
    hero_->Focus = wolf;
    Run("belt", gem);
    ASSERT_TRUE(CharacterActionQueue::TakeQueuedRequest(*hero_, queued));
    EXPECT_EQ(ObjectPtr(queued.action).Id(), A("HarvestCapture"));
    EXPECT_EQ(queued.reach, 4.0f);
    // A monster that already has a controller is not free, so the same command queues nothing.
    wolf->Controller = hero_;
    Run("belt", gem);
    EXPECT_EQ(CharacterActionQueue::Count(*hero_), 0);
}

}  // namespace
