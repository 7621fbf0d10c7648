#include "rules/game_episode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/db_character.h"
#include "database/db_interface_base.h"
#include "database/db_item.h"
#include "database/db_logic.h"
#include "database/db_world.h"
#include "database/record_factory.h"
#include "database/routine_scheduler.h"
#include "database/storage.h"
#include "foundation/text_document.h"
#include "rules/game_services.h"
#include "rules/rules_table.h"
#include "rules/tests/rules_fixtures.h"
#include "testing/at_scope_end.h"
#include "testing/game/records.h"
#include "world/record_proxy.h"

namespace {

using test_support::A;
using test_support::Record;

// What the records and their world objects did during a linking, in order.
std::vector<std::string> trace;

std::string Name(const DbObject* record) {
    return record ? record->Id().Text() : "-";
}

// A record's world object that notes the spots it is asked to take.
class SpotTaker : public RecordProxy {
public:
    explicit SpotTaker(std::string owner) : owner_(std::move(owner)) {}
    void TakeFreeSpot(Atom group, Atom name) override {
        trace.push_back(owner_ + " free " + group.Text() + " " +
                        (name.IsValid() ? name.Text() : "-"));
    }
    void TakeSpot(Atom group, Atom name, int32_t index) override {
        trace.push_back(owner_ + " spot " + group.Text() + " " + name.Text() + " " +
                        std::to_string(index));
    }

private:
    std::string owner_;
};

// A location's world object with a spot list of two groups, noting what it
// is asked to create.
class SpotPlace : public world::LocationLevel {
public:
    SpotChoiceList GetGroupSpots(Atom group) override {
        SpotChoiceList spots;
        if (group.IsText("PROPS")) {
            *spots.AppendOne() = SpotChoice{A("PRP_Barrel"), 0};
            *spots.AppendOne() = SpotChoice{A("PRP_Crate"), 2};
        } else if (group.IsText("ITEMS")) {
            *spots.AppendOne() = SpotChoice{A("FIT_Sword"), 1};
        } else if (group.IsText("LIGHTS")) {
            *spots.AppendOne() = SpotChoice{A("LGT_Lamp"), 0};
        }
        return spots;
    }
    void CreateSpotObject(Atom group, Atom name, int32_t index) override {
        trace.push_back(std::string("place creates ") + group.Text() + " " + name.Text() + " " +
                        std::to_string(index));
    }
};

void SetSettings(const char* text) {
    TextDocument& settings = UserSettings();
    settings.Clear();
    settings.Parse(SharedString::Tokenize(SharedString(text), nullptr, "\n"), kCombineAppend);
    settings.Rewind();
    settings.NextBlock();
}

class EpisodeTest : public rules_test::GameRulesFixture {
protected:
    void SetUp() override {
        savedLogic_ = GetLogicRecordHooks();
        trace.clear();
        SetSettings("BEGIN settings server\nEND\n");
        GameRulesFixture::SetUp();
        ASSERT_TRUE(test_support::DefineTemplates({
            {"GAME", "game"},         {"WEATHER", "weather"},   {"EPI_ONE", "episode"},
            {"EPI_TWO", "episode"},   {"EPI_THREE", "episode"}, {"EPIC_Sword", "weapon"},
            {"LOC_HALL", "location"}, {"LOC_ROOM", "location"}, {"LOC_YARD", "location"},
            {"EXT_A", "exit"},        {"EXT_B", "exit"},        {"EXT_C", "exit"},
            {"PRP_A", "prop"},        {"EVT_A", "event"},       {"SHP_A", "shop"},
            {"CHA_HERO", "player"},   {"CHA_MATE", "player"},   {"CHA_GUARD", "character"},
            {"MON_WOLF", "monster"},  {"MON_BEAR", "monster"},  {"GEM_A", "gem"},
            {"ITM_Key", "weapon"},    {"ITM_Map", "weapon"},    {"QLG_HERO", "quest_log"},
            {"QST_A", "quest"},       {"CND_A", "condition"},
        }));
        game_ = Record<DbGame>("GAME");
        ASSERT_NE(game_, nullptr);
        GameServices& services = GetGameServices();
        savedCharacterHooks_ = GetCharacterRecordHooks();
        // The players move as the characters' travel moves them.
        GetCharacterRecordHooks().travel = [](DbCharacter& character, DbObject* location) {
            trace.push_back(Name(&character) + " travels to " + Name(location));
            character.Location = location;
        };
        services.removeItemsByName = [](DbObject* player, const AtomArray& names) {
            auto* character = static_cast<DbCharacter*>(player);
            RecordArray kept;
            for (DbObject* item : character->Inventory) {
                if (item && names.IndexOf(item->Id()) < 0) *kept.AppendOne() = item;
                if (item && names.IndexOf(item->Id()) >= 0) {
                    DbDestroyObject(item->Id(), item->Number());
                }
            }
            character->Inventory = kept;
        };
    }
    void TearDown() override {
        GameRulesFixture::TearDown();
        GetLogicRecordHooks() = savedLogic_;
        GetCharacterRecordHooks() = savedCharacterHooks_;
        UserSettings().Clear();
    }

