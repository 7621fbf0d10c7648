/*
 * Checks how record names written as text become handles, paths and live records, and how records
 * are then filtered by kind and reported to players. Before each test the fixture reads two base
 * definitions, a guard whose Weapon refers to a knife, and the tests fetch live records of them by
 * id. The parsing tests work on handles alone, while the path tests follow reference fields from
 * one live record to the next. The last test installs a process-wide log hook and gathers its
 * calls in a file-level vector, so the fixture has to take the hook out again.
 */
#include "database/record_names.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/db_character.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_world.h"
#include "database/record_services.h"
#include "database/tests/registry_support.h"
#include "foundation/memory_stream.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// A generic template of the type with REFERENCE properties {field, id}.
struct Template : DbGenericGenerator {
    Template(const char* id, const char* type,
             std::initializer_list<std::pair<const char*, const char*>> references = {}) {
        SetId(A(id));
        Type = A(type);
        // Name and target go into parallel arrays: entry k of one belongs to entry k of the other,
        // so both must grow in the same step.
        for (const auto& [field, target] : references) {
            *ReferencePropertyName.AppendOne() = A(field);
            *ReferencePropertyValue.AppendOne() = A(target);
        }
    }
};

class RecordNamesTest : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        // The guard names its weapon by id, not by pointer, so it can stand before the knife in
        // the list that is read.
        Template guard("CHA_Guard", "character", {{"Weapon", "ITM_Knife"}});
        Template knife("ITM_Knife", "weapon");
        ASSERT_TRUE(ReadBaseDefinitions({&guard, &knife}));
    }
    void TearDown() override {
        RegistryFixture::TearDown();
        // The hook is shared by the whole process and the test's lambda appends to g_logged; left
        // in place, later tests would still call it.
        GetActionLogHooks().logToPlayer = nullptr;
    }

    // Repeated calls with the same id and number give the same record, which is why tests can
    // compare pointers against a fresh Live call.
    static DbObject* Live(const char* id, int32_t number = 0) {
        return DbFindOrCreate(ObjectHandle(A(id), number));
    }
};

TEST_F(RecordNamesTest, HandlesParseAsPrinted) {
    struct Case {
        const char* text;
        const char* id;
        int32_t number;
    };
    // The number is read from between the first dot and the next one, so "X.1.5" gives 1; a
    // missing or non-numeric number gives 0, and ".3" keeps its number without an id.
    const Case cases[] = {
        {"X", "X", 0},     {"X.12", "X", 12}, {"X.1.5", "X", 1}, {"X.", "X", 0},
        {"X.abc", "X", 0}, {".3", "", 3},     {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ObjectHandle handle = ParseObjectHandle(c.text);
        // An empty id must come back as the none atom, not as an interned empty string.
        EXPECT_EQ(handle.id, *c.id ? A(c.id) : Atom());
        EXPECT_EQ(handle.number, c.number);
    }
    for (const int32_t number : {0, 12}) {
        const ObjectHandle handle(A("CHA_Guard"), number);
        EXPECT_EQ(ParseObjectHandle(ObjectHandle::Format(handle.id, handle.number).CStr()), handle);
    }
}

TEST_F(RecordNamesTest, PathsSplitAtEveryAt) {
    // The doubled separator adds no empty part: two parts come out, and the ".2" stays with the
    // part it was written on.
    const ObjectHandleArray doubled = ParseRecordPath("CHA_Guard.2@@Weapon");
    ASSERT_EQ(doubled.Count(), 2);
    EXPECT_EQ(doubled[0], ObjectHandle(A("CHA_Guard"), 2));
    EXPECT_EQ(doubled[1], ObjectHandle(A("Weapon"), 0));
    EXPECT_EQ(ParseRecordPath("@Weapon@").Count(), 1);
    EXPECT_EQ(ParseRecordPath("").Count(), 0);
    EXPECT_EQ(ParseRecordPath("@@").Count(), 0);
}

TEST_F(RecordNamesTest, PathsWalkReferenceFields) {
    DbObject* guard = Live("CHA_Guard");
    DbObject* knife = Live("ITM_Knife");
    ASSERT_TRUE(guard && knife);
    // Without a start record the first part is a record id; with one, as in the guard cases below,
    // even the first part is a field name.
    EXPECT_EQ(ResolveRecordPath(nullptr, "CHA_Guard"), guard);
    EXPECT_EQ(ResolveRecordPath(nullptr, "CHA_Guard@Weapon"), knife);
    EXPECT_EQ(ResolveRecordPath(guard, "Weapon"), knife);
    EXPECT_EQ(ResolveRecordPath(guard, "@Weapon"), knife);
    EXPECT_EQ(ResolveRecordPath(guard, ""), guard);
    EXPECT_EQ(ResolveRecordPath(nullptr, "CHA_Guard@Shield"), nullptr);
    EXPECT_EQ(ResolveRecordPath(nullptr, "CHA_Nobody"), nullptr);

    // A missing numbered instance is made from its definition.
    DbObject* third = ResolveRecordPath(nullptr, "CHA_Guard.3");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->Number(), 3);
}

