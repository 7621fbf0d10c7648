/*
 * Tests the rules for blocked exits, for what a location holds, for moving props between locations
 * and for finding the exit a door closes. Before a test body runs, the fixture defines the
 * templates and fetches the common records; the test then writes their fields directly and asks
 * the rule methods. An exit's answer draws on the game's Time and LockSpace as well as its own
 * fields, so those tests set both sides. Props live in two places at once, their own Location
 * field and the location's Props list, and the move tests check that the two stay in step. Two
 * small classes for proxies and conditions let a test fix an answer and see which one a rule used.
 */
#include "rules/location_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_body.h"
#include "rules/game_episode.h"
#include "rules/tests/rules_fixtures.h"
#include "testing/game/records.h"

namespace {

using test_support::A;
using test_support::Record;

// A world object that only keeps whether it is shown.
class ShownProxy : public RecordProxy {
public:
    explicit ShownProxy(bool hidden) : hidden_(hidden) {}
    // Stores the opposite of its argument, so SetShown(false) makes IsHidden() answer true.
    void SetShown(bool shown) override { hidden_ = !shown; }
    bool IsHidden() override { return hidden_; }

private:
    bool hidden_;
};

// A condition whose answers the test sets: one for a character, and the
// value that evaluating it gives.
class SetCondition : public DbCondition {
public:
    // Ignores both the character and IsTrue. The two answers can therefore disagree, which shows
    // whether a rule asked for the character or for the stored value.
    bool TestFor(DbCharacter*) override { return forCharacter; }
    // A change to `evaluated` reaches IsTrue only when something evaluates the condition, so a
    // stale IsTrue proves that no evaluation took place.
    void Evaluate() override { IsTrue = evaluated ? 1 : 0; }
    bool forCharacter = false;
    bool evaluated = false;
};

class LocationRulesTest : public rules_test::LocationRulesFixture {
protected:
    // The templates must be defined before the records are fetched by id. A failed ASSERT here
    // makes the test body be skipped, so the tests can use these pointers without checking them
    // again.
    void SetUp() override {
        LocationRulesFixture::SetUp();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"GAME", "game"},
            {"LOC_HALL", "location"},
            {"LOC_YARD", "location"},
            {"LOC_CELLAR", "location"},
            {"EXT_GATE", "exit"},
            {"EXT_BACK", "exit"},
            {"PRP_DOOR", "prop"},
            {"PRP_CHEST", "prop"},
            {"PRP_OTHER", "prop"},
            {"CHA_HERO", "character"},
            {"ITM_KEY", "trinket"},
            {"EPI_ONE", "episode"},
        }));
        game_ = Record<DbGame>("GAME");
        hall_ = Record<DbLocation>("LOC_HALL");
        yard_ = Record<DbLocation>("LOC_YARD");
        gate_ = Record<DbExit>("EXT_GATE");
        door_ = Record<DbProp>("PRP_DOOR");
        hero_ = Record<DbCharacter>("CHA_HERO");
        ASSERT_TRUE(game_ && hall_ && yard_ && gate_ && door_ && hero_);
    }

    DbGame* game_ = nullptr;
    DbLocation* hall_ = nullptr;
    DbLocation* yard_ = nullptr;
    DbExit* gate_ = nullptr;
    DbProp* door_ = nullptr;
    DbCharacter* hero_ = nullptr;
};

// Says what the game's LockSpace holds: nothing, the exit's destination, or some other location.
// An empty lock space blocks nothing.
enum class Lock { kNone, kInside, kOutside };
// kNotACondition points the exit's Condition at an episode record, to show that the rule checks
// the family of what it finds there.
enum class Cond { kNone, kHolds, kFails, kNotACondition };
enum class Door { kNone, kOpen, kLocked, kNotAProp };

// One case of the exit rule. `time` is the part of the day counted from 0, and `timeFlags` has one
// bit for each part in which the exit is open.
struct BlockRow {
    const char* what;
    int32_t timeFlags;
    int32_t time;
    Lock lock;
    Cond condition;
    Door door;
    bool blocked;
};

