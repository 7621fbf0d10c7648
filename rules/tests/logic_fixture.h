#pragma once
// The world the logic records' tests run in: a game record with the rules'
// clock, the conditions' and triggers' rules, a hero, a player in the game,
// and the action lines the records send to the players, kept as text.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_names.h"
#include "database/script_query.h"
#include "rules/game_episode.h"
#include "rules/game_services.h"
#include "rules/logic_conditions.h"
#include "rules/tests/rules_fixtures.h"
#include "testing/game/records.h"

namespace logic_test {

using test_support::A;
using test_support::Record;

// The action lines as the first player of the game hears them, "record verb
// character" each ("-" for no character; a line of another kind than "sys"
// starts with its kind, "reward: RWD_A gain Strength"). A line reaches every
// player of the game alike, or the one player it is meant for.
inline std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

// Every line handed to a player, "PLAYER_ID line", in order.
inline std::vector<std::string>& LinesByPlayer() {
    static std::vector<std::string> lines;
    return lines;
}

// The players' end of the action lines (ActionLogHooks), where the
// game puts each player's relay to its interface record (characters/, built
// above the rules): the rules' lines take their real path up to it.
inline void HearActionLine(DbObject* player, DbObject* record, Atom word1, Atom word2, Atom word3) {
    std::string line = word1.IsText("sys") ? "" : std::string(word1.Text()) + ": ";
    line += std::string(record ? record->Id().Text() : "?") + " " + word2.Text() + " " +
            (word3.IsValid() ? word3.Text() : "-");
    LinesByPlayer().push_back(std::string(player->Id().Text()) + " " + line);
    const DbGame* game = CurrentGame();
    if (game && game->Players.Count() > 0 && game->Players[0] == player) Lines().push_back(line);
}

// The hero's abilities as the character queries answer them: level and
// proficiency by name.
inline std::map<std::string, std::pair<int32_t, float>>& Abilities() {
    static std::map<std::string, std::pair<int32_t, float>> abilities;
    return abilities;
}

// The game's and the logic records' rules over a fresh database
// (rules_test::GameRulesFixture), the players' action lines heard and the
// hero's abilities faked, with the records every logic test uses.
class LogicTest : public rules_test::GameRulesFixture {
protected:
    void SetUp() override {
        GameRulesFixture::SetUp();
        savedLogicHooks_ = GetLogicRecordHooks();
        savedQueries_ = GetCharacterQueryServices();
        InstallLogicRules();
        Lines().clear();
        LinesByPlayer().clear();
        Abilities().clear();
        GetActionLogHooks().logToPlayer = &HearActionLine;
        CharacterQueryServices& queries = GetCharacterQueryServices();
        queries.getAbilityLevel = [](DbCharacter*, Atom ability) {
            auto it = Abilities().find(ability.Text());
            return it == Abilities().end() ? 0 : it->second.first;
        };
        queries.getProficiency = [](DbCharacter*, Atom ability) {
            auto it = Abilities().find(ability.Text());
            return it == Abilities().end() ? 0.0f : it->second.second;
        };
        queries.getProficiencyOverLevel = [](DbCharacter*, Atom ability, int32_t) {
            auto it = Abilities().find(ability.Text());
            return it == Abilities().end() ? 0.0f : it->second.second;
        };
        queries.carriedItems = [](DbCharacter* character) { return character->Inventory; };
        ASSERT_TRUE(test_support::DefineTemplates({
            {"GAME", "game"},
            {"CHA_HERO", "character"},
            {"CHA_ELDER", "character"},
            {"CHA_PLAYER", "player"},
            {"LOC_YARD", "location"},
            {"ITM_KEY", "trinket"},
            {"CRW_WOLVES", "crowd"},
            {"QST_WELL", "quest"},
            {"MOD_SKILL", "modifier"},
            {"CND_A", "condition"},
            {"CND_B", "condition"},
            {"CND_C", "condition"},
            {"TRG_A", "trigger"},
            {"TRG_B", "trigger"},
        }));
        game_ = Record<DbGame>("GAME");
        hero_ = Record<DbCharacter>("CHA_HERO");
        player_ = Record<DbPlayer>("CHA_PLAYER");
        ASSERT_TRUE(game_ && hero_ && player_);
        *game_->Players.AppendOne() = player_;
    }
    void TearDown() override {
        GetActionLogHooks().logToPlayer = nullptr;
        GameRulesFixture::TearDown();
        GetLogicRecordHooks() = savedLogicHooks_;
        GetCharacterQueryServices() = savedQueries_;
    }

    // Runs the clock to the next part of the day.
    void NextPartOfDay() {
        const int32_t time = game_->Time;
        for (int i = 0; i < 6 && game_->Time == time; ++i)
            game_->OnClockTick();
    }

    LogicRecordHooks savedLogicHooks_;
    CharacterQueryServices savedQueries_;
    DbGame* game_ = nullptr;
    DbCharacter* hero_ = nullptr;
    DbPlayer* player_ = nullptr;
};

}  // namespace logic_test
