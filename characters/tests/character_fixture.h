/*
 * Gives derived tests a registry whose records can be made by id, and undoes every global change
 * when the test ends. SetUp first copies the hook and service tables, then installs the character
 * operations over them, and defines the templates last. The static helpers turn plain text and
 * pointers into the atoms, arrays and records that the tests assign to fields. A derived fixture
 * with its own SetUp must call this one before it asks for a record.
 */
#pragma once
// The characters' tests share one fixture: a fresh registry with templates of
// every record kind they use, the character operations installed, the rules
// constants at their defaults, and the seams they fill saved and restored
// around each test.

#include <gtest/gtest.h>

#include "characters/character_record.h"
#include "characters/character_services.h"
#include "characters/player_record.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/script_query.h"
#include "rules/game_services.h"
#include "rules/rules_constants.h"
#include "testing/game/records.h"

class CharacterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These copies have to be taken before InstallCharacterServices, or TearDown would put the
        // installed operations back instead of what was there before.
        savedHooks_ = GetCharacterRecordHooks();
        savedLinks_ = GetPlayerInterfaceLinks();
        savedGame_ = GetGameServices();
        savedQueries_ = GetCharacterQueryServices();
        TheRulesConstants = RulesConstants();
        DbInit();
        DbRegistry::ClearClassList();
        InstallCharacterServices();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"GAME", "game"},
            {"LINGO", "location"},
            {"LOC_YARD", "location"},
            {"LOC_ARENA", "location"},
            {"CHA_HERO", "player"},
            {"CHA_GUARD", "character"},
            {"CHA_WOLF", "monster"},
            {"CND_NIGHT", "condition"},
            {"SPE_Spark", "spell"},
            {"SPE_Blaze", "spell"},
            {"SPE_Ember", "spell"},
            {"SPE_Frost", "spell"},
            {"SKL_Stealth", "skill"},
            {"SKL_Manipulation", "skill"},
            {"SKL_Map", "skill"},
            {"STR_Slash", "strike"},
            {"ITM_Potion", "potion"},
            {"ITM_Cloak", "clothing"},
            {"ITM_Lamp", "utility"},
            {"ITM_Sword", "weapon"},
            {"ITM_SharpnessOfScythe", "weapon"},
            {"ITM_Gem", "gem"},
        }));
    }
    void TearDown() override {
        // The records go first, while the operations are still installed; the saved tables come
        // back after that.
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetCharacterRecordHooks() = savedHooks_;
        GetPlayerInterfaceLinks() = savedLinks_;
        GetGameServices() = savedGame_;
        GetCharacterQueryServices() = savedQueries_;
        // A test may change the rules constants, so they return to their defaults on the way out
        // as well as on the way in.
        TheRulesConstants = RulesConstants();
    }

    // T may be a base of the kind the template names: CHA_HERO is a player, yet tests also fetch
    // it as a DbCharacter.
    template <typename T = DbObject>
    static T* Record(const char* id) {
        return test_support::Record<T>(id);
    }
    // A new numbered instance of the definition.
    template <typename T = DbObject>
    static T* Instance(const char* id) {
        return test_support::Instance<T>(id);
    }
    static Atom A(const char* text) { return test_support::A(text); }
    static AtomArray Atoms(std::initializer_list<const char*> texts) {
        return test_support::Atoms(texts);
    }
    // Order, repeats and null entries are kept as given; tests rely on this to build lists such as
    // one character twice or a gap in an inventory.
    static RecordArray Records(std::initializer_list<DbObject*> records) {
        RecordArray list;
        for (DbObject* record : records)
            *list.AppendOne() = record;
        return list;
    }

private:
    CharacterRecordHooks savedHooks_;
    PlayerInterfaceLinks savedLinks_;
    GameServices savedGame_;
    CharacterQueryServices savedQueries_;
};
