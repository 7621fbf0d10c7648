/*
 * Exercises the common base of database records through small record classes whose field tables
 * are known in advance. Those tables drive the reflection calls, so the same rows decide what
 * saving, loading, copying, zeroing and forgetting a record touch. Body tests write a record into
 * a memory file, reopen it and load it into another record, often of a different class, to show
 * how fields are matched by name and kind. A logging proxy shows what a record passes on and in
 * which order. The scheduler and the text table are shared by the whole process, so tests that
 * fill them also empty them.
 */
#include "database/db_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_schema.h"
#include "database/routine_entry.h"
#include "database/routine_scheduler.h"
#include "database/routine_thread.h"
#include "database/tests/one_record_archive.h"
#include "database/tests/registry_support.h"
#include "database/text_table.h"
#include "foundation/memory_stream.h"
#include "testing/at_scope_end.h"
#include "testing/temp_folder.h"

namespace {

// Interns the text, so two calls with the same text give equal atoms and the checks can compare
// atoms instead of strings.
Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// A two-level example of the schema mechanism: a base with three fields and a
// class that continues its list.
class TestBase : public DbObject {
public:
    Atom GetKind() const override { return A("test_base"); }
    DB_SCHEMA_DECLARE();

    Atom name;
    int32_t count = 0;
    DbObject* link = nullptr;
};

// The row order gives the field index: Name is 0, Count is 1, Link is 2. The last column marks
// whether a field belongs to the definition or to the changing state, and save, load and copy
// choose fields by it.
const FieldRow TestBase::kFields[] = {
    DB_FIELD(TestBase, Atom, name, "Name", kDefinitionField),
    DB_FIELD(TestBase, Integer, count, "Count", kStateField),
    DB_FIELD(TestBase, Reference, link, "Link", kStateField),
};
// The second argument names the class whose list comes first. DbObject adds no fields, so TestBase
// has exactly its three rows.
DB_SCHEMA_DEFINE(TestBase, DbObject)

class TestDerived : public TestBase {
public:
    Atom GetKind() const override { return A("weapon"); }
    // The family differs from the kind "weapon", so tests can tell a match by kind from a match by
    // family.
    Atom GetFamily() const override { return A("item"); }
    DB_SCHEMA_DECLARE();

    FloatArray powers;
    RecordArray links;
    float weight = 0.0f;

private:
    Atom secret_;  // a private member reached through the class's own table
};

// These rows follow the three of TestBase, so Powers is 3, Secret 4, Links 5 and Weight 6. The
// index comes from the row order, not from the member order: secret_ is declared last but sits
// second here.
const FieldRow TestDerived::kFields[] = {
    DB_FIELD(TestDerived, Floats, powers, "Powers", kDefinitionField),
    DB_FIELD(TestDerived, Atom, secret_, "Secret", kDefinitionField),
    DB_FIELD(TestDerived, References, links, "Links", kStateField),
    DB_FIELD(TestDerived, Float, weight, "Weight", kStateField),
};
DB_SCHEMA_DEFINE(TestDerived, TestBase)

// A record that takes a file-local table and lists a field of another kind
// under a name TestBase uses ("Count" as FLOAT).
class TestOther : public DbObject {
public:
    DB_SCHEMA_DECLARE();
    float count = 0.0f;
    Atom name;
};

// Name is a state field here, while TestBase lists it as a definition field. The loading tests use
// this difference as well as the FLOAT "Count".
const FieldRow kOtherRows[] = {
    DB_FIELD(TestOther, Float, count, "Count", kStateField),
    DB_FIELD(TestOther, Atom, name, "Name", kStateField),
};
// The third argument gives the table to use, so this class needs no kFields of its own.
DB_SCHEMA_DEFINE(TestOther, DbObject, kOtherRows)

// A proxy that records what the record asks of it.
class FakeProxy : public RecordProxy {
public:
    // The log is borrowed. It must outlive the proxy, because the destructor still writes to it.
    explicit FakeProxy(std::vector<std::string>* log) : log_(log) {}
    ~FakeProxy() override { log_->push_back("deleted"); }

    // Answers with views bound to the proxy's own members. "icon" is not among the variables, so a
    // lookup of it has to go on to GetIcon.
    TypedValue FindVariable(Atom name) override {
        if (name == A("$")) return TypedValue::BindAtom(&dollar);
        if (name == A("mood")) return TypedValue::BindAtom(&mood);
        if (name == A("speed")) return TypedValue::BindFloat(&speed);
        return TypedValue();
    }
    // Logs each write but keeps a value just for "$", the variable that FireEventWith sets and
    // puts back.
    void SetVarAtom(Atom name, Atom value) override {
        log_->push_back(std::string("atom ") + name.Text() + "=" + value.Text());
        if (name == A("$")) dollar = value;
    }
    // Reads the record's id for the log, so it needs a record that is not null. It leaves the
    // dollar member as it was.
    void SetVarReference(Atom name, DbObject* record) override {
        log_->push_back(std::string("ref ") + name.Text() + "=" + record->Id().Text());
    }
    bool FireEvent(Atom event, Atom, float) override {
        log_->push_back(std::string("fire ") + event.Text());
        return true;
    }
    Atom GetIcon(Atom name) override { return name == A("icon") ? A("ICO_Default") : Atom(); }
    bool IsHidden() override { return true; }
    void LeaveSpot() override { log_->push_back("leave"); }
    void TakeSpot(Atom, Atom, int32_t index) override {
        log_->push_back("take " + std::to_string(index));
    }
    void ApplyPlacement() override { log_->push_back("place"); }
    // Reads the first argument without checking the count, so callers must pass at least one. The
    // atom between the command word and the arguments is not logged.
    bool RunCommand(Atom word, Atom, TypedValueArray arguments, int32_t extra) override {
        log_->push_back(std::string("run ") + word.Text() + " " + arguments[0].ToAtom().Text() +
                        " " + std::to_string(extra));
        return true;
    }