TEST_F(LocationRulesTest, ExitIsBlockedByLockTimeConditionAndDoor) {
    // Flags 5 are binary 101, so parts 0 and 2 are open while 1 and 3 are closed; 15 opens parts 0
    // to 3. Parts -1 and 40 are blocked whatever the flags. A closed time or a destination outside
    // the lock space blocks even when the condition holds. After that a holding condition opens
    // the exit despite a locked door, and an unlocked door opens it despite a failing condition.
    // With neither condition nor door it is open. A record of the wrong family counts as no
    // condition or no door.
    const BlockRow rows[] = {
        {"flags 5 at morrow", 5, 0, Lock::kNone, Cond::kNone, Door::kNone, false},
        {"flags 5 at noon", 5, 1, Lock::kNone, Cond::kNone, Door::kNone, true},
        {"flags 5 at evening", 5, 2, Lock::kNone, Cond::kNone, Door::kNone, false},
        {"flags 5 at night", 5, 3, Lock::kNone, Cond::kNone, Door::kNone, true},
        {"flags 0 at morrow", 0, 0, Lock::kNone, Cond::kNone, Door::kNone, true},
        {"flags 0 at evening", 0, 2, Lock::kNone, Cond::kNone, Door::kNone, true},
        {"flags 0 with a holding condition", 0, 1, Lock::kNone, Cond::kHolds, Door::kNone, true},
        {"a damaged part of the day", 15, -1, Lock::kNone, Cond::kNone, Door::kNone, true},
        {"a part of the day past the flags", -1, 40, Lock::kNone, Cond::kNone, Door::kNone, true},
        {"destination outside the lock space", 15, 0, Lock::kOutside, Cond::kNone, Door::kNone,
         true},
        {"outside the lock space, condition holds", 15, 0, Lock::kOutside, Cond::kHolds,
         Door::kOpen, true},
        {"destination inside the lock space", 15, 0, Lock::kInside, Cond::kNone, Door::kNone,
         false},
        {"holding condition, locked door", 15, 0, Lock::kNone, Cond::kHolds, Door::kLocked, false},
        {"failing condition, unlocked door", 15, 0, Lock::kNone, Cond::kFails, Door::kOpen, false},
        {"failing condition, locked door", 15, 0, Lock::kNone, Cond::kFails, Door::kLocked, true},
        {"failing condition, no door", 15, 0, Lock::kNone, Cond::kFails, Door::kNone, true},
        {"failing condition, a door that is no prop", 15, 0, Lock::kNone, Cond::kFails,
         Door::kNotAProp, true},
        {"no condition, no door", 15, 0, Lock::kNone, Cond::kNone, Door::kNone, false},
        {"no condition, locked door", 15, 0, Lock::kNone, Cond::kNone, Door::kLocked, true},
        {"no condition, unlocked door", 15, 0, Lock::kNone, Cond::kNone, Door::kOpen, false},
        {"a condition that is no condition record", 15, 0, Lock::kNone, Cond::kNotACondition,
         Door::kNone, false},
    };
    DbLocation* cellar = Record<DbLocation>("LOC_CELLAR");
    DbObject* episode = Record("EPI_ONE");
    for (const BlockRow& row : rows) {
        SCOPED_TRACE(row.what);
        SetCondition condition;
        condition.forCharacter = row.condition == Cond::kHolds;
        game_->Time = row.time;
        // A new array for each row, or the location appended by an earlier row would still limit
        // this one.
        game_->LockSpace = RecordArray();
        if (row.lock == Lock::kInside) *game_->LockSpace.AppendOne() = yard_;
        if (row.lock == Lock::kOutside) *game_->LockSpace.AppendOne() = cellar;
        gate_->TimeFlags = row.timeFlags;
        gate_->Destination = yard_;
        gate_->Condition = row.condition == Cond::kNone            ? nullptr
                           : row.condition == Cond::kNotACondition ? episode
                                                                   : &condition;
        // Written even when the row has no door. It then has no effect, because the exit reaches
        // the door only through Prop.
        door_->IsLocked = row.door == Door::kLocked ? 1 : 0;
        gate_->Prop = row.door == Door::kNone       ? nullptr
                      : row.door == Door::kNotAProp ? episode
                                                    : door_;
        EXPECT_EQ(gate_->IsBlockedFor(hero_), row.blocked);
    }
}

