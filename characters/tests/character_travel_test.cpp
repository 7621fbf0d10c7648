#include "characters/character_travel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "characters/tests/character_fixture.h"
#include "database/db_logic.h"
#include "foundation/random.h"
#include "rules/event_commands.h"
#include "rules/game_episode.h"
#include "rules/location_rules.h"
#include "rules/logic_conditions.h"
#include "world/placed_proxy.h"

namespace {

using Trace = std::vector<std::string>;

std::string Name(const DbObject* record) {
    return record ? record->Id().Text() : "-";
}

Trace& Seen() {
    static Trace seen;
    return seen;
}

// A world object that keeps its spot and its shown state and writes down the
// events fired at it. A character's, like the game's, clears the record's
// locks and chooses its waypoint role again when it is hidden while shown.
class TravelProxy : public PlacedProxy {
public:
    explicit TravelProxy(DbObject* record, bool shown) : record_(record), shown_(shown) {}
    void SetShown(bool shown) override {
        if (shown == shown_) return;
        shown_ = shown;
        if (shown || !IsCharacter(record_)) return;
        auto* character = static_cast<DbCharacter*>(record_);
        character->LockWaypt = 0;
        CharacterTravel::UpdateWaypointRole(*character, false);
    }
    bool IsHidden() override { return !shown_; }
    void SetVarReference(Atom name, DbObject* record) override {
        if (name.IsText("$")) dollar_ = record;
    }
    bool FireEvent(Atom event, Atom param, float) override {
        Seen().push_back(Name(record_) + " " + event.Text() + " " + param.Text() +
                         " $=" + Name(dollar_));
        if (onEvent) onEvent(record_);
        return true;
    }
    void LeaveSpot() override {
        SpotGroup = Atom();
        SpotName = Atom();
    }
    void TakeFreeSpot(Atom group, Atom name) override {
        SpotGroup = group;
        SpotName = name;
        Seen().push_back(Name(record_) + " spot " + group.Text() + " " + name.Text());
    }
    void (*onEvent)(DbObject* record) = nullptr;

private:
    DbObject* record_;
    bool shown_;
    DbObject* dollar_ = nullptr;
};

TravelProxy* GiveProxy(DbObject* record, bool shown = true) {
    auto* proxy = new TravelProxy(record, shown);
    record->SetProxy(proxy);
    return proxy;
}

// The locations that list the character.
Trace ListedIn(std::initializer_list<DbLocation*> locations, DbObject* character) {
    Trace listed;
    for (DbLocation* location : locations) {
        for (DbObject* record : location->Characters) {
            if (record == character) listed.push_back(Name(location));
        }
    }
    return listed;
}

class TravelTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        savedLogic_ = GetLogicRecordHooks();
        savedPlaces_ = GetPlaceRecordHooks();
        savedRandom_ = RandomState();
        savedEpisode_ = RequestedEpisode;
        InstallLogicRules();
        InstallLocationRules();
        Seen().clear();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"LOC_HALL", "location"},
            {"EXT_GATE", "exit"},
            {"EPI_ONE", "episode"},
            {"ARN_PIT", "arena"},
            {"TRG_NIGHT", "trigger"},
        }));
        game_ = Record<DbGame>("GAME");
        hero_ = Record<DbPlayer>("CHA_HERO");
        guard_ = Record<DbCharacter>("CHA_GUARD");
        yard_ = Record<DbLocation>("LOC_YARD");
        hall_ = Record<DbLocation>("LOC_HALL");
        arena_ = Record<DbLocation>("LOC_ARENA");
        lingo_ = Record<DbLocation>("LINGO");
        gate_ = Record<DbExit>("EXT_GATE");
        ASSERT_TRUE(game_ && hero_ && guard_ && yard_ && hall_ && arena_ && lingo_ && gate_);
        gate_->TimeFlags = 15;
        for (DbLocation* location : {yard_, hall_, arena_, lingo_})
            GiveProxy(location);
        GiveProxy(guard_);
        GiveProxy(hero_);
        Place(guard_, yard_);
        Place(hero_, yard_);
        Seen().clear();
    }
    void TearDown() override {
        GetLogicRecordHooks() = savedLogic_;
        GetPlaceRecordHooks() = savedPlaces_;
        SetRandomState(savedRandom_);
        RequestedEpisode = savedEpisode_;
        CharacterTest::TearDown();
    }

    // The character stands in the location as world linking leaves it.
    static void Place(DbCharacter* character, DbLocation* location) {
        character->Location = location;
        *location->Characters.AppendOne() = character;
    }
    // One waypoint table entry.
    static void Waypoint(DbCharacter* character, const char* location, const char* condition,
                         int32_t flags, const char* role, const char* spot) {
        *character->WayptLocations.AppendOne() = A(location);
        *character->WayptConditions.AppendOne() = A(condition);
        *character->WayptTimeFlags.AppendOne() = flags;
        *character->WayptRoles.AppendOne() = A(role);
        *character->WayptSpots.AppendOne() = A(spot);
    }
    static Atom SpotOf(DbObject* record) {
        return static_cast<TravelProxy*>(record->GetProxy())->SpotName;
    }

    LogicRecordHooks savedLogic_;
    PlaceRecordHooks savedPlaces_;
    uint32_t savedRandom_ = 0;
    Atom savedEpisode_;
    DbGame* game_ = nullptr;
    DbPlayer* hero_ = nullptr;
    DbCharacter* guard_ = nullptr;
    DbLocation* yard_ = nullptr;
    DbLocation* hall_ = nullptr;
    DbLocation* arena_ = nullptr;
    DbLocation* lingo_ = nullptr;
    DbExit* gate_ = nullptr;
};

