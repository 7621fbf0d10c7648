// The demo hero's interface events and action lines reach the client through
// the hero's interface record, as the player record relays them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/player_record.h"
#include "database/db_character.h"
#include "rules/logic_conditions.h"
#include "shell/game/tests/demo_game.h"

namespace {

class DemoPlayerNotices : public GameTest {};

bool Arrived(const std::vector<platform::client::Received>& received, const std::string& what) {
    for (const auto& text : TextMessages(received)) {
        if (text.messageClass == what) return true;
    }
    return false;
}

TEST_F(DemoPlayerNotices, InterfaceEventsAndActionLinesReachTheClient) {
    StartRunning();
    DbPlayer* hero = Player();
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(PlayerRecord::GetInterface(*hero), nullptr);

    PlayerRecord::RefreshTome(*hero);
    PlayerRecord::ShowBeltEx(*hero, true);
    // An action line of the kind "interface" is sent on to the client too.
    LogRecordAction(hero, AtomTable::Intern("interface"), AtomTable::Intern("questShown"), Atom());
    const std::vector<platform::client::Received> received = Poll();
    EXPECT_TRUE(Arrived(received, "tomeRefresh"));
    EXPECT_TRUE(Arrived(received, "beltExOn"));
    EXPECT_TRUE(Arrived(received, "questShown"));
}

}  // namespace