TEST_F(LocationRulesTest, LockSpaceCountsOnlyForLocationDestinations) {
    // Bits 0 to 3 are set, so the time of day does not close the exit and the lock space alone
    // decides.
    gate_->TimeFlags = 15;
    *game_->LockSpace.AppendOne() = hall_;
    // The lock space holds only the hall, so a yard destination lies outside it.
    gate_->Destination = yard_;
    EXPECT_TRUE(gate_->IsBlockedFor(hero_));
    // No destination (the end of an episode) and a destination that is no
    // location escape the lock.
    gate_->Destination = nullptr;
    EXPECT_FALSE(gate_->IsBlockedFor(hero_));
    gate_->Destination = door_;
    EXPECT_FALSE(gate_->IsBlockedFor(hero_));
}

TEST_F(LocationRulesTest, IsBlockedUsesTheConditionsCurrentValue) {
    SetCondition condition;
    gate_->TimeFlags = 15;
    gate_->Condition = &condition;
    // With no door to open the exit another way, the condition decides alone.
    gate_->Prop = nullptr;
    // A condition marked for re-evaluation is brought up to date first.
    condition.forCharacter = false;
    // Set against forCharacter, so an open exit shows that IsBlocked took the evaluated value and
    // not the character's test.
    condition.evaluated = true;
    EXPECT_TRUE(condition.IsDirty());
    EXPECT_FALSE(gate_->IsBlocked());
    EXPECT_FALSE(condition.IsDirty());
    // A clean condition answers its stored value without evaluating.
    condition.evaluated = false;
    // `evaluated` is false by now, yet IsTrue is still 1 from the first call, so the exit stays
    // open.
    EXPECT_FALSE(gate_->IsBlocked());
    // Writing IsTrue directly does not mark the condition dirty, so the 0 is read as it stands.
    condition.IsTrue = 0;
    EXPECT_TRUE(gate_->IsBlocked());
    // The character's own test is a separate answer.
    condition.forCharacter = true;
    // IsTrue is still 0 here; only TestFor can have opened the exit.
    EXPECT_FALSE(gate_->IsBlockedFor(hero_));
    // Time still closes it.
    game_->Time = 1;
    // Flags 1 have only bit 0 set, while part 1 needs bit 1. The condition is true, so the block
    // comes from the time.
    gate_->TimeFlags = 1;
    condition.IsTrue = 1;
    EXPECT_TRUE(gate_->IsBlocked());
}

TEST_F(LocationRulesTest, WithoutAGameTheExitKeepsTheFirstPartOfTheDay) {
    DbObject* game = game_;
    // Cleared before the object is destroyed, so the fixture keeps no pointer to a dead record.
    game_ = nullptr;
    game->Destroy();
    // Destroy() leaves work to the queue; flushing it here makes sure the game is gone before the
    // exit is asked.
    DbFlushDestroyQueue();
    ASSERT_EQ(CurrentGame(), nullptr);
    gate_->Destination = yard_;
    gate_->TimeFlags = 1;
    EXPECT_FALSE(gate_->IsBlockedFor(hero_));
    // Without a game the part of the day counts as 0. Flags 1 include it, but flags 2 have only
    // bit 1, so the exit closes.
    gate_->TimeFlags = 2;
    EXPECT_TRUE(gate_->IsBlockedFor(hero_));
}

