#pragma once
// The world the events', costs' and rewards' tests run in: the logic world
// (logic_fixture.h) with events, a cost, a reward, quests and item templates,
// the characters' cash, alignment and item services kept on the records, the
// player's journal, and its journal lines and item notices written into the
// same trace as the action lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_services.h"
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

// The player's world object: when it hears of a journal line ("+" "Journal")
// the trace takes "journal KEY PLAYER", with the key the journal took last.
class JournalProxy : public RecordProxy {
public:
    explicit JournalProxy(DbPlayer& player) : player_(player) {}
    bool FireEvent(Atom event, Atom param, float) override {
        if (!event.IsText("+") || !param.IsText("Journal")) return false;
        const auto* log = static_cast<const DbQuestLog*>(player_.QuestLog);
        const int count = log->STR_Journal.Count();
        Lines().push_back(
            Trace("journal", count ? log->STR_Journal[count - 1].Text() : "?", &player_));
        return true;
    }

private:
    DbPlayer& player_;
};

class StoryTest : public logic_test::LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        savedStory_ = GetStoryHooks();
        savedRandom_ = RandomState();
        Received().clear();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"EVT_A", "event"},
            {"EVT_B", "event"},
            {"EVT_C", "event"},
            {"EVT_D", "event"},
            {"EVT_LOOP", "event"},
            {"CST_A", "cost"},
            {"RWD_A", "reward"},
            {"QST_OLD", "quest"},
            {"QLG_PLAYER", "quest_log"},
            {"ITM_0", "trinket"},
            {"ITM_1", "trinket"},
            {"ITM_2", "trinket"},
            {"ITM_3", "trinket"},
        }));
        player_->QuestLog = Record("QLG_PLAYER");
        ASSERT_TRUE(player_->QuestLog);
        player_->SetProxy(new JournalProxy(*player_));
        game_->TimeLimit = 10;
        // Wide enough for every alignment.
        for (DbCondition* c : {Record<DbCondition>("CND_A"), Record<DbCondition>("CND_B")}) {
            c->TimeFlags = 15;
            c->AlignmentMin = -100.0f;
            c->AlignmentMax = 100.0f;
        }

        GameServices& services = GetGameServices();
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

        StoryHooks& story = GetStoryHooks();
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
};

}  // namespace story_test
