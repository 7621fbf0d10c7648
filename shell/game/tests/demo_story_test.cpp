// The demo game's short story, played headless: the hero walks from the yard
// into the forest and back through the exits, each move a request built for
// the verb and put on his action queue, which his brain takes up when idle.
// The client sees each location's environment as the hero enters it.

#include <algorithm>
#include <string>
#include <vector>

#include "characters/interaction_requests.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "foundation/random.h"
#include "platform/client/blob_decoders.h"
#include "shell/game/tests/demo_game.h"

namespace {

using platform::client::Received;

// The lines the characters' scripts printed on the client (CLIENT Print).
std::vector<std::string> Printed(const std::vector<Received>& received) {
    std::vector<std::string> lines;
    for (const Received& r : received) {
        if (r.type != Received::Type::kBlob || r.blob.kind != platform::client::kKindCommand)
            continue;
        platform::client::Command command;
        if (!platform::client::DecodeCommand(r.blob.bytes, &command)) continue;
        for (const std::string& text : command.strings)
            lines.push_back(text);
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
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
        // The wolf stays out in the fields while the hero travels.
        if (auto* wolf = dynamic_cast<DbCharacter*>(Find("CHA_02_Wolf"))) wolf->ShowProxy(false);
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

}  // namespace

// In the forest the hero picks up the wolfsbane lying by the path and searches
// the old chest: its coins and its flask of fernwater go into his purse and pack, and his
// script tells the client of each.
TEST_F(DemoStory, TheHeroPicksUpTheWolfsbaneAndEmptiesTheChest) {
    SeedRandom(7);
    Begin();
    DbObject* wood = Find("LOC_Whisperwood");
    Perform("Goto", Find("EXT_ToWhisperwood"), wood, 100);
    ASSERT_EQ(hero_->Location, wood);

    DbObject* herb = nullptr;
    for (DbObject* item : static_cast<DbLocation*>(wood)->Items)
        if (item && item->Id() == AtomTable::Intern("ITM_Wolfsbane")) herb = item;
    ASSERT_NE(herb, nullptr) << "the wolfsbane lies in the forest";
    const std::vector<Received> picked = PerformUntil(
        "PickUp", herb, [&] { return Carries(*hero_, herb); }, 200);
    EXPECT_TRUE(Carries(*hero_, herb));
    EXPECT_EQ(GetReferenceProperty(herb, AtomTable::Intern("Location")), hero_);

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
    EXPECT_TRUE(Has(lines, "cash: more coins in the purse "));
}
