/*
 * Checks what a character holds and what its numbers allow: cash, carried and equipped items,
 * ownership and reach, then alignment, health, manipulation, perception and chained strikes. Most
 * tests set fields on the hero, call one function and compare the result, often from a table whose
 * rows sit on both sides of a limit. An item is tied to its holder twice, by the holder's
 * Inventory and by the item's own Location, and the removal tests watch both. Extreme inputs such
 * as INT32_MIN, NaN and a maximum of 0 have fixed answers that callers can count on.
 */
#include "characters/character_belongings.h"

#include <cmath>
#include <string>
#include <vector>

#include "characters/character_attributes.h"
#include "characters/combat_brain.h"
#include "characters/tests/character_fixture.h"
#include "database/db_item.h"
#include "database/record_body.h"
#include "rules/character_stats.h"

namespace {

using Belongings = CharacterBelongings;
using Attributes = CharacterAttributes;

class BelongingsTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        hero_ = Record<DbCharacter>("CHA_HERO");
        ASSERT_NE(hero_, nullptr);
    }
    // A new instance of the item, carried by the hero.
    DbObject* Carry(const char* id) {
        DbObject* item = Instance(id);
        *hero_->Inventory.AppendOne() = item;
        // Sets the second half of the link: the list names the item, and the item names its
        // holder. Removal is judged by both.
        SetReferenceProperty(item, AtomOf<"Location">(), hero_);
        return item;
    }
    // Counts entries of the list by id, so separate instances of one template add up and empty
    // entries are skipped.
    int Carried(const char* id) {
        int n = 0;
        for (DbObject* item : hero_->Inventory)
            n += item && item->Id() == A(id) ? 1 : 0;
        return n;
    }

    DbCharacter* hero_ = nullptr;
};

