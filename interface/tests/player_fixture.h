#pragma once
// The player interface's tests of the HUD, the belt, the action bar and the
// input: a fresh registry with the characters' services, a game record, the
// hero (a player with a world object that writes down the events fired at it
// and the placements applied), an interface record bound to a client channel
// whose sends the fake engine keeps, the combat brain's action queue faked
// (the moves handed to it are written down), and a text table of the test's
// making.

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "characters/brain_world.h"
#include "characters/character_services.h"
#include "characters/combat_brain.h"
#include "characters/interaction_requests.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/script_query.h"
#include "database/text_table.h"
#include "interface/db_interface.h"
#include "interface/tests/console_grid.h"
#include "interface/tests/saved_seams.h"
#include "interface/text_grid.h"
#include "interface/ui_schema.h"
#include "rules/game_services.h"
#include "rules/rules_constants.h"
#include "shell/channel/client_channel.h"
#include "testing/game/fake_engine.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"
#include "world/record_proxy.h"

namespace interface_test {

// A placed world object of a record that writes down each event fired at it
// ("event param" and " $=id" when a record was set as "$" just before) and
// counts the placements applied.
template <typename K>
class LoggingProxy : public world::RecordProxy<K> {
public:
    LoggingProxy(DbObject* record, std::vector<std::string>* log)
        : world::RecordProxy<K>(record), log_(log) {}
    void SetVarReference(Atom name, DbObject* record) override {
        if (name.IsText("$")) dollar_ = record ? AtomTable::Text(record->Id()) : "";
    }
    bool FireEvent(Atom event, Atom param, float) override {
        std::string line = std::string(AtomTable::Text(event)) + " " + AtomTable::Text(param);
        if (!dollar_.empty()) line += " $=" + dollar_;
        dollar_.clear();
        log_->push_back(line);
        return true;
    }
    void ApplyPlacement() override { ++placements; }
    // One integer script variable, when a test names it.
    TypedValue FindVariable(Atom name) override {
        if (name.IsValid() && name == intName) return TypedValue::BindInteger(&intValue);
        return world::RecordProxy<K>::FindVariable(name);
    }

    int placements = 0;
    Atom intName;
    int32_t intValue = 0;

private:
    std::vector<std::string>* log_;
    std::string dollar_;
};

// The brain's action queue: every node handed to it is taken, and the action
// word of each is written down.
class MoveLog : public BrainWorld {
public:
    bool HasActionQueue(DbCharacter&) override { return true; }
    PipeAction* MakeAction(const PipeActionSettings& settings) override {
        nodes_.push_back(settings);
        return reinterpret_cast<PipeAction*>(&nodes_.back());
    }
    void DestroyAction(PipeAction*) override {}
    void AddReference(PipeAction*) override {}
    void DropReference(PipeAction*) override {}
    bool Enqueue(DbCharacter&, PipeAction* node, int32_t) override {
        moves.push_back(AtomTable::Text(reinterpret_cast<PipeActionSettings*>(node)->action));
        return true;
    }
    int32_t QueuedCount(DbCharacter&) override { return 0; }
    bool StopAll(DbCharacter&, bool forced) override {
        stops.push_back(forced);
        return true;
    }
    bool IsQueued(DbCharacter&, PipeAction*) override { return false; }
    void Detach(DbCharacter&, PipeAction*, int32_t) override {}
    bool IsCompleted(PipeAction*) override { return false; }
    PipeAction* NextSibling(PipeAction*) override { return nullptr; }

