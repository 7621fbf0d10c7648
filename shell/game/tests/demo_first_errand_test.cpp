// The demo yard's first errand: Hobb, the yard's elder, gives the hero the
// well's errand when the hero comes near him, and the yard's event pays the
// hero once the rope's trigger has waited its two parts of the day. The time
// passes as the hero's pending turns, which the game tick spends.
//
// Hobb's combat brain takes the contact step when his walk through the yard
// brings him near the hero; the test sets the hero's pending turns by hand.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "characters/dialogs.h"
#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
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

TEST_F(DemoFirstErrand, HobbGivesTheErrandAndTheYardPaysWhenTheRopeHasDried) {
    StartRunning();
    DbPlayer* hero = Player();
    ASSERT_NE(hero, nullptr);
    auto* hobb = Record<DbCharacter>("CHA_01_Hobb");
    auto* quest = Record<DbQuest>("QST_WellRope");
    auto* rope = Record<DbTrigger>("TRG_WellRope");
    auto* journal = dynamic_cast<DbQuestLog*>(hero->QuestLog);
    ASSERT_NE(hobb, nullptr);
    ASSERT_NE(quest, nullptr);
    ASSERT_NE(rope, nullptr);
    ASSERT_NE(journal, nullptr) << "the hero's journal";
    const int32_t cash = hero->InventoryCash;
    EXPECT_FALSE(quest->IsActiveFor(hero));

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
    EXPECT_EQ(rope->IsTrue, 0) << "the rope dries first";
    EXPECT_TRUE(TextArrived(received, "dialog_on")) << "Hobb's dialog opens";
    EXPECT_TRUE(HasStartingWith(Printed(received), "errand begun: ")) << "the quest start";
    EXPECT_TRUE(HasStartingWith(Printed(received), "journal: ")) << "the journal line";

    // Staying near him, or coming near him again, gives nothing twice.
    received = Frames(5);
    CharacterDialogs::OnPlayerContact(*hobb, hero, 1);
    for (Received& r : Poll())
        received.push_back(std::move(r));
    EXPECT_FALSE(HasStartingWith(Printed(received), "errand begun: "));
    EXPECT_EQ(journal->STR_Journal.Count(), 1);

    // One part of the day: still drying, the yard's event offered every other
    // frame pays nothing.
    hero->PenaltyTurns = 6;
    received = Frames(5);
    EXPECT_EQ(hero->PenaltyTurns, 0) << "the tick spent the hero's turns";
    EXPECT_EQ(rope->IsTrue, 0);
    EXPECT_EQ(hero->InventoryCash, cash);
    EXPECT_FALSE(HasStartingWith(Printed(received), "cash: "));

    // The second part of the day: the rope holds and the yard's event pays,
    // once.
    hero->PenaltyTurns = 6;
    received = Frames(5);
    EXPECT_EQ(rope->IsTrue, 1);
    EXPECT_EQ(hero->InventoryCash, cash + 50);
    EXPECT_TRUE(HasStartingWith(Printed(received), "cash: ")) << "the cash notice";
    EXPECT_TRUE(quest->IsDoneFor(hero)) << "the errand is done";
    Frames(5);
    EXPECT_EQ(hero->InventoryCash, cash + 50);
}

}  // namespace
