// Runs "dbtool path" as its users do: grid files printed as text and written from
// it, damaged files and faulty texts refused with one located error line.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "tools/dbtool/tests/tool_run.h"

namespace {

// Has to be written exactly as the command prints a grid, since the tests compare the printed text
// with it byte for byte.
const std::string kGridText = std::string(TESTDATA_DIR) + "/path/grid.hxm";

class DbtoolPathTest : public testing::Test {
protected:
    // The arguments go on as one string, so callers put file names in single quotes themselves. An
    // empty string stands for "path" without arguments.
    ToolRun Run(const std::string& arguments) { return RunTool("path " + arguments); }
    std::string File(const std::string& name) { return folder_.File(name); }
    std::string Write(const std::string& name, const std::string& text) {
        return folder_.Write(name, text);
    }

    test_support::TempFolder folder_{"dbtool_path_test"};
};

TEST_F(DbtoolPathTest, TextWritesAGridThatPrintsBackTheSame) {
    const std::string grid = File("grid.path");
    ToolRun run = Run("'" + kGridText + "' '" + grid + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // A successful write says nothing on either stream.
    EXPECT_EQ(run.out + run.err, "");
    // 68 header bytes, three 53-byte records and three 5-byte links.
    EXPECT_EQ(ReadFile(grid).size(), 68u + 3 * 53 + 3 * 5);

    run = Run("'" + grid + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadFile(kGridText));

    // Printed and written again: the same bytes.
    const std::string again = File("again.path");
    // Packs the printed text and not the original one, so a value that the printing rounded or
    // dropped would show up as a different byte.
    ASSERT_EQ(Run("'" + Write("printed.hxm", run.out) + "' '" + again + "'").status, 0);
    EXPECT_EQ(ReadFile(again), ReadFile(grid));
}

TEST_F(DbtoolPathTest, VersionChangeKeepsTheCostBytes) {
    const std::string grid = File("grid.path");
    const std::string old = File("old.path");
    const std::string back = File("back.path");
    ASSERT_EQ(Run("'" + kGridText + "' '" + grid + "'").status, 0);
    ASSERT_EQ(Run("'" + kGridText + "' '" + old + "' --version 1001").status, 0);
    // 68 + 111 + 24 = 203 bytes. A record is 16 bytes shorter without the four floats of its
    // carried vector, and a link is 3 bytes longer because its cost is a float instead of one
    // byte.
    EXPECT_EQ(ReadFile(old).size(), 68u + 3 * 37 + 3 * 8);

    const ToolRun printed = Run("'" + old + "'");
    ASSERT_EQ(printed.status, 0) << printed.err;
    // The text is searched with its column spacing, so a change to how entries are aligned has to
    // be made here as well.
    EXPECT_NE(printed.out.find("Version            = 1001"), std::string::npos);
    EXPECT_NE(printed.out.find("FLOATS    Costs"), std::string::npos);
    EXPECT_EQ(printed.out.find("CarriedVector"), std::string::npos);

    // The version-1001 text, written as 1002, gives the first grid but for the
    // carried vectors, which version 1001 does not store.
    const ToolRun converted =
        Run("'" + Write("old.hxm", printed.out) + "' '" + back + "' --version 1002");
    // The text itself says 1001; the option on the command line has to win over it.
    ASSERT_EQ(converted.status, 0) << converted.err;
    const ToolRun backText = Run("'" + back + "'");
    // The costs went from bytes to floats and back, and 0, 255 and 128 must return unchanged: both
    // ends of the byte range and a value in the middle.
    EXPECT_NE(backText.out.find("INTEGERS  Costs              = 0 255"), std::string::npos)
        << backText.out;
    EXPECT_NE(backText.out.find("INTEGERS  Costs              = 128"), std::string::npos);
}

TEST_F(DbtoolPathTest, DamagedFileGivesOneErrorLine) {
    const std::string grid = File("grid.path");
    ASSERT_EQ(Run("'" + kGridText + "' '" + grid + "'").status, 0);
    const std::string bytes = ReadFile(grid);
    std::string badTarget = bytes;
    // Offset 122 skips the 68-byte header, the 53-byte record of cell 0 and the one byte that
    // precedes the target in a link. With 3 cells the valid targets are 0 to 2, so 3 is the first
    // one outside.
    badTarget[68 + 53 + 1] = 3;  // cell 0's first link points at cell 3 of 3
    std::string badVersion = bytes;
    // Changes the low byte of the version alone: 1002 is 0x03ea and 1000 is 0x03e8. The cast is
    // needed because 0xe8 does not fit a signed char.
    badVersion[0] = static_cast<char>(0xe8);  // 1000
    // "cut" drops 3 of the 242 bytes, so the file ends inside its last cell; "header only" keeps
    // 50 bytes, fewer than the 68 of a header.
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"cut", bytes.substr(0, bytes.size() - 3), "cut short"},
        {"header only", bytes.substr(0, 50), "header"},
        {"target", badTarget, "outside the 3 cells"},
        {"version", badVersion, "not a path grid file"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        const std::string path = Write(std::string(bad.name) + ".path", bad.bytes);
        const ToolRun run = Run("'" + path + "'");
        EXPECT_EQ(run.status, 1);
        // Nothing may be printed before the whole file has been checked, or half a grid could be
        // taken for a complete one.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(LineCount(run.err), 1);
        EXPECT_NE(run.err.find(bad.says), std::string::npos) << run.err;
    }
    // A file that is not there is treated like a damaged one: status 1 and one line.
    const ToolRun missing = Run("'" + File("missing.path") + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(LineCount(missing.err), 1);
}

TEST_F(DbtoolPathTest, WhatTheTextCannotGiveBackFailsThePrint) {
    // A grid whose bytes after the last cell the game ignores: printed, but with an
    // error line and status 1, since the text would lose them.
    const std::string grid = File("grid.path");
    ASSERT_EQ(Run("'" + kGridText + "' '" + grid + "'").status, 0);
    const std::string longer = Write("longer.path", ReadFile(grid) + "xyz");
    const ToolRun run = Run("'" + longer + "'");
    EXPECT_EQ(run.status, 1);
    // The grid is still printed in full; the status alone tells a script that the text does not
    // hold everything.
    EXPECT_EQ(run.out, ReadFile(kGridText));
    EXPECT_NE(run.err.find("3 bytes after the last cell"), std::string::npos) << run.err;
}

TEST_F(DbtoolPathTest, FaultyTextIsRefusedWithItsLine) {
    const std::string header =
        "BEGIN pathgrid header\n  INTEGER Version = 1002\n  FLOAT HorizontalCellSize = 2\nEND\n";
    // The limits follow from the grid at hand. With a single cell, 0 is the one valid link target,
    // hence "0 to 0". Cells must come in order from 0, so 'BEGIN cell 1' right after the header is
    // refused. A cost of 256 is one more than a byte holds, and 40000 passes the int16 limit of
    // 32767. Two links without costs are refused because links and costs pair up by position.
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"no header", "BEGIN cell 0\nEND\n", ":1: the text starts with the 'pathgrid' block"},
        {"no version", "BEGIN pathgrid header\nEND\n", "has no 'Version'"},
        {"version 1000", "BEGIN pathgrid header\n  INTEGER Version = 1000\nEND\n",
         ":2: 'Version': 1000 lies outside 1001 to 1002"},
        {"cell out of order", header + "BEGIN cell 1\nEND\n", ":5: expected 'BEGIN cell 0'"},
        {"link beyond the cells",
         header + "BEGIN cell 0\n  INTEGERS Links = 1\n  INTEGERS Costs = 3\nEND\n",
         ":6: 'Links': 1 lies outside 0 to 0"},
        {"costs and links differ", header + "BEGIN cell 0\n  INTEGERS Links = 0 0\nEND\n",
         "has 2 links and 0 costs"},
        {"cost beyond a byte",
         header + "BEGIN cell 0\n  INTEGERS Links = 0\n  INTEGERS Costs = 256\nEND\n",
         ":7: 'Costs': 256 lies outside 0 to 255"},
        {"cell index beyond int16", header + "BEGIN cell 0\n  INTEGERS Cell = 0 40000 0\nEND\n",
         ":6: 'Cell': 40000 lies outside -32768 to 32767"},
        {"float for a 1002 cost",
         header + "BEGIN cell 0\n  INTEGERS Links = 0\n  FLOATS Costs = 2.5\nEND\n",
         ":7: 'Costs' is written INTEGERS, not FLOATS"},
        {"carried vector in 1001",
         "BEGIN pathgrid header\n  INTEGER Version = 1001\nEND\nBEGIN cell 0\n"
         "  FLOATS CarriedVector = 1 2 3 4\nEND\n",
         ":5: a version 1001 grid stores no 'CarriedVector'"},
        {"zero cell size",
         "BEGIN pathgrid header\n  INTEGER Version = 1002\n  FLOAT VerticalCellSize = 0\nEND\n",
         "the vertical cell size is not a positive number"},
        {"unknown entry", header + "BEGIN cell 0\n  FLOAT Size = 1\nEND\n",
         ":6: 'Size' is not an entry"},
        {"entry twice", header + "BEGIN cell 0\n  FLOAT Radius = 1\n  FLOAT Radius = 2\nEND\n",
         ":7: 'Radius' is set twice"},
    };
    // Shared by the cases, so a single one that wrote a grid would fail the later ones too.
    const std::string out = File("out.path");
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        const std::string source = Write("bad.hxm", bad.text);
        const ToolRun run = Run("'" + source + "' '" + out + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(LineCount(run.err), 1);
        EXPECT_NE(run.err.find(bad.says), std::string::npos) << run.err;
        EXPECT_TRUE(ReadFile(out).empty());
    }
}

