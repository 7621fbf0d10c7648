#include "launcher/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "testing/failing_file_calls.h"
#include "testing/heap_peak.h"
#include "testing/temp_folder.h"

namespace {

TEST(LauncherFiles, ReadLinesMakesOnlyTheLinesAskedFor) {
    // 4 MB of line breaks would be 4,000,000 lines; a list file is read to its first
    // kMostFileLines, the others to the lines they use.
    test_support::TempFolder folder("launcher_lines");
    const std::string path = folder.Write("breaks.txt", std::string(size_t{4} << 20, '\n'));
    {
        const test_support::HeapPeak peak("the lines of 4 MB of line breaks");
        const std::optional<std::vector<std::string>> lines = launcher::ReadLines(path);
        ASSERT_TRUE(lines);
        EXPECT_EQ(lines->size(), launcher::kMostFileLines);
        EXPECT_LT(peak.Bytes(), int64_t{4} * (4 << 20));
    }
    const std::optional<std::vector<std::string>> first = launcher::ReadLines(path, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 1u);
    EXPECT_FALSE(launcher::ReadLines(folder.File("missing.txt")));
}

// The launcher writes its files ("user.txt", a profile's settings, the generated
// configuration) through a temporary file renamed over the old one; a pipe or a
// device node at the path is refused, never replaced by a plain file.
TEST(LauncherFiles, WriteFileNeverReplacesWhatIsNoRegularFile) {
    const test_support::TempFolder folder("launcher_files");
    const std::string path = folder.File("user.txt");
    ASSERT_TRUE(launcher::WriteFile(path, "Anna\r\n"));
    EXPECT_EQ(launcher::ReadFile(path), "Anna\r\n");

    const std::string fifo = folder.File("autoexec.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string reason;
    EXPECT_FALSE(launcher::WriteFile(fifo, "x", &reason));
    EXPECT_EQ(reason, "cannot replace '" + fifo + "': not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // A link in a file's place is replaced, the file it pointed to left alone.
    const std::string outside = folder.Write("outside.txt", "keep me");
    const std::string link = folder.File("server.hxm");
    std::filesystem::create_symlink(outside, link);
    ASSERT_TRUE(launcher::WriteFile(link, "new"));
    EXPECT_EQ(launcher::ReadFile(outside), "keep me");
    EXPECT_EQ(launcher::ReadFile(link), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 4);
}

// A full disk at any write, flush or close keeps the old file whole, and the
// reason says so (the Login's message carries it).
TEST(LauncherFiles, WriteFileOnAFullDiskKeepsTheOldFile) {
    const test_support::TempFolder folder("launcher_full");
    const std::string path = folder.File("global.hxm");
    bool written = true;
    std::string reason;
    const int points = test_support::ForEachFullDiskPoint(
        [&] { folder.Write("global.hxm", "the old settings"); },
        [&] { written = launcher::WriteFile(path, std::string(10000, 'n'), &reason); },
        [&](test_support::FileCall kind, int n) {
            SCOPED_TRACE(test_support::FileCallName(kind) + " " + std::to_string(n));
            EXPECT_FALSE(written);
            EXPECT_NE(reason.find("No space left on device"), std::string::npos) << reason;
            // The folder's flush (the second) comes after the rename.
            if (kind == test_support::FileCall::kFlush && n == 2) return;
            EXPECT_EQ(reason, "cannot write '" + path + "': No space left on device");
            EXPECT_EQ(launcher::ReadFile(path), "the old settings");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
        });
    EXPECT_GE(points, 5);
}

}  // namespace
