/*
 * Checks which record names are traced, the text form of a trace line, and what firing events
 * leaves in the trace file. Names reach ScriptTrace from the settings through LoadDebugList or
 * directly through SetDebugList; a ScriptHost then fires events for a model owned by a record, and
 * the file under Debug is read back. The debug list, the settings, the table cache and
 * FrameCounter outlive a test, so tests that change them reset them at the end.
 */
#include "script/script_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "database/db_root.h"
#include "database/storage.h"
#include "foundation/text_document.h"
#include "script/script_host.h"
#include "script/script_model_part.h"
#include "script/script_switches.h"
#include "script/script_table.h"
#include "script/tests/script_test_support.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// The settings document as the storage leaves it: parsed, first block current.
void SetSettings(const char* text) {
    TextDocument& settings = UserSettings();
    // Emptied first, so that nothing of an earlier call can remain beside the new text.
    settings.Clear();
    SharedStringArray lines = SharedString::Tokenize(SharedString(text), nullptr, "\n");
    settings.Parse(lines, kCombineAppend);
    settings.Rewind();
    settings.NextBlock();
}

TEST(ScriptTrace, TheDebugListOfTheSettingsChoosesTheTracedNames) {
    SetSettings("BEGIN settings server\n  ATOMS DebugList = CHA_Guard PRP_Door\nEND\n");
    ScriptTrace::LoadDebugList();
    EXPECT_TRUE(ScriptTrace::IsOn());
    EXPECT_TRUE(ScriptTrace::IsTraced(A("CHA_Guard")));
    EXPECT_TRUE(ScriptTrace::IsTraced(A("PRP_Door")));
    EXPECT_FALSE(ScriptTrace::IsTraced(A("CHA_Other")));

    // Settings without a DebugList: loading them replaces the list with an empty one, so names
    // traced a moment ago are forgotten and tracing is off.
    SetSettings("BEGIN settings server\n  ATOM Episode = EPI_TRAINING\nEND\n");
    ScriptTrace::LoadDebugList();
    EXPECT_FALSE(ScriptTrace::IsOn());
    EXPECT_FALSE(ScriptTrace::IsTraced(A("CHA_Guard")));
    UserSettings().Clear();
}

TEST(ScriptTrace, LinesTakeTheirFormByTheDelay) {
    // A positive delay gives ">>" and the delay with six decimals, a negative one "XX", and zero
    // three blanks that keep the columns aligned. An empty table name drops the brackets; an empty
    // "$" atom leaves its place blank.
    EXPECT_STREQ(
        ScriptTrace::FormatText(A("ON"), A("open"), A("CHA_Guard"), 1.5f, A("SCR_A")).CStr(),
        ">> ON open ($ = CHA_Guard) IN 1.500000 [SCR_A]");
    EXPECT_STREQ(ScriptTrace::FormatText(A("ON"), A("open"), Atom(), -1.0f, Atom()).CStr(),
                 "XX ON open ($ = )");
    EXPECT_STREQ(ScriptTrace::FormatText(A("ON"), A("open"), Atom(), 0.0f, A("SCR_A")).CStr(),
                 "   ON open ($ = ) [SCR_A]");
}

// A traced record's events are appended to its file, one line each.
struct TracedRecord : DbObject {
    TracedRecord() {
        SetId(AtomTable::Intern("PRP_Door"));
        // Id and number together match the PRP_Door.2 in the host's name and in the trace file's
        // name.
        SetNumber(2);
    }
};

