/*
 * Builds arenas with ArenaRules::Build from small record templates and checks the resulting
 * location, exit, creatures and props. The fixture gives exits, props and characters a proxy that
 * logs each request for a free spot, and its character hook logs each after-create step. The tests
 * compare these logs whole, so an extra, absent or reordered placement fails them. Where more than
 * one outcome is possible, the random state is chosen beforehand so that the draws are known.
 */
#include "rules/arena.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_world.h"
#include "foundation/random.h"
#include "foundation/random_int.h"
#include "rules/game_episode.h"
#include "rules/location_rules.h"
#include "rules/tests/rules_fixtures.h"
#include "testing/game/records.h"
#include "world/world_hooks.h"

namespace {

using test_support::A;
using test_support::Record;

// The printed handle of a record; "-" for none.
std::string Name(DbObject* record) {
    // Instance 0 prints as the bare id and later ones with a suffix, so two rats read CHA_RAT and
    // CHA_RAT.1 in the expected lists.
    return record ? ObjectHandle::Format(record->Id(), record->Number()).CStr() : "-";
}

// What the world objects of the test heard, in order: "<record> <group>/<name>"
// for every free spot asked for.
std::vector<std::string>& Heard() {
    // The list outlives a single test, so SetUp clears it, and so does a test that builds several
    // times and compares each build alone.
    static std::vector<std::string> heard;
    return heard;
}

// Stands in for a world object: it moves nothing and only notes which record asked for which spot.
class SpotProxy : public RecordProxy {
public:
    explicit SpotProxy(DbObject* record) : record_(record) {}
    void TakeFreeSpot(Atom group, Atom name) override {
        Heard().push_back(Name(record_) + " " + group.Text() + "/" + name.Text());
    }

private:
    DbObject* record_;
};

// How often each character record ran its after-create step.
std::vector<std::string>& Created() {
    static std::vector<std::string> created;
    return created;
}

// A random state whose next draws give the wanted indices, each draw a
// (choices, index) pair as the build draws RandomInt(0, choices - 1).
uint32_t StateDrawing(std::initializer_list<std::pair<int32_t, int32_t>> draws) {
    // Tries states from 1 upward and ends only when one fits, so each index must lie in 0 ..
    // choices - 1. The search itself uses up draws, so the caller has to set the returned state
    // again before building.
    for (uint32_t state = 1;; ++state) {
        SetRandomState(state);
        bool all = true;
        // The && stops drawing at the first mismatch, which does no harm because the next
        // candidate sets the state anew.
        for (const auto& [choices, index] : draws)
            all = all && RandomInt(0, choices - 1) == index;
        if (all) return state;
    }
}

class ArenaTest : public rules_test::LocationRulesFixture {
protected:
    void SetUp() override {
        // The character hooks and the random state are global, so they are saved before anything
        // below changes them.
        savedCharacterHooks_ = GetCharacterRecordHooks();
        savedState_ = RandomState();
        Heard().clear();
        Created().clear();
        LocationRulesFixture::SetUp();
        GetWorldRecordHooks().createExitProxy = [](DbExit* r) -> RecordProxy* {
            return new SpotProxy(r);
        };
        GetWorldRecordHooks().createPropProxy = [](DbProp* r) -> RecordProxy* {
            return new SpotProxy(r);
        };
        // Characters get their logging proxy here instead of through a proxy-creating hook;
        // without it no creature would show up in Heard.
        GetCharacterRecordHooks().onCreated = [](DbCharacter& c) {
            Created().push_back(Name(&c));
            c.SetProxy(new SpotProxy(&c));
        };
        // The pack: a crowd template whose members are the wolf and the bear.
        DbGenericGenerator pack;
        pack.SetId(A("CRW_PACK"));
        pack.Type = A("crowd");
        *pack.LReferencePropertyName.AppendOne() = A("Members");
        *pack.LReferencePropertyCount.AppendOne() = 2;
        *pack.LReferencePropertyValues.AppendOne() = A("CHA_WOLF");
        *pack.LReferencePropertyValues.AppendOne() = A("CHA_BEAR");
        ASSERT_TRUE(test_support::DefineRecords({&pack}));
        ASSERT_TRUE(test_support::DefineTemplates({
            {"GAME", "game"},
            {"ARENA_ruins", "location"},
            {"ARENA_cave", "location"},
            {"ARENA_broken", "prop"},
            {"EXIT", "exit"},
            {"LOC_TOWN", "location"},
            {"CHA_WOLF", "monster"},
            {"CHA_BEAR", "monster"},
            {"CHA_RAT", "monster"},
            {"CHA_TROLL", "monster"},
            {"CHA_OGRE", "monster"},
            {"CHA_LICH", "monster"},
            {"PRP_PILLAR", "prop"},
            {"PRP_URN", "prop"},
            {"ITM_GEM", "gem"},
        }));
        town_ = Record<DbLocation>("LOC_TOWN");
        ASSERT_NE(town_, nullptr);
        // Every group holds different creatures, so the names placed tell which group was drawn.
        // The pair of rats also covers two instances of one definition.
        arena_.Crowd1 = test_support::Atoms({"CHA_WOLF"});
        arena_.Crowd2 = test_support::Atoms({"CHA_BEAR"});
        arena_.Crowd3 = test_support::Atoms({"CHA_RAT", "CHA_RAT"});
        arena_.Boss1 = test_support::Atoms({"CHA_TROLL"});
        arena_.Boss2 = test_support::Atoms({"CHA_OGRE"});
        arena_.Boss3 = test_support::Atoms({"CHA_LICH", "CHA_NOBODY"});
    }
    void TearDown() override {
        LocationRulesFixture::TearDown();
        GetCharacterRecordHooks() = savedCharacterHooks_;
        SetRandomState(savedState_);
        WorldLevel = 0.0f;
    }

