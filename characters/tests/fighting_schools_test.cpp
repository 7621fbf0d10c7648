/*
 * Runs the fighting-school code on one guard and checks which guard, strike, moves, reach and
 * selection each slot and hand ends with. The fixture puts the combat document into a temporary
 * folder, opens the storage on it and gives the guard a SchoolBody, which answers questions about
 * actions from the fixture's action document and from gReaches, and writes what it is told to
 * gLog. A test then changes the weapon, shield, strikes or selection, calls FightingSchools and
 * reads the result from the brain's table through Hand. The two globals are shared by the tests,
 * so SetUp empties them each time.
 */
#include "characters/fighting_schools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "characters/combat_brain.h"
#include "characters/tests/character_fixture.h"
#include "database/db_action.h"
#include "database/db_item.h"
#include "database/record_services.h"
#include "database/storage.h"
#include "foundation/text_document.h"
#include "testing/temp_folder.h"
#include "world/pipe_player.h"
#include "world/record_proxy.h"

namespace {

namespace fs = std::filesystem;

// How far and at which yaw offsets an actor action reaches.
struct Reach {
    // SchoolBody::ActionGeometry hands the range pair out in the z of the geometry record and the
    // yaw pair in the y of its angles.
    float rangeMin = 0.0f;
    float rangeMax = 0.0f;
    float yawMin = 0.0f;
    float yawMax = 0.0f;
};

// The reaches the body reports, and what it was told.
std::map<std::string, Reach> gReaches;
// Holds "EVENT param" for a fired event and "pose NAME at SPEED" for a pose, in the order of the
// calls, so comparing the whole vector checks the order too.
std::vector<std::string> gLog;

std::vector<std::string> Texts(const AtomArray& atoms) {
    std::vector<std::string> texts;
    for (const Atom atom : atoms)
        texts.emplace_back(AtomTable::Text(atom));
    return texts;
}

// Joins each move with the strike that supplies it, as in "OH:Jab/STR_Brawl". One comparison then
// covers the place of a move in the list and which strike filled it.
std::vector<std::string> MoveNames(const SchoolHand& table) {
    std::vector<std::string> names;
    for (const SchoolMove& move : table.moves)
        names.push_back(std::string(AtomTable::Text(move.name)) + "/" +
                        AtomTable::Text(move.ability));
    return names;
}

// The guard's body: its actor's action blocks are those of the fixture's
// document, it has the dodge "Roll", reports the reaches of gReaches and logs
// the events and poses it is given.
class SchoolBody : public world::RecordProxy<DbCharacter> {
public:
    SchoolBody(DbCharacter* record, const TextDocument& actions)
        : world::RecordProxy<DbCharacter>(record), actions_(actions) {}
    bool FireEvent(Atom event, Atom param, float) override {
        gLog.push_back(std::string(AtomTable::Text(event)) + " " + AtomTable::Text(param));
        return true;
    }
    bool HasAction(Atom name) override { return name.IsText("Roll"); }
    bool ActionBlock(Atom name, TextDocument& block) override {
        // The search runs on a copy, rewound first, so every request starts at the top of the
        // document and the fixture's own document keeps its position.
        block = actions_;
        block.Rewind();
        return block.FindBlock(test_support::A("action"), name);
    }
    bool ActionGeometry(PipeAction* probe, ActionGeometryRecord& out) override {
        // The reaches are keyed by the action's text. An action that is not in the map has no
        // geometry: the call returns false and leaves the record as it was.
        const auto found = gReaches.find(AtomTable::Text(probe->action));
        if (found == gReaches.end()) return false;
        out.rangeMin.z = found->second.rangeMin;
        out.rangeMax.z = found->second.rangeMax;
        out.angleMin.y = found->second.yawMin;
        out.angleMax.y = found->second.yawMax;
        return true;
    }
    void PlayPose(Atom pose, float speed) override {
        // std::to_string writes six decimals, so a speed of 1 is logged as "1.000000".
        gLog.push_back("pose " + std::string(AtomTable::Text(pose)) + " at " +
                       std::to_string(speed));
    }

private:
    // A reference, not a copy: the document must outlive the body, which is why it is a member of
    // the fixture.
    const TextDocument& actions_;
};

// The guard knows the schools of the fixture's combat document, which one
// database source holds; its actor's actions are the fixture's action blocks.
class FightingSchoolsTest : public CharacterTest {
protected:
    // The settings files and the data folder are written before StorageInit opens the storage, and
    // the guard is fully equipped before his brain is fetched. A failed ASSERT ends SetUp;
    // GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override {
        CharacterTest::SetUp();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"STR_Brawl", "strike"},
            {"STR_Blade", "strike"},
            {"STR_Unlisted", "strike"},
        }));
        folder_.Write("user.txt", "tester\n");
        folder_.Write("Users/tester/global.hxm",
                      "BEGIN database base\n  STRING Source = src\n  ATOM Flags = INSTALL\nEND\n");
        folder_.Write("Users/tester/server.hxm", "BEGIN settings server\nEND\n");
        // Without the recursive option only the files directly in the folder would be copied, not
        // its subfolders.
        fs::copy(fs::path(TESTDATA_DIR) / "schools" / "src", folder_.Path() / "src",
                 fs::copy_options::recursive);
        StorageInit(A("server"));
        ASSERT_TRUE(actions_.LoadFile((fs::path(TESTDATA_DIR) / "schools" / "actions.hxm").c_str(),
                                      kCombineDuplicate));
        gReaches.clear();
        gLog.clear();

        guard_ = Record<DbCharacter>("CHA_GUARD");
        sword_ = Record<DbWeapon>("ITM_Sword");
        ASSERT_TRUE(guard_ && sword_ && Record<DbStrike>("STR_Blade"));
        guard_->SetProxy(new SchoolBody(guard_, actions_));
        sword_->WeaponType = A("sword");
        guard_->Weapon = sword_;
        // The order counts: STR_Brawl comes before STR_Blade, so the brawler's school fills a slot
        // first and the blade's has to be preferred to take it over. No expected table contains a
        // move of STR_Unlisted.
        guard_->Strikes = Atoms({"STR_Unlisted", "STR_Brawl", "STR_Blade"});
        brain_ = &GetCombatBrain(*guard_);
    }
    void TearDown() override {
        // One test has already released the storage itself, so this can be the second release in a
        // row.
        StorageRelease();
        CharacterTest::TearDown();
    }

    // The indices go straight into the arrays without a check; the tests stay within slots 0 to 3
    // and hands 0 and 1. The reference is to the brain's own table, so one taken earlier shows the
    // result of a later refresh.
    SchoolHand& Hand(int32_t slot, int32_t hand) { return brain_->schools[slot].hands[hand]; }

    // RebuildSchools does nothing while schoolKey equals the type of the weapon held. Emptying the
    // key first forces the rebuild after a change the key does not show, such as another shield or
    // other weapon types on a strike.
    void Rebuild() {
        brain_->schoolKey = Atom();
        FightingSchools::RebuildSchools(*brain_);
    }

    test_support::TempWorkingFolder folder_{"duskwold_schools"};
    TextDocument actions_;
    DbCharacter* guard_ = nullptr;
    DbWeapon* sword_ = nullptr;
    CombatBrain* brain_ = nullptr;
};

