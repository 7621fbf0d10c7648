// The demo yard's first errand: Hobb, the yard's elder, gives the hero the
// well's errand when the hero comes near him, which sends the wolf off to its
// den in Whisperwood, and the yard's event pays the hero once the wolf is
// dead. The rope's drying does not pay: two parts of the day pass (the hero's
// pending turns, which the game tick spends) and nothing comes while the wolf
// lives.
//
// Hobb's combat brain takes the contact step when his walk through the yard
// brings him near the hero; the test sets the hero's pending turns by hand
// and lets the wolf die where it is (the fight itself is DemoWholeStory's).

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "characters/character_death.h"
#include "characters/dialogs.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/db_world.h"
#include "platform/client/blob_decoders.h"
#include "shell/game/tests/demo_game.h"

namespace {

using platform::client::Received;

bool TextArrived(const std::vector<Received>& received, const std::string& what) {
    for (const auto& text : TextMessages(received)) {
        if (text.messageClass == what) return true;
    }
    return false;
}

template <typename T>
T* Record(const char* id) {
    return dynamic_cast<T*>(DbFindObject(AtomTable::Intern(id), 0));
}

// The frames Hobb's walk may take to bring him near the hero.
constexpr int kMostFrames = 120;

class DemoFirstErrand : public GameTest {};

TEST_F(DemoFirstErrand, HobbGivesTheErrandAndTheYardPaysOnceTheWolfIsDead) {
    StartRunning();
    DbPlayer* hero = Player();
    ASSERT_NE(hero, nullptr);
    auto* hobb = Record<DbCharacter>("CHA_01_Hobb");
    auto* wolf = Record<DbCharacter>("CHA_02_Wolf");
    auto* quest = Record<DbQuest>("QST_WellRope");
    auto* rope = Record<DbTrigger>("TRG_WellRope");
    DbObject* yard = Record<DbObject>("LOC_Mossgate");
    DbObject* wood = Record<DbObject>("LOC_Whisperwood");
    auto* journal = dynamic_cast<DbQuestLog*>(hero->QuestLog);
    ASSERT_NE(hobb, nullptr);
    ASSERT_NE(wolf, nullptr);
    ASSERT_NE(quest, nullptr);
    ASSERT_NE(rope, nullptr);
    ASSERT_NE(wood, nullptr);
    ASSERT_NE(journal, nullptr) << "the hero's journal";
    const int32_t cash = hero->InventoryCash;
    EXPECT_FALSE(quest->IsActiveFor(hero));
    EXPECT_EQ(wolf->Location, yard) << "the wolf waits in the fields by the yard";

    // Hobb comes near the hero.
    std::vector<Received> received;
    for (int i = 0; i < kMostFrames && !quest->IsActiveFor(hero); ++i) {
        for (Received& r : Frames(1))
            received.push_back(std::move(r));
    }
    EXPECT_TRUE(quest->IsActiveFor(hero));
    EXPECT_GE(hero->QuestsActive.IndexOf(quest), 0);
    EXPECT_GE(journal->STR_Journal.IndexOf(AtomTable::Intern("JRN_WellRope")), 0);
    EXPECT_EQ(rope->IsTriggered, 1);
    EXPECT_TRUE(TextArrived(received, "dialog_on")) << "Hobb's dialog opens";
    EXPECT_TRUE(HasStartingWith(Printed(received), "errand begun: ")) << "the quest start";
    EXPECT_TRUE(HasStartingWith(Printed(received), "journal: ")) << "the journal line";
    // The errand's command list sends the wolf to its den in the forest.
    EXPECT_EQ(wolf->Location, wood);
    EXPECT_GE(dynamic_cast<DbLocation*>(wood)->Characters.IndexOf(wolf), 0);
    EXPECT_EQ(dynamic_cast<DbLocation*>(yard)->Characters.IndexOf(wolf), -1);
    EXPECT_TRUE(Has(Printed(received), "the wolf slinks off into Whisperwood "));

    // Staying near him, or coming near him again, gives nothing twice.
    received = Frames(5);
    CharacterDialogs::OnPlayerContact(*hobb, hero, 1);
    for (Received& r : Poll())
        received.push_back(std::move(r));
    EXPECT_FALSE(HasStartingWith(Printed(received), "errand begun: "));
    EXPECT_EQ(journal->STR_Journal.Count(), 1);

    // Two parts of the day: the rope's trigger holds, but the yard's event,
    // offered every other frame, pays nothing while the wolf lives.
    EXPECT_EQ(rope->IsTrue, 1) << "the errand set the rope's trigger";
    for (int part = 0; part < 2; ++part) {
        hero->PenaltyTurns = 6;
        for (Received& r : Frames(5))
            received.push_back(std::move(r));
        EXPECT_EQ(hero->PenaltyTurns, 0) << "the tick spent the hero's turns";
    }
    EXPECT_EQ(hero->Location, yard) << "the hero has not set off yet";
    EXPECT_EQ(hero->InventoryCash, cash);
    EXPECT_FALSE(HasStartingWith(Printed(received), "cash: "));
    EXPECT_FALSE(quest->IsDoneFor(hero));

    // The wolf dies while the rope's trigger is off: nothing is paid.
    rope->Untrigger();
    ASSERT_EQ(rope->IsTrue, 0);
    Die(*wolf, Atom());
    ASSERT_EQ(wolf->IsDead, 1);
    received = Frames(5);
    EXPECT_EQ(hero->InventoryCash, cash);
    EXPECT_FALSE(quest->IsDoneFor(hero));

    // The trigger holds again: the yard's event pays, once, and the errand is
    // done.
    rope->Fire();
    ASSERT_EQ(rope->IsTrue, 1);
    received = Frames(5);
    EXPECT_EQ(hero->InventoryCash, cash + 50);
    EXPECT_TRUE(Has(Printed(received), "cash: 50 more coins in the purse ")) << "the cash notice";
    EXPECT_TRUE(Has(Printed(received), "errand done: Hobb pays fifty gold for the wolf "));
    EXPECT_TRUE(quest->IsDoneFor(hero)) << "the errand is done";
    EXPECT_EQ(journal->STR_Journal.Count(), 2);
    Frames(5);
    EXPECT_EQ(hero->InventoryCash, cash + 50);
}

}  // namespace