TEST_F(TravelTest, EnteringMovesTheCharacterBetweenTheTwoLists) {
    CharacterTravel::Travel(*guard_, hall_);
    EXPECT_EQ(guard_->Location, hall_);
    EXPECT_EQ(ListedIn({yard_, hall_}, guard_), (Trace{"LOC_HALL"}));
    EXPECT_FALSE(guard_->IsProxyHidden());
    // The current location changes nothing; other targets do nothing.
    guard_->GetProxy()->TakeFreeSpot(A("X"), A("here"));
    CharacterTravel::EnterLocation(*guard_, hall_);
    CharacterTravel::Travel(*guard_, Record("ITM_Sword"));
    CharacterTravel::Travel(*guard_, nullptr);
    EXPECT_EQ(guard_->Location, hall_);
    EXPECT_TRUE(SpotOf(guard_).IsText("here"));
}

// A character that enters the location on display shows at once; one that
// enters a hidden location stays hidden until the location is shown.
TEST_F(TravelTest, TheCharacterIsShownAsItsNewLocationIs) {
    struct Case {
        bool locationShown;
        bool hasProxy;
        bool characterShown;
    };
    for (const Case c :
         {Case{true, true, true}, Case{false, true, false}, Case{true, false, true}}) {
        if (c.hasProxy) {
            GiveProxy(hall_, c.locationShown);
        } else {
            hall_->SetProxy(nullptr);
        }
        CharacterTravel::EnterLocation(*guard_, hall_);
        EXPECT_EQ(!guard_->IsProxyHidden(), c.characterShown);
        CharacterTravel::EnterLocation(*guard_, yard_);
    }
}

// The active locations are recomputed from the players' locations when a player
// enters another location; they are left as they stand otherwise.
TEST_F(TravelTest, APlayerEnteringRecomputesTheActiveLocations) {
    ASSERT_EQ(CurrentGame(), game_);
    *game_->Players.AppendOne() = hero_;
    CharacterTravel::EnterLocation(*guard_, hall_);
    EXPECT_EQ(game_->ActiveLocations.Count(), 0);
    CharacterTravel::EnterLocation(*hero_, hall_);
    ASSERT_EQ(game_->ActiveLocations.Count(), 1);
    EXPECT_EQ(game_->ActiveLocations[0], hall_);
    game_->ActiveLocations = RecordArray();
    CharacterTravel::EnterLocation(*hero_, hall_);
    EXPECT_EQ(game_->ActiveLocations.Count(), 0);
}

TEST_F(TravelTest, AnExitLeadsToItsDestinationAndItsSpots) {
    gate_->Destination = hall_;
    gate_->DestinationExit = A("EXT_BACK");
    hero_->Use(gate_);
    EXPECT_EQ(hero_->Location, hall_);
    EXPECT_EQ(Seen(), (Trace{"CHA_HERO spot EXITS EXIT", "CHA_HERO spot EXITS EXT_BACK"}));
    // A closed exit (no part of the day open) does nothing.
    Seen().clear();
    gate_->Destination = arena_;
    gate_->TimeFlags = 0;
    CharacterTravel::UseExit(*hero_, gate_);
    EXPECT_EQ(hero_->Location, hall_);
    EXPECT_TRUE(Seen().empty());
}

// The arena (no themes: "ARENA_ruins") builds a location whose exit leads on
// to the used exit's destination; the instance made for the use goes again.
TEST_F(TravelTest, AnArenaExitEntersTheLocationTheArenaBuilt) {
    ASSERT_TRUE(test_support::DefineTemplates({{"ARENA_ruins", "location"}, {"EXIT", "exit"}}));
    gate_->Destination = hall_;
    gate_->Arena = A("ARN_PIT");
    const int queued = DbDestroyQueue().Count();
    CharacterTravel::UseExit(*hero_, gate_);
    ASSERT_TRUE(ObjectPtr(hero_->Location).IsKind(A("location")));
    auto* built = static_cast<DbLocation*>(hero_->Location);
    EXPECT_EQ(built->Id(), A("ARENA_ruins"));
    ASSERT_EQ(built->Exits.Count(), 1);
    EXPECT_EQ(static_cast<DbExit*>(built->Exits[0])->Destination, hall_);
    const RecordArray queue = DbDestroyQueue();
    ASSERT_EQ(queue.Count(), queued + 1);
    EXPECT_TRUE(queue[queued]->Id().IsText("ARN_PIT"));
}