TEST(ScriptTrace, EveryEventOfATracedObjectAddsALineToItsFile) {
    // The trace path is relative, so the temporary working folder has to be in place before Debug
    // is created and until the file has been read.
    const test_support::TempWorkingFolder folder("duskwold_trace");
    fs::create_directory("Debug");

    AtomArray names(1);
    names[0] = A("PRP_Door");
    ScriptTrace::SetDebugList(names);
    // Record, proxy and model are declared before the host and so destroyed after it; the model is
    // given the addresses of the first two, and the host that of the model.
    TracedRecord record;
    RecordProxy owner;
    ScriptModelPart model;
    model.SetOwner(&owner, &record);
    ScriptHost host(&model, A("Object"), A("PRP_Door"), "Props", SharedString("PRP_Door.2"));
    SharedStringArray lines(2);
    lines[0] = "BEGIN ON knock";
    lines[1] = "END";
    TextDocument node;
    node.Parse(lines, kCombineAppend);
    ScriptTableCache::Add(ScriptTable::Parse(A("SCR_T"), node));
    AtomArray nodes(1);
    nodes[0] = A("SCR_T");
    host.BuildTables(nodes);
    FrameCounter = 12;
    host.FireEvent(A("ON"), A("knock"), 2.0f, -1);
    host.FireEvent(A("ON"), A("knock"), 0.0f, -1);
    // The frame stands right-aligned in eight columns after one blank: 12 gets seven blanks in
    // front, while these nine digits widen the column instead of being cut.
    FrameCounter = 123456789;
    host.FireEvent(A("ON"), A("bang"), 2.0f, -1);

    // Opened as binary so that line ends are compared exactly as they were written.
    std::ifstream in("Debug/PRP_Door.2.hxm", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // An event without a handler gives the "XX" form, queued or not.
    EXPECT_EQ(text.str(),
              "       12 | >> ON knock ($ = ) IN 2.000000 [SCR_T]\n"
              "       12 |    ON knock ($ = ) [SCR_T]\n"
              " 123456789 | XX ON bang ($ = )\n");
    ScriptTrace::SetDebugList(AtomArray());
    ScriptTableCache::Clear();
    FrameCounter = 0;
}

// A record of any id and number.
struct NamedRecord : DbObject {
    NamedRecord(const char* id, int32_t number) {
        SetId(AtomTable::Intern(id));
        SetNumber(number);
    }
};

// The trace file is named after the record id, so only ids that are plain
// file names are traced; the others are left out with one script log line.
TEST(ScriptTrace, OnlyPlainRecordNamesNameATraceFile) {
    const test_support::TempWorkingFolder folder("duskwold_trace_names");
    // Debug/sub exists so that "sub/Door3" would have a folder to land in; its file cannot be
    // absent merely because the folder is.
    fs::create_directories("Debug/sub");
    SetSettings("BEGIN settings server\n  ATOMS DebugList = Door1 a..b\nEND\n");
    // Has to start before LoadDebugList, which already logs the first refused name.
    ScriptLogCapture capture;
    ScriptTrace::LoadDebugList();
    // Holds Door1 alone, since a..b was dropped on loading. With the three names added
    // SetDebugList sees four and keeps one.
    AtomArray names = ScriptTrace::TracedNames();
    *names.AppendOne() = A("../Door2");
    *names.AppendOne() = A("sub/Door3");
    *names.AppendOne() = A("");
    ScriptTrace::SetDebugList(names);
    EXPECT_EQ(capture.Lines().size(), 4u);  // a..b, then the three added
    ASSERT_EQ(ScriptTrace::TracedNames().Count(), 1);
    EXPECT_EQ(ScriptTrace::TracedNames()[0], A("Door1"));

    const struct {
        const char* id;
        const char* file;  // null: no file may appear
    } rows[] = {
        {"Door1", "Debug/Door1.hxm"},
        {"../Door2", nullptr},
        {"sub/Door3", nullptr},
        {"a..b", nullptr},
    };
    // Refused names go through the same events as Door1, so a file made for one of them would show
    // up in the count below.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        NamedRecord record(row.id, 0);
        RecordProxy owner;
        ScriptModelPart model;
        model.SetOwner(&owner, &record);
        ScriptHost host(&model, A("Object"), A(row.id), "Props", SharedString(row.id));
        GiveTable(host, "SCR_DOOR", {"BEGIN ON knock", "END"});
        FrameCounter = 7;
        host.FireEvent(A("ON"), A("knock"), 0.5f, -1);
        host.FireEvent(A("ON"), A("knock"), 0.0f, -1);
        host.FireEvent(A("ON"), A("bang"), 0.0f, -1);
        // The next row caches SCR_DOOR again, so this row's table is taken out first.
        ScriptTableCache::Clear();
        if (!row.file) continue;
        std::ifstream in(row.file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(),
                  "        7 | >> ON knock ($ = ) IN 0.500000 [SCR_DOOR]\n"
                  "        7 |    ON knock ($ = ) [SCR_DOOR]\n"
                  "        7 | XX ON bang ($ = )\n");
    }
    // Nothing was written outside the one traced file.
    int files = 0;
    // The walk covers the whole working folder, not just Debug, because "../Door2" taken from
    // Debug would land beside it.
    for (const auto& entry : fs::recursive_directory_iterator("."))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
    EXPECT_TRUE(fs::exists("Debug/Door1.hxm"));
    ScriptTrace::SetDebugList(AtomArray());
    UserSettings().Clear();
    FrameCounter = 0;
}

}  // namespace
