/*
 * Checks how a requested path is resolved over two root folders and how the stream it yields
 * reads, seeks and refuses writes. Both roots hold the same world file in different letter case
 * and with different text, so the text read back tells which root answered.
 */
#include "platform/engine/resource_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/temp_folder.h"

namespace platform::engine {

namespace {

namespace fs = std::filesystem;

// Two resource roots in a fresh temporary folder.
class ResourceFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp_.Write("first/Worlds/Castle.dat", "first");
        temp_.Write("first/only_first.txt", "only");
        temp_.Write("second/worlds/castle.dat", "second");
        files_.AddRoot((base_ / "first").string());
        files_.AddRoot((base_ / "second").string());
    }

    // Gives the whole file as text, or a marker when the open fails. The buffer is sized from
    // GetLen before the read, and the stream is released once its bytes are copied.
    std::string ReadAll(const char* path) {
        EngineStream* stream = nullptr;
        if (files_.OpenFile(path, &stream) != 0) return "<none>";
        uint32_t length = 0;
        stream->GetLen(&length);
        std::string text(length, '\0');
        stream->Read(text.data(), length);
        stream->Release();
        return text;
    }

    // Declared before base_, which is initialised from its path.
    test_support::TempFolder temp_{"rez"};
    const fs::path base_ = temp_.Path();
    ResourceFiles files_;
};

TEST_F(ResourceFilesTest, LaterRootsWinAndCaseIsMatchedPerComponent) {
    EXPECT_EQ(ReadAll("worlds/castle.dat"), "second");
    EXPECT_EQ(ReadAll("WORLDS\\CASTLE.DAT"), "second");  // no exact match anywhere: blind to case
    // The second root lacks this file, so the search falls back to the first.
    EXPECT_EQ(ReadAll("Only_First.TXT"), "only");
    // Single dots and empty components are skipped.
    EXPECT_EQ(ReadAll("./worlds//castle.dat"), "second");
}

TEST_F(ResourceFilesTest, PathsOutsideTheRootsAreNeverFound) {
    EXPECT_EQ(ReadAll("../second/worlds/castle.dat"), "<none>");
    // Refused although only_first.txt exists in the first root and the path would not leave it.
    EXPECT_EQ(ReadAll("worlds/../only_first.txt"), "<none>");
    EXPECT_EQ(ReadAll("missing.txt"), "<none>");
    EXPECT_EQ(ReadAll("worlds"), "<none>");  // a folder is not a file
    EXPECT_EQ(ReadAll(""), "<none>");
    EngineStream* stream = nullptr;
    EXPECT_NE(files_.OpenFile(nullptr, &stream), 0);
    EXPECT_EQ(stream, nullptr);
}

TEST_F(ResourceFilesTest, StreamsReadSeekAndReportShortReads) {
    EngineStream* stream = nullptr;
    ASSERT_EQ(files_.OpenFile("worlds/castle.dat", &stream), 0);
    // Skips "sec" of the six bytes of "second", leaving "ond" to read.
    ASSERT_EQ(stream->SeekTo(3), 0);
    uint32_t position = 0;
    stream->GetPos(&position);
    EXPECT_EQ(position, 3u);
    // Filled with x so that the zero found after the three bytes must have been written by Read.
    char rest[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_NE(stream->Read(rest, 8), 0);  // only three bytes left
    EXPECT_EQ(std::string(rest, 3), "ond");
    EXPECT_EQ(rest[3], '\0');
    EXPECT_NE(stream->Write("a", 1), 0);
    stream->Release();
}

}  // namespace
}  // namespace platform::engine
