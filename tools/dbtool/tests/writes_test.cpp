// What dbtool writes on a full disk and where its output is one of its inputs:
// the earlier files stay byte for byte, the error names the file and the
// system's reason, and the status is 1.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "database/db_registry.h"
#include "database/record_services.h"
#include "testing/at_scope_end.h"
#include "testing/failing_file_calls.h"
#include "testing/temp_folder.h"
#include "tools/dbtool/pack_command.h"
#include "tools/dbtool/path_command.h"
#include "tools/dbtool/tests/tool_run.h"
#include "tools/dbtool/text_command.h"

namespace {

namespace fs = std::filesystem;
using test_support::FileCall;
using test_support::WriteBytes;

const std::string kData = TESTDATA_DIR "/";
const std::string kTextSource = "BEGIN text KEY_A\n  STRING Text = Hello\nEND\n";

class DbtoolWritesTest : public InProcessCommandTest {
protected:
    // Runs a command in this process (so that the test's full disk applies);
    // its standard error is kept in error_.
    int Run(int (*command)(int, char**), std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        ::testing::internal::CaptureStderr();
        const int status = command(static_cast<int>(argv.size()), argv.data());
        error_ = ::testing::internal::GetCapturedStderr();
        return status;
    }

    // The names in the output folder: nothing is left behind by a failure.
    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test_support::TempFolder folder_{"dbtool_writes"};
    std::string error_;
};

// The folder's flush comes after the renames (the files' own flushes before
// it): the files are new by then, and the command fails all the same.
bool AfterRename(FileCall kind, int n, int folderFlush) {
    return kind == FileCall::kFlush && n >= folderFlush;
}

TEST_F(DbtoolWritesTest, TextOnAFullDiskKeepsTheOldTable) {
    const std::string source = folder_.Write("texts.hxm", kTextSource);
    fs::create_directories(folder_.Path() / "out");
    const std::string out = folder_.File("out/texts.hxs");
    ASSERT_EQ(Run(RunTextCommand, {source, out}), 0) << error_;
    const std::string old = ReadFile(out);
    folder_.Write("texts.hxm",
                  "BEGIN text KEY_B\n  STRING Text = " + std::string(5000, 'b') + "\nEND\n");
    int status = 0;
    const int points = test_support::ForEachFullDiskPoint(
        [&] { folder_.Write("out/texts.hxs", old); },
        [&] {
            status = Run(RunTextCommand, {source, out});
        },
        [&](FileCall kind, int n) {
            SCOPED_TRACE(test_support::FileCallName(kind) + " " + std::to_string(n));
            EXPECT_EQ(status, 1);
            EXPECT_NE(error_.find("dbtool text: "), std::string::npos) << error_;
            EXPECT_NE(error_.find(out), std::string::npos) << error_;
            EXPECT_NE(error_.find("No space left on device"), std::string::npos) << error_;
            if (!AfterRename(kind, n, 2)) {
                EXPECT_EQ(ReadFile(out), old);
            }
            EXPECT_EQ(Names(folder_.Path() / "out"), std::vector<std::string>{"texts.hxs"});
        });
    EXPECT_GE(points, 5);
}

TEST_F(DbtoolWritesTest, PackOnAFullDiskKeepsBothOldFiles) {
    const fs::path out = folder_.Path() / "out";
    const std::string source = kData + "pack";
    ASSERT_EQ(Run(RunPackCommand, {source, out.string()}), 0) << error_;
    const std::string records = ReadFile((out / "duskwold.hxf").string());
    const std::string texts = ReadFile((out / "duskwold.hxs").string());
    // A source of its own, so that the new files differ from the old.
    const fs::path other = folder_.Path() / "src";
    fs::copy(source, other, fs::copy_options::recursive);
    folder_.Write("src/more.hxm", "BEGIN text KEY_More\n  STRING Text = More\nEND\n");
    int status = 0;
    const int points = test_support::ForEachFullDiskPoint(
        [&] {
            folder_.Write("out/duskwold.hxf", records);
            folder_.Write("out/duskwold.hxs", texts);
        },
        [&] {
            DbRegistry::Reset();
            DbRegistry::ClearClassList();
            status = Run(RunPackCommand, {other.string(), out.string()});
        },
        [&](FileCall kind, int n) {
            SCOPED_TRACE(test_support::FileCallName(kind) + " " + std::to_string(n));
            EXPECT_EQ(status, 1);
            EXPECT_NE(error_.find("No space left on device"), std::string::npos) << error_;
            EXPECT_NE(error_.find(out.string()), std::string::npos) << error_;
            if (!AfterRename(kind, n, 3)) {
                EXPECT_EQ(ReadFile((out / "duskwold.hxf").string()), records);
                EXPECT_EQ(ReadFile((out / "duskwold.hxs").string()), texts);
            }
            EXPECT_EQ(Names(out), (std::vector<std::string>{"duskwold.hxf", "duskwold.hxs"}));
        });
    EXPECT_GE(points, 8);
}

TEST_F(DbtoolWritesTest, PathOnAFullDiskKeepsTheOldGrid) {
    const std::string source = kData + "path/grid.hxm";
    const std::string out = folder_.File("grid.path");
    folder_.Write("grid.path", "the older grid");
    int status = 0;
    const int points = test_support::ForEachFullDiskPoint(
        [&] { folder_.Write("grid.path", "the older grid"); },
        [&] {
            status = Run(RunPathCommand, {source, out});
        },
        [&](FileCall kind, int n) {
            SCOPED_TRACE(test_support::FileCallName(kind) + " " + std::to_string(n));
            EXPECT_EQ(status, 1);
            EXPECT_NE(error_.find("No space left on device"), std::string::npos) << error_;
            if (AfterRename(kind, n, 2)) return;
            EXPECT_EQ(error_, "dbtool path: cannot write '" + out + "': No space left on device\n");
            EXPECT_EQ(ReadFile(out), "the older grid");
        });
    EXPECT_GE(points, 5);
}

// The tool itself, as a user runs it: an output that is an input (by its name,
// through a link, or as another name of the same file) is refused, and the
// source stays as it was.
TEST_F(DbtoolWritesTest, AnOutputThatIsAnInputIsRefused) {
    const std::string texts = folder_.Write("t.hxm", kTextSource);
    const std::string grid = folder_.Write("s.hxm", ReadFile(kData + "path/grid.hxm"));
    const std::string linked = folder_.File("linked.hxs");
    ASSERT_EQ(symlink(texts.c_str(), linked.c_str()), 0);
    const std::string second = folder_.File("second.path");
    ASSERT_EQ(link(grid.c_str(), second.c_str()), 0);
    const std::string included = folder_.Write("inc.hxm", kTextSource);
    const std::string main = folder_.Write("main.hxm", "@ inc.hxm\n");
    struct Case {
        std::string command;
        std::string output;
        std::string input;
    };
    const Case cases[] = {
        {"text", texts, texts}, {"text", linked, texts}, {"text", included, included},
        {"path", grid, grid},   {"path", second, grid},
    };
    for (const Case& c : cases) {
        const std::string input = c.command == "text" && c.output == included ? main : c.input;
        const ToolRun run = RunTool(c.command + " '" + input + "' '" + c.output + "'");
        SCOPED_TRACE(c.command + " " + c.output);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("the output '" + c.output + "' is the input '"), std::string::npos)
            << run.err;
    }
    EXPECT_EQ(ReadFile(texts), kTextSource);
    EXPECT_EQ(ReadFile(included), kTextSource);
    EXPECT_EQ(ReadFile(grid), ReadFile(kData + "path/grid.hxm"));
}

