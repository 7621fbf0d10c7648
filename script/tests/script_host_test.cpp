#include "script/script_host.h"
#include "script/tests/script_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/archive.h"
#include "database/db_root.h"
#include "foundation/memory_stream.h"
#include "foundation/text_document.h"
#include "script/script_model_part.h"
#include "script/script_switches.h"
#include "script/script_table.h"
#include "testing/bytes.h"

namespace {

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// A world object that records the commands its host hands it.
struct RecordingOwner : RecordProxy {
    std::vector<std::string> commands;
    ScriptHost* host = nullptr;
    bool RunCommand(Atom word, Atom subWord, TypedValueArray arguments, int32_t) override {
        std::string line = std::string(word.Text()) + " " + subWord.Text();
        for (const TypedValue& argument : arguments) {
            line += " ";
            if (argument.kind == kTypeAtom) {
                line += argument.ToAtom().Text();
            } else if (argument.kind == kTypeInvalid) {
                line += "<none>";
            } else {
                line += std::to_string(argument.ToFloat());
            }
        }
        commands.push_back(line);
        // "AGAIN x" fires the running event once more at the host.
        if (word.IsText("AGAIN") && host) host->FireEvent(A("ON"), A("again"), 0.0f, -1);
        return true;
    }
};

class ScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptingOff = 0;
        model_.SetOwner(&owner_, nullptr);
        owner_.host = &host_;
    }
    void TearDown() override {
        ScriptingOff = 0;
        ScriptTableCache::Clear();
    }

    ScriptModelPart model_;
    ScriptHost host_{&model_, A("Object"), A("PRP_TEST"), "Props", SharedString("PRP_TEST")};
    RecordingOwner owner_;
};

TEST_F(ScriptHostTest, WhileScriptingIsOffFiringDoesNothing) {
    GiveTable(host_, "SCR_A", {"BEGIN ON VAR", "  LOG said = hello", "END"});
    ScriptingOff = 1;
    host_.FireEvent(A("ON"), A("knock"), 1.5f, -1);
    host_.FireEvent(A("ON"), A("knock"), 0.0f, -1);
    EXPECT_EQ(host_.Pending().Count(), 0);
    EXPECT_TRUE(owner_.commands.empty());
    EXPECT_EQ(host_.FindVariable(A("BRANCH")).kind, kTypeInvalid);

    ScriptingOff = 0;
    host_.FireEvent(A("ON"), A("knock"), 1.5f, -1);
    EXPECT_EQ(host_.Pending().Count(), 1);
    host_.FireEvent(A("ON"), A("knock"), 0.0f, -1);
    ASSERT_EQ(owner_.commands.size(), 1u);
    EXPECT_EQ(owner_.commands[0], "LOG said hello");
    // A wildcard handler tells the handler the parameter it was fired with.
    EXPECT_EQ(host_.GetVarAtom(A("BRANCH")), A("knock"));
}

TEST_F(ScriptHostTest, ASpecificHandlerBeforeAWildcardOneWinsForItsParameter) {
    GiveTable(
        host_, "SCR_B",
        {"BEGIN ON door", "  LOG which = door", "END", "BEGIN ON VAR", "  LOG which = any", "END"});
    host_.SetVarAtom(A("BRANCH"), A("before"));
    host_.FireEvent(A("ON"), A("door"), 0.0f, -1);
    host_.FireEvent(A("ON"), A("window"), 0.0f, -1);
    ASSERT_EQ(owner_.commands.size(), 2u);
    EXPECT_EQ(owner_.commands[0], "LOG which door");
    EXPECT_EQ(owner_.commands[1], "LOG which any");
    EXPECT_EQ(host_.GetVarAtom(A("BRANCH")), A("window"));
}