    // The value FireEventWith is expected to put back once the event has fired.
    Atom dollar = A("before");
    Atom mood = A("grim");
    // Negative with a fraction above one half, so the integer read tells truncation (-2) from
    // rounding or flooring (-3).
    float speed = -2.7f;

private:
    std::vector<std::string>* log_;
};

// Has no setup of its own, so each test that changes process-wide state must restore it itself.
class DbRootTest : public ::testing::Test {};

TEST_F(DbRootTest, SchemaContinuesTheBaseList) {
    TestDerived record;
    // Three fields from TestBase and four of its own.
    ASSERT_EQ(record.GetFieldCount(), 7);
    const char* names[] = {"Name", "Count", "Link", "Powers", "Secret", "Links", "Weight"};
    const int32_t kinds[] = {kTypeAtom, kTypeInteger,    kTypeReference, kTypeFloats,
                             kTypeAtom, kTypeReferences, kTypeFloat};
    const bool definition[] = {true, false, false, true, true, false, false};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(record.GetFieldName(i), A(names[i]));
        EXPECT_EQ(record.GetField(i).kind, kinds[i]);
        EXPECT_EQ(record.IsDefinitionField(i), definition[i]);
    }
    // The views point into the record.
    EXPECT_EQ(record.GetField(1).address, &record.count);
    EXPECT_EQ(record.GetField(6).address, &record.weight);

    // Just below the range, just past the last index 6, and far outside. A bad index must give an
    // empty answer rather than read past the table.
    for (int32_t bad : {-1, 7, 1000}) {
        EXPECT_EQ(record.GetField(bad).kind, kTypeInvalid);
        EXPECT_EQ(record.GetField(bad).address, nullptr);
        EXPECT_EQ(record.GetFieldName(bad), Atom());
        EXPECT_FALSE(record.IsDefinitionField(bad));
    }
    TestBase base;
    EXPECT_EQ(base.GetFieldCount(), 3);
    // Index 3 is Powers in TestDerived but past the end here: the derived list must not leak into
    // the base class's list.
    EXPECT_EQ(base.GetField(3).kind, kTypeInvalid);
}

TEST_F(DbRootTest, RootOperationsAnswerTheirDefaults) {
    DbRoot root;
    EXPECT_EQ(root.GetKind(), Atom());
    EXPECT_EQ(root.GetFamily(), Atom());
    EXPECT_EQ(root.GetFieldCount(), 0);
    EXPECT_FALSE(root.IsTransient());
    EXPECT_FALSE(root.Invalidate());
    EXPECT_EQ(root.Id(), Atom());
    EXPECT_EQ(root.Number(), 0);

    DbObject record;
    EXPECT_EQ(record.GetFamily(), A("object"));
    // DbObject has no fields, so even index 0 is out of range.
    EXPECT_EQ(record.GetField(0).kind, kTypeInvalid);
    EXPECT_EQ(record.GetReservedRecord(), nullptr);
    EXPECT_EQ(record.GetDescriptionKey(0), Atom());
    // Without a routine table the table's share of the size is 4; the check with a table below
    // replaces that 4 with the size of the block.
    EXPECT_EQ(record.BaseSize(), static_cast<int32_t>(sizeof(DbObject)) + 4 + 76);

    // A routine table counts its block: the header and its granules of entries.
    record.SetId(A("PRP_Clock"));
    RoutineTable routines;
    routines.AppendOne()->key = A("tick");
    SetRoutineTable(&record, routines);
    // Counts granules rather than entries, so the size follows the room the table holds and not
    // just the one entry in use.
    const int32_t table = 20 + routines.Granules() * static_cast<int32_t>(sizeof(RoutineEntry));
    EXPECT_EQ(record.BaseSize(), static_cast<int32_t>(sizeof(DbObject)) + table + 76);
}