TEST_F(LocationRulesTest, ContainsGoesByLocationFieldOrList) {
    // Held as a plain DbObject, so its Location has to be set by property name instead of through
    // a typed field.
    DbObject* key = Record("ITM_KEY");
    DbProp* chest = Record<DbProp>("PRP_CHEST");
    DbExit* back = Record<DbExit>("EXT_BACK");
    ASSERT_TRUE(key && chest && back);
    // The item and the character name the hall, but only the yard lists them.
    SetReferenceProperty(key, A("Location"), hall_);
    hero_->Location = hall_;
    *yard_->Items.AppendOne() = key;
    *yard_->Characters.AppendOne() = hero_;
    // The chest names the hall but only the yard lists it.
    chest->Location = hall_;
    *yard_->Props.AppendOne() = chest;
    *hall_->Exits.AppendOne() = back;
    struct Row {
        const char* what;
        DbObject* record;
        DbLocation* location;
        bool in;
    };
    // Each family has a row where the field and the list disagree or only one is set. Items and
    // characters go by their Location field, props and exits by the location's list. A null
    // record, the game and another location are in no location.
    const Row rows[] = {
        {"item by its field", key, hall_, true},
        {"item listed elsewhere", key, yard_, false},
        {"character by its field", hero_, hall_, true},
        {"character listed elsewhere", hero_, yard_, false},
        {"prop by the list", chest, yard_, true},
        {"prop by its field only", chest, hall_, false},
        {"exit by the list", back, hall_, true},
        {"exit not listed", back, yard_, false},
        {"a null record", nullptr, hall_, false},
        {"a record of another family", game_, hall_, false},
        {"a location", yard_, hall_, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.location->Contains(row.record), row.in);
    }
}

TEST_F(LocationRulesTest, PropMovesBetweenLocationsAndTakesTheirVisibility) {
    DbProp* chest = Record<DbProp>("PRP_CHEST");
    DbLocation* cellar = Record<DbLocation>("LOC_CELLAR");
    *hall_->Props.AppendOne() = chest;
    *hall_->Props.AppendOne() = door_;
    // MoveTo has to change both the list and this field, so the prop starts with the two in
    // agreement.
    door_->Location = hall_;
    // The door starts shown and the cellar hidden, so a hidden door later on can only have taken
    // that state from the cellar.
    door_->SetProxy(new ShownProxy(false));
    cellar->SetProxy(new ShownProxy(true));

    door_->MoveTo(yard_);
    EXPECT_EQ(door_->Location, yard_);
    EXPECT_EQ(hall_->Props.IndexOf(door_), -1);
    // Only the moved prop leaves the list; the chest closes the gap and is now at index 0.
    ASSERT_EQ(hall_->Props.Count(), 1);
    EXPECT_EQ(hall_->Props[0], chest);
    ASSERT_EQ(yard_->Props.Count(), 1);
    EXPECT_EQ(yard_->Props[0], door_);
    // The yard has no world object: the prop is shown.
    EXPECT_FALSE(door_->IsProxyHidden());

    // Moving into the location it is in keeps it there once.
    door_->MoveTo(yard_);
    EXPECT_EQ(yard_->Props.Count(), 1);

    // Into a hidden location: hidden; the record's move operation is MoveTo.
    door_->Use(cellar);
    EXPECT_EQ(door_->Location, cellar);
    EXPECT_EQ(yard_->Props.Count(), 0);
    EXPECT_EQ(cellar->Props.IndexOf(door_), 0);
    // The cellar's proxy is hidden, and the move passed that state on to the door's own proxy.
    EXPECT_TRUE(door_->IsProxyHidden());

    // Out of the world: the location keeps it no longer.
    door_->MoveTo(nullptr);
    EXPECT_EQ(door_->Location, nullptr);
    EXPECT_EQ(cellar->Props.Count(), 0);
    // Its travel operation (a spot's new prop travels into its location) is
    // the same move.
    door_->Use(yard_);
    EXPECT_EQ(door_->Location, yard_);
    EXPECT_EQ(yard_->Props.IndexOf(door_), 0);
}