TEST_F(ScriptHostTest, DelayedEventsFireOnTheirPassWithTheDollarOfTheirQueueing) {
    GiveTable(host_, "SCR_C", {"BEGIN TIMER VAR", "  LOG got = VAR $", "END"});
    const struct {
        float delay;
        int pass;
    } rows[] = {{0.05f, 1}, {0.1f, 1}, {0.25f, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.delay);
        owner_.commands.clear();
        host_.SetVarAtom(A("$"), A("queued"));
        host_.FireEvent(A("TIMER"), A("t"), row.delay, -1);
        host_.SetVarAtom(A("$"), A("later"));
        int fired = 0;
        for (int pass = 1; pass <= 5 && fired == 0; ++pass) {
            host_.TickPending(0.1f);
            if (!owner_.commands.empty()) fired = pass;
        }
        EXPECT_EQ(fired, row.pass);
        ASSERT_EQ(owner_.commands.size(), 1u);
        EXPECT_EQ(owner_.commands[0], "LOG got queued");
        EXPECT_EQ(host_.GetVarAtom(A("$")), A("later"));
        EXPECT_EQ(host_.Pending().Count(), 0);
    }
}

TEST_F(ScriptHostTest, ArgumentsAreExpandedWhenTheCommandRuns) {
    GiveTable(host_, "SCR_D",
              {"BEGIN GO VAR", "  OPEN door = < door_ VAR n > -5 e5 VAR missing", "END",
               "BEGIN CUT VAR", "  OPEN door = first < lost", "END"});
    host_.SetVarInteger(A("n"), 3);
    host_.FireEvent(A("GO"), A("x"), 0.0f, -1);
    host_.Variables().Remove(A("n"));
    host_.SetVarFloat(A("n"), 3.7f);
    host_.FireEvent(A("GO"), A("x"), 0.0f, -1);
    host_.FireEvent(A("CUT"), A("x"), 0.0f, -1);
    ASSERT_EQ(owner_.commands.size(), 3u);
    EXPECT_EQ(owner_.commands[0], "OPEN door door_3 -5.000000 e5 <none>");
    EXPECT_EQ(owner_.commands[1], "OPEN door door_3 -5.000000 e5 <none>");
    EXPECT_EQ(owner_.commands[2], "OPEN door first");
}

TEST_F(ScriptHostTest, EventsFiringEachOtherStopAtTheNestingLimit) {
    GiveTable(host_, "SCR_E", {"BEGIN ON again", "  AGAIN now = 1", "END"});
    host_.FireEvent(A("ON"), A("again"), 0.0f, -1);
    EXPECT_EQ(owner_.commands.size(), static_cast<size_t>(ScriptHost::kMaxEventDepth));
}

TEST_F(ScriptHostTest, HidingDropsPendingEventsAndShowingFiresCreate) {
    GiveTable(host_, "SCR_F", {"BEGIN VISUAL Create", "  LOG shown = yes", "END"});
    EXPECT_TRUE(host_.IsHidden());
    host_.Show(true);
    EXPECT_FALSE(host_.IsHidden());
    EXPECT_TRUE(host_.IsActive());
    host_.FireEvent(A("LATER"), A("x"), 5.0f, -1);
    EXPECT_TRUE(host_.IsEventPending(Atom(), Atom()));
    host_.Show(false);
    EXPECT_TRUE(host_.IsHidden());
    EXPECT_FALSE(host_.IsEventPending(Atom(), Atom()));
    // Without a model variant the activation builds no tables: the handler
    // given by hand was dropped with them.
    EXPECT_EQ(host_.Tables().Count(), 0);
}

