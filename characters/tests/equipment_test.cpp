/*
 * Exercises equipping: Equipment::Equip puts an item on or, if it is already worn, takes it off,
 * and SwapWeaponSets exchanges the hands with the alternate set. The tests prepare the hero's
 * slots, call one of these, then check the slots and the log of events and recomputations. Take
 * returns the log gathered so far and empties it, so it also serves to discard the noise of
 * preparation. Belt and rosette share the hero's BeltSlot as their selected position, which is why
 * their tables track it before and after. The last test repeats the capacity checks on lists that
 * went through a save and a load.
 */
#include "characters/equipment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/tests/item_fixture.h"
#include "database/archive.h"
#include "foundation/memory_stream.h"

namespace items_test {
namespace {

using Lines = std::vector<std::string>;

// Helpers for filling slots and lists directly, without going through the code under test.
class EquipmentTest : public ItemTest {
protected:
    // A list of the named records ("" for a null entry).
    static RecordArray List(const std::vector<const char*>& ids) {
        RecordArray list;
        for (const char* id : ids) {
            // Only the first character is looked at: an empty id becomes a null entry that still
            // takes up its position, so {"", "ITM_Potion1"} is a list of two.
            DbObject* record = *id ? Record<DbObject>(id) : nullptr;
            *list.AppendOne() = record;
        }
        return list;
    }
    DbRosetteWeapon* WieldScythe() {
        auto* scythe = Record<DbRosetteWeapon>("ITM_SharpnessOfScythe");
        scythe->Use(hero_);
        // Assigned directly rather than through Equip, so the check for a known strike that Equip
        // makes on weapons plays no part in the gem tests.
        hero_->Weapon = scythe;
        return scythe;
    }
};

// The second Equip of the same item takes it off. A different item for the same slot first sends
// OFF for the old one, then ON for the new one, with a single magic and statistics update after
// both.
TEST_F(EquipmentTest, ASingleSlotTogglesAndASecondItemReplacesTheFirst) {
    DbClothing* helmet = Clothing("ITM_Helmet", "head");
    DbClothing* hood = Clothing("ITM_Hood", "head");
    helmet->Use(hero_);
    hood->Use(hero_);
    // Thirty points at one thirtieth each give the 1.0 expected in WFTerran.
    helmet->SphereTerran = 30;

    Equipment::Equip(*hero_, helmet);
    EXPECT_EQ(hero_->Helmet, helmet);
    EXPECT_EQ(Take(), (Lines{"ON Equipment ITM_Helmet", "magic", "stats"}));
    // The magic update sets the weapon's spheres, then the statistics add the
    // worn helmet's thirtieth.
    EXPECT_FLOAT_EQ(hero_->WFTerran, 1.0f);

    Equipment::Equip(*hero_, helmet);
    EXPECT_EQ(hero_->Helmet, nullptr);
    EXPECT_EQ(Take(), (Lines{"OFF Equipment ITM_Helmet", "magic", "stats"}));

    Equipment::Equip(*hero_, helmet);
    Take();
    Equipment::Equip(*hero_, hood);
    EXPECT_EQ(hero_->Helmet, hood);
    EXPECT_EQ(Take(),
              (Lines{"OFF Equipment ITM_Helmet", "ON Equipment ITM_Hood", "magic", "stats"}));
    // Being replaced takes the helmet off the head, not out of the inventory.
    EXPECT_GE(hero_->Inventory.IndexOf(helmet), 0);
}

// The type string picks the slot. An unknown type such as "feet" or "anklet" fills nothing, and no
// other slot is used in its stead.
TEST_F(EquipmentTest, ClothingAndTrinketsGoToTheSlotOfTheirType) {
    Equipment::Equip(*hero_, Clothing("ITM_Shield", "shield"));
    EXPECT_TRUE(Equipment::HasShield(*hero_));
    Equipment::Equip(*hero_, Clothing("ITM_Hood", "feet"));  // no such body part
    Equipment::Equip(*hero_, Trinket("ITM_Ring1", "anklet"));
    EXPECT_EQ(hero_->Helmet, nullptr);
    EXPECT_EQ(hero_->Rings.Count(), 0);
    Take();

    // Bracelets are kept in a list but only one is worn: the second takes the first one's place,
    // so the list stays at one entry.
    DbTrinket* first = Trinket("ITM_Bracelet1", "bracelet");
    DbTrinket* second = Trinket("ITM_Bracelet2", "bracelet");
    Equipment::Equip(*hero_, first);
    Equipment::Equip(*hero_, second);
    EXPECT_EQ(Names(hero_->Bracelets), (Lines{"ITM_Bracelet2"}));
    EXPECT_EQ(Take(),
              (Lines{"ON Equipment ITM_Bracelet1", "magic", "stats", "OFF Equipment ITM_Bracelet1",
                     "ON Equipment ITM_Bracelet2", "magic", "stats"}));
}

// The list holds four rings, and a position belongs to its ring. Taking off the second leaves a
// null at index 1, shown as "-", instead of moving the others up, and the next ring fills that
// gap.
TEST_F(EquipmentTest, RingsKeepTheirPositionsAndAFifthIsRefused) {
    DbTrinket* rings[5];
    for (int i = 0; i < 5; ++i)
        rings[i] = Trinket(("ITM_Ring" + std::to_string(i + 1)).c_str(), "ring");
    for (int i = 0; i < 4; ++i)
        Equipment::Equip(*hero_, rings[i]);
    EXPECT_EQ(Names(hero_->Rings), (Lines{"ITM_Ring1", "ITM_Ring2", "ITM_Ring3", "ITM_Ring4"}));
    Take();

    Equipment::Equip(*hero_, rings[4]);
    // A refused ring sends no ON event, yet the magic and statistics updates still run.
    EXPECT_EQ(Take(), (Lines{"magic", "stats"}));
    EXPECT_EQ(hero_->Rings.Count(), 4);

    Equipment::Equip(*hero_, rings[1]);
    EXPECT_EQ(Names(hero_->Rings), (Lines{"ITM_Ring1", "-", "ITM_Ring3", "ITM_Ring4"}));
    Equipment::Equip(*hero_, rings[4]);
    EXPECT_EQ(Names(hero_->Rings), (Lines{"ITM_Ring1", "ITM_Ring5", "ITM_Ring3", "ITM_Ring4"}));
}

// Wielding needs a strike among the hero's own Strikes whose WeaponTypes contain the weapon's
// type. STR_Slash covers "sword", so the sword is refused until the hero knows that strike, and
// the axe is refused even then.
TEST_F(EquipmentTest, AWeaponIsWieldedOnlyWithAKnownStrikeForItsType) {
    auto* slash = Record<DbStrike>("STR_Slash");
    *slash->WeaponTypes.AppendOne() = A("sword");
    auto* sword = Record<DbWeapon>("ITM_Sword");
    sword->WeaponType = A("sword");
    auto* axe = Record<DbWeapon>("ITM_Axe");
    axe->WeaponType = A("axe");
    // Empty hands count as the type "hand".
    EXPECT_EQ(Equipment::GetWeaponType(*hero_), A("hand"));

    Equipment::Equip(*hero_, sword);
    EXPECT_EQ(hero_->Weapon, nullptr);  // no strike known yet
    EXPECT_EQ(Take(), (Lines{"magic", "stats"}));

    *hero_->Strikes.AppendOne() = A("ITM_Axe");  // not a strike: skipped
    *hero_->Strikes.AppendOne() = A("STR_Slash");
    Equipment::Equip(*hero_, axe);
    EXPECT_EQ(hero_->Weapon, nullptr);
    Take();
    Equipment::Equip(*hero_, sword);
    EXPECT_EQ(Equipment::GetWeaponType(*hero_), A("sword"));
    // A wielded weapon adds two steps after the statistics: an ON Weapon event that carries no
    // item, hence the "-", and the schools update.
    EXPECT_EQ(Take(),
              (Lines{"ON Equipment ITM_Sword", "magic", "stats", "ON Weapon -", "schools"}));

    // Something other than a weapon in the weapon field also reads as "hand".
    hero_->Weapon = Clothing("ITM_Helmet", "head");
    EXPECT_EQ(Equipment::GetWeaponType(*hero_), A("hand"));
    // The sword is put back by hand so that equipping it again meets the take-off case.
    hero_->Weapon = sword;
    Equipment::Equip(*hero_, sword);
    EXPECT_EQ(hero_->Weapon, nullptr);
}

// The alternate set is empty, so the hands end up empty and the old pair moves to the alternate
// fields. Events are sent for empty positions too, with "-" as the item: OFF for both old items,
// then ON for both new ones.
TEST_F(EquipmentTest, SwappingWeaponSetsWithAnEmptyAlternateSet) {
    auto* sword = Record<DbWeapon>("ITM_Sword");
    DbClothing* shield = Clothing("ITM_Shield", "shield");
    hero_->Weapon = sword;
    hero_->Shield = shield;
    Equipment::SwapWeaponSets(*hero_);
    EXPECT_EQ(hero_->Weapon, nullptr);
    EXPECT_EQ(hero_->Shield, nullptr);
    EXPECT_EQ(hero_->WeaponAlt, sword);
    EXPECT_EQ(hero_->ShieldAlt, shield);
    EXPECT_EQ(Take(),
              (Lines{"OFF Equipment ITM_Sword", "OFF Equipment ITM_Shield", "magic", "stats",
                     "ON Equipment -", "ON Equipment -", "ON Weapon -", "schools", "tomeRefresh"}));

    // A character that is not a player has no tome to refresh.
    Equipment::SwapWeaponSets(*Character("CHA_Hero"));
    EXPECT_EQ(Take(), (Lines{"OFF Equipment -", "OFF Equipment -", "ON Equipment -",
                             "ON Equipment -", "ON Weapon -"}));
}

// One belt case: the list and selected slot before, the same after equipping ITM_Potion2, and the
// log it should cause. Ids follow List, so "" is a free entry.
struct BeltRow {
    const char* what;
    std::vector<const char*> belt;
    int32_t beltSlot;
    std::vector<const char*> beltAfter;
    int32_t beltSlotAfter;
    Lines heard;
};

// The belt has 8 positions. An item already on it comes off first of all, whatever the selection.
// Otherwise a valid slot is used, evicting its occupant or growing the list, and an invalid one
// falls back to the first free entry or the end. The selection then goes to the first free
// position, at most 7: filling slot 6 of a belt of 2 moves it to 2, and filling the last gap of a
// full belt gives 7.
TEST_F(EquipmentTest, BeltItemsGoToTheSelectedSlotAndTheSelectionMovesOn) {
    const BeltRow rows[] = {
        {"the potion at slot 3 makes room",
         {"", "", "", "ITM_Potion1"},
         3,
         {"", "", "", "ITM_Potion2"},
         0,
         {"OFF Belt ITM_Potion1", "ON Belt ITM_Potion2", "beltExOff", "magic", "stats"}},
        {"slot 6 of a belt of 2 grows the belt to 7",
         {"ITM_Potion1", "ITM_Potion3"},
         6,
         {"ITM_Potion1", "ITM_Potion3", "", "", "", "", "ITM_Potion2"},
         2,
         {"ON Belt ITM_Potion2", "beltExOff", "magic", "stats"}},
        {"a negative slot takes the first free entry",
         {"ITM_Potion1", ""},
         -3,
         {"ITM_Potion1", "ITM_Potion2"},
         2,
         {"ON Belt ITM_Potion2", "beltExOff", "magic", "stats"}},
        {"a slot past the capacity appends",
         {"ITM_Potion1"},
         1000,
         {"ITM_Potion1", "ITM_Potion2"},
         2,
         {"ON Belt ITM_Potion2", "beltExOff", "magic", "stats"}},
        {"the item on the belt comes off, the selection stays",
         {"ITM_Potion1", "ITM_Potion2"},
         0,
         {"ITM_Potion1", ""},
         0,
         {"OFF Belt ITM_Potion2", "beltExOff", "magic", "stats"}},
        {"a full belt takes nothing",
         {"ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1",
          "ITM_Potion1", "ITM_Potion3"},
         -1,
         {"ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1",
          "ITM_Potion1", "ITM_Potion3"},
         -1,
         {"beltExOff", "magic", "stats"}},
        {"a free entry beyond the capacity is not used",
         {"ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1",
          "ITM_Potion1", "ITM_Potion3", "", ""},
         9,
         {"ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1",
          "ITM_Potion1", "ITM_Potion3", "", ""},
         9,
         {"beltExOff", "magic", "stats"}},
        {"a full belt with a null entry at the selection",
         {"", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1",
          "ITM_Potion1", "ITM_Potion3"},
         0,
         {"ITM_Potion2", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1", "ITM_Potion1",
          "ITM_Potion1", "ITM_Potion3"},
         7,
         {"ON Belt ITM_Potion2", "beltExOff", "magic", "stats"}},
    };
    for (const BeltRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Belt and selection are written directly, so a row does not depend on what the one before
        // left behind.
        hero_->BeltUt = List(row.belt);
        hero_->BeltSlot = row.beltSlot;
        Take();
        Equipment::Equip(*hero_, Record<DbPotion>("ITM_Potion2"));
        // Both sides go through Names, so a null entry compares as "-" and its position counts.
        EXPECT_EQ(Names(hero_->BeltUt), Names(List(row.beltAfter)));
        EXPECT_EQ(hero_->BeltSlot, row.beltSlotAfter);
        EXPECT_EQ(Take(), row.heard);
    }
    // A character that is not a player has no extended belt to show.
    Equipment::Equip(*Character("CHA_Hero"), Record<DbPotion>("ITM_Potion3"));
    EXPECT_EQ(Take(), (Lines{"ON Belt ITM_Potion3"}));
}

// The utility's type decides: as "light" the lamp stays off the belt, as "defensive" the same
// record goes on. A note has no place there at all.
TEST_F(EquipmentTest, OnlyBeltUtilitiesAndFociGoOnTheBelt) {
    auto* lamp = Record<DbUtility>("ITM_Lamp");
    lamp->UtilityType = A("light");
    Equipment::Equip(*hero_, lamp);
    Equipment::Equip(*hero_, Record<DbNote>("ITM_Note"));
    EXPECT_EQ(hero_->BeltUt.Count(), 0);
    lamp->UtilityType = A("defensive");
    Equipment::Equip(*hero_, lamp);
    EXPECT_EQ(Names(hero_->BeltUt), (Lines{"ITM_Lamp"}));
}

// One rosette case, laid out like BeltRow, for equipping ITM_Gem2. The slot is the hero's
// BeltSlot, which here selects a position among the gems.
struct GemRow {
    const char* what;
    std::vector<const char*> gems;
    int32_t beltSlot;
    std::vector<const char*> gemsAfter;
    int32_t beltSlotAfter;
    Lines heard;
};

// The rosette has 6 positions. Unlike on the belt, a gem in the selected slot is not evicted: with
// slot 0 taken, the new gem goes to the free entry at 5. In these rows the selection moves to the
// position after the new gem, at most 5: a gem at 4 gives 5, one at 5 stays at 5. Taking a gem out
// leaves the selection alone.
TEST_F(EquipmentTest, GemsGoIntoTheWieldedScytheAtTheSelectedSlot) {
    const GemRow rows[] = {
        {"slot 4 with two gems grows the rosette to 5",
         {"ITM_Gem1", "ITM_Gem3"},
         4,
         {"ITM_Gem1", "ITM_Gem3", "", "", "ITM_Gem2"},
         5,
         {"SCYTHE GemIn ITM_Gem2", "beltExOn", "magic", "stats"}},
        {"a negative slot appends",
         {"ITM_Gem1"},
         -3,
         {"ITM_Gem1", "ITM_Gem2"},
         2,
         {"SCYTHE GemIn ITM_Gem2", "beltExOn", "magic", "stats"}},
        {"the last position keeps the selection at 5",
         {"ITM_Gem1", "ITM_Gem1", "ITM_Gem1", "ITM_Gem1", "ITM_Gem1", ""},
         0,
         {"ITM_Gem1", "ITM_Gem1", "ITM_Gem1", "ITM_Gem1", "ITM_Gem1", "ITM_Gem2"},
         5,
         {"SCYTHE GemIn ITM_Gem2", "beltExOn", "magic", "stats"}},
        {"a full rosette refuses without recomputing",
         {"ITM_Gem1", "ITM_Gem1", "ITM_Gem1", "ITM_Gem1", "ITM_Gem1", "ITM_Gem3"},
         2,
         {"ITM_Gem1", "ITM_Gem1", "ITM_Gem1", "ITM_Gem1", "ITM_Gem1", "ITM_Gem3"},
         2,
         {}},
        {"a gem taken out leaves its entry empty",
         {"ITM_Gem1", "ITM_Gem2"},
         4,
         {"ITM_Gem1", ""},
         4,
         {"SCYTHE GemOut ITM_Gem2", "magic", "stats"}},
    };
    WieldScythe();
    auto* gem = Record<DbGem>("ITM_Gem2");
    for (const GemRow& row : rows) {
        SCOPED_TRACE(row.what);
        auto* scythe = Record<DbRosetteWeapon>("ITM_SharpnessOfScythe");
        scythe->RosetteGems = List(row.gems);
        hero_->BeltSlot = row.beltSlot;
        hero_->Inventory = List({"ITM_SharpnessOfScythe"});
        // A gem lies either in the rosette or in the inventory, so it is added to the inventory
        // only when the row does not start with it set.
        const bool wasSet = scythe->RosetteGems.IndexOf(gem) >= 0;
        if (!wasSet) *hero_->Inventory.AppendOne() = gem;
        Take();
        Equipment::Equip(*hero_, gem);
        EXPECT_EQ(Names(scythe->RosetteGems), Names(List(row.gemsAfter)));
        EXPECT_EQ(hero_->BeltSlot, row.beltSlotAfter);
        EXPECT_EQ(Take(), row.heard);
        const bool isSet = scythe->RosetteGems.IndexOf(gem) >= 0;
        // Setting the gem removes it from the inventory, taking it out returns it, and a refusal
        // leaves it where it was.
        EXPECT_EQ(hero_->Inventory.IndexOf(gem) >= 0, !isSet);
    }
}

// With a sword in hand the gem stays in the inventory. The updates still run here, whereas a full
// rosette logs nothing.
TEST_F(EquipmentTest, AGemWithoutTheScytheInHandStaysOut) {
    auto* gem = Carried<DbGem>("ITM_Gem1");
    hero_->Weapon = Record<DbWeapon>("ITM_Sword");
    Equipment::Equip(*hero_, gem);
    EXPECT_EQ(Take(), (Lines{"magic", "stats"}));
    EXPECT_GE(hero_->Inventory.IndexOf(gem), 0);
}

// A save brings lists longer than their capacity and a negative belt slot;
// equipping after the load chooses no position beyond the capacity.
TEST_F(EquipmentTest, ListsFromASaveAreReadWithinTheirCapacity) {
    DbRosetteWeapon* scythe = WieldScythe();
    // Nine entries, more than the 6 positions. The first six are taken and the only gap is at
    // index 7, where no gem may go.
    scythe->RosetteGems = List({"ITM_Gem1", "ITM_Gem1", "ITM_Gem3", "ITM_Gem1", "ITM_Gem1",
                                "ITM_Gem1", "ITM_Gem1", "", "ITM_Gem1"});
    hero_->BeltSlot = -3;
    hero_->BeltUt = List({"ITM_Potion1"});
    // The four usable positions are taken; the two free entries behind them must stay unused.
    hero_->Rings = List({"ITM_Ring1", "ITM_Ring1", "ITM_Ring1", "ITM_Ring1", "", ""});
    Record<DbGem>("ITM_Gem2");
    Record<DbPotion>("ITM_Potion2");
    Trinket("ITM_Ring2", "ring");

    static_cast<DbPlayer*>(hero_)->Interface = nullptr;  // not a record of the registry
    MemoryStream file;
    Archive writer;
    writer.BeginWrite(file);
    ASSERT_TRUE(DbSaveAll(writer));
    // The archive is finished before its bytes are copied into a second stream, from which the
    // reader then loads.
    ASSERT_TRUE(writer.FinishWrite());
    MemoryStream stored;
    stored.AssignBytes(file.Bytes());
    Archive reader;
    ASSERT_TRUE(reader.OpenRead(stored));
    WatchedHero::Watch(nullptr);  // the load replaces the records
    ASSERT_TRUE(DbLoadObjects(reader));

    // The load has replaced the records, so pointers taken before it are stale and are fetched
    // again by id.
    hero_ = Hero();
    scythe = Record<DbRosetteWeapon>("ITM_SharpnessOfScythe");
    ASSERT_EQ(hero_->Weapon, scythe);
    // Confirms that the load keeps the overlong list and the negative slot as they were; otherwise
    // the checks below would prove nothing.
    ASSERT_EQ(scythe->RosetteGems.Count(), 9);
    ASSERT_EQ(hero_->BeltSlot, -3);
    Take();

    Equipment::Equip(*hero_, Record<DbGem>("ITM_Gem2"));
    EXPECT_EQ(Take(), Lines{});  // the first six are taken: full
    EXPECT_EQ(scythe->RosetteGems[7], nullptr);

    Equipment::Equip(*hero_, Record<DbPotion>("ITM_Potion2"));
    // Slot -3 is no position, so the potion goes to index 1 behind the only entry, and the
    // selection moves on to 2.
    EXPECT_EQ(Names(hero_->BeltUt), (Lines{"ITM_Potion1", "ITM_Potion2"}));
    EXPECT_EQ(hero_->BeltSlot, 2);

    Record<DbTrinket>("ITM_Ring2")->TrinketType = A("ring");
    Equipment::Equip(*hero_, Record<DbTrinket>("ITM_Ring2"));
    // The first four positions are full, so the ring is refused and the list keeps its six
    // entries, the two nulls included.
    EXPECT_EQ(hero_->Rings.IndexOf(Record<DbObject>("ITM_Ring2")), -1);
    EXPECT_EQ(hero_->Rings.Count(), 6);
}

}  // namespace
}  // namespace items_test
