/*
 * Checks that packing text sources yields base files which load with their authored values, and
 * that a faulty source is refused with its file and line while nothing is written. A typical test
 * writes ".hxm" text into its temporary folder, packs it into "out", and then loads, dumps or
 * compares the two files "duskwold.hxf" and "duskwold.hxs". Most tests call the command functions
 * in this process and read the captured output. Others start the built tool, so that its exit
 * status and its real standard error are covered too. Loading goes into the global DbRegistry,
 * which has to be reset first.
 */
#include "tools/dbtool/pack_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "database/base_records.h"
#include "database/db_character.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/record_services.h"
#include "database/text_table.h"
#include "testing/temp_folder.h"
#include "tools/dbtool/dump_command.h"
#include "tools/dbtool/tests/tool_run.h"

namespace fs = std::filesystem;

namespace {

using test_support::WriteBytes;

// Gives the atom for a text, so that an expected name can be compared directly with an Atom read
// from a record.
Atom A(const char* text) {
    return AtomTable::Intern(text);
}

// Reads in binary mode, so that byte comparisons see exactly what is on disk. A file that cannot
// be opened gives an empty string and no error; a test comparing two files must therefore check
// that one of them is not empty.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A source that packing refuses, and the message it gives.
struct RefusedSource {
    const char* what;  // the case, also the name of its source folder
    // An owned string, because some cases join a 1025-character name into the text at run time.
    std::string source;
    // Starts with the line number, so the right message on the wrong line still fails the case.
    std::string message;  // after "<file>:"
};

class PackTest : public InProcessCommandTest {
protected:
    // Runs a command with its arguments; its standard error is kept in error_.
    int Pack(const fs::path& source, const fs::path& out) {
        // The commands take writable char pointers, so the paths are copied into local strings
        // that live until the call has returned.
        std::string a = source.string(), b = out.string();
        // Holds the arguments alone: neither a program name nor the word "pack" comes first, hence
        // the count of 2.
        char* argv[] = {a.data(), b.data()};
        ::testing::internal::CaptureStderr();
        const int status = RunPackCommand(2, argv);
        // Ends the capture begun above and replaces the text of the previous call, so error_
        // speaks of the latest Pack alone. googletest allows one capture of standard error at a
        // time, so Pack must not be called inside another one.
        error_ = ::testing::internal::GetCapturedStderr();
        return status;
    }
    // Captures standard output and leaves standard error alone, so a test that wants the error
    // text can put its own capture around this call.
    int Dump(const fs::path& folder, std::string& out) {
        std::string a = folder.string();
        char* argv[] = {a.data()};
        ::testing::internal::CaptureStdout();
        const int status = RunDumpCommand(1, argv);
        out = ::testing::internal::GetCapturedStdout();
        return status;
    }

    // Packs the case's source alone: the command fails, names the file, the
    // line and the message, and writes neither file.
    void ExpectRefused(const RefusedSource& c) {
        // Adds the case's name to a failure message, as the cases of a table share the checks
        // below.
        SCOPED_TRACE(c.what);
        const fs::path source = folder_ / c.what;
        WriteBytes(source / "bad.hxm", c.source);
        // The cases of one test share this folder. Since a refused source writes nothing, it stays
        // without base files; one case that did write them would make the later cases fail as
        // well.
        const fs::path out = folder_ / "out";
        EXPECT_EQ(Pack(source, out), 1);
        // For the case "unknown field" this is "<folder>/unknown field/bad.hxm:3: 'Strenght' is
        // not a field of the kind 'player'". It is searched for within the error text, so a prefix
        // before it does not matter.
        const std::string expected = (source / "bad.hxm").generic_string() + ":" + c.message;
        EXPECT_NE(error_.find(expected), std::string::npos) << error_;
        EXPECT_FALSE(fs::exists(out / "duskwold.hxf"));
        EXPECT_FALSE(fs::exists(out / "duskwold.hxs"));
    }