TEST_F(LocationRulesTest, MovingAPropLeavesOtherHoldersOfTheListAlone) {
    DbProp* chest = Record<DbProp>("PRP_CHEST");
    *yard_->Props.AppendOne() = chest;
    // The copy has one entry. The move grows the yard's list to two and the copy must still count
    // one, so a list change must not write through to storage that another array holds.
    RecordArray shared = yard_->Props;  // another holder of the yard's list
    door_->MoveTo(yard_);
    ASSERT_EQ(yard_->Props.Count(), 2);
    EXPECT_EQ(yard_->Props[1], door_);
    EXPECT_EQ(shared.Count(), 1);
    // A created prop joins its location's list the same way.
    DbProp* other = Record<DbProp>("PRP_OTHER");
    ASSERT_NE(other, nullptr);
    *hall_->Props.AppendOne() = chest;
    // Taken while the hall lists only the chest, so it must stay at one entry when OnCreated adds
    // the second prop.
    shared = hall_->Props;
    other->Location = hall_;
    other->OnCreated();
    EXPECT_EQ(hall_->Props.Count(), 2);
    EXPECT_EQ(shared.Count(), 1);
}

TEST_F(LocationRulesTest, FindExitFindsTheExitThatTheDoorCloses) {
    DbExit* back = Record<DbExit>("EXT_BACK");
    DbProp* chest = Record<DbProp>("PRP_CHEST");
    back->Prop = chest;
    // The search goes through the Exits of the prop's Location for an exit whose Prop is this
    // prop. To reach the gate it must pass a null entry, a prop, and an exit that belongs to the
    // chest.
    gate_->Prop = door_;
    *hall_->Exits.AppendOne() = nullptr;
    *hall_->Exits.AppendOne() = door_;  // a stray entry of another family
    *hall_->Exits.AppendOne() = back;
    *hall_->Exits.AppendOne() = gate_;
    door_->Location = hall_;
    EXPECT_EQ(door_->FindExit(), gate_);
    chest->Location = hall_;
    EXPECT_EQ(chest->FindExit(), back);
    // The yard lists no exits, so the result is null even though the gate still names this door.
    door_->Location = yard_;
    EXPECT_EQ(door_->FindExit(), nullptr);
    door_->Location = nullptr;
    EXPECT_EQ(door_->FindExit(), nullptr);
}

// The world objects the exit and prop records create for themselves.
std::vector<std::string> created;

// A creation hook that notes which record asked, in call order. The prefix keeps exits and props
// apart in the one shared list.
RecordProxy* MakeExitProxy(DbExit* record) {
    created.push_back("exit " + std::string(record->Id().Text()));
    return new ShownProxy(false);
}
RecordProxy* MakePropProxy(DbProp* record) {
    created.push_back("prop " + std::string(record->Id().Text()));
    return new ShownProxy(false);
}

TEST_F(LocationRulesTest, CreatedPropsJoinTheirLocationAndGetWorldObjects) {
    DbProp* chest = Record<DbProp>("PRP_CHEST");
    // The list lives at namespace scope and outlasts a test, so it is emptied before the hooks
    // start to fill it.
    created.clear();
    // The hooks must be in place before the first OnCreated, which calls them to make the proxies.
    GetWorldRecordHooks().createExitProxy = &MakeExitProxy;
    GetWorldRecordHooks().createPropProxy = &MakePropProxy;
    door_->Location = hall_;
    door_->OnCreated();
    door_->OnCreated();
    // The second OnCreated does not list the door twice, though it does ask for a proxy again,
    // hence the two PRP_DOOR entries below.
    ASSERT_EQ(hall_->Props.Count(), 1);
    EXPECT_EQ(hall_->Props[0], door_);
    EXPECT_NE(door_->GetProxy(), nullptr);
    // A "Location" that is no location is left alone.
    chest->Location = gate_;
    chest->OnCreated();
    gate_->OnCreated();
    EXPECT_NE(gate_->GetProxy(), nullptr);
    EXPECT_EQ(created, (std::vector<std::string>{"prop PRP_DOOR", "prop PRP_DOOR", "prop PRP_CHEST",
                                                 "exit EXT_GATE"}));
}

}  // namespace