// Status 2 marks a wrong command line, as against 1 for files or texts that are at fault.
TEST_F(DbtoolPathTest, UsageErrors) {
    for (const std::string& arguments :
         {std::string(""), std::string("a b c"), std::string("a b --level 1001")}) {
        SCOPED_TRACE(arguments);
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("dbtool path FILE.path"), std::string::npos);
    }
    // A version that is not one names itself rather than repeating the usage.
    for (const char* version : {"9999", "1003", ""}) {
        const ToolRun run = Run(std::string("a b --version '") + version + "'");
        EXPECT_EQ(run.status, 2);
        // The whole text is compared, which shows that the usage does not follow the message.
        EXPECT_EQ(run.err, std::string("dbtool path: unknown grid version '") + version +
                               "' (1001 or 1002)\n");
    }
}

// An output that is not a regular file (here a pipe; a device such as "/dev/null" is
// the same) is never renamed over: the command refuses it, and it stays what it was.
TEST_F(DbtoolPathTest, OutputThatIsNoRegularFileIsNotReplaced) {
    const std::string fifo = folder_.File("out.path");
    // A pipe can be made without special rights, unlike a device.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ToolRun run = Run("'" + kGridText + "' '" + fifo + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "dbtool path: cannot replace '" + fifo + "': not a regular file\n");
    struct stat after {};
    ASSERT_EQ(stat(fifo.c_str(), &after), 0);
    // The path must still be a pipe: a finished grid renamed onto it would have turned it into a
    // regular file.
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    // No temporary file may be left beside the output after the refusal.
    EXPECT_FALSE(std::filesystem::exists(fifo + ".tmp"));
}

}  // namespace
