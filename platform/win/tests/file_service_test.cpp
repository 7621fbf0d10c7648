#include "platform/win/file_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "testing/failing_file_calls.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace win = platform::win;
using test_support::FileCall;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the text into the temporary file through the checked calls, as every
// writer of the game does.
bool WriteText(const char* temporary, const std::string& text) {
    const int fd = win::OpenRegularForWriting(temporary, win::WriteOpen::kTruncate);
    if (fd < 0) return false;
    const bool all = win::WriteAll(fd, text.data(), text.size());
    return win::CloseFile(fd) && all;
}

// A full disk at any write, flush to disk or close of a replacement leaves the
// old file byte for byte, no temporary file behind, and says why.
TEST(FileReplacement, AFullDiskAtAnyPointLeavesTheOldFile) {
    const test_support::TempFolder folder("replace_full");
    const std::string path = folder.File("table.hxs");
    const std::string old(70000, 'o');
    const std::string fresh(90000, 'n');
    std::string error;
    bool written = true;
    const int points = test_support::ForEachFullDiskPoint(
        [&] {
            folder.Write("table.hxs", old);
            error.clear();
        },
        [&] {
            written = win::ReplaceFile(
                path.c_str(), [&](const char* temporary) { return WriteText(temporary, fresh); },
                &error);
        },
        [&](FileCall kind, int n) {
            const std::string point = test_support::FileCallName(kind) + " " + std::to_string(n);
            // The folder's flush comes after the rename: the file is new by then.
            const bool folderFlush = kind == FileCall::kFlush && n == 2;
            EXPECT_FALSE(written) << point;
            EXPECT_NE(error.find("No space left on device"), std::string::npos) << point << error;
            EXPECT_NE(error.find(path), std::string::npos) << point << error;
            EXPECT_TRUE(ReadAll(path) == (folderFlush ? fresh : old)) << point;
            EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"table.hxs"}) << point;
        });
    // The writes, the file's flush and the folder's, the writer's close and the
    // replacement's.
    EXPECT_GE(points, 5);
}

TEST(FileReplacement, ALinkIsReplacedNeverFollowed) {
    const test_support::TempFolder folder("replace_link");
    const std::string outside = folder.Write("outside.txt", "keep me");
    const std::string path = folder.File("serverinit.txt");
    ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
    std::string error;
    ASSERT_TRUE(win::ReplaceFile(
        path.c_str(), [](const char* temporary) { return WriteText(temporary, "report"); }, &error))
        << error;
    EXPECT_EQ(ReadAll(outside), "keep me");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(ReadAll(path), "report");
}

// A pipe, a device or a folder in the path's place is never replaced by a
// plain file, and the writer is not even asked.
TEST(FileReplacement, WhatIsNoRegularFileIsRefused) {
    const test_support::TempFolder folder("replace_odd");
    const std::string fifo = folder.File("save.hxs");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sub = folder.File("busy");
    fs::create_directories(sub + "/inside");
    for (const std::string& path : {fifo, sub}) {
        bool asked = false;
        std::string error;
        EXPECT_FALSE(win::ReplaceFile(
            path.c_str(), [&](const char*) { return asked = true; }, &error));
        EXPECT_FALSE(asked) << path;
        EXPECT_EQ(error, "cannot replace '" + path + "': not a regular file");
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(sub + "/inside"));
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"busy", "save.hxs"}));
}

// Two writers of one file at the same time each write a temporary file of its
// own, and a writer's failure removes only its own.
TEST(FileReplacement, TemporaryNamesAreExclusive) {
    const test_support::TempFolder folder("replace_names");
    const std::string path = folder.File("save.hxs");
    win::FileReplacement first(path.c_str());
    win::FileReplacement second(path.c_str());
    ASSERT_TRUE(first.IsOpen() && second.IsOpen());
    EXPECT_NE(std::string(first.Temporary()), std::string(second.Temporary()));
    EXPECT_EQ(fs::path(first.Temporary()).parent_path(), folder.Path());
    ASSERT_TRUE(WriteText(first.Temporary(), "first"));
    ASSERT_TRUE(WriteText(second.Temporary(), "second"));
    second.Abandon();
    ASSERT_TRUE(first.Commit()) << first.Error();
    EXPECT_EQ(ReadAll(path), "first");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"save.hxs"});
}

// Opening never blocks on a pipe (the test would hang) and never writes
// through a link.
TEST(CheckedOpen, PipesAndLinksAreRefusedWithoutBlocking) {
    const test_support::TempFolder folder("checked_open");
    const std::string fifo = folder.File("stdb_log.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    EXPECT_LT(win::OpenRegularForReading(fifo.c_str(), &error), 0);
    EXPECT_EQ(error, "'" + fifo + "': not a regular file");
    for (const win::WriteOpen how : {win::WriteOpen::kTruncate, win::WriteOpen::kAppend}) {
        EXPECT_LT(win::OpenRegularForWriting(fifo.c_str(), how, &error), 0);
        EXPECT_EQ(error, "'" + fifo + "': not a regular file");
    }
    EXPECT_LT(win::OpenRegularForReading("/dev/null", &error), 0);

    const std::string outside = folder.Write("outside.txt", "keep me");
    const std::string link = folder.File("trace.hxm");
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    for (const win::WriteOpen how : {win::WriteOpen::kTruncate, win::WriteOpen::kAppend}) {
        EXPECT_LT(win::OpenRegularForWriting(link.c_str(), how, &error), 0);
        EXPECT_EQ(error, "'" + link + "': a symbolic link, not followed");
    }
    EXPECT_EQ(ReadAll(outside), "keep me");
    // Reading follows a link: game data may be linked in.
    const int fd = win::OpenRegularForReading(link.c_str());
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
}

// A failed write that standard I/O only learns at its close is counted, with
// the reason, for a caller that handed the file to other code.
TEST(CheckedOpen, StdioWritesGoThroughTheCheckedCalls) {
    const test_support::TempFolder folder("checked_stdio");
    const std::string path = folder.File("cache.txt");
    win::WriteFailures& failures = win::ThreadWriteFailures();
    const unsigned long before = failures.count;
    {
        const test_support::FailingFileCalls full(FileCall::kWrite, 1);
        FILE* file = win::StdioOverDescriptor(
            win::OpenRegularForWriting(path.c_str(), win::WriteOpen::kTruncate), "w");
        ASSERT_NE(file, nullptr);
        // Buffered: the write reaches the file system at the close.
        std::fputs("12 lines\n", file);
        EXPECT_NE(std::fclose(file), 0);
    }
    EXPECT_GT(failures.count, before);
    EXPECT_EQ(failures.lastReason, "No space left on device");
}

}  // namespace