// A record without a proxy must accept each forwarded call and give a neutral answer: false, zero,
// null or the empty atom.
TEST_F(DbRootTest, WithoutAProxyForwardersAreQuiet) {
    DbObject record;
    record.SetId(A("CHA_Nobody"));
    EXPECT_FALSE(record.FireEvent(A("Death"), A("ON")));
    EXPECT_FALSE(record.FireEventWith(A("Death"), A("ON"), &record));
    EXPECT_EQ(record.GetVarAtomOrIcon(A("icon")), Atom());
    EXPECT_FALSE(record.IsProxyHidden());
    EXPECT_EQ(record.GetRoutineListCount(), 0);
    EXPECT_EQ(record.GetRoutineList(0), nullptr);
    EXPECT_EQ(record.GetRoutineListName(0), Atom());
    EXPECT_FALSE(record.RunProxyCommandAtom(A("PLAY"), A("x"), A("y")));
    // A failed read must leave the caller's variable alone, so it starts at a value other than
    // zero.
    float f = 1.0f;
    EXPECT_FALSE(record.GetVarFloat(A("speed"), f));
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(record.MakeRoutineThread(A("main")), nullptr);
    // "ICON" is a known query even without a proxy, so it gives an ATOM value that holds the empty
    // atom. The lower-case word is not known and gives an invalid value: query names are
    // case-sensitive.
    const TypedValue icon = record.ScriptQuery(A("ICON"), TypedValueArray(), nullptr);
    ASSERT_EQ(icon.kind, kTypeAtom);
    EXPECT_EQ(*icon.AsAtom(), Atom());
    EXPECT_EQ(record.ScriptQuery(A("icon"), TypedValueArray(), nullptr).kind, kTypeInvalid);
    // These calls return nothing to check; the test is that they come back without a proxy to
    // serve them.
    record.UpdateProxy(0);
    record.TakeSpot(A("g"), A("n"), 1);
    record.UnlinkRecord(&record);
}

TEST_F(DbRootTest, ForwardersReachTheProxy) {
    // Declared outside the inner block because the proxy writes its last entries while the record
    // is being destroyed at the end of that block.
    std::vector<std::string> log;
    {
        DbObject record;
        record.SetId(A("PRP_Door"));
        // The record takes ownership of the proxy and deletes it in its destructor, so the test
        // must not delete it.
        record.SetProxy(new FakeProxy(&log));
        DbObject other;
        other.SetId(A("CHA_Hero"));

        // The proxy answers true where a record without one answers false, so the answer must have
        // come from the proxy.
        EXPECT_TRUE(record.IsProxyHidden());
        EXPECT_EQ(record.GetVarAtomOrIcon(A("mood")), A("grim"));          // an ATOM variable wins
        EXPECT_EQ(record.GetVarAtomOrIcon(A("speed")), A("ICO_Default"));  // not an ATOM
        int32_t i = 0;
        // An integer read converts the FLOAT -2.7 to -2, while the atom read below refuses a
        // variable of another kind.
        EXPECT_TRUE(record.GetVarInt(A("speed"), i));
        EXPECT_EQ(i, -2);
        Atom atom;
        EXPECT_FALSE(record.GetVarAtom(A("speed"), atom));
        EXPECT_EQ(*record.ScriptQuery(A("ICON"), TypedValueArray(), nullptr).AsAtom(),
                  A("ICO_Default"));

        log.clear();
        // "$" holds the other record while the event fires, and gets its earlier value back
        // afterwards. Handlers can thus read "$" as the partner, and nested use does not lose the
        // outer value.
        EXPECT_TRUE(record.FireEventWith(A("Open"), A("ON"), &other));
        EXPECT_EQ(log, (std::vector<std::string>{"ref $=CHA_Hero", "fire Open", "atom $=before"}));

        log.clear();
        // One call on the record becomes two on the proxy: take the spot, then apply the
        // placement.
        record.TakeSpot(A("group"), A("name"), 4);
        // The last atom arrives as the first entry of the argument array, and the extra number is
        // -1.
        EXPECT_TRUE(record.RunProxyCommandAtom(A("PLAY"), A("sub"), A("Idle")));
        // With a number set, the record's name in a variable becomes id, dot and number:
        // "CHA_Hero.3".
        other.SetNumber(3);
        record.SetVarRecordName(A("who"), &other);
        EXPECT_EQ(log, (std::vector<std::string>{"take 4", "place", "run PLAY Idle -1",
                                                 "atom who=CHA_Hero.3"}));
        // Emptied so that the check after the block sees just what the destructors log. The other
        // record has no proxy and adds nothing.
        log.clear();
    }
    // The record's destructor makes its proxy leave its spot, then deletes it.
    EXPECT_EQ(log, (std::vector<std::string>{"leave", "deleted"}));
}

TEST_F(DbRootTest, MatchesAnyKindTriesKindIdAndFamily) {
    TestDerived record;
    record.SetId(A("ITM_Blade"));
    AtomArray kinds;
    // An empty list matches nothing; it does not mean "any kind".
    EXPECT_FALSE(record.MatchesAnyKind(kinds));
    kinds = AtomArray(1);
    kinds[0] = A("ITM_Blade");
    EXPECT_TRUE(record.MatchesAnyKind(kinds));
    kinds[0] = A("item");
    EXPECT_TRUE(record.MatchesAnyKind(kinds));
    kinds[0] = A("weapon");
    EXPECT_TRUE(record.MatchesAnyKind(kinds));
    kinds[0] = A("potion");
    EXPECT_FALSE(record.MatchesAnyKind(kinds));
}