TEST_F(BelongingsTest, CashNeverDropsBelowZeroAndSaturates) {
    // Removing stops at 0, but adding a negative amount may leave the cash below it: 5 + -10 = -5.
    // Both hold the result within int32. Removing INT32_MIN from 10 would give 2147483658, which
    // becomes INT32_MAX, so the amount cannot simply be negated as an int32.
    const struct {
        const char* what;
        int32_t cash;
        bool add;
        int32_t n;
        int32_t after;
    } rows[] = {
        {"remove more than there is", 30, false, 50, 0},
        {"remove some", 100, false, 30, 70},
        {"remove a negative amount adds", 0, false, -5, 5},
        {"add a negative amount lowers it unchecked", 5, true, -10, -5},
        {"add past the top", 10, true, INT32_MAX, INT32_MAX},
        {"add past the bottom", -10, true, INT32_MIN, INT32_MIN},
        {"remove the most negative amount", 10, false, INT32_MIN, INT32_MAX},
        {"remove from the bottom", INT32_MIN, false, INT32_MAX, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        hero_->InventoryCash = row.cash;
        if (row.add) {
            Belongings::AddCash(*hero_, row.n);
        } else {
            Belongings::RemoveCash(*hero_, row.n);
        }
        EXPECT_EQ(hero_->InventoryCash, row.after);
    }
}

TEST_F(BelongingsTest, RemoveItemsByNameTakesOneItemPerName) {
    DbObject* const first = Carry("ITM_Potion");
    Carry("ITM_Cloak");
    DbObject* const second = Carry("ITM_Potion");
    DbObject* const third = Carry("ITM_Potion");
    EXPECT_TRUE(Belongings::HasItemsByName(*hero_, Atoms({"ITM_Potion", "ITM_Potion"})));
    const auto holder = [](DbObject* item) {
        return GetReferenceProperty(item, AtomOf<"Location">());
    };

    // Each name takes the first match still in the list, so the two potion names take first and
    // second and leave third. ITM_Lamp is not carried and is passed over without stopping the
    // removal.
    Belongings::RemoveItemsByName(*hero_, Atoms({"ITM_Potion", "ITM_Potion", "ITM_Lamp"}));
    EXPECT_EQ(Carried("ITM_Potion"), 1);
    EXPECT_EQ(Carried("ITM_Cloak"), 1);
    DbObject* lingo = Record("LINGO");
    ASSERT_NE(lingo, nullptr);
    // A removed item is marked dead and moved to the LINGO record, so its Location no longer names
    // the hero.
    for (DbObject* gone : {first, second}) {
        EXPECT_EQ(holder(gone), lingo);
        EXPECT_TRUE(gone->IsDead());
    }
    EXPECT_EQ(holder(third), hero_);
    EXPECT_FALSE(Belongings::HasItemsByName(*hero_, Atoms({"ITM_Potion", "ITM_Potion"})));
    EXPECT_TRUE(Belongings::HasItemsByName(*hero_, Atoms({"ITM_Potion", "ITM_Cloak"})));

    // One potion left for two names.
    Belongings::RemoveItemsByName(*hero_, Atoms({"ITM_Potion", "ITM_Potion"}));
    EXPECT_EQ(Carried("ITM_Potion"), 0);
    EXPECT_EQ(holder(third), lingo);
    // The count of potions had already reached 0 before this flush, so the removal does not wait
    // for it. The potion pointers are not read again afterwards.
    DbFlushDestroyQueue();
    EXPECT_EQ(hero_->Inventory.Count(), 1);
}

TEST_F(BelongingsTest, RemoveItemsByNameTakesTheItemOffEvenWithoutAMove) {
    // Potions the hero lists though they already name the holder of removed
    // items (as a damaged save may leave them): their move changes nothing,
    // and the second name must still find the second potion, not the first
    // one again.
    DbObject* lost = DbFindOrCreate(ObjectHandle(AtomOf<"LINGO">(), 0));
    ASSERT_NE(lost, nullptr);
    DbObject* first = Carry("ITM_Potion");
    DbObject* second = Carry("ITM_Potion");
    for (DbObject* potion : {first, second})
        SetReferenceProperty(potion, AtomOf<"Location">(), lost);
    Belongings::RemoveItemsByName(*hero_, Atoms({"ITM_Potion", "ITM_Potion"}));
    EXPECT_EQ(hero_->Inventory.Count(), 0);
    EXPECT_TRUE(first->IsDead());
    EXPECT_TRUE(second->IsDead());
}

TEST_F(BelongingsTest, HasItemsByName) {
    Carry("ITM_Potion");
    Carry("ITM_Cloak");
    // An empty list asks for nothing and is met. Otherwise the order is free, but a name given
    // twice needs two items.
    EXPECT_TRUE(Belongings::HasItemsByName(*hero_, AtomArray()));
    EXPECT_TRUE(Belongings::HasItemsByName(*hero_, Atoms({"ITM_Cloak", "ITM_Potion"})));
    EXPECT_FALSE(Belongings::HasItemsByName(*hero_, Atoms({"ITM_Potion", "ITM_Potion"})));
    EXPECT_FALSE(Belongings::HasItemsByName(*hero_, Atoms({"ITM_Lamp"})));
    EXPECT_EQ(hero_->Inventory.Count(), 2);
}

TEST_F(BelongingsTest, EquippedItemsComeInTheirOrderWithoutGaps) {
    DbObject* ring = Instance("ITM_Gem");
    DbObject* bracelet = Instance("ITM_Gem");
    DbObject* earring = Instance("ITM_Gem");
    DbObject* sword = Instance("ITM_Sword");
    DbObject* cloak = Instance("ITM_Cloak");
    DbObject* lamp = Instance("ITM_Lamp");
    hero_->Rings = Records({nullptr, ring});
    hero_->Bracelets = Records({bracelet, nullptr});
    hero_->Earrings = Records({earring});
    hero_->Weapon = sword;
    hero_->Armour = cloak;
    hero_->BeltUt = Records({nullptr, lamp, nullptr});

    const RecordArray equipped = Belongings::GetEquippedItems(*hero_);
    // The order is fixed by the slots and not by when they were filled: bracelets, rings,
    // earrings, weapon, armour, belt. The null slots are left out, so six items remain from nine
    // slots.
    const DbObject* expected[] = {bracelet, ring, earring, sword, cloak, lamp};
    ASSERT_EQ(equipped.Count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(equipped[i], expected[i]) << i;
    EXPECT_TRUE(Belongings::IsEquipped(*hero_, lamp));
    // Null is not equipped, even though Rings, Bracelets and BeltUt hold null slots.
    EXPECT_FALSE(Belongings::IsEquipped(*hero_, nullptr));
}

TEST_F(BelongingsTest, TheScythesGemsAreOwnedAndCarried) {
    DbObject* potion = Carry("ITM_Potion");
    *hero_->Inventory.AppendOne() = potion;  // listed twice: carried once
    auto* scythe = Record<DbRosetteWeapon>("ITM_SharpnessOfScythe");
    DbObject* gem = Instance("ITM_Gem");
    DbObject* loose = Instance("ITM_Gem");
    scythe->RosetteGems = Records({gem, nullptr});
    auto* wolf = Record<DbMonster>("CHA_WOLF");

    // The gem sits in the scythe, but the hero does not hold the scythe yet; setting Weapon is
    // what makes the gem owned.
    EXPECT_FALSE(Belongings::Owns(*hero_, gem));
    hero_->Weapon = scythe;
    wolf->Controller = hero_;
    EXPECT_TRUE(Belongings::Owns(*hero_, potion));
    EXPECT_TRUE(Belongings::Owns(*hero_, gem));
    EXPECT_FALSE(Belongings::Owns(*hero_, loose));
    EXPECT_FALSE(Belongings::Owns(*hero_, nullptr));
    // The wolf counts through its controller, since the hero controls it and holds the scythe with
    // a gem. Clearing Controller below ends this at once.
    EXPECT_TRUE(Belongings::HasGemOf(*hero_, wolf));
    EXPECT_TRUE(Belongings::CanTake(*hero_, wolf));
    EXPECT_FALSE(Belongings::CanTake(*hero_, loose));
    wolf->Controller = nullptr;
    EXPECT_FALSE(Belongings::HasGemOf(*hero_, wolf));

    const RecordArray carried = Belongings::GetCarriedItems(*hero_);
    // The potion counts once despite its two entries, and the gem follows it. The scythe is in
    // Weapon but not in Inventory, and it is not part of the result.
    ASSERT_EQ(carried.Count(), 2);
    EXPECT_EQ(carried[0], potion);
    EXPECT_EQ(carried[1], gem);
}

TEST_F(BelongingsTest, ReachIncludesWhatTheLocationHolds) {
    DbObject* yard = Record("LOC_YARD");
    DbObject* guard = Record("CHA_GUARD");
    hero_->Location = yard;
    EXPECT_FALSE(Belongings::CanTake(*hero_, guard)) << "the guard stands elsewhere";
    static_cast<DbCharacter*>(guard)->Location = yard;
    // Nothing links the two but a shared Location: the guard is within reach because it stands in
    // the hero's yard.
    EXPECT_TRUE(Belongings::CanTake(*hero_, guard));
    EXPECT_FALSE(Belongings::CanTake(*hero_, nullptr));
    hero_->Location = guard;  // not a location
    EXPECT_FALSE(Belongings::CanTake(*hero_, guard));
}

TEST_F(BelongingsTest, ItemValueReadsTheLoreOfTheItemsKind) {
    // The three values differ so that the result tells which one was read. The expected values are
    // 75 plus the lore: Lore2 for the sword and the cloak (77), Lore3 for the lamp (78) and Lore1
    // for the potion (76).
    hero_->Lore1 = 1.0f;
    hero_->Lore2 = 2.0f;
    hero_->Lore3 = 3.0f;
    const struct {
        const char* id;
        float value;
    } rows[] = {
        {"ITM_Sword", 77.0f}, {"ITM_Cloak", 77.0f}, {"ITM_Lamp", 78.0f}, {"ITM_Potion", 76.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        DbObject* item = Instance(row.id);
        SetFloatProperty(item, AtomOf<"UserAlignment">(), 1.0f);
        EXPECT_FLOAT_EQ(Belongings::GetItemValue(*hero_, item), row.value);
    }
    EXPECT_FLOAT_EQ(Belongings::GetItemValue(*hero_, nullptr), 0.0f);
}

TEST_F(BelongingsTest, PlayerSide) {
    EXPECT_TRUE(Belongings::IsPlayerSide(*hero_));
    auto* guard = Record<DbCharacter>("CHA_GUARD");
    EXPECT_FALSE(Belongings::IsPlayerSide(*guard));
    // The guard is not on the player's side by itself; the flag alone changes the answer.
    guard->IsBuilding = 1;
    EXPECT_TRUE(Belongings::IsPlayerSide(*guard));
}

TEST_F(BelongingsTest, AlignmentStaysWithinItsRange) {
    // The range is -100 to 100, and an infinite delta ends at its edge. A NaN delta has to be
    // dropped, because a NaN once stored would survive all later additions.
    const struct {
        float alignment, delta, after;
    } rows[] = {{90.0f, 30.0f, 100.0f},
                {-95.0f, -10.0f, -100.0f},
                {10.0f, 5.0f, 15.0f},
                {10.0f, NAN, 10.0f},
                {10.0f, INFINITY, 100.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.delta);
        hero_->Alignment = row.alignment;
        Attributes::AddAlignment(*hero_, row.delta);
        EXPECT_FLOAT_EQ(hero_->Alignment, row.after);
    }
}

TEST_F(BelongingsTest, HealthDrainAgainstTheMaximum) {
    DbObject* arena = Record("LOC_ARENA");
    // The location is an arena by this property, so it has to be set before the rows that use it.
    SetIntProperty(arena, AtomOf<"IsArena">(), 1);
    auto* wolf = Record<DbCharacter>("CHA_WOLF");
    // The loss is a percentage of a maximum: 5 / 250 x 100 = 2 leaves 78, and against a
    // concentration of 100 it is 5, leaving 75. With a maximum of 0, a positive drain takes
    // everything, while 0 / 0 and a negative drain change nothing. Stamina of 0.5 also empties the
    // health, unless the character is already dead.
    const struct {
        const char* what;
        DbCharacter* who;
        DbObject* location;
        float staminaLimit, healthMax, concentrationMax, drain, after;
        int32_t dead;
    } rows[] = {
        {"against the health maximum", hero_, nullptr, 50.0f, 250.0f, 100.0f, 5.0f, 78.0f, 0},
        {"in an arena against concentration", hero_, arena, 50.0f, 250.0f, 100.0f, 5.0f, 75.0f, 0},
        {"a monster in an arena", wolf, arena, 50.0f, 250.0f, 100.0f, 5.0f, 78.0f, 0},
        {"no stamina left", hero_, nullptr, 0.5f, 250.0f, 100.0f, 5.0f, 0.0f, 0},
        {"a maximum of 0 kills", hero_, nullptr, 50.0f, 0.0f, 100.0f, 5.0f, 0.0f, 0},
        {"a drain of 0 against 0", hero_, nullptr, 50.0f, 0.0f, 100.0f, 0.0f, 80.0f, 0},
        {"healing against 0", hero_, nullptr, 50.0f, 0.0f, 100.0f, -5.0f, 80.0f, 0},
        {"the dead lose nothing", hero_, nullptr, 0.5f, 250.0f, 100.0f, 5.0f, 80.0f, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row writes all these fields again, so that a row that ended at health 0 does not
        // shape the next.
        row.who->Location = row.location;
        row.who->StaminaLimit = row.staminaLimit;
        row.who->HealthMax = row.healthMax;
        row.who->ConcentrationMax = row.concentrationMax;
        row.who->IsDead = row.dead;
        row.who->Health = 80.0f;
        DrainHealth(*row.who, row.drain);
        EXPECT_FLOAT_EQ(row.who->Health, row.after);
        // Catches a NaN or an infinity from the division by a maximum of 0.
        EXPECT_TRUE(std::isfinite(row.who->Health));
    }
}

TEST_F(BelongingsTest, ManipulationBonusAsksAHigherLevelForAWiderGap) {
    // Proficiency 250 is level 3: 250 over level 1, 150 over level 2, 50 over 3.
    hero_->AbilityNames = Atoms({"SKL_Manipulation"});
    hero_->AbilityProfs = FloatArray();
    *hero_->AbilityProfs.AppendOne() = 250.0f;
    hero_->Alignment = 50.0f;
    // The bonus is Manipulation plus the points over the asked level, held between 0 and 100. A
    // gap of 100 still asks level 1: -100 + 250 = 150, held at 100. A gap of 150 still asks level
    // 2: -100 + 150 = 50. At 150.5 it is level 3: -100 + 50 = -50, held at 0.
    const struct {
        const char* what;
        float other, manipulation, bonus;
    } rows[] = {
        {"gap 0, level 1", 50.0f, -200.0f, 50.0f},
        {"gap 100, level 1, held at 100", -50.0f, -100.0f, 100.0f},
        {"gap 150, level 2", -100.0f, -100.0f, 50.0f},
        {"gap 150.5, level 3, held at 0", -100.5f, -100.0f, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        hero_->Manipulation = row.manipulation;
        EXPECT_FLOAT_EQ(GetManipulationBonus(*hero_, row.other), row.bonus);
    }
}

TEST_F(BelongingsTest, PerceptionBySense) {
    auto* guard = Record<DbCharacter>("CHA_GUARD");
    // With Perception 100, the guard is heard in bands 0 and 1 (stealth 0.3
    // against 100 - 40 x band over 110) and seen in band 0 only (visibility
    // 0.997 x (1 - 0.7) = 0.299 against 1.0 - 0.4 x band).
    hero_->Perception = 100.0f;
    guard->Stealth = 0.3f;
    guard->Transparency = 0.7f;
    // "hear_see" needs both senses: in band 1 the guard is heard but not seen, so the answer is
    // false. "none" and "smell" are not tested against the guard's values and succeed even in band
    // 4.
    const struct {
        const char* sense;
        int32_t band;
        bool perceived;
    } rows[] = {{"none", 4, true}, {"hear", 1, true},     {"hear", 2, false},
                {"see", 1, false}, {"hear_see", 0, true}, {"hear_see", 1, false},
                {"smell", 4, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.sense) + " " + std::to_string(row.band));
        EXPECT_EQ(Attributes::Perceives(*hero_, guard, row.band, A(row.sense)), row.perceived);
    }
}

TEST_F(BelongingsTest, AStrikeChainsAnotherOnlyWhileItsFollowUpListIsShortAndItIsFast) {
    // A reference to the hero's own state and not a copy, so what each row writes here is what
    // CanChainAction reads through the hero.
    CombatBrain& brain = GetCombatBrain(*hero_);
    // The running action must be a strike with fewer than two follow-ups. With the fast flag a
    // SpeedCast of 2.0 is enough and 1.99 is not; without it 2.0 fails and 3.0 passes.
    const struct {
        int32_t priority, followUps;
        float speedCast;
        bool fast, chains;
    } rows[] = {
        {kPriorityStrike, 0, 2.0f, true, true},   {kPriorityStrike, 0, 2.0f, false, false},
        {kPriorityStrike, 1, 3.0f, false, true},  {kPriorityStrike, 2, 3.0f, true, false},
        {kPriorityCast, 0, 3.0f, true, false},    {0, 0, 3.0f, true, false},
        {kPriorityStrike, 0, 1.99f, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.priority) + " " + std::to_string(row.followUps) + " " +
                     std::to_string(row.speedCast) + (row.fast ? " fast" : ""));
        brain.runningPriority = row.priority;
        // Starts from an empty list, since the follow-ups of the row before would otherwise add to
        // the count. The number of entries matters here, so their values are just the loop index.
        brain.followUps = IntArray();
        for (int32_t i = 0; i < row.followUps; ++i)
            *brain.followUps.AppendOne() = i;
        hero_->SpeedCast = row.speedCast;
        EXPECT_EQ(Attributes::CanChainAction(*hero_, row.fast), row.chains);
    }
}

}  // namespace