    DbGame* game_ = nullptr;
    LogicRecordHooks savedLogic_;
    CharacterRecordHooks savedCharacterHooks_;
};

TEST_F(EpisodeTest, ATimeLimitOfZeroOrLessMeansThirtyDays) {
    auto* episode = Record<DbEpisode>("EPI_ONE");
    const struct {
        int32_t limit;
        int32_t expected;
    } rows[] = {{0, 30}, {-5, 30}, {1, 1}, {12, 12}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.limit);
        episode->TimeLimit = row.limit;
        game_->LinkWorld(episode);
        EXPECT_EQ(game_->TimeLimit, row.expected);
    }
}

// The logic records' after-create steps fill the notification lists before the
// first notifications go out; whatever the lists held before is not notified.
TEST_F(EpisodeTest, TheNotificationListsAreRebuiltBeforeTheFirstNotifications) {
    LogicRecordHooks& logic = GetLogicRecordHooks();
    logic.conditionCreated = [](DbCondition& condition) {
        trace.push_back(Name(&condition) + " created");
        CurrentGame()->ObjectsOnTime.MakeUnique();
        if (CurrentGame()->ObjectsOnTime.IndexOf(&condition) < 0)
            *CurrentGame()->ObjectsOnTime.AppendOne() = &condition;
    };
    logic.conditionPartOfDay = [](DbCondition& condition) {
        trace.push_back(Name(&condition) + " part of day");
    };
    auto* condition = Record<DbCondition>("CND_A");
    ASSERT_NE(condition, nullptr);
    // A leftover of the game before: a condition of an episode gone, and the
    // live one twice.
    DbCondition stale;
    stale.SetId(A("CND_STALE"));
    game_->ObjectsOnTime = RecordArray();
    *game_->ObjectsOnTime.AppendOne() = &stale;
    *game_->ObjectsOnTime.AppendOne() = condition;
    *game_->ObjectsOnDay.AppendOne() = &stale;
    trace.clear();

    game_->LinkWorld(Record<DbEpisode>("EPI_ONE"));

    const std::vector<std::string> expected = {"CND_A created", "CND_A part of day"};
    EXPECT_EQ(trace, expected);
    ASSERT_EQ(game_->ObjectsOnTime.Count(), 1);
    EXPECT_EQ(game_->ObjectsOnTime[0], condition);
    EXPECT_EQ(game_->ObjectsOnDay.Count(), 0);
}

// The players travel to the start location first; then every location of the
// episode places its props, exits and events, and its world object creates
// the records of its "PROPS" and "ITEMS" spots; the players take their start
// spot last.
TEST_F(EpisodeTest, LinkingPlacesTheLocationsObjectsAfterThePlayersArriveAndBeforeTheirSpot) {
    auto* episode = Record<DbEpisode>("EPI_ONE");
    auto* hall = Record<DbLocation>("LOC_HALL");
    auto* exit = Record<DbExit>("EXT_A");
    auto* prop = Record<DbProp>("PRP_A");
    auto* event = Record<DbEvent>("EVT_A");
    auto* hero = Record<DbPlayer>("CHA_HERO");
    *episode->Locations.AppendOne() = hall;
    episode->StartingExit = A("EXT_A");
    *hall->Exits.AppendOne() = exit;
    *hall->Props.AppendOne() = prop;
    *hall->Events.AppendOne() = event;
    hall->SetProxy(new SpotPlace());
    exit->SetProxy(new SpotTaker("EXT_A"));
    prop->SetProxy(new SpotTaker("PRP_A"));
    // An event is a logic record: linking runs its after-create step, which
    // makes its world object anew.
    const WorldRecordHooks savedWorld = GetWorldRecordHooks();
    GetWorldRecordHooks().createEventProxy = [](DbEvent* record) -> RecordProxy* {
        return new SpotTaker(Name(record));
    };
    event->OnCreated();
    hero->SetProxy(new SpotTaker("CHA_HERO"));
    trace.clear();

    game_->LinkWorld(episode);

    const std::vector<std::string> expected = {
        "CHA_HERO travels to LOC_HALL",     "PRP_A spot PRP_A default 0",
        "EXT_A free EXT_A default",         "EVT_A free EVT_A default",
        "place creates PROPS PRP_Barrel 0", "place creates PROPS PRP_Crate 2",
        "place creates ITEMS FIT_Sword 1",  "CHA_HERO free EXITS EXT_A",
    };
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(prop->Location, hall);
    EXPECT_EQ(hero->Location, hall);
    GetWorldRecordHooks() = savedWorld;
}

