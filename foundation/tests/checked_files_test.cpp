// The foundation's files on a full disk and with odd files in their place: a
// pipe is refused without blocking (a test here would hang otherwise), a link
// is never written through, and every failed write, flush and close is told.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/file_stream.h"
#include "foundation/profiler.h"
#include "foundation/wfile.h"
#include "testing/failing_file_calls.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::FileCall;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The last flush of a FileStream happens at its close: a full disk there (or
// at any write before) is what Close() answers, with the reason.
TEST(CheckedFileStream, CloseTellsAFailedWriteOrClose) {
    const test_support::TempFolder folder("stream_full");
    const std::string path = folder.File("save.hxs");
    const std::string bytes(200000, 'x');  // many times the stream's buffer
    bool closed = true;
    std::string error;
    const int points = test_support::ForEachFullDiskPoint(
        nullptr,
        [&] {
            FileStream file(path.c_str(), true);
            bool written = true;
            for (size_t at = 0; at < bytes.size(); at += 1000)
                written = file.Write(bytes.data() + at, 1000) && written;
            closed = file.Close() && written;
            error = file.Error();
        },
        [&](FileCall kind, int n) {
            EXPECT_FALSE(closed) << test_support::FileCallName(kind) << " " << n;
            EXPECT_EQ(error, "'" + path + "': No space left on device");
        });
    EXPECT_GE(points, 4);  // the writes of the buffers and the close
    FileStream file(path.c_str(), true);
    EXPECT_TRUE(file.Write(bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Error().empty());
    EXPECT_EQ(ReadAll(path), bytes);
}

TEST(CheckedFileStream, PipesDevicesAndLinksAreRefused) {
    const test_support::TempFolder folder("stream_odd");
    const std::string fifo = folder.File("user.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string outside = folder.Write("outside.txt", "keep me");
    const std::string link = folder.File("stdb_log.txt");
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    struct Case {
        std::string path;
        bool write;
        std::string error;
    };
    const Case cases[] = {
        {fifo, false, "not a regular file"},
        {fifo, true, "not a regular file"},
        {"/dev/zero", false, "not a regular file"},
        {folder.Path().string(), false, "not a regular file"},
        {link, true, "a symbolic link, not followed"},
    };
    for (const Case& c : cases) {
        FileStream file(c.path.c_str(), c.write);
        EXPECT_FALSE(file.IsOpen()) << c.path;
        EXPECT_EQ(file.Error(), "'" + c.path + "': " + c.error);
        EXPECT_FALSE(file.Close());
    }
    EXPECT_EQ(ReadAll(outside), "keep me");
    FileStream throughLink(link.c_str(), false);  // reading follows the link
    char text[7] = {};
    EXPECT_TRUE(throughLink.Read(text, 7));
}

// The traces and logs grow by appending: never through a link, never into a
// pipe; a regular file is appended to.
TEST(CheckedWFile, AppendsOnlyToARegularFile) {
    const test_support::TempFolder folder("wfile_odd");
    const std::string outside = folder.Write("outside.txt", "keep me");
    const std::string link = folder.File("PRP_Door.hxm");
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    const std::string fifo = folder.File("main.log");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {link, fifo}) {
        for (const int32_t mode :
             {WFileBase::kModeWrite, WFileBase::kModeAppend, WFileBase::kModeRead}) {
            if (path == link && mode == WFileBase::kModeRead) continue;
            WFile file;
            EXPECT_EQ(file.Open(path.c_str(), mode), 1) << path << " " << mode;
        }
    }
    EXPECT_EQ(ReadAll(outside), "keep me");

    const std::string trace = folder.Write("trace.hxm", "one\n");
    WFile file(trace.c_str(), WFileBase::kModeAppend);
    EXPECT_EQ(file.Write("two\n", 4), 4);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadAll(trace), "one\ntwo\n");
    // A failed last flush is the close's answer.
    WFile full(trace.c_str(), WFileBase::kModeAppend);
    {
        const test_support::FailingFileCalls disk(FileCall::kWrite, 1);
        EXPECT_EQ(full.Write("three\n", 6), 6);  // buffered
        EXPECT_EQ(full.Close(), 1);
    }
    EXPECT_EQ(ReadAll(trace), "one\ntwo\n");
}

// "serverinit.txt" is replaced whole: a link in its place is replaced (the
// file it pointed to stays), and a full disk keeps the last report.
TEST(CheckedProfileReport, ReplacesTheReportWhole) {
    const test_support::TempFolder folder("profile_report");
    const std::string outside = folder.Write("outside.txt", "keep me");
    const std::string path = folder.File("serverinit.txt");
    ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
    ASSERT_TRUE(WriteProfileReport(path.c_str()));
    EXPECT_EQ(ReadAll(outside), "keep me");
    EXPECT_FALSE(fs::is_symlink(path));
    const std::string report = ReadAll(path);
    EXPECT_EQ(report.rfind("Zolk profile information\n", 0), 0u);

    folder.Write("serverinit.txt", "the last report");
    bool written = true;
    std::string error;
    test_support::ForEachFullDiskPoint(
        [&] { folder.Write("serverinit.txt", "the last report"); },
        [&] { written = WriteProfileReport(path.c_str(), &error); },
        [&](FileCall kind, int n) {
            if (kind == FileCall::kFlush && n == 2) return;  // the folder's, after the rename
            EXPECT_FALSE(written) << test_support::FileCallName(kind) << " " << n;
            EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
            EXPECT_EQ(ReadAll(path), "the last report");
        });
}

}  // namespace
