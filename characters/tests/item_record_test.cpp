/*
 * Exercises item records: how well an item suits its user, property improvement, modifiers on the
 * wearer, kind and belt tests, moving between holders, and use from the belt. A test writes fields
 * into live records, calls the item or ItemRecords, and reads the result back. The holder and belt
 * tests also compare the fixture's list of noted events; Take() returns that list and empties it,
 * so a Take() after the setup keeps the setup's lines out of the check. Tables of rows share one
 * record, so the loops set the varied inputs again for each row.
 */
#include "characters/item_record.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "characters/interaction_requests.h"
#include "characters/tests/item_fixture.h"
#include "database/db_logic.h"
#include "database/record_body.h"
#include "rules/record_effects.h"
#include "rules/rules_constants.h"
#include "world/placed_proxy.h"
#include "world/world_proxy.h"

namespace items_test {
namespace {

using Lines = std::vector<std::string>;

// The spheres stand in the order Terran, Lunar, Solar.
struct AlignmentRow {
    const char* what;
    float item[3];
    float user[3];
    float alignment;
};

// Matching profiles score 0.5 plus a 600th of the item's sphere sum, so one sphere of 10 adds 10 /
// 600; the user's 20 against it is still the same profile. With three spheres of 600 the sum alone
// gives 3, so the result is held at 1. A side without a positive sphere gives 0, so neither 0 / 0
// nor a quotient by a tiny negative number may reach the field.
TEST_F(ItemTest, UserAlignmentComparesTheSphereProfiles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const AlignmentRow rows[] = {
        {"the same profile", {10, 0, 0}, {20, 0, 0}, 0.5f + 10.0f / 600.0f},
        {"an item without spheres", {0, 0, 0}, {20, 0, 0}, 0.0f},
        {"a user without spheres", {10, 0, 0}, {0, 0, 0}, 0.0f},
        {"half the profile apart", {10, 10, 0}, {0, 20, 0}, 20.0f / 600.0f},
        {"strong spheres reach 1", {600, 600, 600}, {1, 1, 1}, 1.0f},
        {"opposite profiles stop at 0", {10, 0, 0}, {0, 0, 10}, 0.0f},
        {"every item sphere negative", {-10, -20, -30}, {20, 0, 0}, 0.0f},
        {"every user sphere negative", {10, 0, 0}, {-1, -2, -3}, 0.0f},
        {"largest values just below 0", {-1e-45f, -1e30f, -1e30f}, {-1e-45f, -1e30f, -1e30f}, 0.0f},
        {"a sphere that is not a number", {nan, 10, 0}, {20, 0, 0}, 0.0f},
    };
    auto* sword = Record<DbWeapon>("ITM_Sword");
    for (const AlignmentRow& row : rows) {
        SCOPED_TRACE(row.what);
        sword->SphereTerran = row.item[0];
        sword->SphereLunar = row.item[1];
        sword->SphereSolar = row.item[2];
        hero_->SphereTerran = row.user[0];
        hero_->SphereLunar = row.user[1];
        hero_->SphereSolar = row.user[2];
        // The field starts at a value no row expects, so the rows expecting 0 also prove that the
        // call writes it.
        sword->UserAlignment = 0.75f;
        sword->ComputeUserAlignment(hero_);
        EXPECT_NEAR(sword->UserAlignment, row.alignment, 1e-5f);
    }
}

struct ImproveRow {
    const char* what;
    const char* name;
    float percent;
    float before;
    float after;
};

// Balance gains percent / 10, divided by the old value once that is above 1: 4 gains 1 / 4 and
// ends at 4.25, while 0.5 gains the full 1. The two damage values gain the percent itself, divided
// by value / 50 when that exceeds 1: 100 gains 10 / 2 = 5, and 20 gains all 10. Ease works
// downward, taking 20 percent off a weight of 10.
TEST_F(ItemTest, ImprovingAPropertyGrowsLargeValuesMoreSlowly) {
    const ImproveRow rows[] = {
        {"Ease lowers the weight", "Ease", 20, 10, 8},
        {"Grip at most 1 gains a tenth of the percent", "Grip", 10, 0.8f, 1.8f},
        {"Balance above 1 is divided by itself", "Balance", 10, 4, 4.25f},
        {"Balance below 1", "Balance", 10, 0.5f, 1.5f},
        {"another float is divided by a fiftieth of itself", "DamagePiercing", 10, 100, 105},
        {"another small float gains the percent", "DamageBashing", 10, 20, 30},
    };
    auto* sword = Record<DbWeapon>("ITM_Sword");
    for (const ImproveRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Atom name = A(row.name);
        // Improving Ease shows in Weight, so that field is watched. The other names resolve to the
        // float field itself, through which the row's starting value is written.
        float* field = name.IsText("Ease") ? &sword->Weight : GetProperty(sword, name).AsFloat();
        ASSERT_NE(field, nullptr);
        *field = row.before;
        sword->ImproveProperty(name, row.percent);
        EXPECT_FLOAT_EQ(*field, row.after);
    }
    // A property that is not a float and a name the record lacks are both passed over without an
    // error.
    sword->WeaponType = A("sword");
    sword->ImproveProperty(A("WeaponType"), 10);
    sword->ImproveProperty(A("NoSuchField"), 10);
    EXPECT_EQ(sword->WeaponType, A("sword"));
}

TEST_F(ItemTest, ModifiersScaleTheWearersNamedPropertiesAndAddTheSpheres) {
    auto* helmet = Clothing("ITM_Helmet", "head");
    // Names and factors pair by index, each factor being a change in percent: Strength 40 x 1.25 =
    // 50 and Agility 30 x 0 = 0. Race holds an atom and the last name fits no field, so their
    // factors of 10 change nothing.
    for (const char* name : {"Strength", "Agility", "Race", "NoSuchField"})
        *helmet->ModNames.AppendOne() = A(name);
    for (float factor : {25.0f, -100.0f, 10.0f, 10.0f})
        *helmet->ModFactors.AppendOne() = factor;
    // The wearer's WF values gain a thirtieth of the matching sphere: Terran 1 + 3 / 30 = 1.1,
    // Solar 0 + 30 / 30 = 1.
    helmet->SphereTerran = 3;
    helmet->SphereSolar = 30;
    hero_->Strength = 40;
    hero_->Agility = 30;
    hero_->Race = A("elf");
    hero_->WFTerran = 1;
    ItemRecords::ApplyModifiers(*helmet, *hero_);
    EXPECT_FLOAT_EQ(hero_->Strength, 50);
    EXPECT_FLOAT_EQ(hero_->Agility, 0);
    EXPECT_EQ(hero_->Race, A("elf"));
    EXPECT_FLOAT_EQ(hero_->WFTerran, 1.1f);
    EXPECT_FLOAT_EQ(hero_->WFLunar, 0);
    EXPECT_FLOAT_EQ(hero_->WFSolar, 1);

    // Names without their factor are skipped. The list is cut short in place,
    // so the storage past its end still holds the old second factor.
    helmet->ModFactors = FloatArray();
    *helmet->ModFactors.AppendOne() = 50;
    *helmet->ModFactors.AppendOne() = 77;
    // Reading the factor without checking the count would find the old 77 and turn Agility 30 into
    // 53.1 instead of leaving it at 30.
    helmet->ModFactors.Resize(1);
    helmet->SphereTerran = helmet->SphereSolar = 0;
    hero_->Strength = 40;
    hero_->Agility = 30;
    ItemRecords::ApplyModifiers(*helmet, *hero_);
    EXPECT_FLOAT_EQ(hero_->Strength, 60);
    EXPECT_FLOAT_EQ(hero_->Agility, 30);
}

TEST_F(ItemTest, AFocusAlsoAmplifiesTheFocusValues) {
    // The rules are shared by the whole program, so they go back to their built-in values before
    // the expected numbers can hold.
    TheRulesConstants = RulesConstants();
    DbCharacter* hero = hero_;
    auto* orb = Record<DbFocus>("ITM_Orb");
    orb->FocusAmplifier = 100;  // 1 + 0.005 x 100 with the built-in rules
    orb->PowerAmplifier = 200;
    orb->RangeAmplifier = 400;
    // The three focus values are multiplied by 1.5. The expected Persistence fits 1 + 0.005 x 200
    // = 2, and Transistence, which is not set here, fits 0 + 0.005 x 400 = 2.
    hero->FTerran = 2;
    hero->FLunar = 4;
    hero->FSolar = 6;
    hero->Persistence = 1;
    ItemRecords::ApplyModifiers(*orb, *hero);
    EXPECT_FLOAT_EQ(hero->FTerran, 3);
    EXPECT_FLOAT_EQ(hero->FLunar, 6);
    EXPECT_FLOAT_EQ(hero->FSolar, 9);
    EXPECT_FLOAT_EQ(hero->Persistence, 2);
    EXPECT_FLOAT_EQ(hero->Transistence, 2);
}

TEST_F(ItemTest, StackCountsKindMatchesAndTheBeltAndWearTests) {
    // Quantity counts only for an item of class "cumulative"; before that, the stored 7 still
    // reads as a stack of 1.
    auto* potion = Record<DbPotion>("ITM_Potion1");
    potion->Quantity = 7;
    EXPECT_EQ(potion->GetStackCount(), 1);
    potion->Class = A("cumulative");
    EXPECT_EQ(potion->GetStackCount(), 7);

    auto* sword = Record<DbWeapon>("ITM_Sword");
    sword->WeaponType = A("sword");
    *sword->Materials.AppendOne() = A("steel");
    // The three words come from different places: the kind of record, its WeaponType and its
    // Materials.
    for (const char* word : {"weapon", "sword", "steel"})
        EXPECT_TRUE(sword->MatchesKind(A(word))) << word;
    EXPECT_FALSE(sword->MatchesKind(A("axe")));
    EXPECT_FALSE(sword->MatchesKind(Atom()));  // Class is unset too

    // The list grows word by word. The first two words are refused, then "sword" makes the same
    // list match, so one fitting word is enough and a refused one does not end the search.
    AtomArray kinds;
    *kinds.AppendOne() = A("steel");
    EXPECT_FALSE(sword->MatchesAnyKind(kinds));  // materials do not count here
    *kinds.AppendOne() = Atom();
    EXPECT_FALSE(sword->MatchesAnyKind(kinds));  // nor unset words
    *kinds.AppendOne() = A("sword");
    EXPECT_TRUE(sword->MatchesAnyKind(kinds));
    kinds = AtomArray();
    *kinds.AppendOne() = A("item");
    // "item" matches although neither the sword's WeaponType nor its materials hold that word.
    EXPECT_TRUE(sword->MatchesAnyKind(kinds));

    auto* lamp = Record<DbUtility>("ITM_Lamp");
    const struct {
        DbItem* item;
        const char* utilityType;
        bool belt;
        bool wearable;
    } rows[] = {
        {potion, "", true, false},
        {sword, "", false, true},
        {Clothing("ITM_Helmet", "head"), "", false, true},
        {Record<DbTrinket>("ITM_Ring1"), "", false, true},
        {Record<DbGem>("ITM_Gem1"), "", false, false},
        {Record<DbNote>("ITM_Note"), "", false, false},
        {lamp, "belt", true, false},
        {lamp, "offensive", true, false},
        {lamp, "defensive", true, false},
        {lamp, "light", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Name(row.item) + " " + row.utilityType);
        // The lamp rows share one record, so its type must be set just before the checks; for the
        // other rows this write has no bearing.
        lamp->UtilityType = A(row.utilityType);
        EXPECT_EQ(row.item->IsBeltItem(hero_), row.belt);
        EXPECT_EQ(row.item->IsWearable(hero_), row.wearable);
    }
}

TEST_F(ItemTest, AnItemIsMadeWithAWorldObjectOfItsOwn) {
    auto* sword = Record<DbWeapon>("ITM_Sword");
    RecordProxy* first = sword->GetProxy();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ProxyOfRecord(sword)->GetRecord(), sword);
    // Its effects are rebuilt from its fields.
    ASSERT_NE(FindRecordEffects(sword), nullptr);
    // An item without effects still has a list, with a count of 0.
    EXPECT_EQ(FindRecordEffects(sword)->Count(), 0);
    sword->EffectMacro_0 =
        test_support::Atoms({"u", "f", "strike", "modulate", "i", "+", "Strength", "X"});
    // Running OnCreated again rebuilds the list from the macro just written, so the count goes
    // from 0 to 1.
    sword->OnCreated();
    ASSERT_NE(FindRecordEffects(sword), nullptr);
    EXPECT_EQ(FindRecordEffects(sword)->Count(), 1);
    EXPECT_NE(sword->GetProxy(), nullptr);
}

// A pickup event whose test answers as set, noting what it was asked.
class PickupEvent : public DbEvent {
public:
    // Both calls log the character they were given into one list, which shows their order as well
    // as their number.
    bool TestFor(DbCharacter* character) override {
        asked.push_back("test " + Name(character));
        return passes;
    }
    bool FireFor(DbCharacter* character) override {
        asked.push_back("fire " + Name(character));
        return true;
    }
    bool passes = true;
    Lines asked;
};

TEST_F(ItemTest, AReceivingPlayerRunsThePickupEventWhenItsTestPasses) {
    DbCharacter* player = hero_;
    // The event lives on the test's stack while the potion belongs to the registry, so the
    // potion's pointer is cleared at the end, before the event is destroyed.
    PickupEvent event;
    auto* potion = Record<DbPotion>("ITM_Potion1");
    potion->PickupEvent = &event;

    // A refused test holds back only the event: the potion still changes holder and enters the
    // inventory.
    event.passes = false;
    potion->Use(player);
    EXPECT_EQ(potion->Location, player);
    EXPECT_EQ(Names(player->Inventory), (Lines{"ITM_Potion1"}));
    EXPECT_EQ(event.asked, (Lines{"test PLY_Hero"}));

    potion->Use(Character("CHA_Hero"));  // not a player: no test
    // The potion has left the first inventory, so its later return counts as a new receipt and
    // runs the test again.
    EXPECT_EQ(player->Inventory.Count(), 0);
    EXPECT_EQ(event.asked.size(), 1u);

    event.passes = true;
    potion->Use(player);
    EXPECT_EQ(event.asked, (Lines{"test PLY_Hero", "test PLY_Hero", "fire PLY_Hero"}));

    potion->Use(player);  // the holder it has: nothing
    EXPECT_EQ(event.asked.size(), 3u);
    EXPECT_EQ(player->Inventory.Count(), 1);
    potion->PickupEvent = nullptr;
}

// An item whose Location already names its new holder (as a generator's
// Location reference makes it) still comes into that holder's inventory,
// once, and is received as any item is: its pickup event runs once.
TEST_F(ItemTest, AnItemMadeForItsHolderComesIntoTheInventory) {
    DbCharacter* player = hero_;
    PickupEvent event;
    auto* potion = Record<DbPotion>("ITM_Potion1");
    potion->PickupEvent = &event;
    potion->Location = player;
    // Location and Inventory disagree at this point. Judged by Location alone, this call would
    // look like no change and the potion would not be listed.
    potion->Use(player);
    EXPECT_EQ(Names(player->Inventory), (Lines{"ITM_Potion1"}));
    EXPECT_EQ(event.asked, (Lines{"test PLY_Hero", "fire PLY_Hero"}));
    potion->Use(player);
    EXPECT_EQ(Names(player->Inventory), (Lines{"ITM_Potion1"}));
    EXPECT_EQ(event.asked.size(), 2u);
    potion->PickupEvent = nullptr;
}

TEST_F(ItemTest, AnEquippedItemIsTakenOffBeforeItLeavesItsCharacter) {
    auto* yard = Record<DbLocation>("LOC_Yard");
    auto* helmet = Carried<DbClothing>("ITM_Helmet");
    helmet->BodyPart = A("head");
    helmet->SetProxy(new NotingProxy<DbItem>(helmet, Heard()));
    Equipment::Equip(*hero_, helmet);
    // The item is laid down where its carrier stands; a position away from the origin tells that
    // apart from a default one.
    FindVisualComponent(ProxyOfRecord(hero_))->position = Vec3(4, 0, 7);
    Take();

    helmet->Use(yard);
    // The event precedes the recomputation, whose two lines are added by the closing note in
    // Take(). The lack of "schools" shows that the brain's school key was left alone.
    EXPECT_EQ(Take(), (Lines{"OFF Equipment ITM_Helmet", "magic", "stats"}));
    EXPECT_EQ(hero_->Helmet, nullptr);
    EXPECT_EQ(hero_->Inventory.IndexOf(helmet), -1);
    EXPECT_EQ(Names(yard->Items), (Lines{"ITM_Helmet"}));
    EXPECT_EQ(helmet->Location, yard);
    const Vec3 lying = FindVisualComponent(ProxyOfRecord(helmet))->position;
    EXPECT_EQ(lying.x, 4);
    EXPECT_EQ(lying.z, 7);
    EXPECT_FALSE(helmet->IsProxyHidden());  // a location without a world object is shown

    auto* cellar = Record<DbLocation>("LOC_Cellar");
    cellar->SetProxy(new NotingProxy<DbLocation>(cellar, Heard()));
    // An item takes on the visibility of the location it enters, so a hidden location must hide
    // the helmet too.
    cellar->ShowProxy(false);
    helmet->Use(cellar);
    EXPECT_EQ(yard->Items.Count(), 0);
    EXPECT_EQ(Names(cellar->Items), (Lines{"ITM_Helmet"}));
    EXPECT_TRUE(helmet->IsProxyHidden());

    // Going back to the hero first gives the move to no holder an inventory entry to remove.
    helmet->Use(hero_);
    helmet->Use(nullptr);
    EXPECT_EQ(helmet->Location, nullptr);
    EXPECT_EQ(hero_->Inventory.IndexOf(helmet), -1);
    EXPECT_TRUE(helmet->IsProxyHidden());
}

TEST_F(ItemTest, ABeltItemLeavingKeepsTheOtherBeltPositions) {
    auto* first = Carried<DbPotion>("ITM_Potion1");
    auto* second = Carried<DbPotion>("ITM_Potion2");
    Equipment::Equip(*hero_, first);
    Equipment::Equip(*hero_, second);
    ASSERT_EQ(Names(hero_->BeltUt), (Lines{"ITM_Potion1", "ITM_Potion2"}));
    Take();
    first->Use(Record<DbLocation>("LOC_Yard"));
    // The emptied position stays as a null entry, printed as "-", so the second potion keeps index
    // 1.
    EXPECT_EQ(Names(hero_->BeltUt), (Lines{"-", "ITM_Potion2"}));
    EXPECT_EQ(Take(), (Lines{"OFF Belt ITM_Potion1", "beltExOff", "magic", "stats"}));
}

TEST_F(ItemTest, APotionFromTheBeltActsOnItsUser) {
    auto* potion = Carried<DbPotion>("ITM_Potion1");
    // Lunar is the only sphere set on either side, so the profiles match and the use stores 0.5 +
    // 10 / 600, whatever the hero's amount.
    potion->SphereLunar = 10;
    hero_->SphereLunar = 5;
    GiveEffects(potion, true);
    Take();
    ItemRecords::UseFromBelt(*potion, *hero_);
    // For a potion the line that goes with applied effects comes before the use event; for a
    // utility the order is reversed.
    EXPECT_EQ(Take(), (Lines{"Craft:ON DEFAULT -", "ON Use ITM_Potion1"}));
    EXPECT_EQ(TakeAffected({hero_}), Lines{"PLY_Hero"});
    EXPECT_NEAR(potion->UserAlignment, 0.5f + 10.0f / 600.0f, 1e-5f);
    EXPECT_EQ(potion->Location, hero_);  // the belt removes it
}

TEST_F(ItemTest, AUtilityRechargesForItsDurationInTicks) {
    auto* lamp = Carried<DbUtility>("ITM_Lamp");
    lamp->UtilityType = A("belt");
    lamp->RechargingDuration = 2.5f;
    GiveEffects(lamp, true);
    Take();
    ItemRecords::UseFromBelt(*lamp, *hero_);
    // The count is ten ticks per unit of duration: 2.5 x 10 = 25.
    EXPECT_EQ(lamp->Recharging, 25);
    EXPECT_EQ(Take(), (Lines{"ON Use ITM_Lamp", "Craft:ON DEFAULT -"}));
    EXPECT_EQ(TakeAffected({hero_}), Lines{"PLY_Hero"});

    // Each pass tries the lamp and then takes one tick off, so 24 passes leave 25 - 24 = 1.
    for (int tick = 0; tick < 24; ++tick) {
        ItemRecords::UseFromBelt(*lamp, *hero_);  // recharging: nothing
        lamp->OnFrame();
    }
    EXPECT_EQ(Take(), Lines{});
    EXPECT_EQ(lamp->Recharging, 1);
    lamp->OnFrame();
    // The count is already 0 here and must stay there instead of going to -1.
    lamp->OnFrame();
    EXPECT_EQ(lamp->Recharging, 0);
    ItemRecords::UseFromBelt(*lamp, *hero_);
    EXPECT_EQ(lamp->Recharging, 25);
}

struct UtilityRow {
    const char* what;
    const char* type;
    bool focusCharacter;
    bool interaction;
    // Above 0 gives the lamp its one effect, otherwise none.
    int32_t effects;
    float duration;
    int32_t rechargingBefore;
    int32_t rechargingAfter;
    Lines heard;
    // Who holds the lamp's effect afterwards.
    Lines affected;
};

// Doing something means that an effect reached a character or an interaction was queued; the use
// event is heard either way. The count is then duration x 10, so 2 gives 20, while -3 gives 0 and
// 1e30 is held at INT_MAX instead of overflowing. A starting count of -5 is treated as ready.
TEST_F(ItemTest, AUtilityRechargesOnlyWhenItDidSomething) {
    const UtilityRow rows[] = {
        {"offensive without a character in focus",
         "offensive",
         false,
         false,
         1,
         2,
         0,
         0,
         {"ON Use ITM_Lamp"},
         {}},
        {"offensive with a character in focus",
         "offensive",
         true,
         false,
         1,
         2,
         0,
         20,
         {"ON Use ITM_Lamp", "Craft:ON DEFAULT -"},
         {"CHA_Foe"}},
        {"an interaction queued without effects",
         "offensive",
         false,
         true,
         0,
         2,
         0,
         20,
         {"ON Use ITM_Lamp"},
         {}},
        {"no effects and no interaction",
         "defensive",
         false,
         false,
         0,
         2,
         0,
         0,
         {"ON Use ITM_Lamp"},
         {}},
        {"a negative duration recharges nothing",
         "belt",
         false,
         false,
         1,
         -3,
         0,
         0,
         {"ON Use ITM_Lamp", "Craft:ON DEFAULT -"},
         {"PLY_Hero"}},
        {"a huge duration holds at the largest count",
         "belt",
         false,
         false,
         1,
         1e30f,
         0,
         INT_MAX,
         {"ON Use ITM_Lamp", "Craft:ON DEFAULT -"},
         {"PLY_Hero"}},
        {"a negative count from a save does not block",
         "belt",
         false,
         false,
         1,
         1,
         -5,
         10,
         {"ON Use ITM_Lamp", "Craft:ON DEFAULT -"},
         {"PLY_Hero"}},
    };
    auto* lamp = Carried<DbUtility>("ITM_Lamp");
    DbCharacter* foe = Character("CHA_Foe");
    for (const UtilityRow& row : rows) {
        SCOPED_TRACE(row.what);
        lamp->UtilityType = A(row.type);
        lamp->RechargingDuration = row.duration;
        lamp->Recharging = row.rechargingBefore;
        lamp->Interaction = row.interaction ? Record<DbObject>("ACT_Light") : nullptr;
        // Without a character the focus is a note rather than null, so the offensive lamp has to
        // check what kind of record it is aimed at.
        hero_->Focus = row.focusCharacter ? foe : Record<DbObject>("ITM_Note");
        GiveEffects(lamp, row.effects > 0);
        Take();
        ItemRecords::UseFromBelt(*lamp, *hero_);
        EXPECT_EQ(lamp->Recharging, row.rechargingAfter);
        EXPECT_EQ(Take(), row.heard);
        // Reading who is affected also ends the effects, so one row's effect is not counted in the
        // next.
        EXPECT_EQ(TakeAffected({hero_, foe}), row.affected);
        // The interaction is queued on the user, the lamp its target.
        const ActionRequestArray& queue = GetCombatBrain(*hero_).actionQueue;
        // This must stop the test on a mismatch, because the first queue entry is read next.
        ASSERT_EQ(queue.Count(), row.interaction ? 1 : 0);
        if (row.interaction) {
            EXPECT_EQ(queue[0].target, lamp);
        }
        // The queue outlives the row; a leftover interaction would raise the next row's count.
        CharacterActionQueue::ClearActionQueue(*hero_);
    }
}

}  // namespace
}  // namespace items_test