TEST_F(ScriptHostTest, SaveSlotsKeepListsAndSavedVariablesOnly) {
    *host_.DefaultList().AppendOne() = ScriptValue::Float(2.5f);
    *host_.FindOrCreateList(A("path"))->AppendOne() = ScriptValue::FromAtom(A("north"));
    host_.SetVarInteger(A("count"), 4);
    host_.SetVarInteger(A("scratch"), 9);
    DbObject* bound = nullptr;
    host_.BindVariable(A("target"), TypedValue::BindReference(&bound), true);
    float speed = -0.0f;
    host_.BindVariable(A("speed"), TypedValue::BindFloat(&speed), true);
    int32_t unsaved = 5;
    host_.BindVariable(A("unsaved"), TypedValue::BindInteger(&unsaved), false);
    AtomArray saved(2);
    saved[0] = A("count");
    saved[1] = A("ghost");  // saved but never set: no record
    host_.Variables().MarkSaved(saved, true);

    ScriptModelPart model;
    ScriptHost copy(&model, A("Object"), A("PRP_TEST"), "Props", SharedString("PRP_TEST"));
    // The loading object binds its own members before the load.
    float copySpeed = 1.0f;
    copy.BindVariable(A("speed"), TypedValue::BindFloat(&copySpeed), true);
    int32_t copyUnsaved = 6;
    copy.BindVariable(A("unsaved"), TypedValue::BindInteger(&copyUnsaved), false);
    ASSERT_TRUE(SaveAndLoad(host_, copy));
    // A bound saved member comes back into the member, its bits kept.
    EXPECT_TRUE(std::signbit(copySpeed));
    EXPECT_EQ(copySpeed, 0.0f);
    EXPECT_EQ(copyUnsaved, 6);
    ASSERT_EQ(copy.DefaultList().Count(), 1);
    EXPECT_FLOAT_EQ(copy.DefaultList()[0].real, 2.5f);
    ASSERT_NE(copy.FindList(A("path")), nullptr);
    EXPECT_EQ((*copy.FindList(A("path")))[0].atom, A("north"));
    EXPECT_EQ(copy.FindVariable(A("count")).ToInt(), 4);
    EXPECT_EQ(copy.FindVariable(A("scratch")).kind, kTypeInvalid);
    EXPECT_EQ(copy.FindVariable(A("ghost")).kind, kTypeInvalid);
    // A record saved from a bound member comes back as its name: no record.
    EXPECT_EQ(copy.FindVariable(A("target")).kind, kTypeAtom);
    EXPECT_EQ(copy.GetVarAtom(A("target")), Atom());
}

TEST(ScriptTable, NumbersBecomeFloatsAndOtherTokensAtoms) {
    SharedStringArray text(3);
    text[0] = "BEGIN ON VAR";
    text[1] = "  SET v = -5 e5 5e 12";
    text[2] = "END";
    TextDocument document;
    document.Parse(text, kCombineAppend);
    const ScriptTableRef table = ScriptTable::Parse(A("SCR_N"), document);
    ASSERT_EQ(table->handlers.Count(), 1);
    EXPECT_EQ(table->handlers[0].param, Atom());
    const ScriptValueList& values = table->handlers[0].commands[0].values;
    ASSERT_EQ(values.Count(), 4);
    EXPECT_EQ(values[0].type, kTypeFloat);
    EXPECT_FLOAT_EQ(values[0].real, -5.0f);
    EXPECT_EQ(values[1].type, kTypeAtom);
    EXPECT_EQ(values[1].atom, A("e5"));
    EXPECT_FLOAT_EQ(values[2].real, 5.0f);
    EXPECT_EQ(values[3].type, kTypeFloat);
}

// ---------------------------------------------------------------------------
// Damaged save slots

// An archive file written byte by byte: no header bytes, header value 0, the
// atoms none, "PRP_Door", "path", "north", "count", and a body of one record
// {PRP_Door} holding `content` (which begins at body offset 16), then
// `trailing` bytes of a second record.
constexpr int32_t kNone = 0;
constexpr int32_t kDoor = 1;
constexpr int32_t kPath = 2;
constexpr int32_t kNorth = 3;
constexpr int32_t kCount = 4;