    DbLocation* Build() {
        // A prop can end up in arena_.Location, so the family is checked before the cast; such a
        // build returns null here while the field keeps the record.
        ArenaRules::Build(arena_, town_, A("EXT_GATE"));
        return ObjectPtr(arena_.Location).IsFamily(A("location"))
                   ? static_cast<DbLocation*>(arena_.Location)
                   : nullptr;
    }
    static int32_t Instances(const char* id) { return DbInstancesOf(A(id), false).Count(); }

    // Held by value in the fixture, so its lists survive a registry reset, whereas town_ must then
    // be fetched again.
    DbArena arena_;
    DbLocation* town_ = nullptr;

private:
    CharacterRecordHooks savedCharacterHooks_;
    uint32_t savedState_ = 0;
};

TEST_F(ArenaTest, AnEmptyThemeBuildsTheRuinsAndAThemeListDrawsOne) {
    DbLocation* ruins = Build();
    ASSERT_NE(ruins, nullptr);
    EXPECT_EQ(ruins->Id(), A("ARENA_ruins"));
    EXPECT_EQ(ruins->IsArena, 1);
    EXPECT_TRUE(ruins->IsGenerated());

    // A list of one theme makes the draw certain, and the theme is joined to the prefix: cave
    // gives ARENA_cave.
    arena_.Theme = test_support::Atoms({"cave"});
    DbLocation* cave = Build();
    ASSERT_NE(cave, nullptr);
    EXPECT_EQ(cave->Id(), A("ARENA_cave"));
    EXPECT_NE(cave, ruins);
}

TEST_F(ArenaTest, AThemeWithoutALocationTemplateBuildsNothingMore) {
    struct Row {
        const char* theme;
        const char* built;  // the arena's Location afterwards
    };
    // The first theme has no template, so Location stays null. The second names a prop: the record
    // is made and kept in Location, but the build goes no further.
    const Row rows[] = {{"swamp", "-"}, {"broken", "ARENA_broken"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.theme);
        arena_.Theme = test_support::Atoms({row.theme});
        // Gives the build a prop it could place, so that finding no instance of it shows the build
        // stopped early.
        arena_.Props = test_support::Atoms({"PRP_PILLAR"});
        EXPECT_EQ(Build(), nullptr);
        EXPECT_EQ(Name(arena_.Location), row.built);
        EXPECT_EQ(Instances("EXIT"), 0);
        for (const char* id : {"CHA_WOLF", "CHA_BEAR", "CHA_RAT", "PRP_PILLAR"})
            EXPECT_EQ(Instances(id), 0) << id;
        EXPECT_TRUE(Heard().empty());
    }
}

TEST_F(ArenaTest, TheExitLeadsToTheUsedExitsDestinationAndIsOpenAllDay) {
    DbLocation* location = Build();
    ASSERT_NE(location, nullptr);
    ASSERT_EQ(location->Exits.Count(), 1);
    ASSERT_TRUE(ObjectPtr(location->Exits[0]).IsKind(A("exit")));
    auto* exit = static_cast<DbExit*>(location->Exits[0]);
    EXPECT_EQ(exit->Id(), A("EXIT"));
    EXPECT_TRUE(exit->IsGenerated());
    EXPECT_EQ(exit->Destination, town_);
    EXPECT_EQ(exit->DestinationExit, A("EXT_GATE"));
    // 15 is 1 + 2 + 4 + 8, four set bits; the loop below confirms that the exit is open in each of
    // the parts 0 to 3.
    EXPECT_EQ(exit->TimeFlags, 15);
    ASSERT_FALSE(Heard().empty());
    EXPECT_EQ(Heard()[0], Name(exit) + " EXIT/default");

    DbGame* game = Record<DbGame>("GAME");
    ASSERT_NE(game, nullptr);
    for (int32_t part = 0; part < 4; ++part) {
        game->Time = part;
        EXPECT_FALSE(LocationRules::IsBlockedFor(*exit, nullptr)) << "part of the day " << part;
    }
}

TEST_F(ArenaTest, OneCrowdAndOneBossGroupAreDrawnAndPlaced) {
    struct Row {
        int32_t crowdDraw;
        int32_t bossDraw;
        std::vector<const char*> creatures;  // in the order they are placed
    };
    // The first draw picks the crowd and the second the boss group, and index 0 does not mean
    // group 1: 0 gives Crowd2 and Boss2, 1 gives Crowd3 and Boss3, 2 gives Crowd1 and Boss1.
    const Row rows[] = {
        {0, 0, {"CHA_BEAR", "CHA_OGRE"}},
        {1, 1, {"CHA_RAT", "CHA_RAT", "CHA_LICH"}},  // CHA_NOBODY has no definition
        {2, 2, {"CHA_WOLF", "CHA_TROLL"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.crowdDraw);
        // Starts instance numbering afresh, so that each row can expect handles without a suffix.
        DbRegistry::Reset();
        Heard().clear();
        Created().clear();
        ASSERT_NE(town_ = Record<DbLocation>("LOC_TOWN"), nullptr);
        // Must come directly before Build, since any draw in between would shift the crowd and
        // boss choices.
        SetRandomState(StateDrawing({{3, row.crowdDraw}, {3, row.bossDraw}}));
        ASSERT_NE(Build(), nullptr);
        std::vector<std::string> expected = {"EXIT EXIT/default"};
        std::vector<std::string> created;
        // Each creature is a new instance, made and then made anew (two
        // after-create steps) before it takes its spots.
        bool ratSeen = false;
        for (const char* id : row.creatures) {
            // The second rat is the definition's second instance.
            const bool second = std::string(id) == "CHA_RAT" && std::exchange(ratSeen, true);
            const std::string handle = std::string(id) + (second ? ".1" : "");
            created.push_back(handle);
            created.push_back(handle);
            expected.push_back(handle + " monster/default");
            expected.push_back(handle + " " + id + "/default");
        }
        EXPECT_EQ(Created(), created);
        EXPECT_EQ(Heard(), expected);
        // The drawn lists themselves are not changed by the boss names.
        EXPECT_EQ(arena_.Crowd1.Count() + arena_.Crowd2.Count() + arena_.Crowd3.Count(), 4);
    }
}

TEST_F(ArenaTest, ABossGroupAloneWhenEveryCrowdIsEmpty) {
    arena_.Crowd1 = arena_.Crowd2 = arena_.Crowd3 = AtomArray();
    // The three boss groups are equal, so the result is the same whichever is drawn and no random
    // state has to be set.
    arena_.Boss1 = arena_.Boss2 = arena_.Boss3 = test_support::Atoms({"CHA_TROLL"});
    ASSERT_NE(Build(), nullptr);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"EXIT EXIT/default", "CHA_TROLL monster/default",
                                                 "CHA_TROLL CHA_TROLL/default"}));
    // The arena's own lists are left as they were.
    EXPECT_EQ(arena_.Crowd1.Count(), 0);
    EXPECT_EQ(arena_.Boss1.Count(), 1);
}

