#pragma once
// What the item and equipment tests share: a registry of item, character and
// strike templates, characters whose world objects note the events fired at
// them, and the character hooks filled with small stand-ins that note each
// call in the same list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/equipment.h"
#include "characters/item_record.h"
#include "database/db_action.h"
#include "database/db_character.h"
#include "database/db_item.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/record_services.h"
#include "testing/game/records.h"
#include "world/record_proxy.h"

namespace items_test {

using test_support::A;
using test_support::Record;

// The printed handle of a record; "-" for none.
inline std::string Name(DbObject* record) {
    return record ? ObjectHandle::Format(record->Id(), record->Number()).CStr() : "-";
}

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

// Membership of the equipped items: Bracelets, Rings, Earrings, the single
// slots and the belt (WeaponAlt and ShieldAlt do not count).
inline bool WearsItem(DbCharacter* character, DbObject* item) {
    if (!item) return false;
    for (const RecordArray* list :
         {&character->Bracelets, &character->Rings, &character->Earrings, &character->BeltUt}) {
        if (list->IndexOf(item) >= 0) return true;
    }
    for (DbObject* slot :
         {character->Weapon, character->Shield, character->Armour, character->Helmet,
          character->Boots, character->Gloves, character->Necklace}) {
        if (slot == item) return true;
    }
    return false;
}

class ItemTest : public ::testing::Test {
protected:
    // What the tests' world objects and hooks heard, in order.
    static std::vector<std::string>& Heard() {
        static std::vector<std::string> heard;
        return heard;
    }
    // The strikes the characters know.
    static AtomArray& Strikes() {
        static AtomArray strikes;
        return strikes;
    }
    // How many effects each item applies when used, and to whom they went.
    static int32_t& EffectCount() {
        static int32_t count = 0;
        return count;
    }

    void SetUp() override {
        savedServices_ = GetRecordServices();
        savedHooks_ = GetCharacterItemHooks();
        Heard().clear();
        Strikes() = AtomArray();
        EffectCount() = 0;
        DbInit();
        DbRegistry::ClearClassList();
        InstallItemRecords();
        CharacterItemHooks& hooks = GetCharacterItemHooks();
        hooks.knownStrikes = [](DbCharacter*) { return Strikes(); };
        hooks.isEquipped = &WearsItem;
        hooks.updateMagicEffects = [](DbCharacter*) { Heard().push_back("magic"); };
        hooks.recomputeStats = [](DbCharacter*) { Heard().push_back("stats"); };
        hooks.forgetSchoolKey = [](DbCharacter*) { Heard().push_back("schools"); };
        hooks.showBeltEx = [](DbCharacter*, bool on) {
            Heard().push_back(on ? "beltEx on" : "beltEx off");
        };
        hooks.refreshTome = [](DbCharacter*) { Heard().push_back("tome"); };
        hooks.applyItemEffects = [](DbObject* item, DbCharacter*, DbCharacter* target) {
            if (EffectCount() > 0)
                Heard().push_back("effects of " + Name(item) + " on " + Name(target));
            return EffectCount();
        };
        hooks.queueItemInteraction = [](DbObject* item, DbCharacter*) {
            Heard().push_back("interaction of " + Name(item));
            return true;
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
        hero_ = Character("CHA_Hero");
        ASSERT_NE(hero_, nullptr);
    }

    void TearDown() override {
        DbRegistry::Reset();
        DbRegistry::ClearClassList();
        GetRecordServices() = savedServices_;
        GetCharacterItemHooks() = savedHooks_;
    }

    // The live character with a world object that notes its events.
    static DbCharacter* Character(const char* id) {
        auto* character = Record<DbCharacter>(id);
        if (character) character->SetProxy(new NotingProxy<DbCharacter>(character, Heard()));
        return character;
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
    static std::vector<std::string> Names(const RecordArray& list) {
        std::vector<std::string> names;
        for (DbObject* record : list)
            names.push_back(Name(record));
        return names;
    }
    // What was heard since the last call.
    static std::vector<std::string> Take() {
        std::vector<std::string> heard;
        heard.swap(Heard());
        return heard;
    }

    DbCharacter* hero_ = nullptr;

private:
    RecordServices savedServices_;
    CharacterItemHooks savedHooks_;
};

}  // namespace items_test