// Where the players start: the "Exit" setting names the starting exit and
// outranks "Location"; "Location" alone names the start location, whose first
// exit becomes the starting exit; then the episode's StartingExit picks the
// first of its locations with that exit; else the first home location.
TEST_F(EpisodeTest, TheStartLocationAndExitFollowTheSettingsThenTheEpisode) {
    auto* episode = Record<DbEpisode>("EPI_ONE");
    auto* hall = Record<DbLocation>("LOC_HALL");
    auto* room = Record<DbLocation>("LOC_ROOM");
    auto* yard = Record<DbLocation>("LOC_YARD");
    *hall->Exits.AppendOne() = Record<DbExit>("EXT_A");
    *room->Exits.AppendOne() = Record<DbExit>("EXT_B");
    *yard->Exits.AppendOne() = Record<DbExit>("EXT_C");
    *yard->Exits.AppendOne() = Record<DbExit>("EXT_A");
    *episode->Locations.AppendOne() = Record<DbExit>("EXT_B");  // not a location: skipped
    *episode->Locations.AppendOne() = hall;
    *episode->Locations.AppendOne() = room;
    *episode->Locations.AppendOne() = yard;
    *episode->HomeLocations.AppendOne() = room;
    auto* hero = Record<DbPlayer>("CHA_HERO");
    hero->SetProxy(new SpotTaker("CHA_HERO"));

    const struct {
        const char* what;
        const char* settings;
        const char* startingExit;
        const char* travel;  // null: the players are not moved
        const char* spot;
    } rows[] = {
        {"the episode's exit, in its first location that has it", "", "EXT_A", "LOC_HALL", "EXT_A"},
        {"Exit outranks Location", "ATOM Exit = EXT_B\nATOM Location = LOC_YARD\n", "EXT_A",
         "LOC_ROOM", "EXT_B"},
        {"Location alone: its first exit", "ATOM Location = LOC_YARD\n", "EXT_A", "LOC_YARD",
         "EXT_C"},
        {"a Location that is no location is passed over", "ATOM Location = EXT_C\n", "EXT_B",
         "LOC_ROOM", "EXT_B"},
        {"no location has the exit: the first home, its first exit not taken", "", "EXT_NOWHERE",
         "LOC_ROOM", "EXT_NOWHERE"},
        {"no starting exit: the first home location's first exit", "", nullptr, "LOC_ROOM",
         "EXT_B"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetSettings((std::string("BEGIN settings server\n") + row.settings + "END\n").c_str());
        episode->StartingExit = row.startingExit ? A(row.startingExit) : Atom();
        trace.clear();
        game_->LinkWorld(episode);
        const std::vector<std::string> expected = {
            std::string("CHA_HERO travels to ") + row.travel,
            std::string("CHA_HERO free EXITS ") + row.spot,
        };
        EXPECT_EQ(trace, expected);
    }

    // No home location either: nobody is moved; the start spot is still asked.
    episode->HomeLocations = RecordArray();
    episode->StartingExit = A("EXT_NOWHERE");
    SetSettings("BEGIN settings server\nEND\n");
    trace.clear();
    game_->LinkWorld(episode);
    EXPECT_EQ(trace, std::vector<std::string>{"CHA_HERO free EXITS EXT_NOWHERE"});
}

TEST_F(EpisodeTest, TheEpisodesCharactersAreMadeAnewFromTheirTemplates) {
    auto* episode = Record<DbEpisode>("EPI_ONE");
    auto* guard = Record<DbCharacter>("CHA_GUARD");
    guard->HealthMax = 40.0f;
    guard->Level = 3.0f;
    *episode->Characters.AppendOne() = guard;
    game_->LinkWorld(episode);
    // Made anew from the template, which gives none of these values.
    EXPECT_EQ(DbFindObject(A("CHA_GUARD"), 0), guard);
    EXPECT_FLOAT_EQ(guard->HealthMax, 0.0f);
    EXPECT_FLOAT_EQ(guard->Level, 0.0f);
}

// The world of the first episode: a hall with a guard, a wolf and a shop, the
// hero carrying a key and a map and, in a gem, a bear caught in the hall.
class EpisodeChangeTest : public EpisodeTest {
protected:
    void SetUp() override {
        EpisodeTest::SetUp();
        first_ = Record<DbEpisode>("EPI_ONE");
        hall_ = Record<DbLocation>("LOC_HALL");
        hero_ = Record<DbPlayer>("CHA_HERO");
        *first_->Locations.AppendOne() = hall_;
        *first_->HomeLocations.AppendOne() = hall_;
        *first_->EndRemovedItems.AppendOne() = A("ITM_Key");
        *first_->Shops.AppendOne() = Record("SHP_A");
        *hall_->Characters.AppendOne() = Record("CHA_GUARD");
        *hall_->Characters.AppendOne() = Record("MON_WOLF");
        *hall_->Characters.AppendOne() = hero_;
        *hall_->Exits.AppendOne() = Record("EXT_A");
        auto* gem = Record<DbGem>("GEM_A");
        auto* bear = Record<DbMonster>("MON_BEAR");
        bear->Location = hall_;
        gem->Monster = bear;
        *hero_->Inventory.AppendOne() = Record("ITM_Key");
        *hero_->Inventory.AppendOne() = Record("ITM_Map");
        *hero_->Inventory.AppendOne() = gem;
        hero_->Location = hall_;
        *hero_->EpisodesDone.AppendOne() = A("EPI_OLD");
        *hero_->QuestsActive.AppendOne() = Record("QST_A");
        hero_->Focus = Record("CHA_GUARD");
        game_->LinkWorld(first_);
        ASSERT_EQ(game_->CurrentEpisode, first_);
        ASSERT_EQ(game_->Players.Count(), 1);
    }

    DbEpisode* first_ = nullptr;
    DbLocation* hall_ = nullptr;
    DbPlayer* hero_ = nullptr;
};

TEST_F(EpisodeChangeTest, ANewEpisodeKeepsOnlyWhatThePlayersCarry) {
    first_->NoRestart = 0;
    // EPI_TWO three times: its name goes into EpisodesDone once.
    for (int i = 0; i < 3; ++i) {
        GameEpisodes::RequestEpisode(A("EPI_TWO"));
        game_->StartPendingEpisode();
    }

    EXPECT_EQ(game_->CurrentEpisode, DbFindObject(A("EPI_TWO"), 0));
    EXPECT_EQ(CurrentGame(), game_);
    EXPECT_NE(DbFindObject(A("WEATHER"), 0), nullptr);
    EXPECT_EQ(DbFindObject(A("CHA_HERO"), 0), hero_);
    // The old episode's places, people, shops and quests are gone.
    for (const char* gone :
         {"EPI_ONE", "LOC_HALL", "CHA_GUARD", "MON_WOLF", "SHP_A", "EXT_A", "ITM_Key", "QST_A"}) {
        EXPECT_EQ(DbFindObject(A(gone), 0), nullptr) << gone;
    }
    // What the hero carries stays, the bear in the gem too.
    EXPECT_NE(DbFindObject(A("ITM_Map"), 0), nullptr);
    auto* gem = static_cast<DbGem*>(DbFindObject(A("GEM_A"), 0));
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->Monster, DbFindObject(A("MON_BEAR"), 0));
    EXPECT_NE(gem->Monster, nullptr);
    ASSERT_EQ(hero_->Inventory.Count(), 2);
    EXPECT_EQ(hero_->Inventory[0]->Id(), A("ITM_Map"));
    const std::vector<Atom> done(hero_->EpisodesDone.begin(), hero_->EpisodesDone.end());
    EXPECT_EQ(done, (std::vector<Atom>{A("EPI_OLD"), A("EPI_ONE"), A("EPI_TWO")}));
    EXPECT_EQ(hero_->QuestsActive.Count(), 0);
    EXPECT_EQ(hero_->Focus, nullptr);
    EXPECT_EQ(hero_->Location, nullptr);
    ASSERT_EQ(game_->Players.Count(), 1);
    EXPECT_EQ(game_->Players[0], hero_);
}