TEST_F(ArenaTest, ACrowdPlacesItsMembersAndStaysWhereItIs) {
    arena_.Crowd1 = arena_.Crowd2 = arena_.Crowd3 = test_support::Atoms({"CRW_PACK"});
    arena_.Boss1 = arena_.Boss2 = arena_.Boss3 = AtomArray();
    ASSERT_NE(Build(), nullptr);
    // The crowd record is made once, yet it has no entry of its own in the log below.
    ASSERT_EQ(Instances("CRW_PACK"), 1);
    // The members are the records the crowd's list names (its template's
    // instances 0); each takes a monster spot and one named after the crowd.
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"EXIT EXIT/default", "CHA_WOLF monster/default",
                                        "CHA_WOLF CRW_PACK/default", "CHA_BEAR monster/default",
                                        "CHA_BEAR CRW_PACK/default"}));
}

TEST_F(ArenaTest, PropsArePlacedAndRandomPropsDrawnOncePerEntry) {
    arena_.Crowd1 = arena_.Crowd2 = arena_.Crowd3 = AtomArray();
    arena_.Boss1 = arena_.Boss2 = arena_.Boss3 = AtomArray();
    arena_.Props = test_support::Atoms({"PRP_PILLAR", "ITM_GEM", "PRP_NONE"});
    // Three equal entries make each draw give an urn, so the three draws show up as instances 0, 1
    // and 2. Unlike the fixed pillar, a random prop asks for one spot only.
    arena_.PropsRandom = test_support::Atoms({"PRP_URN", "PRP_URN", "PRP_URN"});
    DbLocation* location = Build();
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"EXIT EXIT/default", "PRP_PILLAR PROPS/PRP_PILLAR",
                                        "PRP_PILLAR PRP_PILLAR/default", "PRP_URN PROPS/PRP_URN",
                                        "PRP_URN.1 PROPS/PRP_URN", "PRP_URN.2 PROPS/PRP_URN"}));
    // The props moved in; the gem, which is no prop, was made and left alone.
    EXPECT_EQ(location->Props.Count(), 4);
    for (DbObject* prop : location->Props)
        EXPECT_EQ(static_cast<DbProp*>(prop)->Location, location);
    // The count is asserted first because the next line reads element 0 of the same list.
    ASSERT_EQ(Instances("ITM_GEM"), 1);
    EXPECT_EQ(location->Props.IndexOf(DbInstancesOf(A("ITM_GEM"), false)[0]), -1);
}

}  // namespace