    // Must stay above folder_: members are initialised in the order they are declared, and folder_
    // takes its path from this one.
    test_support::TempFolder temp_{"pack_test"};
    const fs::path folder_ = temp_.Path();
    std::string error_;
};

// Sources that are expected to pack without an error. Tests read them here and write the results
// into their own temporary folder.
const fs::path kFixture = fs::path(TESTDATA_DIR) / "pack";

TEST_F(PackTest, PackedRecordsLoadWithTheirAuthoredValues) {
    const fs::path out = folder_ / "out";
    ASSERT_EQ(Pack(kFixture, out), 0) << error_;

    // What DbInit does, without its log file in the working folder.
    DbRegistry::Reset();
    // An assertion that ends the test, since the checks below would say nothing about packing if
    // the load had failed.
    ASSERT_TRUE(LoadBaseRecords((out / "duskwold.hxf").string().c_str()));
    EXPECT_EQ(DbRegistry::ClassCount(), 3);
    DbObject* record = DbFindOrCreate(ObjectHandle(A("CHA_00_Edrith"), 0));
    ASSERT_NE(record, nullptr);
    // The kind has to be confirmed before the cast below, because static_cast does not check that
    // the record really is a DbPlayer.
    ASSERT_EQ(record->GetKind(), A("player"));
    const DbPlayer& hero = *static_cast<DbPlayer*>(record);
    EXPECT_EQ(hero.STR_Name, A("NAME_Edrith"));
    // Exact comparison is right here: 14.5, -0.25 and the 45.5 further down are sums of powers of
    // two, which a float holds without rounding.
    EXPECT_EQ(hero.Strength, 14.5f);
    EXPECT_EQ(hero.Agility, -0.25f);
    EXPECT_EQ(hero.LockSave, 1);
    EXPECT_EQ(hero.InventoryCash, 120);
    ASSERT_NE(hero.Location, nullptr);
    // The reference was authored as an id and has to arrive as a pointer to the loaded location
    // record, hence the checks of both its id and its kind.
    EXPECT_EQ(hero.Location->Id(), A("LOC_Village"));
    EXPECT_EQ(hero.Location->GetKind(), A("location"));
    // The counts are asserted before an element is read, so a list that came out too short ends
    // the test instead of being indexed past its end.
    ASSERT_EQ(hero.Inventory.Count(), 1);
    EXPECT_EQ(hero.Inventory[0]->GetKind(), A("weapon"));
    ASSERT_EQ(hero.AbilityNames.Count(), 2);
    EXPECT_EQ(hero.AbilityNames[1], A("SPE_Spark"));
    ASSERT_EQ(hero.AbilityProfs.Count(), 2);
    EXPECT_EQ(hero.AbilityProfs[1], 45.5f);
    ASSERT_EQ(hero.WayptTimeFlags.Count(), 3);
    EXPECT_EQ(hero.WayptTimeFlags[2], 4);

    TextTable texts;
    ASSERT_TRUE(texts.LoadFile((out / "duskwold.hxs").string().c_str()));
    // One key carries several texts and the second argument picks one, counting from 0. Text 1
    // also shows that a line break inside a text survives packing and loading.
    EXPECT_STREQ(texts.Lookup(A("NAME_Village"), 0), "Old Village");
    EXPECT_STREQ(texts.Lookup(A("NAME_Village"), 1), "First line\nsecond line");
}

// Dump must lose nothing that pack stores: packing its output again has to reproduce both files
// byte for byte.
TEST_F(PackTest, DumpThenPackGivesIdenticalFiles) {
    const fs::path first = folder_ / "first";
    ASSERT_EQ(Pack(kFixture, first), 0) << error_;
    std::string source;
    ASSERT_EQ(Dump(first, source), 0);
    // The printed text becomes the single source of a new folder, because pack takes a folder and
    // not a file.
    WriteBytes(folder_ / "dumped" / "all.hxm", source);

    const fs::path second = folder_ / "second";
    ASSERT_EQ(Pack(folder_ / "dumped", second), 0) << error_ << source;
    for (const char* name : {"duskwold.hxf", "duskwold.hxs"}) {
        SCOPED_TRACE(name);
        const std::string a = ReadFile(first / name);
        // Without this check two missing files would both read as empty and count as identical.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, ReadFile(second / name));
    }
}

TEST_F(PackTest, BadSourcesNameFileLineAndFieldAndWriteNothing) {
    const RefusedSource cases[] = {
        {"unknown field", "BEGIN player P\n  FLOAT Strength = 1\n  FLOAT Strenght = 2\nEND\n",
         "3: 'Strenght' is not a field of the kind 'player'"},
        {"wrong value kind", "BEGIN player P\n\n  ATOM Strength = 1\nEND\n",
         "3: field 'Strength' is FLOAT, not ATOM"},
        {"wrong value",
         "BEGIN player P\n  ATOMS AbilityNames = A\n  INTEGER LockSave = many\nEND\n",
         "3: field 'LockSave' (INTEGER) cannot take the value 'many'"},
        {"float as integer", "BEGIN player P\n  INTEGER LockSave = 1.5\nEND\n",
         "2: field 'LockSave' (INTEGER) cannot take the value '1.5'"},
        {"two values", "BEGIN player P\n  FLOAT Strength = 1 2\nEND\n",
         "2: field 'Strength' takes one value, not 2"},
        {"set twice", "BEGIN player P\n  FLOAT Strength = 1\n  FLOAT Strength = 2\nEND\n",
         "3: field 'Strength' is set twice (first on line 2)"},
        {"unknown kind", "BEGIN hero P\nEND\n", "1: 'hero' is not a record kind"},
        {"template type", "BEGIN F_generic G\n  ATOM Type = F_item\nEND\n",
         "1: template 'G': its field 'Type' (F_item) names no record kind"},
        {"not closed", "BEGIN player P\n  FLOAT Strength = 1\n", "1: block 'P' is not closed"},
        {"stray line", "player P\n", "1: expected 'BEGIN kind name'"},
        {"include", "@ other.hxm\n", "1: include lines are not followed"},
        {"defined twice", "BEGIN player P\nEND\nBEGIN location P\nEND\n",
         "3: 'P' is defined twice"},
    };
    for (const RefusedSource& c : cases)
        ExpectRefused(c);
}

TEST_F(PackTest, ValuesAndListsTheGameCannotHoldAreRefused) {
    // Long enough to be refused in three places: as a record id, as an atom value and as the key
    // of a text block.
    const std::string longName(1025, 'x');
    // The numbers sit just outside or far outside their range. A float ends near 3.4e38, so 3.5e38
    // is refused, and so is -1e308, although a double could hold it. 1e-50 is refused because it
    // would turn into 0. -2147483649 is one below the smallest 32-bit integer. In "list float" the
    // first two values are good, so the check must go on to the third. '1-2' begins like a number
    // but must be read as a whole. The message for "text key twice" stops before the path of the
    // first definition.
    const RefusedSource cases[] = {
        // Numbers beyond their kind's range.
        {"float too large", "BEGIN player P\n  FLOAT Strength = 1e39\nEND\n",
         "2: field 'Strength' (FLOAT): '1e39' is out of range"},
        {"float just too large", "BEGIN player P\n  FLOAT Strength = 3.5e38\nEND\n",
         "2: field 'Strength' (FLOAT): '3.5e38' is out of range"},
        {"double range", "BEGIN player P\n  FLOAT Strength = -1e308\nEND\n",
         "2: field 'Strength' (FLOAT): '-1e308' is out of range"},
        {"float too small", "BEGIN player P\n  FLOAT Strength = 1e-50\nEND\n",
         "2: field 'Strength' (FLOAT): '1e-50' is out of range"},
        {"list float", "BEGIN player P\n  FLOATS AbilityProfs = 1 2 1e39\nEND\n",
         "2: field 'AbilityProfs' (FLOATS): '1e39' is out of range"},
        {"integer too large", "BEGIN player P\n  INTEGER LockSave = 99999999999999999999\nEND\n",
         "2: field 'LockSave' (INTEGER): '99999999999999999999' is out of range"},
        {"integer too small", "BEGIN player P\n  INTEGERS WayptTimeFlags = 1 -2147483649\nEND\n",
         "2: field 'WayptTimeFlags' (INTEGERS): '-2147483649' is out of range"},
        {"template float",
         "BEGIN F_item I\n  ATOM Type = weapon\n  FLOATS FloatPropertyMin = 1e39\nEND\n",
         "3: field 'FloatPropertyMin' (FLOATS): '1e39' is out of range"},
        {"not a whole number", "BEGIN player P\n  INTEGER LockSave = 1-2\nEND\n",
         "2: field 'LockSave' (INTEGER) cannot take the value '1-2'"},
        // Texts that are too long to store as atoms.
        {"long id", "BEGIN player " + longName + "\nEND\n", "1: the id is 1025 characters long"},
        {"long atom", "BEGIN player P\n  ATOM STR_Name = " + longName + "\nEND\n",
         "2: field 'STR_Name' (ATOM): a value of 1025 characters"},
        {"long text key", "BEGIN text " + longName + "\n  STRING Text = a\nEND\n",
         "1: the text key is 1025 characters long"},
        // Text blocks.
        {"flag not a number", "BEGIN text K\n  INTEGER Flag = yes\nEND\n",
         "2: entry 'Flag' (INTEGER) cannot take the value 'yes'"},
        {"flag twice", "BEGIN text K\n  INTEGER Flag = 1\n  INTEGER Flag = 0\nEND\n",
         "3: entry 'Flag' is set twice (first on line 2)"},
        {"text of another kind", "BEGIN text K\n  ATOM Text = a\nEND\n",
         "2: entry 'Text' is STRING, not ATOM"},
        {"unknown text entry", "BEGIN text K\n  STRING Texx = a\nEND\n",
         "2: 'Texx' is not an entry of a text block"},
        {"text key twice", "BEGIN text K\n  STRING Text = a\nEND\nBEGIN text K\nEND\n",
         "4: text key 'K' is defined twice (first at "},
        // Templates whose lists do not pair up.
        {"negative count",
         "BEGIN F_generic G\n  ATOM Type = player\n  ATOMS LFloatPropertyName = AbilityProfs\n"
         "  INTEGERS LFloatPropertyCount = -5\n  FLOATS LFloatPropertyValues = 1\nEND\n",
         "4: template 'G': 'LFloatPropertyCount' holds the negative count -5"},
        {"count beyond the values",
         "BEGIN F_generic G\n  ATOM Type = player\n  ATOMS LFloatPropertyName = AbilityProfs\n"
         "  INTEGERS LFloatPropertyCount = 2000000000\n  FLOATS LFloatPropertyValues = 1\nEND\n",
         "4: template 'G': the counts of 'LFloatPropertyCount' add up to 2000000000 but "
         "'LFloatPropertyValues' holds 1 values"},
        {"names without counts",
         "BEGIN F_generic G\n  ATOM Type = player\n  ATOMS LAtomPropertyName = AbilityNames\n"
         "END\n",
         "1: template 'G': 'LAtomPropertyCount' has 0 entries but 'LAtomPropertyName' has 1"},
        {"names and values",
         "BEGIN F_generic G\n  ATOM Type = player\n"
         "  ATOMS IntegerPropertyName = LockSave LockAI\n  INTEGERS IntegerPropertyValue = "
         "1\nEND\n",
         "4: template 'G': 'IntegerPropertyValue' has 1 entries but 'IntegerPropertyName' has 2"},
        {"name of another kind",
         "BEGIN F_generic G\n  ATOM Type = player\n  ATOMS IntegerPropertyName = Strength\n"
         "  INTEGERS IntegerPropertyValue = 1\nEND\n",
         "3: template 'G': 'Strength' in 'IntegerPropertyName' is not a INTEGER field of the "
         "kind 'player'"},
        {"item ranges",
         "BEGIN F_item I\n  ATOM Type = weapon\n  ATOMS FloatPropertyName = Grip Balance\n"
         "  FLOATS FloatPropertyMin = 1 2\n  FLOATS FloatPropertyMax = 3\nEND\n",
         "3: template 'I': 'FloatPropertyMax' has 1 entries but 'FloatPropertyName' has 2"},
    };
    for (const RefusedSource& c : cases)
        ExpectRefused(c);
}

TEST_F(PackTest, ReferencesToUndefinedIdsAreWarnings) {
    // Another database source may define the id, and the game leaves such a
    // reference empty: the files are written, each dangling reference named.
    WriteBytes(folder_ / "src" / "a.hxm",
               "BEGIN player P\n  REFERENCE Location = LOC_Nowhere\n"
               "  REFERENCES Inventory = ITM_Here ITM_Gone\nEND\n"
               "BEGIN weapon ITM_Here\nEND\n"
               "BEGIN F_generic G\n  ATOM Type = player\n"
               "  ATOMS ReferencePropertyName = Location\n"
               "  ATOMS ReferencePropertyValue = LOC_Lost\nEND\n");
    const fs::path out = folder_ / "out";
    // Status 0 is the point of the test: a dangling reference must not fail the pack.
    ASSERT_EQ(Pack(folder_ / "src", out), 0) << error_;
    EXPECT_TRUE(fs::exists(out / "duskwold.hxf"));
    const std::string file = (folder_ / "src" / "a.hxm").generic_string();
    for (const std::string& line :
         {file + ":2: field 'Location': no source here defines 'LOC_Nowhere'",
          file + ":3: field 'Inventory': no source here defines 'ITM_Gone'",
          file + ":10: field 'ReferencePropertyValue': no source here defines 'LOC_Lost'"}) {
        EXPECT_NE(error_.find("dbtool pack: warning: " + line), std::string::npos) << error_;
    }
    EXPECT_EQ(error_.find("ITM_Here'"), std::string::npos) << error_;
}

TEST_F(PackTest, DumpOfKeysDefinedTwiceExitsWithOne) {
    // A text table with a key twice (as 'dbtool text' may write one) beside
    // good definitions: pack would refuse the dumped source, so dump says so.
    const fs::path out = folder_ / "out";
    // Packs good files first, so that the doubled key is the one thing wrong in the folder.
    ASSERT_EQ(Pack(kFixture, out), 0) << error_;
    TextTableEntryArray entries(2);
    for (int i = 0; i < 2; ++i) {
        entries[i].key = A("KEY_Twice");
        *entries[i].texts.AppendOne() = SharedString("t");
    }
    // Overwrites the packed text table directly, because pack itself refuses a key that is defined
    // twice.
    ASSERT_TRUE(WriteTextTableFile((out / "duskwold.hxs").string().c_str(), entries));
    std::string source;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Dump(out, source), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("'KEY_Twice' is defined twice"),
              std::string::npos);
}

