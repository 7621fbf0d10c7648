// The demo game's short story, played headless: the hero walks from the yard
// into the forest and back through the exits, each move a request built for
// the verb and put on his action queue, which his brain takes up when idle.
// The client sees each location's environment as the hero enters it.

// The engine's socket handles are read as EngineSocketHandle here, apart from
// the model definitions' sockets.
#define ModelSocket EngineSocketHandle
#include "shell/game/tests/demo_game.h"
#undef ModelSocket

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "characters/character_belongings.h"
#include "characters/character_travel.h"
#include "characters/dialogs.h"
#include "characters/interaction_requests.h"
#include "characters/player_record.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "foundation/random.h"
#include "platform/client/blob_decoders.h"
#include "rules/shops.h"
#include "world/object_proxies.h"
#include "world/placed_proxy.h"

namespace {

using platform::client::Received;

// The lines of a log without their tick numbers.
std::vector<std::string> SplitLines(const std::string& log) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string row = log.substr(start, end - start);
        const size_t space = row.find(' ');
        lines.push_back(space == std::string::npos ? row : row.substr(space + 1));
        start = end + 1;
    }
    return lines;
}

DbObject* Find(const char* id) {
    return DbFindObject(AtomTable::Intern(id), 0);
}

// The illuminations of the environment documents (tag 7) that arrived.
std::vector<float> Illuminations(const std::vector<Received>& received) {
    std::vector<float> seen;
    for (const auto& document : DocumentsWithTag(received, 7)) {
        if (document.floats.size() >= 10 && document.floats[9].size() == 1)
            seen.push_back(document.floats[9][0]);
    }
    return seen;
}

class DemoStory : public GameTest {
protected:
    void Begin() {
        StartRunning();
        hero_ = dynamic_cast<DbCharacter*>(Find("CHA_00_Edrith"));
        ASSERT_NE(hero_, nullptr);
        // The wolf stays out in the fields while the hero travels, and Hobb
        // keeps out of the way: without his errand the wolf is not sent into
        // the forest and the hero's script does not send him after it.
        if (auto* wolf = dynamic_cast<DbCharacter*>(Find("CHA_02_Wolf"))) wolf->ShowProxy(false);
        if (auto* hobb = dynamic_cast<DbCharacter*>(Find("CHA_01_Hobb"))) hobb->ShowProxy(false);
    }

    // Queues the hero's verb on the target and runs frames until the hero's
    // location is `until` (at most n frames), then ten frames more; what
    // arrived on the way.
    std::vector<Received> Perform(const char* verb, DbObject* target, DbObject* until, int n) {
        return PerformUntil(
            verb, target, [this, until] { return hero_->Location == until; }, n);
    }

    // Queues the hero's verb on the target and runs frames until `done`
    // holds (at most n frames), then ten frames more; what arrived.
    template <class Done>
    std::vector<Received> PerformUntil(const char* verb, DbObject* target, Done done, int n) {
        const ActionRequest request =
            InteractionRequests::MakeActionRequest(*hero_, AtomTable::Intern(verb), target);
        EXPECT_NE(request.action, nullptr) << verb << " is an action record of the demo";
        EXPECT_TRUE(CharacterActionQueue::QueueAction(*hero_, request)) << verb;
        std::vector<Received> received;
        for (int i = 0; i < n && !done(); ++i) {
            for (Received& r : Frames(1))
                received.push_back(std::move(r));
        }
        // The new location's world is loaded and shown over the next frames.
        for (Received& r : Frames(10))
            received.push_back(std::move(r));
        return received;
    }

    DbCharacter* hero_ = nullptr;
};

bool Carries(DbCharacter& character, DbObject* item) {
    return item && character.Inventory.IndexOf(item) >= 0;
}

int CountCarried(DbCharacter& character, const char* id) {
    int count = 0;
    for (DbObject* item : character.Inventory)
        if (item && item->Id() == AtomTable::Intern(id)) ++count;
    return count;
}

TEST_F(DemoStory, TheHeroWalksIntoTheForestAndBackThroughTheExits) {
    SeedRandom(7);
    Begin();
    DbObject* yard = Find("LOC_Mossgate");
    DbObject* wood = Find("LOC_Whisperwood");
    ASSERT_NE(wood, nullptr);
    ASSERT_EQ(hero_->Location, yard);

    const std::vector<Received> there = Perform("Goto", Find("EXT_ToWhisperwood"), wood, 100);
    ASSERT_EQ(hero_->Location, wood);
    EXPECT_EQ(Illuminations(there), std::vector<float>{0.3f}) << "the forest's environment";

    const std::vector<Received> back = Perform("Goto", Find("EXT_ToMossgate"), yard, 100);
    ASSERT_EQ(hero_->Location, yard);
    EXPECT_EQ(Illuminations(back), std::vector<float>{0.6f}) << "the yard's environment again";
}