TEST_F(DbRootTest, FindScriptMethodKnowsItsNamesInOrder) {
    DbObject record;
    // Pairs a script name with the method expected for it. "Run" and "runs" show that the match is
    // case-sensitive and needs the whole name, not a prefix.
    struct Case {
        const char* name;
        ScriptMethod method;
    };
    const Case cases[] = {
        {"run", &DbObject::ScriptRun},
        {"end", &DbObject::ScriptEnd},
        {"wait", &DbObject::ScriptWait},
        {"destroy", &DbObject::ScriptNothing},
        {"isType", &DbObject::ScriptNothing},
        {"isName", &DbObject::ScriptNothing},
        {"isInterface", &DbObject::ScriptNothing},
        {"is", &DbObject::ScriptNothing},
        {"Run", nullptr},
        {"runs", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(record.FindScriptMethod(A(c.name)), c.method);
    }
    // ScriptNothing answers false and works without a thread, since null is passed for it.
    EXPECT_FALSE(DbObject::ScriptNothing(nullptr, &record, TypedValueArray()));
}

TEST_F(DbRootTest, RoutineMethodsDriveTheScheduler) {
    RoutineScheduler& scheduler = GetRoutineScheduler();
    // Empties the shared scheduler however the test ends, also when a failed ASSERT returns early,
    // so no routine is left for the next test.
    const test_support::AtScopeEnd clear([] { GetRoutineScheduler().Clear(); });
    // Both records get the same two routines, so a result that differs between them comes from the
    // record and not from its table.
    RoutineTable routines(2);
    routines[0].key = A("self");
    routines[1].key = A("patrol");
    DbObject me;
    DbObject other;
    SetRoutineTable(&me, routines);
    SetRoutineTable(&other, routines);
    // The routine "self" of my record calls the methods.
    const std::unique_ptr<ScriptRoutineThread> caller(DbStartRoutine(&me, A("self")));
    ASSERT_NE(caller, nullptr);
    // The arguments are bound by address, so these variables must live as long as the argument
    // arrays that point at them.
    Atom self = A("self");
    Atom patrol = A("patrol");
    int32_t zero = 0;
    int32_t three = 3;
    TypedValueArray none;
    TypedValueArray argSelf(1);
    argSelf[0] = TypedValue::BindAtom(&self);
    TypedValueArray argPatrol(1);
    argPatrol[0] = TypedValue::BindAtom(&patrol);
    TypedValueArray argZero(1);
    argZero[0] = TypedValue::BindInteger(&zero);
    TypedValueArray argThree(1);
    argThree[0] = TypedValue::BindInteger(&three);

    // The count goes to 1 here and to 2 when ScriptRun starts "patrol" on the other record. A run
    // without arguments succeeds but leaves it at 2.
    scheduler.Start(&me, A("patrol"));
    EXPECT_TRUE(DbObject::ScriptRun(caller.get(), &other, argPatrol));
    EXPECT_NE(scheduler.Find(&other, A("patrol")), nullptr);
    EXPECT_TRUE(DbObject::ScriptRun(caller.get(), &other, none));  // nothing to start
    EXPECT_EQ(scheduler.Count(), 2);
    // "end" on its own record: itself (no argument or its own key) ends the caller
    // and stops nothing; another key stops that routine.
    EXPECT_FALSE(DbObject::ScriptEnd(caller.get(), &me, none));
    EXPECT_FALSE(DbObject::ScriptEnd(caller.get(), &me, argSelf));
    EXPECT_EQ(scheduler.Count(), 2);
    // Removes "patrol" of this record, leaving 1. Starting "self" on the other record makes 2
    // again, ending its "patrol" gives 1, and ending without a name gives 0.
    EXPECT_TRUE(DbObject::ScriptEnd(caller.get(), &me, argPatrol));
    EXPECT_EQ(scheduler.Find(&me, A("patrol")), nullptr);
    // "end" on another record: the routine named, or every routine of it.
    scheduler.Start(&other, A("self"));
    EXPECT_TRUE(DbObject::ScriptEnd(caller.get(), &other, argPatrol));
    EXPECT_EQ(scheduler.Find(&other, A("patrol")), nullptr);
    EXPECT_NE(scheduler.Find(&other, A("self")), nullptr);
    EXPECT_TRUE(DbObject::ScriptEnd(caller.get(), &other, none));
    EXPECT_EQ(scheduler.Count(), 0);
    // "wait": one tick without an argument; 0 keeps the wait.
    EXPECT_TRUE(DbObject::ScriptWait(caller.get(), &me, none));
    EXPECT_EQ(caller->Wait(), 1);
    EXPECT_TRUE(DbObject::ScriptWait(caller.get(), &me, argZero));
    EXPECT_EQ(caller->Wait(), 1);
    EXPECT_TRUE(DbObject::ScriptWait(caller.get(), &me, argThree));
    EXPECT_EQ(caller->Wait(), 3);
    EXPECT_TRUE(DbObject::ScriptWait(nullptr, &me, argThree));  // no thread: nothing
}

// The name key's first text of the game's text table; a key the table does
// not translate shows its own text.
TEST_F(DbRootTest, DisplayNameComesFromTheTextTable) {
    // The table is shared by the process, so it must be empty for the key to show its own text.
    TextTable::Global().Clear();
    DbObject record;
    record.SetId(A("CHA_Edrith"));
    SharedString none = record.GetDisplayName();
    // The count includes the closing zero: ten characters and one more make 11.
    EXPECT_EQ(none.Count(), 11);
    EXPECT_STREQ(none.CStr(), "CHA_Edrith");

    test_support::TempFolder folder;
    // The key gets two texts, so the check below shows that the first one is taken and not the
    // last.
    TextTableEntryArray entries;
    TextTableEntry* entry = entries.AppendOne();
    entry->key = A("CHA_Edrith");
    *entry->texts.AppendOne() = SharedString("Edrith");
    *entry->texts.AppendOne() = SharedString("the second text");
    const std::string path = folder.File("duskwold.hxs");
    ASSERT_TRUE(WriteTextTableFile(path.c_str(), entries));
    ASSERT_TRUE(LoadTextTable(path.c_str()));
    EXPECT_STREQ(record.GetDisplayName().CStr(), "Edrith");
    // Removes the translation again, so later tests see untranslated keys.
    TextTable::Global().Clear();
}

// Covers the three places that can hold a record: a single reference, an array of references and
// the dependents.
TEST_F(DbRootTest, ForgetRecordClearsEveryReference) {
    TestDerived record;
    DbObject going;
    DbObject staying;
    record.link = &going;
    record.links = RecordArray(5);
    // The record to forget stands first and twice in a row at 2 and 3. Removing an entry moves the
    // next one into its place, so a loop that steps on too early would leave one behind. Of five
    // entries, the two others stay.
    record.links[0] = &going;
    record.links[1] = &staying;
    record.links[2] = &going;
    record.links[3] = &going;
    record.links[4] = &staying;
    // AppendOne returns the address of the new slot, and the index 0 writes the reference into it.
    record.Dependents().AppendOne()[0] = &going;
    record.ForgetRecord(&going);
    EXPECT_EQ(record.link, nullptr);
    ASSERT_EQ(record.links.Count(), 2);
    EXPECT_EQ(record.links[0], &staying);
    EXPECT_EQ(record.links[1], &staying);
    EXPECT_EQ(record.Dependents().Count(), 0);
}

// INTEGER and FLOAT fields go to zero whether they come from the base or the derived list; an atom
// keeps its value.
TEST_F(DbRootTest, ZeroNumberFieldsTouchesOnlyNumbers) {
    TestDerived record;
    record.count = 7;
    record.weight = 2.5f;
    record.name = A("kept");
    record.ZeroNumberFields();
    EXPECT_EQ(record.count, 0);
    EXPECT_EQ(record.weight, 0.0f);
    EXPECT_EQ(record.name, A("kept"));
}

// Saves a record's body into one archive record and opens it for reading.
void SaveBody(DbRoot& record, bool full, MemoryStream& file, Archive& in) {
    OpenOneRecord(file, in, [&](Archive& out) { ASSERT_TRUE(record.Save(out, full)); });
}

TEST_F(DbRootTest, BodyRoundTripsByNameAndKind) {
    TestDerived saved;
    saved.name = A("Definition");
    saved.count = 12;
    saved.weight = 1.25f;
    saved.powers = FloatArray(1);
    saved.powers[0] = 3.0f;
    // The flag has no row in the field table; it travels in the flags at the start of the body.
    saved.SetFlagB(true);

    {
        // State only: the definition fields keep what the loading record has.
        MemoryStream file;
        Archive in;
        SaveBody(saved, false, file, in);
        TestDerived loaded;
        loaded.name = A("FromDefinition");
        // The load would accept definition fields, but the state-only body holds none, so the name
        // set before stays.
        ASSERT_TRUE(loaded.Load(in, true));
        EXPECT_EQ(loaded.count, 12);
        EXPECT_EQ(loaded.weight, 1.25f);
        EXPECT_EQ(loaded.name, A("FromDefinition"));
        EXPECT_TRUE(loaded.GetFlagB());
        EXPECT_FALSE(loaded.IsGenerated());
    }
    {
        // A generated record carries its definition fields too.
        saved.SetGenerated(true);
        MemoryStream file;
        Archive in;
        SaveBody(saved, false, file, in);
        TestDerived loaded;
        // The load asks for state only, yet Name and Powers arrive. The loading record was not
        // marked as generated, so the mark stored in the body must take effect before the fields
        // are read.
        ASSERT_TRUE(loaded.Load(in, false));
        EXPECT_EQ(loaded.name, A("Definition"));
        ASSERT_EQ(loaded.powers.Count(), 1);
        EXPECT_EQ(loaded.powers[0], 3.0f);
    }
    {
        // "Count" stored as INTEGER is skipped by a class that holds it as FLOAT;
        // the field after it still loads.
        MemoryStream file;
        Archive in;
        SaveBody(saved, true, file, in);
        TestOther other;
        // Neither zero nor the stored 12, so the check shows that the member was not written at
        // all, neither converted nor cleared.
        other.count = 0.5f;
        ASSERT_TRUE(other.Load(in, true));
        EXPECT_EQ(other.count, 0.5f);
        EXPECT_EQ(other.name, A("Definition"));
    }
}

// A class that repeats names of its base's fields: "Count" as FLOAT and
// "Name" as a state field.
class TestRepeated : public TestBase {
public:
    DB_SCHEMA_DECLARE();
    float countAgain = 0.0f;
    Atom nameAgain;
};

// These rows get the indexes 3 and 4, behind the base's Name, Count and Link. A lookup must
// therefore not stop at the first equal name when that field cannot take the value.
const FieldRow TestRepeated::kFields[] = {
    DB_FIELD(TestRepeated, Float, countAgain, "Count", kStateField),
    DB_FIELD(TestRepeated, Atom, nameAgain, "Name", kStateField),
};
DB_SCHEMA_DEFINE(TestRepeated, TestBase)

TEST_F(DbRootTest, RepeatedFieldNamesLoadIntoTheFirstFieldThatTakesTheValue) {
    // The stored "Count" (INTEGER) goes to the base's field, the stored FLOAT
    // "Count" of the writer to the later one; the definition field "Name" is
    // passed over by a state-only load, so the later state field takes it.
    TestOther writer;  // "Count" as FLOAT, "Name" as a state field
    writer.count = 2.5f;
    writer.name = A("Stored");
    MemoryStream file;
    Archive in;
    SaveBody(writer, false, file, in);
    TestRepeated loaded;
    // Preset, so the test can see that the passed-over field is not even cleared.
    loaded.name = A("Kept");
    ASSERT_TRUE(loaded.Load(in, false));
    EXPECT_EQ(loaded.countAgain, 2.5f);
    EXPECT_EQ(loaded.count, 0);
    EXPECT_EQ(loaded.name, A("Kept"));
    EXPECT_EQ(loaded.nameAgain, A("Stored"));

    // With the definition fields, the first "Name" takes it.
    MemoryStream fullFile;
    Archive fullIn;
    // TestOther has no definition fields, so the full save stores the same two fields as before.
    // The difference comes from the load, which now lets the base's definition field Name take the
    // value.
    SaveBody(writer, true, fullFile, fullIn);
    TestRepeated full;
    ASSERT_TRUE(full.Load(fullIn, true));
    EXPECT_EQ(full.name, A("Stored"));
    EXPECT_FALSE(full.nameAgain.IsValid());

    // A stored INTEGER "Count" goes to the base's INTEGER field.
    TestBase base;
    base.count = 7;
    MemoryStream baseFile;
    Archive baseIn;
    SaveBody(base, true, baseFile, baseIn);
    // The base's Count comes first and its kind fits, so the later FLOAT field stays at zero.
    TestRepeated fromBase;
    ASSERT_TRUE(fromBase.Load(baseIn, true));
    EXPECT_EQ(fromBase.count, 7);
    EXPECT_EQ(fromBase.countAgain, 0.0f);
}

TEST_F(DbRootTest, RecordsOfSeveralClassesLoadedByTurnsEachFindTheirOwnFields) {
    // The fields of a class are looked up once per class: records of classes
    // that share field names, loaded one after another by turns, each fill
    // their own members and zero their own numbers.
    TestDerived writer;
    writer.name = A("Turns");
    writer.count = 9;
    writer.weight = 4.5f;
    // More than one turn is needed: the first may fill what is kept for a class, and the later
    // ones must find it unmixed with the other classes' fields.
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        MemoryStream derivedFile;
        Archive derivedIn;
        SaveBody(writer, true, derivedFile, derivedIn);
        TestDerived derived;
        // Set to a value other than zero, so that zeroing has a visible effect before the load
        // fills the member.
        derived.weight = 1.0f;
        derived.ZeroNumberFields();
        EXPECT_EQ(derived.weight, 0.0f);
        ASSERT_TRUE(derived.Load(derivedIn, true));
        EXPECT_EQ(derived.count, 9);
        EXPECT_EQ(derived.weight, 4.5f);
        EXPECT_EQ(derived.name, A("Turns"));

        MemoryStream otherFile;
        Archive otherIn;
        SaveBody(writer, true, otherFile, otherIn);
        TestOther other;  // "Count" as FLOAT: the stored INTEGER is skipped
        other.count = 0.75f;
        ASSERT_TRUE(other.Load(otherIn, true));
        EXPECT_EQ(other.count, 0.75f);
        EXPECT_EQ(other.name, A("Turns"));
        other.ZeroNumberFields();
        EXPECT_EQ(other.count, 0.0f);

        MemoryStream repeatedFile;
        Archive repeatedIn;
        SaveBody(writer, true, repeatedFile, repeatedIn);
        TestRepeated repeated;
        // The stored INTEGER 9 fits the inherited count, and the FLOAT field of the same name must
        // stay at zero.
        ASSERT_TRUE(repeated.Load(repeatedIn, true));
        EXPECT_EQ(repeated.count, 9);
        EXPECT_EQ(repeated.countAgain, 0.0f);
        EXPECT_EQ(repeated.name, A("Turns"));
    }
}

