/*
 * Builds a small live database for each test and drives the panel and command code through it.
 * SetUp ties the hero, his world proxy and the interface record to one another, and TearDown cuts
 * those links before the registry is reset. A test alters the records, then either has Fill
 * compose a panel document and reads its columns by field name, or sends a word through Command.
 * Side effects come back in two logs, one kept by the interface record and one by the hero's
 * proxy.
 */
#pragma once
// The player interface's tests of panels and commands share one fixture: a
// fresh registry with templates of the records they use, the character rules
// installed, a game record, the hero with his interface record and a shop, and
// the seams they fill saved and restored around each test. The interface
// record writes down the interface events it is told.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/character_abilities.h"
#include "characters/character_services.h"
#include "characters/player_record.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/record_services.h"
#include "database/script_query.h"
#include "database/text_table.h"
#include "foundation/memory_stream.h"
#include "interface/db_interface.h"
#include "interface/interface_hooks.h"
#include "interface/tests/saved_seams.h"
#include "interface/ui_document.h"
#include "interface/ui_schema.h"
#include "rules/game_services.h"
#include "rules/rules_constants.h"
#include "testing/game/records.h"
#include "testing/temp_folder.h"
#include "world/world_proxy.h"

// An interface record that writes down every interface event it is told.
class RecordingInterface : public DbInterface {
public:
    // The event is logged before the base class handles it, so it stands ahead of any event that
    // handling raises in turn. Other targets are passed on unlogged.
    void Notify(Atom target, Atom event, Atom value) override {
        if (target == test_support::A("interface")) events.emplace_back(event.Text());
        DbInterface::Notify(target, event, value);
    }
    // Nothing here empties the list, so a test that compares it whole must clear it just before
    // the step it checks.
    std::vector<std::string> events;
};