// A request queued behind the hero's walk through the gate is gone when he
// arrives: leaving the yard cancels all his actions, his own queue included,
// so the walk back queued before he left never runs.
TEST_F(DemoStory, WhatWasQueuedBeforeTheHeroTravelsDoesNotRunAfterHeArrives) {
    SeedRandom(7);
    Begin();
    DbObject* wood = Find("LOC_Whisperwood");
    const ActionRequest back = InteractionRequests::MakeActionRequest(
        *hero_, AtomTable::Intern("Goto"), Find("EXT_ToMossgate"));
    ASSERT_NE(back.action, nullptr);
    const ActionRequest there = InteractionRequests::MakeActionRequest(
        *hero_, AtomTable::Intern("Goto"), Find("EXT_ToWhisperwood"));
    ASSERT_TRUE(CharacterActionQueue::QueueAction(*hero_, there));
    ASSERT_TRUE(CharacterActionQueue::QueueAction(*hero_, back));
    for (int i = 0; i < 100 && hero_->Location != wood; ++i)
        Frames(1);
    ASSERT_EQ(hero_->Location, wood);
    Frames(100);
    EXPECT_EQ(hero_->Location, wood) << "the walk back queued in the yard did not run";
    EXPECT_EQ(CharacterActionQueue::Count(*hero_), 0);
}

}  // namespace

// In the forest the hero picks up the wolfsbane lying by the path and searches
// the old chest: its coins and its flask of fernwater go into his purse and pack, and his
// script tells the client of each. The wolfsbane lies there as a world object
// of its own: shown with the forest as a model, running its Script node, and
// touching no path cell and no one; picked up, it hides.
TEST_F(DemoStory, TheHeroPicksUpTheWolfsbaneAndEmptiesTheChest) {
    SeedRandom(7);
    Begin();
    DbObject* wood = Find("LOC_Whisperwood");
    const std::vector<Received> there = Perform("Goto", Find("EXT_ToWhisperwood"), wood, 100);
    ASSERT_EQ(hero_->Location, wood);

    DbObject* herb = nullptr;
    for (DbObject* item : static_cast<DbLocation*>(wood)->Items)
        if (item && item->Id() == AtomTable::Intern("ITM_Wolfsbane")) herb = item;
    ASSERT_NE(herb, nullptr) << "the wolfsbane lies in the forest";
    auto* lying = dynamic_cast<ItemProxy*>(herb->GetProxy());
    ASSERT_NE(lying, nullptr);
    EXPECT_FALSE(lying->IsHidden());
    EXPECT_NE(lying->Model().Instance(), nullptr) << "shown as its model";
    EXPECT_EQ(lying->Footprint().flags, 0);
    EXPECT_EQ(lying->Presence().cellsMarked, 0);
    EXPECT_EQ(lying->Presence().contacts.Count(), 0);
    EXPECT_TRUE(Has(Printed(there), "a sprig of wolfsbane lies by the path "));
    const std::vector<Received> picked = PerformUntil(
        "PickUp", herb, [&] { return Carries(*hero_, herb); }, 200);
    EXPECT_TRUE(Carries(*hero_, herb));
    EXPECT_EQ(GetReferenceProperty(herb, AtomTable::Intern("Location")), hero_);
    EXPECT_TRUE(herb->GetProxy()->IsHidden());
    EXPECT_TRUE(Has(Printed(picked), "the sprig of wolfsbane is out of sight "));

    auto* chest = dynamic_cast<DbProp*>(Find("PRP_Chest"));
    ASSERT_NE(chest, nullptr);
    const int32_t cash = hero_->InventoryCash;
    const int draughts = CountCarried(*hero_, "ITM_Fernwater");
    const std::vector<Received> searched = PerformUntil(
        "Search", chest, [&] { return chest->IsEmpty != 0; }, 200);
    EXPECT_EQ(chest->IsEmpty, 1);
    EXPECT_EQ(hero_->InventoryCash, cash + 12);
    std::string carried;
    for (DbObject* item : hero_->Inventory)
        if (item) carried += std::string(item->Id().Text()) + " ";
    EXPECT_EQ(CountCarried(*hero_, "ITM_Fernwater"), draughts + 1) << carried;
    const std::vector<std::string> lines = Printed(searched);
    EXPECT_TRUE(Has(lines, "items: something new in the pack "));
    EXPECT_TRUE(Has(lines, "cash: 12 more coins in the purse ")) << "the chest's coins";
}