TEST_F(PackTest, FailedPackLeavesEarlierFilesAlone) {
    const fs::path out = folder_ / "out";
    ASSERT_EQ(Pack(kFixture, out), 0);
    // The earlier good file, kept to compare with after each of the two packs below has failed.
    const std::string before = ReadFile(out / "duskwold.hxf");
    WriteBytes(folder_ / "bad" / "bad.hxm", "BEGIN player P\n  FLOAT Nope = 1\nEND\n");
    EXPECT_EQ(Pack(folder_ / "bad", out), 1);
    EXPECT_EQ(ReadFile(out / "duskwold.hxf"), before);
    // A source folder that does not exist must fail the same way; the message checked next belongs
    // to this call and not to the one before it.
    EXPECT_EQ(Pack(folder_ / "nowhere", out), 1);
    EXPECT_NE(error_.find("not a folder"), std::string::npos);
}

TEST_F(PackTest, ToolExitsWithOneOnABadSource) {
    WriteBytes(folder_ / "bad" / "bad.hxm", "BEGIN player P\n  FLOAT Nope = 1\nEND\n");
    const fs::path err = folder_ / "err.txt";
    // The paths stand in single quotes for the shell, so spaces in them do no harm, but a path
    // holding a single quote would break the command.
    const std::string command = std::string("'") + DBTOOL_PATH + "' pack '" +
                                (folder_ / "bad").string() + "' '" + (folder_ / "out").string() +
                                "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    // The value from system() is a wait status: the exit code may be taken from it only after a
    // normal exit. A tool the shell cannot find would give 127, which the check for 1 tells apart
    // from a refused source.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_NE(ReadFile(err).find("bad.hxm:2: 'Nope' is not a field"), std::string::npos)
        << ReadFile(err);
}

