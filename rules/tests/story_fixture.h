#pragma once
// The world the events', costs' and rewards' tests run in: the logic world
// (logic_fixture.h) with a player in the game, events, a cost, a reward,
// quests and item templates, the characters' cash, alignment and item
// services kept on the records, and the quest, journal and item notices
// written into the same trace as the action lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "foundation/random.h"
#include "rules/game_services.h"
#include "rules/logic_events.h"
#include "rules/tests/logic_fixture.h"

namespace story_test {

using logic_test::A;
using logic_test::Lines;
using logic_test::Record;

// The ids of the items handed to a character, in order.
inline std::vector<std::string>& Received() {
    static std::vector<std::string> received;
    return received;
}

// The random generator's state whose next `draws` values end with r: the
// value of a draw is bits 16-30 of the state it leaves, so the wanted state
// is stepped back through the generator's inverse.
inline uint32_t StateDrawing(int r, int draws = 1) {
    constexpr uint32_t kMul = 214013u;
    constexpr uint32_t kAdd = 2531011u;
    uint32_t inverse = kMul;  // Newton's steps for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - kMul * inverse;
    uint32_t state = static_cast<uint32_t>(r) << 16;
    for (int i = 0; i < draws; ++i)
        state = (state - kAdd) * inverse;
    return state;
}

inline std::string Trace(const char* who, const char* what, const DbObject* record) {
    return std::string(who) + " " + what + " " + (record ? record->Id().Text() : "-");
}

class StoryTest : public logic_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        savedStory_ = GetStoryHooks();
        savedRandom_ = RandomState();
        Received().clear();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"CHA_PLAYER", "player"},
            {"EVT_A", "event"},
            {"EVT_B", "event"},
            {"EVT_C", "event"},
            {"EVT_D", "event"},
            {"EVT_LOOP", "event"},
            {"CST_A", "cost"},
            {"RWD_A", "reward"},
            {"QST_OLD", "quest"},
            {"ITM_0", "trinket"},
            {"ITM_1", "trinket"},
            {"ITM_2", "trinket"},
            {"ITM_3", "trinket"},
        }));
        player_ = Record<DbPlayer>("CHA_PLAYER");
        ASSERT_TRUE(player_);
        *game_->Players.AppendOne() = player_;
        game_->TimeLimit = 10;
        // Wide enough for every alignment.
        for (DbCondition* c : {Record<DbCondition>("CND_A"), Record<DbCondition>("CND_B")}) {
            c->TimeFlags = 15;
            c->AlignmentMin = -100.0f;
            c->AlignmentMax = 100.0f;
        }

        GameServices& services = GetGameServices();
        // Every line of these records is a "sys" line.
        services.logRecordAction = [](DbObject* record, Atom word1, Atom verb, Atom who) {
            EXPECT_TRUE(word1.IsText("sys")) << record->Id().Text();
            Lines().push_back(std::string(record->Id().Text()) + " " + verb.Text() + " " +
                              (who.IsValid() ? who.Text() : "-"));
        };
        services.addCash = [](DbObject* c, int32_t n) {
            static_cast<DbCharacter*>(c)->InventoryCash += n;
        };
        services.removeCash = [](DbObject* c, int32_t n) {
            auto* character = static_cast<DbCharacter*>(c);
            character->InventoryCash = std::max(0, character->InventoryCash - n);
        };
        services.addAlignment = [](DbObject* c, float delta) {
            static_cast<DbCharacter*>(c)->Alignment += delta;
        };
        services.learnAbility = [](DbObject* c, Atom ability) {
            Lines().push_back(Trace("learn", ability.Text(), c));
        };
        services.receiveItems = [](DbObject*, const RecordArray& items) {
            for (DbObject* item : items)
                Received().push_back(item->Id().Text());
        };
        // The names are matched by the carried items' ids.
        services.hasItemsByName = [](DbObject* c, const AtomArray& names) {
            const RecordArray& inventory = static_cast<DbCharacter*>(c)->Inventory;
            for (Atom name : names) {
                bool found = false;
                for (DbObject* item : inventory)
                    found = found || (item && item->Id() == name);
                if (!found) return false;
            }
            return true;
        };
        services.removeItemsByName = [](DbObject* c, const AtomArray&) {
            Lines().push_back(Trace("items", "taken", c));
        };
        services.logRecordActionTo = [](DbObject* player, DbObject* record, Atom, Atom verb,
                                        Atom what) {
            Lines().push_back(Trace(record->Id().Text(), verb.Text(), player) + " " + what.Text());
        };

        StoryHooks& story = GetStoryHooks();
        story.questCanStart = [](DbObject*) { return true; };
        story.questCanEnd = [](DbObject*) { return true; };
        story.questCanStartFor = [](DbObject*, DbCharacter*) { return true; };
        story.questCanEndFor = [](DbObject*, DbCharacter*) { return true; };
        story.questStart = [](DbObject* q) {
            Lines().push_back(Trace(q->Id().Text(), "start", nullptr));
        };
        story.questClose = [](DbObject* q) {
            Lines().push_back(Trace(q->Id().Text(), "close", nullptr));
        };
        story.questStartFor = [](DbObject* q, DbCharacter* c) {
            Lines().push_back(Trace(q->Id().Text(), "startFor", c));
        };
        story.questEndFor = [](DbObject* q, DbCharacter* c) {
            Lines().push_back(Trace(q->Id().Text(), "endFor", c));
        };
        story.addJournalEntry = [](DbObject* p, Atom text) {
            Lines().push_back(Trace("journal", text.Text(), p));
        };
        story.itemBonusChanged = [](DbCharacter* c, DbObject* item, Atom property) {
            Lines().push_back(Trace(item->Id().Text(), property.Text(), c));
        };
        story.itemIdentified = [](DbCharacter* c, DbObject* item) {
            Lines().push_back(Trace(item->Id().Text(), "identified", c));
        };
    }
    void TearDown() override {
        GetStoryHooks() = savedStory_;
        SetRandomState(savedRandom_);
        LogicTest::TearDown();
    }

    StoryHooks savedStory_;
    uint32_t savedRandom_ = 0;
    DbPlayer* player_ = nullptr;
};

}  // namespace story_test