// An arena name whose instance is no arena builds nothing and falls back to
// the destination.
TEST_F(TravelTest, AnArenaThatIsNoArenaFallsBackToTheDestination) {
    ASSERT_TRUE(test_support::DefineTemplates({{"ARENA_ruins", "location"}, {"EXIT", "exit"}}));
    gate_->Destination = hall_;
    gate_->Arena = A("LOC_YARD");
    const int queued = DbDestroyQueue().Count();
    CharacterTravel::UseExit(*hero_, gate_);
    EXPECT_EQ(hero_->Location, hall_);
    EXPECT_EQ(DbInstancesOf(A("ARENA_ruins"), false).Count(), 0);
    // The instance made for the use does not stay behind.
    const RecordArray queue = DbDestroyQueue();
    ASSERT_EQ(queue.Count(), queued + 1);
    EXPECT_TRUE(queue[queued]->Id().IsText("LOC_YARD"));
}

TEST_F(TravelTest, AnExitWithoutDestinationTakesAPlayerToTheNextEpisode) {
    auto* episode = Record<DbEpisode>("EPI_ONE");
    episode->TimeBonus = 3;
    game_->CurrentEpisode = episode;
    game_->TimeLimit = 10;
    game_->DaysSpent = 20;
    gate_->DestinationExit = A("EPI_TWO");
    RequestedEpisode = Atom();

    guard_->Use(gate_);
    EXPECT_FALSE(RequestedEpisode.IsValid());

    hero_->TimeBonus = 2;
    hero_->Use(gate_);
    EXPECT_EQ(hero_->TimeBonus, 0);  // max(0, 2 + 3 + 10 - 20)
    EXPECT_TRUE(RequestedEpisode.IsText("EPI_TWO"));
    EXPECT_EQ(hero_->Location, yard_);

    // Extreme values from data stay in range.
    hero_->TimeBonus = INT32_MAX;
    game_->DaysSpent = INT32_MIN;
    hero_->Use(gate_);
    EXPECT_EQ(hero_->TimeBonus, INT32_MAX);
}

TEST_F(TravelTest, LeavingTheWorldGoesToLingoHidden) {
    GiveProxy(lingo_, false);
    CharacterTravel::LeaveWorld(*guard_);
    EXPECT_EQ(guard_->Location, lingo_);
    EXPECT_TRUE(guard_->IsProxyHidden());
    EXPECT_EQ(ListedIn({yard_, lingo_}, guard_), (Trace{"LINGO"}));
}

// In the third part of the day (mask 4) a condition that holds wins over the
// unconditional entries; without it the entries open at that time remain.
TEST_F(TravelTest, TheWaypointTableGivesConditionalEntriesThePrecedence) {
    game_->Time = 2;
    Waypoint(guard_, "LOC_YARD", "true", 15, "idle", "a");
    Waypoint(guard_, "LOC_HALL", "TRG_NIGHT", 4, "watch", "b");
    Waypoint(guard_, "LOC_ARENA", "true", 1, "fight", "d");
    auto* night = Record<DbTrigger>("TRG_NIGHT");
    ASSERT_NE(night, nullptr);

    night->Fire();
    for (int r : {0, 16383, 32767}) {
        SetRandomState(static_cast<uint32_t>(r) << 16);
        CharacterTravel::UpdateWaypointRole(*guard_, true);
        EXPECT_EQ(guard_->Location, hall_);
        EXPECT_TRUE(SpotOf(guard_).IsText("b"));
        EXPECT_TRUE(guard_->RoleInLocation.IsText("watch"));
    }
    night->Untrigger();
    Seen().clear();
    CharacterTravel::UpdateWaypointRole(*guard_, true);
    EXPECT_EQ(guard_->Location, yard_);
    EXPECT_TRUE(guard_->RoleInLocation.IsText("idle"));
    ASSERT_FALSE(Seen().empty());
    EXPECT_EQ(Seen()[0], "CHA_GUARD GO a $=LOC_YARD");
    EXPECT_EQ(std::count(Seen().begin(), Seen().end(), Seen()[0]), 1);
    EXPECT_TRUE(SpotOf(guard_).IsText("a"));
}