// A TestBase that counts its after-create calls.
class CountingRecord : public TestBase {
public:
    void OnInstantiated() override { ++created; }
    int created = 0;
};

TEST_F(DbRootTest, DamagedFieldRecordFailsTheLoad) {
    // A good "Count" field, then what follows it inside the body.
    struct Case {
        const char* label;
        void (*tail)(Archive& out);
    };
    const Case cases[] = {
        {"end offset before its own header",
         [](Archive& out) {
             // An end offset of 0 would send the reader back to the start of the file, so
             // following it could repeat the same data without end.
             out.WriteInt32(0);
             out.WriteAtom(A("Link"));
             out.WriteInt32(0);
             out.WriteInt32(kTypeReference);
         }},
        {"end offset beyond the body",
         [](Archive& out) {
             // 1 << 20 is 1,048,576, far past the few bytes this body holds.
             out.WriteInt32(1 << 20);
             out.WriteAtom(A("Link"));
             out.WriteInt32(0);
             out.WriteInt32(kTypeReference);
         }},
        {"a header cut short", [](Archive& out) { out.WriteInt32(77); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryStream file;
        Archive out;
        out.BeginWrite(file);
        ArchiveRecord body;
        out.BeginRecord(body);
        // Zero means neither generated nor flag B.
        out.WriteInt32(0);  // flags
        ArchiveRecord field;
        field.id = A("Count");
        field.extra = kTypeInteger;
        out.BeginRecord(field);
        out.WriteInt32(12);
        out.EndRecord(field);
        c.tail(out);
        // The outer record is closed properly, so its own bounds are right and the damage lies
        // inside it.
        out.EndRecord(body);
        out.FinishWrite();
        file.Seek(0);
        Archive in;
        ASSERT_TRUE(in.OpenRead(file));
        ArchiveRecord read;
        // Load expects the archive to stand inside the body, so the outer record is opened first.
        ASSERT_TRUE(in.BeginRecord(read));

        CountingRecord loaded;
        EXPECT_FALSE(loaded.Load(in, true));
        EXPECT_EQ(loaded.count, 12);   // what was read before stays
        EXPECT_EQ(loaded.created, 0);  // the after-create step does not run
    }
}

TEST_F(DbRootTest, CopyFieldsSelectsDefinitionAndState) {
    TestDerived from;
    from.name = A("Def");
    from.count = 3;
    from.powers = FloatArray(2);
    TestDerived to;
    // Asks for definition without state: Name and Powers are copied while Count stays 0 although
    // the source has 3.
    to.CopyFields(from, true, false);
    EXPECT_EQ(to.name, A("Def"));
    EXPECT_EQ(to.count, 0);
    EXPECT_EQ(to.powers.Count(), 2);
    // The array must be a copy of its own; with shared storage a change to one record would show
    // in the other.
    EXPECT_FALSE(to.powers.SharesWith(from.powers));

    TestOther other;
    other.name = A("Other");
    other.count = 9.0f;
    TestBase base;
    // Works between classes that share no table. The FLOAT 9 is not converted to the INTEGER
    // field, which stays 0.
    base.CopyFieldsByName(other, true, true);  // Name matches, Count is another kind
    EXPECT_EQ(base.name, A("Other"));
    EXPECT_EQ(base.count, 0);
}

TEST_F(DbRootTest, KindTestsCompareKindOrFamily) {
    TestDerived weapon;  // kind "weapon", family "item"
    TestBase plain;      // kind "test_base", family "object"
    // Matches by kind, and the next line by family. The plain record matches neither, and a null
    // record gives false or null instead of being read.
    EXPECT_TRUE(IsWeapon(&weapon));
    EXPECT_TRUE(IsItem(&weapon));
    EXPECT_FALSE(IsCharacter(&weapon));
    EXPECT_FALSE(IsWeapon(&plain));
    EXPECT_FALSE(IsWeapon(nullptr));
    EXPECT_EQ(AsShop(&plain), nullptr);
    EXPECT_EQ(AsStrike(nullptr), nullptr);
    // A record that was given no id compares equal to the empty atom.
    EXPECT_TRUE(ObjectPtr(&weapon).IdIs(Atom()));
}

// A class with a field of every kind, behind TestBase's three.
class TestEveryKind : public TestBase {
public:
    DB_SCHEMA_DECLARE();
    IntArray integers;
    FloatArray floats;
    AtomArray atoms;
    RecordArray records;
    float real = 0.0f;
    Atom word;
    DbObject* other = nullptr;
    int32_t number = 0;
};

// Integers is a definition field, so a state-only save leaves it out together with the inherited
// Name. The other rows are state, one for each remaining kind.
const FieldRow TestEveryKind::kFields[] = {
    DB_FIELD(TestEveryKind, Integers, integers, "Integers", kDefinitionField),
    DB_FIELD(TestEveryKind, Floats, floats, "Floats", kStateField),
    DB_FIELD(TestEveryKind, Atoms, atoms, "Atoms", kStateField),
    DB_FIELD(TestEveryKind, References, records, "Records", kStateField),
    DB_FIELD(TestEveryKind, Float, real, "Real", kStateField),
    DB_FIELD(TestEveryKind, Atom, word, "Word", kStateField),
    DB_FIELD(TestEveryKind, Reference, other, "Other", kStateField),
    DB_FIELD(TestEveryKind, Integer, number, "Number", kStateField),
};
DB_SCHEMA_DEFINE(TestEveryKind, TestBase)

// The record's body as a record of its fields, written field by field
// through the reflection calls and the general primitives.
std::vector<uint8_t> BodyFieldByField(DbRoot& record, bool full) {
    MemoryStream file;
    Archive out;
    out.BeginWrite(file);
    ArchiveRecord outer;
    out.BeginRecord(outer);
    // Bit 1 marks a generated record and bit 2 flag B, so a record with both writes 3.
    out.WriteInt32((record.IsGenerated() ? 1 : 0) | (record.GetFlagB() ? 2 : 0));
    for (int32_t i = 0; i < record.GetFieldCount(); ++i) {
        // A definition field is written when the save is full or the record is generated; state
        // fields are written in each case.
        if (record.IsDefinitionField(i) && !(full || record.IsGenerated())) continue;
        const TypedValue field = record.GetField(i);
        // The header carries the field's name as its id and its kind as the extra number, which
        // lets a loader match or skip the field without knowing the class.
        ArchiveRecord header{record.GetFieldName(i), 0, field.kind};
        out.BeginRecord(header);
        field.Write(out);
        out.EndRecord(header);
    }
    out.EndRecord(outer);
    out.FinishWrite();
    const PageBuffer& bytes = file.Bytes();
    // Copies the bytes out, because the memory file ends with this function.
    return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Count());
}

// Uses the same outer record and finishing steps as the field-by-field version, so a difference in
// the bytes can come only from Save.
std::vector<uint8_t> BodyBySave(DbRoot& record, bool full) {
    MemoryStream file;
    Archive out;
    out.BeginWrite(file);
    ArchiveRecord outer;
    out.BeginRecord(outer);
    EXPECT_TRUE(record.Save(out, full));
    out.EndRecord(outer);
    out.FinishWrite();
    const PageBuffer& bytes = file.Bytes();
    return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Count());
}