    std::vector<std::string> moves;
    std::vector<bool> stops;

private:
    std::deque<PipeActionSettings> nodes_;
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TheRulesConstants = RulesConstants();
        DbInit();
        DbRegistry::ClearClassList();
        InstallCharacterServices();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"GAME", "game"},
            {"LOC_YARD", "location"},
            {"CHA_HERO", "player"},
            {"CHA_GUARD", "character"},
            {"CHA_WOLF", "monster"},
            {"STR_Slash", "strike"},
            {"ITM_Potion", "potion"},
            {"ITM_Focus", "focus"},
            {"ITM_Lamp", "utility"},
            {"ITM_Cloak", "clothing"},
            {"ITM_Gem", "gem"},
            {"ITM_Sword", "weapon"},
            {"ITM_SharpnessOfScythe", "weapon"},
            {"SHP_Yard", "shop"},
            {"EPI_Test", "episode"},
            {"Run", "action_move"},
            {"Escape", "action_move"},
            {"Trade", "action_generic"},
            {"DUMMY", "action_generic"},
            {"INT_1", "interaction"},
            {"INT_2", "interaction"},
            {"INT_3", "interaction"},
            {"INT_4", "interaction"},
            {"INT_5", "interaction"},
            {"INT_6", "interaction"},
        }));
        game_ = Record<DbGame>("GAME");
        ASSERT_NE(game_, nullptr);
        hero_ = Record<DbPlayer>("CHA_HERO");
        ASSERT_NE(hero_, nullptr);
        heroProxy_ = new LoggingProxy<DbCharacter>(hero_, &events_);
        hero_->SetProxy(heroProxy_);
        brain_ = &GetCombatBrain(*hero_);
        brain_->brainWorld = &moves_;
        yard_ = Record("LOC_YARD");
        hero_->Location = yard_;
        // The guard and the wolf stand in the hero's yard, so that he may focus
        // them.
        for (const char* id : {"CHA_GUARD", "CHA_WOLF"})
            Record<DbCharacter>(id)->Location = yard_;

        RegisterUiSchemas();
        StartInterface(interface_, hero_);
        hero_->Interface = &interface_;
        interface_.SetClientLink(&link_);
        interface_.BindHudPanels();
        engine_.ClearSent();
    }
    void TearDown() override {
        hero_->Interface = nullptr;
        TextTable::Global().Clear();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        seams_.Restore();
        TheRulesConstants = RulesConstants();
    }

    template <typename T = DbObject>
    static T* Record(const char* id) {
        return test_support::Record<T>(id);
    }
    static Atom A(const char* text) { return AtomTable::Intern(text); }

    // The localized texts of the keys (one text each).
    void SetTexts(std::initializer_list<std::pair<const char*, const char*>> texts) {
        TextTableEntryArray entries(static_cast<int>(texts.size()));
        int i = 0;
        for (const auto& [key, text] : texts) {
            entries[i].key = A(key);
            entries[i].texts.ResetSize(1);
            entries[i].texts[0] = text;
            ++i;
        }
        const std::string path = folder_.File("duskwold.hxs");
        ASSERT_TRUE(WriteTextTableFile(path.c_str(), entries));
        TextTable::Global().Clear();
        ASSERT_TRUE(TextTable::Global().LoadFile(path.c_str()));
    }

    // Gives the record a logging world object (writing into events_).
    template <typename K>
    LoggingProxy<K>* Place(DbObject* record, const Vec3& at = Vec3()) {
        auto* proxy = new LoggingProxy<K>(record, &events_);
        proxy->position = at;
        record->SetProxy(proxy);
        return proxy;
    }

    // The tags of the HUD documents sent since the last ClearSent, in order.
    std::vector<uint32_t> SentTags() const {
        std::vector<uint32_t> tags;
        for (const test_support::DataChunk& blob : engine_.Blobs()) {
            if (blob.kind != kDataDocument || blob.bytes.size() < 4) continue;
            tags.push_back(blob.bytes[0] | blob.bytes[1] << 8 | blob.bytes[2] << 16 |
                           static_cast<uint32_t>(blob.bytes[3]) << 24);
        }
        return tags;
    }

    // The string list of a document's field, "<none>" for an empty slot.
    static std::vector<std::string> Strings(UiDocument& document, const char* field) {
        std::vector<std::string> values;
        const UiSchema* schema = document.Schema();
        const int index = schema ? schema->StringFields().IndexOf(A(field)) : -1;
        if (index < 0 || index >= document.StringValues().Count()) return values;
        const SharedStringArray& list = document.StringValues()[index];
        for (int i = 0; i < list.Count(); ++i)
            values.push_back(list[i].IsNull() ? "<none>" : list[i].CStr());
        return values;
    }
    static std::vector<int32_t> Ints(UiDocument& document, const char* field) {
        std::vector<int32_t> values;
        const UiSchema* schema = document.Schema();
        const int index = schema ? schema->IntFields().IndexOf(A(field)) : -1;
        const UiDocument::IntLists lists = document.IntValues();
        if (index < 0 || index >= lists.Count()) return values;
        const IntArray list = lists[index];
        for (int i = 0; i < list.Count(); ++i)
            values.push_back(list[i]);
        return values;
    }

    test_support::FakeEngine engine_;
    ClientChannel link_{7};
    DbGame* game_ = nullptr;
    DbPlayer* hero_ = nullptr;
    DbObject* yard_ = nullptr;
    LoggingProxy<DbCharacter>* heroProxy_ = nullptr;
    CombatBrain* brain_ = nullptr;
    DbInterface interface_;
    MoveLog moves_;
    std::vector<std::string> events_;
    test_support::TempFolder folder_{"player_interface"};

private:
    SavedSeams seams_;
};

}  // namespace interface_test