// The hero's interface is carried into the new episode; a dialog it holds open
// is not, nor its partner or its answers through it.
TEST_F(EpisodeChangeTest, ADialogHeldOpenStaysBehindWithTheEpisodeLeft) {
    RecordFactoryHooks& hooks = GetRecordFactoryHooks();
    const test_support::AtScopeEnd restore([&hooks, saved = hooks] { hooks = saved; });
    hooks.createInterface = &DbInterfaceBase::Create;
    ASSERT_TRUE(test_support::DefineTemplates(
        {{"IFC_HERO", "interface"}, {"DLG_A", "dialog"}, {"DLG_B", "dialog"}}));
    auto* interface = Record<DbInterfaceBase>("IFC_HERO");
    ASSERT_NE(interface, nullptr);
    interface->Player = hero_;
    interface->Dialog = Record("DLG_A");
    interface->DialogPartner = Record("CHA_GUARD");
    *interface->DialogAnswers.AppendOne() = Record("DLG_B");
    hero_->Interface = interface;

    GameEpisodes::RequestEpisode(A("EPI_TWO"));
    game_->StartPendingEpisode();

    EXPECT_EQ(DbFindObject(A("IFC_HERO"), 0), interface);
    EXPECT_EQ(hero_->Interface, interface);
    EXPECT_EQ(interface->Player, hero_);
    EXPECT_EQ(interface->Dialog, nullptr);
    EXPECT_EQ(interface->DialogPartner, nullptr);
    EXPECT_EQ(interface->DialogAnswers.Count(), 0);
    for (const char* gone : {"CHA_GUARD", "DLG_A", "DLG_B"})
        EXPECT_EQ(DbFindObject(A(gone), 0), nullptr) << gone;
}