// A world object that answers script variables and writes down the events
// fired at its record.
class VariableProxy : public WorldProxy {
public:
    // The log is borrowed and must outlive the proxy; null turns logging off.
    explicit VariableProxy(std::vector<std::string>* log) : log_(log) {}
    // Replacing an existing entry keeps each name in the list once, so the first match in
    // FindVariable is the only one.
    void SetVarAtom(Atom name, Atom value) override {
        for (auto& entry : vars_) {
            if (entry.first == name) {
                entry.second = value;
                return;
            }
        }
        vars_.emplace_back(name, value);
    }
    // The value is bound to the address of the stored entry, which a later SetVarAtom with a new
    // name can move, so read it before setting more variables. An unknown name gives a default
    // TypedValue.
    TypedValue FindVariable(Atom name) override {
        for (auto& entry : vars_) {
            if (entry.first == name) return TypedValue::BindAtom(&entry.second);
        }
        return TypedValue();
    }
    // Logs the event and its parameter with a blank between, as in "DIALOG END"; the float is left
    // out.
    bool FireEvent(Atom event, Atom param, float) override {
        if (log_) log_->push_back(std::string(event.Text()) + " " + param.Text());
        return true;
    }
    void TakeFreeSpot(Atom group, Atom name) override {
        if (log_) log_->push_back(std::string("spot ") + group.Text() + " " + name.Text());
    }
    // The index at the end tells this entry from that of TakeFreeSpot.
    void TakeSpot(Atom group, Atom name, int32_t index) override {
        if (log_)
            log_->push_back(std::string("spot ") + group.Text() + " " + name.Text() + " " +
                            std::to_string(index));
    }

private:
    std::vector<std::string>* log_;
    std::vector<std::pair<Atom, Atom>> vars_;
};

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied before the services are installed, so that TearDown puts back the state from
        // before the test.
        savedInterface_ = GetInterfaceHooks();
        TheRulesConstants = RulesConstants();
        RegisterUiSchemas();
        DbInit();
        DbRegistry::ClearClassList();
        InstallCharacterServices();
        // Each pair is a record id and its class. Defining a template makes no record live:
        // "ITM_Sword" is still not found until a test asks for it.
        ASSERT_TRUE(test_support::DefineTemplates({
            {"GAME", "game"},
            {"LINGO", "location"},
            {"LOC_YARD", "location"},
            {"LOC_HOME", "location"},
            {"EPI_One", "episode"},
            {"CHA_HERO", "player"},
            {"CHA_GUARD", "character"},
            {"CHA_WOLF", "monster"},
            {"QLG_HERO", "quest_log"},
            {"QST_Rope", "quest"},
            {"SHP_Yard", "shop"},
            {"SKL_Stealth", "skill"},
            {"SKL_Map", "skill"},
            {"SKL_Climb", "skill"},
            {"SKL_Sing", "skill"},
            {"SPL_Warm", "spell"},
            {"SPL_Burn", "spell"},
            {"SPL_Storm", "spell"},
            {"STK_Lunge", "strike"},
            {"ITM_Potion", "potion"},
            {"ITM_Cloak", "clothing"},
            {"ITM_Sword", "weapon"},
            {"ITM_Ring", "trinket"},
            {"ITM_Gem", "gem"},
            {"ITM_Lamp", "utility"},
            {"ITM_SharpnessOfScythe", "weapon"},
            {"HarvestRelease", "action_generic"},
            {"HarvestCapture", "action_generic"},
        }));
        game_ = Record<DbGame>("GAME");
        hero_ = Record<DbPlayer>("CHA_HERO");
        shop_ = Record<DbShop>("SHP_Yard");
        ASSERT_TRUE(game_ && hero_ && shop_);
        hero_->SetProxy(new VariableProxy(&heroEvents_));
        // Hero and interface record point at each other, so both directions are set here and both
        // are cleared in TearDown. OnCreated comes last, when the player is already known.
        hero_->Interface = &interface_;
        interface_.SetPlayer(hero_);
        interface_.OnCreated();
    }
    void TearDown() override {
        // The interface record is a member of the fixture and outlives the registry's records, so
        // every pointer it holds to them is dropped before they go.
        hero_->Interface = nullptr;
        interface_.SetPlayer(nullptr);
        interface_.SetOpenShop(nullptr);
        interface_.DialogAnswers.Release();
        interface_.SetDialog(nullptr);
        DbFlushDestroyQueue();
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        // Restored only after the registry is reset, so code run by the reset still meets the
        // services the test used.
        seams_.Restore();
        GetInterfaceHooks() = savedInterface_;
        TheRulesConstants = RulesConstants();
        // The table is global; texts left in it would change the replies of the next test.
        TextTable::Global().Clear();
    }

    template <typename T = DbObject>
    static T* Record(const char* id) {
        return test_support::Record<T>(id);
    }
    template <typename T = DbObject>
    static T* Instance(const char* id) {
        return test_support::Instance<T>(id);
    }
    static Atom A(const char* text) { return test_support::A(text); }

    // A carried item: made and given to the hero.
    template <typename T = DbItem>
    T* Carried(const char* id) {
        // Use puts the item in the hero's inventory, in the order of the calls, but does not make
        // it worn; a test sets a slot such as Weapon for that.
        T* item = Instance<T>(id);
        item->Use(hero_);
        return item;
    }

    // The panel of that name, reset and filled for the parameter (the
    // request's third string); `sent` tells whether it is answered.
    std::unique_ptr<UiDocument> Fill(const char* name, const char* parameter, bool* sent = nullptr,
                                     const char* second = "", const char* fourth = "") {
        auto document = std::make_unique<UiDocument>(A(name));
        document->Reset();
        // A document that is not filled never reaches FillPanel. The document is returned in
        // either case, so a refused request still gives one to read.
        const bool answered =
            document->IsFilled() && interface_.FillPanel(*document, {second, parameter, fourth});
        if (sent) *sent = answered;
        return document;
    }
    // Comparing the written form covers the whole reply, not just the fields a test names.
    static std::vector<uint8_t> Bytes(const UiDocument& document) {
        MemoryStream stream;
        document.Write(stream);
        const PageBuffer& bytes = stream.Bytes();
        return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Count());
    }
    // ASSERT macros need a void function, so a missing field is reported with EXPECT and its name.
    static int Index(const AtomArray& fields, const char* field) {
        const int i = fields.IndexOf(A(field));
        EXPECT_GE(i, 0) << field;
        return i;
    }
    // Int, float and string fields are looked up in separate lists, so one name can serve two
    // columns: "Props" on the item card has both strings and ints. The result is a copy and
    // outlives a temporary document.
    static std::vector<int32_t> Ints(const UiDocument& document, const char* field) {
        const IntArray list = document.IntValues()[Index(document.Schema()->IntFields(), field)];
        return std::vector<int32_t>(list.Data(), list.Data() + list.Count());
    }
    static std::vector<float> Floats(const UiDocument& document, const char* field) {
        const FloatArray list =
            document.FloatValues()[Index(document.Schema()->FloatFields(), field)];
        return std::vector<float>(list.Data(), list.Data() + list.Count());
    }
    // A slot that holds no string reads "<none>".
    static std::vector<std::string> Strings(const UiDocument& document, const char* field) {
        const SharedStringArray& list =
            document.StringValues()[Index(document.Schema()->StringFields(), field)];
        std::vector<std::string> texts;
        for (int i = 0; i < list.Count(); ++i)
            texts.emplace_back(list[i].Count() > 0 ? list[i].CStr() : "<none>");
        return texts;
    }
    // A column without exactly one value gives its count, such as "<0 values>", so a failed
    // comparison shows what was there.
    static std::string Text(const UiDocument& document, const char* field) {
        const std::vector<std::string> texts = Strings(document, field);
        return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " values>";
    }

    // The game's text table holds exactly these texts (index 0).
    static void SetTexts(std::initializer_list<std::pair<const char*, const char*>> texts) {
        TextTable::Global().Clear();
        TextTableEntryArray entries;
        for (const auto& [key, text] : texts) {
            TextTableEntry* entry = entries.AppendOne();
            // Makes an atom of the key, so a test that counts atoms takes its first count after
            // SetTexts.
            entry->key = A(key);
            *entry->texts.AppendOne() = SharedString(text);
        }
        // The texts go through a real file, written and then loaded; the folder must live until
        // the load is done.
        test_support::TempFolder folder;
        const std::string path = folder.File("texts.hxs");
        ASSERT_TRUE(WriteTextTableFile(path.c_str(), entries));
        ASSERT_TRUE(LoadTextTable(path.c_str()));
    }

    void Command(const char* word, const char* argument = "") {
        interface_.HandleCommand(word, argument, "");
    }

    // Outlives every record that refers to it.
    RecordingInterface interface_;
    std::vector<std::string> heroEvents_;
    DbGame* game_ = nullptr;
    DbPlayer* hero_ = nullptr;
    DbShop* shop_ = nullptr;

private:
    // Constructed with the fixture, before SetUp changes anything.
    SavedSeams seams_;
    InterfaceHooks savedInterface_;
};