TEST_F(TravelTest, WithoutACandidateTheCharacterGoesToLingo) {
    game_->Time = 3;
    Waypoint(guard_, "LOC_HALL", "true", 1, "watch", "b");
    Waypoint(guard_, "LOC_HALL", "NO_SUCH", 15, "watch", "b");
    Waypoint(guard_, "LOC_HALL", "LOC_YARD", 15, "watch", "b");
    CharacterTravel::UpdateWaypointRole(*guard_, true);
    EXPECT_EQ(guard_->Location, lingo_);
    EXPECT_TRUE(guard_->RoleInLocation.IsText("default"));
    EXPECT_TRUE(SpotOf(guard_).IsText("default"));
}

TEST_F(TravelTest, TheWaypointWalkStopsWhereItIsNotWanted) {
    Waypoint(guard_, "LOC_HALL", "true", 15, "watch", "b");
    struct Case {
        const char* what;
        void (*prepare)(DbCharacter& guard);
    };
    const Case cases[] = {
        {"dead", [](DbCharacter& g) { g.IsDead = 1; }},
        {"in a quest role", [](DbCharacter& g) { g.RoleInQuest = test_support::A("hunt"); }},
        {"locked", [](DbCharacter& g) { g.LockWaypt = 1; }},
        {"no table", [](DbCharacter& g) { g.WayptLocations = AtomArray(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DbCharacter* guard = Instance<DbCharacter>("CHA_GUARD");
        ASSERT_NE(guard, nullptr);
        Waypoint(guard, "LOC_HALL", "true", 15, "watch", "b");
        GiveProxy(guard);
        Place(guard, yard_);
        c.prepare(*guard);
        Seen().clear();
        CharacterTravel::UpdateWaypointRole(*guard, true);
        EXPECT_EQ(guard->Location, yard_);
        EXPECT_TRUE(Seen().empty());
    }
}

TEST_F(TravelTest, GoIsFiredOnlyForAMoveAndAScriptMayTakeItOver) {
    Waypoint(guard_, "LOC_HALL", "true", 15, "watch", "b");
    // A "GO" handler that takes the walk over keeps the character where it is.
    static_cast<TravelProxy*>(guard_->GetProxy())->onEvent = [](DbObject* record) {
        static_cast<DbCharacter*>(record)->LockWaypt |= CharacterTravel::kGoTakeover;
    };
    CharacterTravel::UpdateWaypointRole(*guard_, true);
    EXPECT_EQ(guard_->Location, yard_);
    EXPECT_EQ(Seen(), (Trace{"CHA_GUARD GO b $=LOC_HALL"}));

    static_cast<TravelProxy*>(guard_->GetProxy())->onEvent = nullptr;
    Seen().clear();
    CharacterTravel::UpdateWaypointRole(*guard_, true);
    EXPECT_EQ(guard_->Location, hall_);
    // Already on its spot: the role alone, no "GO".
    guard_->RoleInLocation = A("other");
    Seen().clear();
    CharacterTravel::UpdateWaypointRole(*guard_, true);
    EXPECT_TRUE(Seen().empty());
    EXPECT_TRUE(guard_->RoleInLocation.IsText("watch"));
}

TEST_F(TravelTest, QuestRolesTravelAndReturnToTheWaypoint) {
    Waypoint(guard_, "LOC_HALL", "true", 15, "watch", "b");
    CharacterTravel::SetQuestRole(*guard_, A("hunt"), arena_);
    EXPECT_EQ(guard_->Location, arena_);
    EXPECT_TRUE(guard_->RoleInQuest.IsText("hunt"));
    // The event commands reach the same operations.
    GetCommandLinks().clearQuestRole(guard_);
    EXPECT_FALSE(guard_->RoleInQuest.IsValid());
    EXPECT_EQ(guard_->Location, hall_);
    EXPECT_TRUE(Seen().end() ==
                std::find(Seen().begin(), Seen().end(), std::string("CHA_GUARD GO b $=LOC_HALL")));
}

// Hiding the character on its way out lets it choose its waypoint, which
// moves it first; the outer move then takes it from wherever that put it.
// Either way it ends listed once, in the one location it names.
TEST_F(TravelTest, EnteringThroughTheHideHookLeavesTheCharacterInOneLocation) {
    Waypoint(guard_, "LOC_ARENA", "true", 15, "fight", "d");
    for (bool hallShown : {true, false}) {
        SCOPED_TRACE(hallShown);
        GiveProxy(hall_, hallShown);
        CharacterTravel::EnterLocation(*guard_, hall_);
        const Trace listed = ListedIn({yard_, hall_, arena_, lingo_}, guard_);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0], Name(guard_->Location));
        // Shown into the hall; hidden there, the hook's choice moved it on.
        EXPECT_EQ(guard_->Location, hallShown ? static_cast<DbObject*>(hall_) : arena_);
        CharacterTravel::EnterLocation(*guard_, yard_);
    }
}

}  // namespace
