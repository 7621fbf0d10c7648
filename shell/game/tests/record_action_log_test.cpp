// The logic records' action lines in the running game: a line about a record
// reaches the console action log of the player's interface, and a line meant
// for one player reaches that player alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/record_names.h"
#include "interface/db_interface.h"
#include "interface/text_grid.h"
#include "rules/logic_conditions.h"
#include "shell/game/tests/demo_game.h"

namespace {

class RecordActionLog : public GameTest {
protected:
    // The rows of the action log window, right-trimmed, that hold text.
    static std::vector<std::string> ActionLog(DbInterface& face) {
        const TextWindow& window = face.Window(kWinActionLog);
        std::vector<std::string> rows;
        for (int y = 0; y < window.height; ++y) {
            std::string text;
            for (int x = 0; x < window.width; ++x)
                text.push_back(static_cast<char>(window.CellAt(x, y)->character));
            text = text.substr(0, text.find_last_not_of(' ') + 1);
            if (!text.empty()) rows.push_back(text);
        }
        return rows;
    }
};

TEST_F(RecordActionLog, ALineAboutARecordReachesThePlayersInterface) {
    StartRunning();
    DbPlayer* hero = Player();
    ASSERT_NE(hero, nullptr);
    auto* face = dynamic_cast<DbInterface*>(hero->Interface);
    ASSERT_NE(face, nullptr);
    const size_t before = ActionLog(*face).size();

    LogRecordAction(hero, AtomTable::Intern("sys"), AtomTable::Intern("triggered"), hero->Id());
    LogActionToPlayers(hero, hero, AtomTable::Intern("reward"), AtomTable::Intern("gain"),
                       AtomTable::Intern("Strength"));
    // A record that is no player gets nothing.
    LogActionToPlayers(face, hero, AtomTable::Intern("reward"), AtomTable::Intern("gain"),
                       AtomTable::Intern("Agility"));

    const std::vector<std::string> rows = ActionLog(*face);
    ASSERT_EQ(rows.size(), before + 2);
    // The record is named by the text of its id: the hero's name.
    EXPECT_EQ(rows[before].substr(rows[before].find("->")), "-> triggered: Edrith");
    EXPECT_EQ(rows[before + 1].substr(rows[before + 1].find("->")), "-> gain: Strength");
}

}  // namespace