// Save writes most fields' records in one step each: the file (body and atom
// table, whose order follows the first use of each atom) is the one the
// general writes give, for every kind, empty and full arrays, and each form of
// a reference (none, a record, a record of negative number).
TEST_F(DbRootTest, SaveWritesTheBytesOfTheFieldByFieldWrites) {
    TestBase target;
    target.SetId(A("SaveTarget_Record"));
    target.SetNumber(3);
    TestBase unnumbered;
    unnumbered.SetId(A("SaveTarget_Unnumbered"));
    // A negative number is a form of its own in a stored reference, apart from no record and a
    // record numbered 3.
    unnumbered.SetNumber(-4);

    TestEveryKind record;
    record.name = A("SaveKinds_Name");
    record.count = -7;
    record.integers = IntArray(3);
    for (int i = 0; i < 3; ++i)
        record.integers[i] = 1000 * i - 1;
    record.atoms = AtomArray(2);
    record.atoms[0] = A("SaveKinds_ListedAtom");
    // The empty atom inside a list must be stored like the general write stores it.
    record.atoms[1] = Atom();
    record.records = RecordArray(3);
    // Entry 1 is not assigned, so the list has a gap between two records.
    record.records[0] = &target;
    record.records[2] = &unnumbered;
    record.real = -0.375f;
    record.word = A("SaveKinds_Word");
    record.number = 123456789;

    struct Case {
        const char* what;
        DbObject* link;
        DbObject* other;
        int floats;
        bool generated;
        bool full;
    };
    // Between them the cases give the flags 0, 2 and 1, since flag B follows full below. The first
    // leaves Name and Integers out, the second writes them because the save is full, the third
    // because the record is generated.
    const Case cases[] = {
        {"no references, no floats", nullptr, nullptr, 0, false, false},
        {"a record and one of negative number", &target, &unnumbered, 2, false, true},
        {"generated: definition fields too", &unnumbered, &target, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record.link = c.link;
        record.other = c.other;
        // For a count of zero the array is a default one, the form a record has before anything
        // fills it.
        record.floats = c.floats > 0 ? FloatArray(c.floats) : FloatArray();
        for (int i = 0; i < c.floats; ++i)
            record.floats[i] = 0.5f + static_cast<float>(i);
        record.SetGenerated(c.generated);
        record.SetFlagB(c.full);
        // Compares whole files, so it also catches atoms first used in another order, which would
        // change the atom table even if the fields were right.
        EXPECT_EQ(BodyBySave(record, c.full), BodyFieldByField(record, c.full));
    }
}

class DbRootRegistryTest : public RegistryFixture {};

// Destroying through a pointer queues the record and does not free it at once.
TEST_F(DbRootRegistryTest, DestroyQueuesTheRecordItself) {
    DbGenericGenerator once;
    once.SetId(A("PRP_Once"));
    once.Type = A("prop");
    ASSERT_TRUE(ReadBaseDefinitions({&once}));
    DbObject* record = DbRegistry::Find(A("PRP_Once"), 2, true);
    ASSERT_NE(record, nullptr);
    ObjectPtr ptr(record);
    ptr.Destroy();
    // The pointer lets go of the record at once, so it cannot be used to reach a record that is
    // waiting to be destroyed.
    EXPECT_FALSE(ptr.IsSet());
    const RecordArray queued = DbDestroyQueue();
    ASSERT_EQ(queued.Count(), 1);
    // The queue holds the very same record, not a copy. It still exists at this point, which is
    // why its dead mark can be read below.
    EXPECT_EQ(queued[0], record);
    EXPECT_TRUE(record->IsDead());
}

}  // namespace
