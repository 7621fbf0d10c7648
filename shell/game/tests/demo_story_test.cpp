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
#include <optional>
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
#include "platform/client/console_view.h"
#include "platform/client/screen_decoder.h"
#include "platform/client/script_client.h"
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

// Held, the attack stance walks the hero on and on; let go (code 157) far from
// the wolfsbane, a pick-up of it takes him back along a path long enough for
// its middle legs to be run, and the wolfsbane reaches his pack. Turned to
// these headings first, he comes back by such a path.
TEST_F(DemoStory, TheHeroRunsBackForTheWolfsbaneAfterTheAttackStanceTookHimFarOff) {
    for (const int32_t yaw : {45, 150}) {
        SCOPED_TRACE(yaw);
        TearDown();
        SetUp();
        SeedRandom(7);
        Begin();
        DbObject* wood = Find("LOC_Whisperwood");
        Perform("Goto", Find("EXT_ToWhisperwood"), wood, 100);
        ASSERT_EQ(hero_->Location, wood);
        DbObject* herb = nullptr;
        for (DbObject* item : static_cast<DbLocation*>(wood)->Items)
            if (item && item->Id() == AtomTable::Intern("ITM_Wolfsbane")) herb = item;
        ASSERT_NE(herb, nullptr);
        auto* lying = dynamic_cast<PlacedProxy*>(herb->GetProxy());
        auto* walker = dynamic_cast<PlacedProxy*>(hero_->GetProxy());
        ASSERT_NE(lying, nullptr);
        ASSERT_NE(walker, nullptr);
        auto away = [&] {
            const Vec3& a = walker->position;
            const Vec3& b = lying->position;
            return Vec3(a.x - b.x, a.y - b.y, a.z - b.z).Length();
        };
        gameClient_->SendEvent({6, yaw, 0, 0});
        Frames(5);
        gameClient_->SendKey(152, 1);
        gameClient_->SendKey(152, 0);
        for (int i = 0; i < 200 && away() < 1000.0f; ++i)
            Frames(1);
        gameClient_->SendKey(157, 1);
        gameClient_->SendKey(157, 0);
        Frames(10);
        ASSERT_GE(away(), 1000.0f) << "the stance took the hero far from the wolfsbane";

        PerformUntil(
            "PickUp", herb, [&] { return Carries(*hero_, herb); }, 400);
        EXPECT_TRUE(Carries(*hero_, herb)) << "still " << away() << " away";
    }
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

// The whole short story from a seed, played as a person plays it in the console:
// Hobb gives the hero the well's errand as the hero comes near, which sends the
// wolf off to its den in Whisperwood, and the client answers his dialog. Left
// alone the hero stays in the yard. Then the client's own inputs lead him: a
// name clicked on the console's screen (the click focuses it) and the action
// bar's first slot (key 10, the focus's action) take him through the gate, where
// the wolf goes for him; the wolf struck dies, the forest's event tells the
// hero's script; the wolfsbane by the path is taken and the path leads home,
// where the yard's event pays him 50 gold because the wolf is dead, ends the
// errand and writes the journal's second line. The log of what the client
// heard, where the hero and the wolf are, both fighters' health and the hero's
// purse after every tick is the same from the same seed.
class DemoWholeStory : public DemoStory {
protected:
    // Ticks of 0.1 s the story may take, and the ticks the hero is left alone.
    static constexpr int kMostTicks = 3000;
    static constexpr int kIdleTicks = 600;

    std::string log_;
    std::vector<std::string> heard_;
    int tick_ = 0;
    DbCharacter* wolf_ = nullptr;
    // The last console screen and the action bar's first slot the client saw.
    std::optional<platform::client::Screen> screen_;
    std::string firstSlot_;

    void Note(const std::vector<Received>& received) {
        for (const std::string& text : Printed(received)) {
            log_ += std::to_string(tick_) + " " + text + "\n";
            heard_.push_back(text);
        }
        for (const Received& r : received) {
            if (r.type != Received::Type::kBlob) continue;
            platform::client::Screen screen;
            std::string error;
            if (r.blob.kind == platform::client::kKindConsoleScreen &&
                platform::client::DecodeScreen(r.blob.bytes, &screen, &error))
                screen_ = screen;
        }
        for (const auto& document : DocumentsWithTag(received, 4))
            firstSlot_ = document.FirstString(0);
        char line[160];
        std::snprintf(line, sizeof line, "%d %s hero %.3f wolf %s %.3f cash %d\n", tick_,
                      hero_->Location ? hero_->Location->Id().Text() : "-", hero_->Health,
                      wolf_->Location ? wolf_->Location->Id().Text() : "-", wolf_->Health,
                      hero_->InventoryCash);
        log_ += line;
    }
    void Tick() {
        Note(Frames(1));
        ++tick_;
    }
    // Ticks until done holds, at most n; whether it did.
    template <class Done>
    bool TickUntil(Done done, int n) {
        for (int i = 0; i < n && !done(); ++i)
            Tick();
        return done();
    }
    // Does what a person does to act on a name: the console's screen asked for,
    // the name clicked where it shows, and once the action bar's first slot is the
    // action, its key pressed and let go.
    void Act(const char* name, const char* action) {
        ClickName(name);
        ASSERT_TRUE(TickUntil([&] { return firstSlot_ == action; }, 40))
            << action << " in the first slot for " << name << ", not " << firstSlot_;
        gameClient_->SendKey(10, 1);
        gameClient_->SendKey(10, 0);
    }
    // The console's screen asked for and the name clicked where it shows.
    void ClickName(const char* name) {
        screen_.reset();
        gameClient_->SendCommand("sendblit", "", "");
        ASSERT_TRUE(TickUntil([&] { return screen_.has_value(); }, 10)) << "a screen";
        bool clicked = false;
        for (size_t row = 0; row < platform::client::kScreenRows && !clicked; ++row) {
            const std::string text = platform::client::ScreenRowText(*screen_, row);
            const size_t at = text.find(name);
            if (at == std::string::npos) continue;
            gameClient_->SendConsoleClick(static_cast<uint32_t>(at), static_cast<uint32_t>(row));
            clicked = true;
        }
        ASSERT_TRUE(clicked) << name << " on the console's screen";
    }

    std::string Story(uint32_t seed) {
        TearDown();
        SeedRandom(seed);
        SetUp();
        log_.clear();
        heard_.clear();
        tick_ = 0;
        screen_.reset();
        firstSlot_.clear();
        StartRunning();
        hero_ = dynamic_cast<DbCharacter*>(Find("CHA_00_Edrith"));
        wolf_ = dynamic_cast<DbCharacter*>(Find("CHA_02_Wolf"));
        auto* quest = dynamic_cast<DbQuest*>(Find("QST_WellRope"));
        DbObject* yard = Find("LOC_Mossgate");
        DbObject* wood = Find("LOC_Whisperwood");
        DbPlayer* player = Player();
        if (!hero_ || !wolf_ || !quest || !wood || !player) {
            ADD_FAILURE() << "the story's records";
            return "";
        }
        auto* journal = dynamic_cast<DbQuestLog*>(player->QuestLog);
        const int32_t cash = hero_->InventoryCash;
        EXPECT_EQ(wolf_->Location, yard) << "the wolf starts in the fields by the yard";

        // Hobb's errand, and his dialog answered.
        EXPECT_TRUE(TickUntil([&] { return quest->IsActiveFor(hero_); }, 200)) << "the errand";
        EXPECT_EQ(wolf_->Location, wood) << "the errand sends the wolf into the forest";
        gameClient_->SendPanelRequest(21, "UDialog", "", "", "");
        gameClient_->SendCommand("dlgans", "0", "");
        for (int i = 0; i < kIdleTicks; ++i)
            Tick();
        EXPECT_EQ(hero_->Location, yard) << "left alone, the hero stays in the yard";

        // Through the gate: the wolf comes for him there.
        gameClient_->SendCommand("vizzart_on", "", "");
        Act("Gate to Whisperwood", "Goto");
        EXPECT_TRUE(TickUntil([&] { return hero_->Location == wood; }, 400)) << "the forest";
        EXPECT_EQ(wolf_->IsDead, 0);
        Tick();
        Act("Grey wolf", "Sword cut");
        EXPECT_TRUE(TickUntil([&] { return wolf_->IsDead != 0 || hero_->IsDead != 0; }, 1200));
        EXPECT_EQ(wolf_->IsDead, 1) << "the wolf dies";
        EXPECT_EQ(hero_->IsDead, 0) << "the hero lives";
        EXPECT_EQ(hero_->Location, wood) << "the wolf dies in the forest";
        EXPECT_EQ(hero_->InventoryCash, cash) << "nothing is paid in the forest";
        for (int i = 0; i < 10; ++i)
            Tick();

        // The wolfsbane taken, then home.
        Act("Wolfsbane", "PickUp");
        EXPECT_TRUE(TickUntil([&] { return CountCarried(*hero_, "ITM_Wolfsbane") == 1; }, 400))
            << "the wolfsbane in the pack";
        Act("Path to Mossgate Yard", "Goto");
        EXPECT_TRUE(TickUntil([&] { return quest->IsDoneFor(hero_); }, 400)) << "the pay";
        for (int i = 0; i < 10; ++i)
            Tick();
        EXPECT_LT(tick_, kMostTicks);
        EXPECT_EQ(hero_->Location, yard);
        EXPECT_TRUE(Has(heard_, "Whisperwood: the trees close in round Edrith "));
        EXPECT_TRUE(Has(heard_, "Edrith slays his foe "));
        EXPECT_TRUE(Has(heard_, "the wolf lies dead: Hobb pays for it in the yard "));
        EXPECT_TRUE(Has(heard_, "the sprig of wolfsbane is out of sight "));
        EXPECT_TRUE(Has(heard_, "errand done: Hobb pays fifty gold for the wolf "));
        EXPECT_EQ(CountCarried(*hero_, "ITM_Wolfsbane"), 1);
        EXPECT_EQ(hero_->InventoryCash, cash + 50);
        EXPECT_GE(player->QuestsDone.IndexOf(quest), 0);
        EXPECT_EQ(player->QuestsActive.IndexOf(quest), -1);
        EXPECT_NE(journal, nullptr);
        if (journal) {
            EXPECT_EQ(journal->STR_Journal.Count(), 2) << "two journal lines";
            EXPECT_GE(journal->STR_Journal.IndexOf(AtomTable::Intern("JRN_WellRope_Done")), 0);
        }
        return log_;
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

// On the console a click on a name focuses it and a second click acts on it:
// the gate clicked twice takes the hero into the forest, the wolfsbane clicked
// twice goes into his pack.
TEST_F(DemoWholeStory, ANameClickedTwiceOnTheConsoleIsActedOn) {
    SeedRandom(7);
    Begin();
    wolf_ = dynamic_cast<DbCharacter*>(Find("CHA_02_Wolf"));
    ASSERT_NE(wolf_, nullptr);
    DbObject* wood = Find("LOC_Whisperwood");
    gameClient_->SendCommand("vizzart_on", "", "");
    ClickName("Gate to Whisperwood");
    for (int i = 0; i < 40; ++i)
        Tick();
    EXPECT_EQ(hero_->Location, Find("LOC_Mossgate")) << "one click only focuses";
    EXPECT_EQ(hero_->Focus, Find("EXT_ToWhisperwood"));
    ClickName("Gate to Whisperwood");
    EXPECT_TRUE(TickUntil([&] { return hero_->Location == wood; }, 400)) << "the forest";
    for (int i = 0; i < 10; ++i)
        Tick();
    ClickName("Wolfsbane");
    ClickName("Wolfsbane");
    EXPECT_TRUE(TickUntil([&] { return CountCarried(*hero_, "ITM_Wolfsbane") == 1; }, 400))
        << "the wolfsbane in the pack";
}