// As a user meets it: the tool itself on a small disk filled to its last few
// KiB (a 4 MiB tmpfs; skipped where the machine does not let a test mount one).
TEST_F(DbtoolWritesTest, OnARealFullDiskTheOldFilesStay) {
    const std::string disk = folder_.File("disk");
    fs::create_directories(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    const test_support::AtScopeEnd unmount([&] { umount2(disk.c_str(), MNT_DETACH); });
    const std::string out = disk + "/out";
    fs::create_directories(out);
    fs::copy(kData + "pack", disk + "/src", fs::copy_options::recursive);
    const std::string texts = disk + "/texts.hxm";
    WriteBytes(texts, kTextSource);
    ASSERT_EQ(RunTool("text '" + texts + "' '" + out + "/texts.hxs'").status, 0);
    ASSERT_EQ(RunTool("pack '" + disk + "/src' '" + out + "'").status, 0);
    std::vector<std::pair<std::string, std::string>> old;
    for (const char* name : {"texts.hxs", "duskwold.hxf", "duskwold.hxs"})
        old.emplace_back(out + "/" + name, ReadFile(out + "/" + name));
    // Sources that give larger files, then the disk filled up to 16 KiB.
    std::string big;
    for (int i = 0; i < 3000; ++i)
        big += "Word" + std::to_string(i) + "~";
    WriteBytes(texts, "BEGIN text KEY_A\n  STRING Text = " + big + "\nEND\n");
    WriteBytes(disk + "/src/more.hxm", "BEGIN text KEY_More\n  STRING Text = " + big + "\nEND\n");
    struct statvfs room {};
    ASSERT_EQ(statvfs(disk.c_str(), &room), 0);
    const uint64_t free = static_cast<uint64_t>(room.f_bavail) * room.f_frsize;
    ASSERT_GT(free, 16u * 1024);
    WriteBytes(disk + "/filler", std::string(free - 16 * 1024, '\0'));

    struct Case {
        std::string arguments;
        std::string error;
    };
    const Case cases[] = {
        {"text '" + texts + "' '" + out + "/texts.hxs'",
         "dbtool text: cannot write '" + out + "/texts.hxs': No space left on device\n"},
        {"pack '" + disk + "/src' '" + out + "'",
         "dbtool pack: cannot write '" + out + "/duskwold.hxs': No space left on device\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.err, c.error);
    }
    for (const auto& [path, bytes] : old)
        EXPECT_EQ(ReadFile(path), bytes) << path;
    EXPECT_EQ(Names(out), (std::vector<std::string>{"duskwold.hxf", "duskwold.hxs", "texts.hxs"}));
}

}  // namespace
