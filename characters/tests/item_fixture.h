#pragma once
// What the item and equipment tests share: a registry of item, character and
// strike templates, characters whose world objects note the events fired at
// them, and a hero (a player with an interface record) whose interface notices
// are noted in the same list. What the game did to the hero between two noted
// lines is noted too, just before the later line: "magic" (its magic updated),
// "stats" (its statistics recomputed) and "schools" (its brain is to load its
// fighting schools again).

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "characters/character_magic.h"
#include "characters/combat_brain.h"
#include "characters/equipment.h"
#include "characters/item_record.h"
#include "characters/player_record.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_interface_base.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/record_services.h"
#include "rules/record_effects.h"
#include "testing/game/records.h"
#include "world/record_proxy.h"

namespace items_test {

using test_support::A;
using test_support::Record;

// The printed handle of a record; "-" for none.
inline std::string Name(DbObject* record) {
    return record ? ObjectHandle::Format(record->Id(), record->Number()).CStr() : "-";
}

// What the tests' world objects and interface heard, in order.
inline std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
}

// The character whose recomputed values are noted: each noting marks the
// values again, so that the next one sees what was recomputed in between.
class WatchedHero {
public:
    static void Watch(DbCharacter* character) {
        Hero() = character;
        Mark();
    }
    static void Note() {
        DbCharacter* hero = Hero();
        if (!hero) return;
        if (hero->Lore1 != kUnset) Heard().push_back("magic");
        if (hero->Strength != kUnset) Heard().push_back("stats");
        if (GetCombatBrain(*hero).schoolKey != Unloaded()) Heard().push_back("schools");
        Mark();
    }

private:
    static constexpr float kUnset = -12345.0f;
    static Atom Unloaded() { return A("unloaded"); }
    static DbCharacter*& Hero() {
        static DbCharacter* hero = nullptr;
        return hero;
    }
    static void Mark() {
        DbCharacter* hero = Hero();
        if (!hero) return;
        hero->Lore1 = kUnset;     // the magic update sets it
        hero->Strength = kUnset;  // the statistics recomputation sets it
        GetCombatBrain(*hero).schoolKey = Unloaded();
    }
};

// A world object that notes, as "EVENT PARAM $", every event fired at it.
template <typename K>
class NotingProxy : public world::RecordProxy<K> {
public:
    NotingProxy(DbObject* record, std::vector<std::string>& heard)
        : world::RecordProxy<K>(record), heard_(heard) {}

    void SetVarReference(Atom name, DbObject* record) override {
        if (name.IsText("$")) dollar_ = record;
    }
    void SetVarAtom(Atom name, Atom) override {
        if (name.IsText("$")) dollar_ = nullptr;
    }
    bool FireEvent(Atom event, Atom param, float) override {
        WatchedHero::Note();
        heard_.push_back(std::string(event.Text()) + " " + param.Text() + " " + Name(dollar_));
        return true;
    }
    void SetShown(bool shown) override { shown_ = shown; }
    bool IsHidden() override { return !shown_; }

private:
    std::vector<std::string>& heard_;
    DbObject* dollar_ = nullptr;
    bool shown_ = true;
};

class ItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedServices_ = GetRecordServices();
        savedLinks_ = GetPlayerInterfaceLinks();
        Heard().clear();
        DbInit();
        DbRegistry::ClearClassList();
        InstallItemRecords();
        GetPlayerInterfaceLinks().notify = [](DbObject*, Atom, Atom event, Atom) {
            WatchedHero::Note();
            Heard().push_back(event.Text());
        };
        ASSERT_TRUE(test_support::DefineTemplates({
            {"CHA_Hero", "character"},
            {"CHA_Foe", "character"},
            {"PLY_Hero", "player"},
            {"LOC_Yard", "location"},
            {"LOC_Cellar", "location"},
            {"STR_Slash", "strike"},
            {"ITM_Sword", "weapon"},
            {"ITM_Axe", "weapon"},
            {"ITM_SharpnessOfScythe", "weapon"},
            {"ITM_Helmet", "clothing"},
            {"ITM_Hood", "clothing"},
            {"ITM_Shield", "clothing"},
            {"ITM_Ring1", "trinket"},
            {"ITM_Ring2", "trinket"},
            {"ITM_Ring3", "trinket"},
            {"ITM_Ring4", "trinket"},
            {"ITM_Ring5", "trinket"},
            {"ITM_Bracelet1", "trinket"},
            {"ITM_Bracelet2", "trinket"},
            {"ITM_Potion1", "potion"},
            {"ITM_Potion2", "potion"},
            {"ITM_Potion3", "potion"},
            {"ITM_Lamp", "utility"},
            {"ITM_Gem1", "gem"},
            {"ITM_Gem2", "gem"},
            {"ITM_Gem3", "gem"},
            {"ITM_Note", "note"},
            {"ITM_Orb", "focus"},
            {"EVT_Pickup", "event"},
            {"ACT_Light", "interaction"},
        }));
        interface_.SetId(A("IFC_Hero"));
        hero_ = Hero();
        ASSERT_NE(hero_, nullptr);
    }

    void TearDown() override {
        WatchedHero::Watch(nullptr);
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetRecordServices() = savedServices_;
        GetPlayerInterfaceLinks() = savedLinks_;
    }

    // The live character with a world object that notes its events.
    static DbCharacter* Character(const char* id) {
        auto* character = Record<DbCharacter>(id);
        if (character) character->SetProxy(new NotingProxy<DbCharacter>(character, Heard()));
        return character;
    }
    // The live player "PLY_Hero" with its interface record, watched.
    DbCharacter* Hero() {
        auto* hero = static_cast<DbPlayer*>(Character("PLY_Hero"));
        if (hero) hero->Interface = &interface_;
        WatchedHero::Watch(hero);
        return hero;
    }
    // The live item, carried by the hero.
    template <typename T>
    T* Carried(const char* id) {
        T* item = Record<T>(id);
        if (item) item->Use(hero_);
        return item;
    }
    static DbTrinket* Trinket(const char* id, const char* type) {
        auto* trinket = Record<DbTrinket>(id);
        trinket->TrinketType = A(type);
        return trinket;
    }
    static DbClothing* Clothing(const char* id, const char* part) {
        auto* clothing = Record<DbClothing>(id);
        clothing->BodyPart = A(part);
        return clothing;
    }
    // Gives the item one effect (a lasting strike effect on Strength) or none.
    static void GiveEffects(DbItem* item, bool one) {
        item->EffectMacro_0 =
            one ? test_support::Atoms({"u", "f", "strike", "modulate", "i", "+", "Strength", "X"})
                : AtomArray();
        item->EffectPower_0 = 4.0f;
        RebuildItemEffects(*item);
    }
    // The characters among these that hold a lasting effect; their effects
    // then end.
    static std::vector<std::string> TakeAffected(std::initializer_list<DbCharacter*> characters) {
        std::vector<std::string> names;
        for (DbCharacter* character : characters) {
            CharacterMagicLists* lists = CharacterMagic::FindLists(*character);
            if (lists && lists->activeEffects.Count() > 0) names.push_back(Name(character));
            CharacterMagic::DropActiveEffects(*character);
        }
        return names;
    }
    static std::vector<std::string> Names(const RecordArray& list) {
        std::vector<std::string> names;
        for (DbObject* record : list)
            names.push_back(Name(record));
        return names;
    }
    // What was heard since the last call.
    static std::vector<std::string> Take() {
        WatchedHero::Note();
        std::vector<std::string> heard;
        heard.swap(Heard());
        return heard;
    }

    DbCharacter* hero_ = nullptr;

private:
    RecordServices savedServices_;
    PlayerInterfaceLinks savedLinks_;
    DbInterfaceBase interface_;
};

}  // namespace items_test