TEST_F(EpisodeChangeTest, AnEpisodeThatMayBeRestartedIsNotCountedDone) {
    first_->NoRestart = 1;
    GameEpisodes::RequestEpisode(A("EPI_TWO"));
    game_->StartPendingEpisode();
    ASSERT_EQ(hero_->EpisodesDone.Count(), 1);
    EXPECT_EQ(hero_->EpisodesDone[0], A("EPI_OLD"));
}

// A request that links no episode is dropped before anything is reset.
TEST_F(EpisodeChangeTest, ARequestThatNamesNoEpisodeLeavesTheWorldAsItWas) {
    const int before = DbObjectCount();
    for (const char* request : {"EPIC", "EPI_NONE", "LOC_HALL", ""}) {
        SCOPED_TRACE(request);
        GameEpisodes::RequestEpisode(A(request));
        game_->StartPendingEpisode();
        EXPECT_FALSE(RequestedEpisode.IsValid());
        EXPECT_EQ(DbObjectCount(), before);
        EXPECT_EQ(game_->CurrentEpisode, first_);
        EXPECT_EQ(hero_->Location, hall_);
        EXPECT_EQ(DbFindObject(A("CHA_GUARD"), 0), hall_->Characters[0]);
        ASSERT_EQ(game_->Players.Count(), 1);
        EXPECT_EQ(hero_->Inventory.Count(), 3);
        EXPECT_EQ(DbFindObject(A("EPIC_Sword"), 0), nullptr);
    }
}

// "EPI_T" begins EPI_TWO and EPI_THREE: the registry lists EPI_TWO first.
TEST_F(EpisodeChangeTest, ARequestThatBeginsSeveralNamesStartsTheFirstListed) {
    GameEpisodes::RequestEpisode(A("EPI_T"));
    game_->StartPendingEpisode();
    ASSERT_NE(game_->CurrentEpisode, nullptr);
    EXPECT_EQ(game_->CurrentEpisode->Id(), A("EPI_TWO"));
    EXPECT_EQ(LinkedEpisodeName, A("EPI_TWO"));
}

}  // namespace
