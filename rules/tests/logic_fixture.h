#pragma once
// The world the logic records' tests run in: a game record with the rules'
// clock, the conditions' and triggers' rules, a hero, and the action lines
// the records send to the players, kept as text.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/script_query.h"
#include "rules/game_episode.h"
#include "rules/game_services.h"
#include "rules/logic_conditions.h"
#include "testing/game/records.h"

namespace logic_test {

using test_support::A;
using test_support::Record;

// The action lines, "record verb character" each ("-" for no character).
inline std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

// The hero's abilities as the character queries answer them: level and
// proficiency by name.
inline std::map<std::string, std::pair<int32_t, float>>& Abilities() {
    static std::map<std::string, std::pair<int32_t, float>> abilities;
    return abilities;
}

class LogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedGameHooks_ = GetGameRecordHooks();
        savedLogicHooks_ = GetLogicRecordHooks();
        savedServices_ = GetGameServices();
        savedQueries_ = GetCharacterQueryServices();
        DbInit();
        DbRegistry::ClearClassList();
        InstallGameRules();
        InstallLogicRules();
        Lines().clear();
        Abilities().clear();
        GetGameServices().logRecordAction = [](DbObject* record, Atom, Atom verb, Atom who) {
            Lines().push_back(std::string(record ? record->Id().Text() : "?") + " " + verb.Text() +
                              " " + (who.IsValid() ? who.Text() : "-"));
        };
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
        ASSERT_TRUE(game_ && hero_);
    }
    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetGameRecordHooks() = savedGameHooks_;
        GetLogicRecordHooks() = savedLogicHooks_;
        GetGameServices() = savedServices_;
        GetCharacterQueryServices() = savedQueries_;
    }

    // Runs the clock to the next part of the day.
    void NextPartOfDay() {
        const int32_t time = game_->Time;
        for (int i = 0; i < 6 && game_->Time == time; ++i)
            game_->OnClockTick();
    }

    GameRecordHooks savedGameHooks_;
    LogicRecordHooks savedLogicHooks_;
    GameServices savedServices_;
    CharacterQueryServices savedQueries_;
    DbGame* game_ = nullptr;
    DbCharacter* hero_ = nullptr;
};

}  // namespace logic_test