TEST_F(RecordNamesTest, PartialWalkTellsWhereItStopped) {
    DbObject* guard = Live("CHA_Guard");
    // Stale values go in so that the checks show both outputs are overwritten, also when there is
    // nothing to report.
    ObjectHandle first(A("stale"), 9);
    ObjectHandle second(A("stale"), 9);
    EXPECT_EQ(ResolveRecordPathPartial(nullptr, "CHA_Guard@Shield", first, second), guard);
    EXPECT_EQ(first.id, Atom());
    EXPECT_EQ(second, ObjectHandle(A("Shield"), 0));

    // Two parts are left over here, so the earlier one goes to `first` and the last to `second`;
    // with only one left, as above, it goes to `second` and `first` is none.
    EXPECT_EQ(ResolveRecordPathPartial(nullptr, "CHA_Guard@Shield@Rim.4", first, second), guard);
    EXPECT_EQ(first.id, A("Shield"));
    EXPECT_EQ(second, ObjectHandle(A("Rim"), 4));

    EXPECT_EQ(ResolveRecordPathPartial(nullptr, "CHA_Guard@Weapon", first, second),
              Live("ITM_Knife"));
    EXPECT_EQ(first.id, Atom());
    EXPECT_EQ(second, ObjectHandle(Atom(), 0));

    EXPECT_EQ(ResolveRecordPathPartial(nullptr, "CHA_Nobody", first, second), nullptr);
    EXPECT_EQ(second, ObjectHandle(A("CHA_Nobody"), 0));
}

TEST_F(RecordNamesTest, FindOnlyWalksMakeNoInstance) {
    DbObject* guard = Live("CHA_Guard");
    DbObject* knife = Live("ITM_Knife");
    const struct {
        const char* path;
        DbObject* start;
        DbObject* found;
    } cases[] = {
        {"CHA_Guard@Weapon", nullptr, knife},
        {"Weapon", guard, knife},
        {"CHA_Guard.4", nullptr, nullptr},
        {"CHA_Guard.4@Weapon", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ObjectHandleArray parts = ParseRecordPath(c.path);
        EXPECT_EQ(ResolveRecordPath(c.start, parts, RecordLookup::kFindOnly), c.found);
        Atom group(A("stale"));
        ObjectHandle link(A("stale"), 9);
        EXPECT_EQ(ResolveRecordPathPartial(c.start, parts, group, link, RecordLookup::kFindOnly),
                  c.found);
    }
    // Checked after the whole loop, because two of its paths name CHA_Guard.4 and neither may have
    // created it.
    EXPECT_EQ(DbFindObject(A("CHA_Guard"), 4), nullptr);
    // The default lookup makes the instance.
    ASSERT_NE(ResolveRecordPath(nullptr, ParseRecordPath("CHA_Guard.4")), nullptr);
    EXPECT_NE(DbFindObject(A("CHA_Guard"), 4), nullptr);
}

TEST_F(RecordNamesTest, FiltersSkipNullRecords) {
    RecordArray records;
    *records.AppendOne() = Live("CHA_Guard");
    *records.AppendOne() = nullptr;
    *records.AppendOne() = Live("ITM_Knife");

    AtomArray none;
    // An empty kind list matches nothing, so the opposite filter returns both real records and
    // still drops the null.
    EXPECT_EQ(FilterRecordsByKind(records, none).Count(), 0);
    EXPECT_EQ(FilterRecordsNotOfKind(records, none).Count(), 2);

    AtomArray items;
    *items.AppendOne() = A("item");  // a family
    const RecordArray found = FilterRecordsByKind(records, items);
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found[0], Live("ITM_Knife"));
    const RecordArray others = FilterRecordsNotOfKind(records, items);
    ASSERT_EQ(others.Count(), 1);
    EXPECT_EQ(others[0], Live("CHA_Guard"));
}

// The hook's lambda captures nothing, so it reports through this vector; the test clears it before
// each part whose calls it counts.
std::vector<DbObject*> g_logged;

TEST_F(RecordNamesTest, ActionLogReachesPlayersOnly) {
    GetActionLogHooks().logToPlayer = [](DbObject* player, DbObject* record, Atom word1, Atom,
                                         Atom word3) {
        EXPECT_EQ(record, Live("ITM_Knife"));
        EXPECT_EQ(word1, A("sys"));
        EXPECT_EQ(word3, A("CHA_Guard"));
        g_logged.push_back(player);
    };
    g_logged.clear();
    DbPlayer hero;
    DbPlayer friendOfHero;
    hero.SetId(A("CHA_00_Edrith"));
    LogActionToPlayers(Live("CHA_Guard"), Live("ITM_Knife"), A("sys"), A("started"),
                       A("CHA_Guard"));
    EXPECT_TRUE(g_logged.empty());
    LogActionToPlayers(&hero, Live("ITM_Knife"), A("sys"), A("started"), A("CHA_Guard"));
    EXPECT_EQ(g_logged, std::vector<DbObject*>{&hero});

    g_logged.clear();
    LogActionToPlayers(nullptr, Live("ITM_Knife"), A("sys"), A("started"),
                       A("CHA_Guard"));  // no game record: nobody
    EXPECT_TRUE(g_logged.empty());
    // Constructing the game makes it the current one, and a null player then means its Players,
    // called in list order.
    DbGame game;
    *game.Players.AppendOne() = &hero;
    *game.Players.AppendOne() = &friendOfHero;
    LogActionToPlayers(nullptr, Live("ITM_Knife"), A("sys"), A("started"), A("CHA_Guard"));
    EXPECT_EQ(g_logged, (std::vector<DbObject*>{&hero, &friendOfHero}));
}

}  // namespace