// The hero knows one spell, the mending of his own wounds: its request is
// built for its school and sphere and queued like any other; the cast plays,
// costs him stamina, heals him and his script tells the client.
TEST_F(DemoStory, TheHeroCastsHisMendingSpell) {
    SeedRandom(7);
    Begin();
    const ActionRequest cast = InteractionRequests::MakeAbilityRequest(
        *hero_, AtomTable::Intern("mending"), AtomTable::Intern("Lunar"));
    ASSERT_NE(cast.action, nullptr) << "the hero knows SPL_Mend";
    EXPECT_EQ(cast.action->Id(), AtomTable::Intern("SPL_Mend"));
    hero_->Health = 50.0f;
    const float stamina = hero_->Stamina;
    ASSERT_TRUE(CharacterActionQueue::QueueAction(*hero_, cast));
    std::vector<std::string> lines;
    for (int i = 0; i < 100 && !Has(lines, "Edrith's wounds close "); ++i) {
        for (const std::string& line : Printed(Frames(1)))
            lines.push_back(line);
    }
    EXPECT_TRUE(Has(lines, "Edrith's wounds close "));
    EXPECT_LT(hero_->Stamina, stamina) << "the cast costs stamina";
    EXPECT_GT(hero_->Health, 50.0f) << "the mending's effect";
}

// Hobb keeps a shop in the yard: the hero buys its flask of fernwater and
// sells it his draught. The test does what the trade panel's buy and sell
// commands do with the shop's operations.
TEST_F(DemoStory, HobbsShopSellsTheHeroAFlaskAndBuysHisDraught) {
    SeedRandom(7);
    Begin();
    ASSERT_NE(Game(), nullptr);
    DbShop* shop = Shops::FindShopAt(*Game(), Find("LOC_Mossgate"));
    ASSERT_NE(shop, nullptr) << "the episode's shop stands in the yard";
    Shops::Restock(*shop);
    ASSERT_EQ(shop->TradeRegItems.Count(), 1);
    DbObject* flask = shop->TradeRegItems[0];
    ASSERT_NE(flask, nullptr);
    EXPECT_EQ(flask->Id(), AtomTable::Intern("ITM_Fernwater"));

    PlayerRecord::AddCash(*hero_, 50);
    const int32_t cash = hero_->InventoryCash;
    const int32_t price = Shops::GetPrice(*shop, flask, hero_);
    ASSERT_GE(price, 1);
    ASSERT_LE(price, cash);
    PlayerRecord::RemoveCash(*hero_, price);
    Shops::RemoveItem(*shop, flask);
    CharacterBelongings::ReceiveItem(*hero_, flask);
    EXPECT_TRUE(Carries(*hero_, flask));
    EXPECT_EQ(shop->TradeRegItems.Count(), 0);
    EXPECT_EQ(hero_->InventoryCash, cash - price);

    DbObject* draught = nullptr;
    for (DbObject* item : hero_->Inventory)
        if (item && item->Id() == AtomTable::Intern("ITM_Mossdraught")) draught = item;
    ASSERT_NE(draught, nullptr);
    int32_t value = 0;
    int32_t offer = 0;
    ASSERT_TRUE(Shops::WillBuy(*shop, draught, hero_, value, offer));
    EXPECT_GE(offer, 1);
    EXPECT_LE(offer, 40) << "held at the shop's SellMax";
    Shops::TakeSoldItem(*shop, draught);
    PlayerRecord::AddCash(*hero_, offer);
    EXPECT_FALSE(Carries(*hero_, draught));
    EXPECT_GE(shop->TradeChgItems.IndexOf(draught), 0) << "the shop sells it on";
    EXPECT_EQ(hero_->InventoryCash, cash - price + offer);
}

// The whole short story from a seed, played from the demo's data alone: Hobb
// gives the hero the well's errand as he comes near, which sends the wolf off
// to its den in Whisperwood; half a minute later the hero's script sends him
// through the gate after it, the wolf goes for him there and dies under his
// blows, the forest's event tells the hero's script, which sends him back
// with the wolfsbane from the path; back in the yard the yard's event pays him
// 50 gold because the wolf is dead, ends the errand and writes the journal's
// second line. The test only lets the frames pass. The log of what the client
// heard, where the hero and the wolf are, both fighters' health and the
// hero's purse after every tick is the same from the same seed.
class DemoWholeStory : public DemoStory {
protected:
    // Ticks of 0.1 s the story may take.
    static constexpr int kMostTicks = 3000;