// A ".hxm" that cannot be read is never left out of the base files unseen: the
// tool names every such source, one a line, exits with 1 and writes nothing. A
// link to a source that is there is read as the source.
TEST_F(PackTest, EverySourceThatCannotBeReadIsNamedAndFailsThePack) {
    const fs::path source = folder_ / "src";
    WriteBytes(source / "good.hxm", "BEGIN text NAME_Good\n  STRING Text = Good\nEND\n");
    // Lies outside the source folder, so its text can reach the base files only through the link
    // made next.
    WriteBytes(folder_ / "elsewhere.hxm", "BEGIN text NAME_Linked\n  STRING Text = Linked\nEND\n");
    fs::create_symlink(folder_ / "elsewhere.hxm", source / "linked.hxm");
    // The sources that cannot be read, and what the tool says of each.
    std::vector<std::pair<fs::path, std::string>> unreadable;
    // Opening a pipe for reading normally waits for a writer, so the tool has to look at the file
    // type before it opens the source, or this test would hang.
    ASSERT_EQ(mkfifo((source / "pipe.hxm").c_str(), 0644), 0);
    unreadable.push_back({source / "pipe.hxm", "not a regular file"});
    // A subfolder, so the search for sources has to go below the top folder to find the dangling
    // link.
    fs::create_directories(source / "sub");
    fs::create_symlink(folder_ / "gone.hxm", source / "sub" / "dangling.hxm");
    unreadable.push_back({source / "sub" / "dangling.hxm", "a link to nothing"});
    if (geteuid() != 0) {
        // Root reads every file whatever its permissions.
        WriteBytes(source / "locked.hxm", "BEGIN text NAME_Locked\nEND\n");
        fs::permissions(source / "locked.hxm", fs::perms::none);
        unreadable.push_back({source / "locked.hxm", "Permission denied"});
    }
    const fs::path out = folder_ / "out";
    const ToolRun run = RunTool("pack '" + source.string() + "' '" + out.string() + "'");
    EXPECT_EQ(run.status, 1);
    // The number is 3, or 2 when the test runs as root and the locked file is left out.
    EXPECT_NE(run.err.find(std::to_string(unreadable.size()) + " sources cannot be read"),
              std::string::npos)
        << run.err;
    for (const auto& [path, reason] : unreadable)
        EXPECT_NE(run.err.find("'" + path.generic_string() + "': " + reason), std::string::npos)
            << run.err;
    EXPECT_FALSE(fs::exists(out / "duskwold.hxf"));
    EXPECT_FALSE(fs::exists(out / "duskwold.hxs"));

    // Removes the link itself and not its target. The locked file can go as well, since deleting
    // needs write permission on the folder and not on the file. The second pack then succeeds on
    // the two readable sources.
    for (const auto& entry : unreadable)
        fs::remove(entry.first);
    const ToolRun packed = RunTool("pack '" + source.string() + "' '" + out.string() + "'");
    EXPECT_EQ(packed.status, 0) << packed.err;
    const ToolRun dumped = RunTool("dump '" + out.string() + "'");
    EXPECT_NE(dumped.out.find("NAME_Linked"), std::string::npos) << dumped.out;
    EXPECT_NE(dumped.out.find("NAME_Good"), std::string::npos) << dumped.out;
}

TEST_F(PackTest, DumpRefusesWhatItCannotRead) {
    std::string out;
    // The folder is still empty here, so there are no base files to dump; the second call finds a
    // file whose content is no base file.
    EXPECT_EQ(Dump(folder_, out), 1);
    WriteBytes(folder_ / "duskwold.hxf", "garbage");
    EXPECT_EQ(Dump(folder_, out), 1);
}

}  // namespace