// When the blade is preferred its guard and strike take slot 1, and the brawler's dodge goes with
// the old guard. "OH:Jab" changes to STR_Blade but keeps index 0, while "OH:Kick" stays with
// STR_Brawl at index 1.
TEST_F(FightingSchoolsTest, APreferredSchoolReplacesAGuardAndRefillsAStrikeInPlace) {
    const struct {
        const char* name;
        bool bladePreferred;
        const char* guard;
        const char* ability;
        std::vector<std::string> defends;
        std::vector<std::string> dodges;
        std::vector<std::string> moves;
    } rows[] = {
        {"the first school keeps the slot",
         false,
         "OH:Guard_Low",
         "STR_Brawl",
         {"Parry"},
         {"Roll"},
         {"OH:Jab/STR_Brawl", "OH:Kick/STR_Brawl"}},
        {"the preferred school takes it",
         true,
         "OH:Guard_High",
         "STR_Blade",
         {"Parry"},
         {},
         {"OH:Jab/STR_Blade", "OH:Kick/STR_Brawl"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // This is all that differs between the rows. The guard holds a weapon of type "sword", so
        // {"axe", "sword"} makes the blade's school the preferred one and {"axe"} does not.
        Record<DbStrike>("STR_Blade")->WeaponTypes =
            row.bladePreferred ? Atoms({"axe", "sword"}) : Atoms({"axe"});
        Rebuild();
        EXPECT_EQ(brain_->schoolKey, A("sword"));
        const SchoolHand& table = Hand(1, 0);
        EXPECT_EQ(table.guard, A(row.guard));
        EXPECT_EQ(table.ability, A(row.ability));
        // The blade's guard names no movement: the old one stays.
        EXPECT_EQ(table.movement, A("MOVE_LOW"));
        EXPECT_EQ(Texts(table.defends), row.defends);
        // Defend actions are compared by number only, whereas dodge actions must bear the same
        // names as the dodges.
        EXPECT_EQ(Texts(table.defendActions).size(), row.defends.size());
        EXPECT_EQ(Texts(table.dodges), row.dodges);
        EXPECT_EQ(Texts(table.dodgeActions), row.dodges);
        EXPECT_EQ(MoveNames(table), row.moves);
        // The slot outside 0-3 and the unknown hand tables stay empty.
        EXPECT_FALSE(Hand(1, 1).guard.IsValid());
        EXPECT_EQ(Hand(3, 0).movement, A("MOVE"));
    }
    // The table is the one the last row left behind, with the blade preferred: the jab's numbers
    // are those of STR_Blade, the kick's those of STR_Brawl.
    const SchoolHand& table = Hand(1, 0);
    ASSERT_EQ(table.moves.Count(), 2);
    const SchoolMove& jab = table.moves[0];
    EXPECT_FLOAT_EQ(jab.StaminaBurn, 10.0f);
    EXPECT_FLOAT_EQ(jab.Piercing[0], 1.5f);
    EXPECT_FLOAT_EQ(jab.Piercing[1], 1.5f);
    EXPECT_FLOAT_EQ(jab.MaxSpeed, 4.0f);
    EXPECT_EQ(jab.ShortRange, 1);
    const SchoolMove& kick = table.moves[1];
    EXPECT_FLOAT_EQ(kick.Bashing[0], 2.0f);
    EXPECT_FLOAT_EQ(kick.Bashing[1], 3.0f);
    EXPECT_EQ(Texts(kick.Recoveries), std::vector<std::string>{"Stagger"});
    EXPECT_EQ(kick.ShortRange, 0);
}

// The shield decides between slots: without one "OH:Guard_Open" stands in slot 3 and slot 2 is
// empty; with one "OH:Guard_Shield" stands in slot 2 with its thrust and slot 3 is empty.
TEST_F(FightingSchoolsTest, ShieldWordsAndGuardlessStrikes) {
    const struct {
        const char* name;
        DbObject* shield;
        const char* slot0;
        const char* slot2;
        const char* slot3;
        std::vector<std::string> slot2Moves;
    } rows[] = {
        {"no shield", nullptr, "", "", "OH:Guard_Open", {}},
        {"a shield", Record("ITM_Cloak"), "", "OH:Guard_Shield", "", {"OH:Thrust/STR_Blade"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        guard_->Shield = row.shield;
        Rebuild();
        // An empty expected word means a slot without a guard. The std::string makes the macro
        // compare characters, not the addresses of two C strings.
        EXPECT_EQ(AtomTable::Text(Hand(0, 0).guard), std::string(row.slot0));
        EXPECT_EQ(AtomTable::Text(Hand(2, 0).guard), std::string(row.slot2));
        EXPECT_EQ(AtomTable::Text(Hand(3, 0).guard), std::string(row.slot3));
        EXPECT_EQ(MoveNames(Hand(2, 0)), row.slot2Moves);
        // "Lunge" has no guard in slot 0 and is dropped.
        EXPECT_EQ(Hand(0, 0).moves.Count(), 0);
    }
}

TEST_F(FightingSchoolsTest, TheSlotsAreRebuiltOnlyWhenTheWeaponTypeChanges) {
    FightingSchools::RebuildSchools(*brain_);
    ASSERT_TRUE(Hand(1, 0).guard.IsValid());
    // No school supplies a guard "kept", so finding it after the second call proves that the slot
    // was left alone.
    Hand(1, 0).guard = A("kept");
    FightingSchools::RebuildSchools(*brain_);
    EXPECT_EQ(Hand(1, 0).guard, A("kept"));

    // Bare hands: the brawler's guard and kick serve "hand", the blade's do not.
    guard_->Weapon = nullptr;
    FightingSchools::RebuildSchools(*brain_);
    EXPECT_EQ(brain_->schoolKey, A("hand"));
    EXPECT_EQ(Hand(1, 0).guard, A("OH:Guard_Low"));
    EXPECT_EQ(MoveNames(Hand(1, 0)),
              (std::vector<std::string>{"OH:Jab/STR_Brawl", "OH:Kick/STR_Brawl"}));
    // Slot 3 had a guard for the sword. Its absence now shows that a rebuild empties what the
    // earlier weapon type had filled.
    EXPECT_FALSE(Hand(3, 0).guard.IsValid());

    // Without the combat document the slots stay empty.
    StorageRelease();
    guard_->Weapon = sword_;
    FightingSchools::RebuildSchools(*brain_);
    // The key follows the weapon even though nothing could be loaded, so a further call with the
    // same weapon type would not try again.
    EXPECT_EQ(brain_->schoolKey, A("sword"));
    EXPECT_FALSE(Hand(1, 0).guard.IsValid());
}

TEST_F(FightingSchoolsTest, ARebuildInCombatAnnouncesTheGuardOnceAndTakesItsPose) {
    brain_->inCombat = 1;
    // Only the selected slot is looked at: a rebuilt slot elsewhere is not
    // available yet.
    brain_->schoolSlot = 1;
    Rebuild();
    const std::vector<std::string> expected = {"ON GuardChanged", "pose OH:Guard_Low at 1.000000"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(brain_->guardAtom, A("OH:Guard_Low"));
    EXPECT_EQ(brain_->schoolSlot, 1);
    EXPECT_EQ(brain_->schoolHand, 0);

    gLog.clear();
    // The guard already announced is kept in guardAtom; as the selected hand still has the same
    // one, neither event nor pose is repeated.
    FightingSchools::UpdateGuard(*brain_);
    EXPECT_TRUE(gLog.empty());

    // Selected elsewhere, the fresh slots are not available: the selection
    // ends at slot 3, hand 1, without a guard, which is announced.
    brain_->schoolSlot = 0;
    Rebuild();
    EXPECT_EQ(brain_->schoolSlot, 3);
    EXPECT_EQ(brain_->schoolHand, 1);
    // A missing guard still gives a pose line. Its name is empty, which leaves two spaces between
    // "pose" and "at".
    const std::vector<std::string> unguarded = {"ON GuardChanged", "pose  at 1.000000"};
    EXPECT_EQ(gLog, unguarded);
}

// The span starts as A's 0 to 40. B (60 to 100) does not touch it when its turn comes; C (30 to
// 70) does and stretches it to 0 to 70. B would overlap now but is not looked at again. Far is a
// short-range move and Hard is disabled, so neither counts. The yaw limits are widened to at least
// 2.5 each way: A's -1 to 1 becomes -2.5 to 2.5, C's -3 to 2 becomes -3 to 2.5.
TEST_F(FightingSchoolsTest, TheReachSpanGrowsOnlyByOverlappingMoves) {
    // Names and proficiencies are two lists matched by index, so both need an entry. The
    // proficiency of 40 just satisfies C's minimum of 40 and fails Hard's 41.
    guard_->AbilityNames = Atoms({"STR_Brawl"});
    *guard_->AbilityProfs.AppendOne() = 40.0f;
    const struct {
        const char* name;
        float minProficiency;
        uint8_t shortRange;
        Reach reach;
        uint8_t enabled;
        float angleMin, angleMax;
    } moves[] = {
        {"A", 0.0f, 0, {0.0f, 40.0f, -1.0f, 1.0f}, 1, -2.5f, 2.5f},
        {"B", -5.0f, 0, {60.0f, 100.0f, -30.0f, 30.0f}, 1, -30.0f, 30.0f},
        {"C", 40.0f, 0, {30.0f, 70.0f, -3.0f, 2.0f}, 1, -3.0f, 2.5f},
        {"Far", 0.0f, 1, {0.0f, 500.0f, -10.0f, 10.0f}, 1, -10.0f, 10.0f},
        {"Hard", 41.0f, 0, {0.0f, 900.0f, -10.0f, 10.0f}, 0, -10.0f, 10.0f},
    };
    SchoolHand& table = Hand(0, 0);
    for (const auto& row : moves) {
        SchoolMove* move = table.moves.AppendOne();
        move->name = A(row.name);
        move->ability = A("STR_Brawl");
        move->MinProficiency = row.minProficiency;
        move->ShortRange = row.shortRange;
        gReaches[row.name] = row.reach;
    }
    FightingSchools::RefreshSchoolSlot(*brain_, 0);
    // The rows and the table's moves share their index. Moves left out of the span still receive
    // their own range and angles: Hard is disabled, yet its RangeMax becomes 900.
    for (int i = 0; i < table.moves.Count(); ++i) {
        SCOPED_TRACE(moves[i].name);
        EXPECT_EQ(table.moves[i].enabled, moves[i].enabled);
        EXPECT_FLOAT_EQ(table.moves[i].RangeMax, moves[i].reach.rangeMax);
        EXPECT_FLOAT_EQ(table.moves[i].AngleMin, moves[i].angleMin);
        EXPECT_FLOAT_EQ(table.moves[i].AngleMax, moves[i].angleMax);
    }
    EXPECT_FLOAT_EQ(table.reachMin, 0.0f);
    EXPECT_FLOAT_EQ(table.reachMax, 70.0f);
    EXPECT_EQ(table.available, 1);
    // Hand 1 was given no moves, so it cannot be available.
    EXPECT_EQ(Hand(0, 1).available, 0);
}

TEST_F(FightingSchoolsTest, WithNothingAvailableTheSelectionEndsAtSlot3Hand1) {
    const struct {
        const char* name;
        int32_t slot, hand;
        int32_t availableSlot, availableHand;  // -1: none
        int32_t expectedSlot, expectedHand;
    } rows[] = {
        {"none available", 1, 0, -1, -1, 3, 1},
        {"a selection outside the slots", 9, -4, -1, -1, 3, 1},
        {"the first available of the others", 1, 0, 2, 1, 2, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh slots for each row; otherwise a hand made available by one row would still be
        // found by the next.
        for (SchoolSlot& slot : brain_->schools)
            slot = SchoolSlot();
        if (row.availableSlot >= 0) Hand(row.availableSlot, row.availableHand).available = 1;
        brain_->schoolSlot = row.slot;
        brain_->schoolHand = row.hand;
        brain_->schoolMove = 0;
        SchoolHand& chosen = FightingSchools::EnsureHand(*brain_);
        EXPECT_EQ(brain_->schoolSlot, row.expectedSlot);
        EXPECT_EQ(brain_->schoolHand, row.expectedHand);
        // Compares addresses: the caller gets the entry of the brain's table itself, not a copy of
        // it.
        EXPECT_EQ(&chosen, &Hand(row.expectedSlot, row.expectedHand));
        // The move index is 0, but the chosen hand has no moves, so there is no current move.
        EXPECT_EQ(FightingSchools::CurrentMove(*brain_), nullptr);
    }
}

TEST_F(FightingSchoolsTest, TheCurrentMoveIsAnEnabledMoveOfTheSelectedHand) {
    SchoolHand& table = Hand(2, 1);
    table.moves.AppendOne()->enabled = 1;
    table.moves.AppendOne()->enabled = 0;
    brain_->schoolSlot = 2;
    brain_->schoolHand = 1;
    // The expected pointers are taken after both moves are appended, since growing the array may
    // relocate its elements. With two moves, -1 and 2 are out of range and 1 is disabled, so only
    // index 0 gives a move.
    const struct {
        int32_t move;
        SchoolMove* expected;
    } rows[] = {{-1, nullptr}, {0, &table.moves[0]}, {1, nullptr}, {2, nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.move);
        brain_->schoolMove = row.move;
        EXPECT_EQ(FightingSchools::CurrentMove(*brain_), row.expected);
    }
}

// Hand 0 puts "OH:" before the name and hand 1 "TH:"; with any other number, negative ones
// included, the name comes back unchanged.
TEST_F(FightingSchoolsTest, HandActionNames) {
    EXPECT_EQ(FightingSchools::MakeHandActionName(0, A("Jab")), A("OH:Jab"));
    EXPECT_EQ(FightingSchools::MakeHandActionName(1, A("Jab")), A("TH:Jab"));
    EXPECT_EQ(FightingSchools::MakeHandActionName(2, A("Jab")), A("Jab"));
    EXPECT_EQ(FightingSchools::MakeHandActionName(-1, A("Jab")), A("Jab"));
}

}  // namespace