PageBuffer SlotFile(const std::vector<uint8_t>& content, int32_t trailing) {
    test_support::Bytes file;
    file.I32s({0, 0, 5});
    file.I32(0);
    for (const char* atom : {"PRP_Door", "path", "north", "count"})
        file.I32(static_cast<int64_t>(std::strlen(atom))).Raw(std::string(atom));
    const int32_t end = 16 + static_cast<int32_t>(content.size());
    const int32_t size = end + (trailing > 0 ? 16 + trailing : 0);
    file.I32(size);
    file.I32s({end, kDoor, 0, 0}).Raw(content);
    if (trailing > 0) {
        file.I32s({size, kDoor, 1, 0});
        file.Raw(std::vector<uint8_t>(static_cast<size_t>(trailing), 0));
    }
    PageBuffer bytes(static_cast<int32_t>(file.data.size()));
    std::memcpy(bytes.Data(), file.data.data(), file.data.size());
    return bytes;
}

// Loads the host's part from the first record of the file.
bool LoadSlot(ScriptHost& host, const PageBuffer& file) {
    MemoryStream stored;
    stored.AssignBytes(file);
    Archive reader;
    if (!reader.OpenRead(stored)) return false;
    ArchiveRecord header;
    if (!reader.BeginRecord(header)) return false;
    return host.Load(reader);
}

// The default list {FLOAT 2.5}, the list "path" {ATOM north}, and the saved
// variable "count" (INTEGER 7) in its records; `listsEnd` is where the lists
// end and the variables' outer record begins.
std::vector<uint8_t> ScriptPart(size_t& listsEnd) {
    test_support::Bytes part;
    part.I32s({1, kTypeFloat}).F32(2.5f);
    part.I32s({1, kPath, 1, kTypeAtom, kNorth});
    listsEnd = part.data.size();
    const int32_t outerStart = 16 + static_cast<int32_t>(listsEnd);
    const int32_t innerEnd = outerStart + 16 + 16 + 4;
    part.I32s({innerEnd, kNone, 0, 0});
    part.I32s({innerEnd, kCount, 0, kTypeInteger, 7});
    return part.data;
}

TEST_F(ScriptHostTest, EverySlotCutShortAnswersFalseButOneEndingBeforeTheVariables) {
    size_t listsEnd = 0;
    const std::vector<uint8_t> whole = ScriptPart(listsEnd);
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        ScriptModelPart model;
        ScriptHost host(&model, A("Object"), A("PRP_TEST"), "Props", SharedString("PRP_TEST"));
        const std::vector<uint8_t> content(whole.begin(), whole.begin() + cut);
        // The bytes of a later record must not be read as the rest of this one.
        const bool loaded = LoadSlot(host, SlotFile(content, 64));
        if (cut != listsEnd && cut != whole.size()) {
            EXPECT_FALSE(loaded);
            continue;
        }
        ASSERT_TRUE(loaded);
        ASSERT_EQ(host.DefaultList().Count(), 1);
        EXPECT_FLOAT_EQ(host.DefaultList()[0].real, 2.5f);
        ASSERT_NE(host.FindList(A("path")), nullptr);
        EXPECT_EQ((*host.FindList(A("path")))[0].atom, A("north"));
        // Without the variables' record the slot holds lists only.
        EXPECT_EQ(host.FindVariable(A("count")).ToInt(), cut == listsEnd ? 0 : 7);
    }
}