    std::string Story(uint32_t seed) {
        TearDown();
        SeedRandom(seed);
        SetUp();
        StartRunning();
        hero_ = dynamic_cast<DbCharacter*>(Find("CHA_00_Edrith"));
        auto* wolf = dynamic_cast<DbCharacter*>(Find("CHA_02_Wolf"));
        auto* quest = dynamic_cast<DbQuest*>(Find("QST_WellRope"));
        DbObject* yard = Find("LOC_Mossgate");
        DbObject* wood = Find("LOC_Whisperwood");
        if (!hero_ || !wolf || !quest || !wood) {
            ADD_FAILURE() << "the story's records";
            return "";
        }
        DbPlayer* player = Player();
        if (!player) {
            ADD_FAILURE() << "the hero is the player";
            return "";
        }
        auto* journal = dynamic_cast<DbQuestLog*>(player->QuestLog);
        std::string log;
        std::vector<std::string> heard;
        char line[160];
        int tick = 0;
        auto note = [&](const std::vector<Received>& received) {
            for (const std::string& text : Printed(received)) {
                log += std::to_string(tick) + " " + text + "\n";
                heard.push_back(text);
            }
            std::snprintf(line, sizeof line, "%d %s hero %.3f wolf %s %.3f cash %d\n", tick,
                          hero_->Location ? hero_->Location->Id().Text() : "-", hero_->Health,
                          wolf->Location ? wolf->Location->Id().Text() : "-", wolf->Health,
                          hero_->InventoryCash);
            log += line;
            ++tick;
        };
        const int32_t cash = hero_->InventoryCash;
        EXPECT_EQ(wolf->Location, yard) << "the wolf starts in the fields by the yard";

        // The story's steps, by the tick at which each was first seen.
        int errand = -1, entered = -1, slain = -1, back = -1;
        for (int i = 0; i < kMostTicks && !quest->IsDoneFor(hero_) && hero_->IsDead == 0; ++i) {
            note(Frames(1));
            if (errand < 0 && quest->IsActiveFor(hero_)) {
                errand = tick;
                EXPECT_EQ(wolf->Location, wood) << "the errand sends the wolf into the forest";
                EXPECT_EQ(hero_->Location, yard);
            }
            if (entered < 0 && hero_->Location == wood) {
                entered = tick;
                EXPECT_EQ(wolf->Location, wood) << "the wolf is there when the hero comes";
                EXPECT_EQ(wolf->IsDead, 0);
            }
            if (slain < 0 && wolf->IsDead != 0) {
                slain = tick;
                EXPECT_EQ(hero_->Location, wood) << "the wolf dies in the forest";
                EXPECT_EQ(hero_->InventoryCash, cash) << "nothing is paid in the forest";
            }
            if (back < 0 && slain >= 0 && hero_->Location == yard) back = tick;
        }
        note(Frames(10));
        EXPECT_GT(errand, 0) << "the errand is given";
        EXPECT_GT(entered, errand) << "the hero walks into the forest after it";
        EXPECT_GT(slain, entered) << "the wolf dies once he is there";
        EXPECT_GT(back, slain) << "he walks back after the wolf's death";
        EXPECT_EQ(hero_->IsDead, 0) << "the hero lives";
        EXPECT_EQ(hero_->Location, yard);
        EXPECT_TRUE(Has(heard, "Whisperwood: the trees close in round Edrith "));
        EXPECT_TRUE(Has(heard, "Edrith slays his foe "));
        EXPECT_TRUE(Has(heard, "the wolf lies dead and Edrith heads home with the wolfsbane "));
        EXPECT_TRUE(Has(heard, "errand done: Hobb pays fifty gold for the wolf "));
        EXPECT_EQ(CountCarried(*hero_, "ITM_Wolfsbane"), 1) << "picked up on the way back";
        EXPECT_EQ(hero_->InventoryCash, cash + 50);
        EXPECT_TRUE(quest->IsDoneFor(hero_));
        EXPECT_GE(player->QuestsDone.IndexOf(quest), 0);
        EXPECT_EQ(player->QuestsActive.IndexOf(quest), -1);
        EXPECT_NE(journal, nullptr);
        if (journal) {
            EXPECT_EQ(journal->STR_Journal.Count(), 2) << "two journal lines";
            EXPECT_GE(journal->STR_Journal.IndexOf(AtomTable::Intern("JRN_WellRope_Done")), 0);
        }
        return log;
    }
};

TEST_F(DemoWholeStory, IsPlayedToItsEndTheSameWayFromTheSameSeed) {
    const std::string first = Story(2026);
    ASSERT_FALSE(HasFailure()) << first;
    EXPECT_TRUE(Has(SplitLines(first), "errand begun: a new rope for the well "));
    EXPECT_TRUE(Has(SplitLines(first), "cash: 50 more coins in the purse ")) << "the pay";
    const std::string second = Story(2026);
    const size_t at =
        std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first -
        first.begin();
    EXPECT_TRUE(second == first) << "the logs part at: " << first.substr(at, 80) << " | "
                                 << second.substr(at, 80);
}