TEST_F(ScriptHostTest, CountsBeyondTheirRecordAnswerFalseWithoutAllocating) {
    const struct {
        const char* name;
        std::vector<int64_t> words;
    } rows[] = {
        {"default list", {1000}},
        {"default list, negative", {-1}},
        {"default list, largest", {INT32_MAX}},
        {"named lists", {0, 1000}},
        {"named lists, negative", {0, -2}},
        {"named lists, largest", {0, INT32_MAX}},
        {"a named list's values", {0, 1, kPath, 1000}},
        {"a named list's values, largest", {0, 1, kPath, INT32_MAX}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test_support::Bytes content;
        for (int64_t word : row.words)
            content.I32(word);
        ScriptModelPart model;
        ScriptHost host(&model, A("Object"), A("PRP_TEST"), "Props", SharedString("PRP_TEST"));
        // The archive as a whole holds enough bytes for the smaller counts.
        EXPECT_FALSE(LoadSlot(host, SlotFile(content.data, 16000)));
    }
}

// Hosts building the same tables run the same handlers; a host built after
// the cache was cleared and the node parsed again from another text runs the
// new handlers, while a host built before keeps the tables it was given.
TEST_F(ScriptHostTest, HostsBuiltFromOneNodeRunTheTablesOfTheirTime) {
    AtomArray nodes(1);
    nodes[0] = A("SCR_SHARED");
    AddScriptNode("SCR_SHARED", {"BEGIN ON VAR", "  LOG said = old", "END"});
    ScriptModelPart secondModel;
    RecordingOwner secondOwner;
    secondModel.SetOwner(&secondOwner, nullptr);
    ScriptHost second(&secondModel, A("Object"), A("PRP_TEST"), "Props", SharedString("B"));
    host_.BuildTables(nodes);
    second.BuildTables(nodes);

    ScriptTableCache::Clear();
    AddScriptNode("SCR_SHARED", {"BEGIN ON VAR", "  LOG said = new", "END"});
    ScriptModelPart thirdModel;
    RecordingOwner thirdOwner;
    thirdModel.SetOwner(&thirdOwner, nullptr);
    ScriptHost third(&thirdModel, A("Object"), A("PRP_TEST"), "Props", SharedString("C"));
    third.BuildTables(nodes);
    // No tables: an empty node list after a list with tables.
    ScriptModelPart fourthModel;
    RecordingOwner fourthOwner;
    fourthModel.SetOwner(&fourthOwner, nullptr);
    ScriptHost fourth(&fourthModel, A("Object"), A("PRP_TEST"), "Props", SharedString("D"));
    fourth.BuildTables(AtomArray());

    host_.FireEvent(A("ON"), A("x"), 0.0f, -1);
    second.FireEvent(A("ON"), A("x"), 0.0f, -1);
    third.FireEvent(A("ON"), A("x"), 0.0f, -1);
    fourth.FireEvent(A("ON"), A("x"), 0.0f, -1);
    EXPECT_EQ(owner_.commands, std::vector<std::string>{"LOG said old"});
    EXPECT_EQ(secondOwner.commands, std::vector<std::string>{"LOG said old"});
    EXPECT_EQ(thirdOwner.commands, std::vector<std::string>{"LOG said new"});
    EXPECT_TRUE(fourthOwner.commands.empty());
    EXPECT_EQ(fourth.Tables().Count(), 0);
}

// Hosts made one after another keep the definition path each was made with,
// whether it repeats the path of the host before or not (hosts of one path
// share its text).
TEST(ScriptHostPath, EachHostKeepsItsOwnDefinitionPath) {
    const char* const paths[] = {"Props", "Props", "Chars", "Props", "Chars", "Chars", ""};
    std::vector<std::unique_ptr<ScriptModelPart>> models;
    std::vector<std::unique_ptr<ScriptHost>> hosts;
    for (const char* path : paths) {
        models.push_back(std::make_unique<ScriptModelPart>());
        hosts.push_back(std::make_unique<ScriptHost>(models.back().get(), A("Object"),
                                                     A("PRP_TEST"), path, SharedString("x")));
    }
    for (size_t i = 0; i < hosts.size(); ++i)
        EXPECT_STREQ(hosts[i]->DefinitionPath().CStr(), paths[i]) << i;
    // A host going leaves the others' paths as they are.
    hosts[1].reset();
    hosts[2].reset();
    EXPECT_STREQ(hosts[0]->DefinitionPath().CStr(), "Props");
    EXPECT_STREQ(hosts[3]->DefinitionPath().CStr(), "Props");
    EXPECT_STREQ(hosts[4]->DefinitionPath().CStr(), "Chars");
}

}  // namespace
