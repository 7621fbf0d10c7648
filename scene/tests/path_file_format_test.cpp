// The grid file as plain data: reading both versions, refusing damaged files
// without reading or allocating past them, and writing files back byte for byte.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scene/pathfile/path_file.h"
#include "scene/tests/path_file_bytes.h"

namespace {

using path_file_test::BytesFile;
using path_file_test::Cell;
using path_file_test::Header;
using test_support::Bytes;

// Two version-1001 cells, cell 0 linked to cell 1 with costs 2.5, 5.0 and 0.3.
std::vector<uint8_t> Version1001Grid() {
    Bytes b = Header(1001, 2);
    Cell(b, 1001, 0, 0, 0, 0, 0, 0.5f, 1.5f, 0.25f, -2.0f);
    // Version 1001 stores a link as a float cost and a target, 8 bytes against 5 in version 1002.
    // All three links go to cell 1, so repeated targets have to be kept in order.
    b.U16(3).F32(2.5f).I32(1).F32(5.0f).I32(1).F32(0.3f).I32(1);
    Cell(b, 1001, 0, 1, 1, 0, 0, 0.5f, 3.0f, 0.25f, -2.0f);
    b.U16(0);
    return b.data;
}

TEST(PathFileFormat, Version1001CostsBecomeBytesAndTheFileWritesBackWhole) {
    const std::vector<uint8_t> stored = Version1001Grid();
    PathFile file;
    ASSERT_EQ(ParsePathFile(stored.data(), stored.size(), file), kPathFileRead);
    ASSERT_EQ(file.cells.size(), 2u);
    const std::vector<PathFileLink>& links = file.cells[0].links;
    ASSERT_EQ(links.size(), 3u);
    // A cost is scaled by 51.2 and cut to a whole number: 2.5 gives 128, 5.0 gives 256, which
    // wraps to 0, and 0.3 gives 15.36, so 15.
    EXPECT_EQ(links[0].cost, 128);
    EXPECT_EQ(links[1].cost, 0);  // 256 wraps
    EXPECT_EQ(links[2].cost, 15);
    // The stored float is kept beside the byte, because the byte alone cannot restore it: 5.0 and
    // 0.0 both become 0.
    EXPECT_FLOAT_EQ(links[0].fileCost, 2.5f);
    // The file keeps file units; the grid scales them.
    EXPECT_FLOAT_EQ(file.cells[0].centre.x, 1.5f);
    EXPECT_FLOAT_EQ(file.cells[0].radius, 0.5f);

    std::vector<uint8_t> written;
    ASSERT_TRUE(WritePathFile(file, written));
    EXPECT_EQ(written, stored);
}

TEST(PathFileFormat, CostBytesOfUnusualCosts) {
    EXPECT_EQ(PathLinkCostByte(2.5f), 128);
    EXPECT_EQ(PathLinkCostByte(5.0f), 0);
    EXPECT_EQ(PathLinkCostByte(-0.01f), 0);        // trunc(-0.512) = 0
    EXPECT_EQ(PathLinkCostByte(-1.0f), 256 - 51);  // -51 in two's complement
    // Values no integer can hold, and those that are not finite, answer 0; converting them
    // directly would be undefined in C++.
    EXPECT_EQ(PathLinkCostByte(1e30f), 0);
    EXPECT_EQ(PathLinkCostByte(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(PathLinkCostByte(std::numeric_limits<float>::infinity()), 0);
}

// Each link has a fileCost of 0, so the writer has to derive the stored float from the byte.
// Reading truncates, so a float slightly too small would turn 15 into 14; that is why all 256
// values are tried.
TEST(PathFileFormat, EveryCostByteSurvivesAVersionChange) {
    // A 1002 grid written as 1001 and read again keeps each link's cost byte.
    PathFile file;
    file.version = PathFile::kVersion1002;
    file.cells.resize(1);
    for (int cost = 0; cost < 256; ++cost)
        file.cells[0].links.push_back({static_cast<uint8_t>(cost), 0.0f, 0});
    file.version = PathFile::kVersion1001;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WritePathFile(file, bytes));
    PathFile back;
    ASSERT_EQ(ParsePathFile(bytes.data(), bytes.size(), back), kPathFileRead);
    ASSERT_EQ(back.cells[0].links.size(), 256u);
    for (int cost = 0; cost < 256; ++cost)
        EXPECT_EQ(back.cells[0].links[static_cast<size_t>(cost)].cost, cost);
}

TEST(PathFileFormat, Version1002ReadWrittenAndReadAgainIsByteIdentical) {
    // Many cells, so that the stream is read in several blocks, through a stream
    // that hands out a few bytes per call.
    Bytes b = Header(1002, 2000);
    for (int i = 0; i < 2000; ++i) {
        // The flags wrap at 256 and x runs from -1000 to 999, which covers negative coordinates.
        // The centre's -0.0f equals 0.0f as a number but not in its bits, so the byte comparison
        // notices a lost sign.
        Cell(b, 1002, static_cast<uint8_t>(i), i, static_cast<int16_t>(i - 1000), 2, -3, 0.5f,
             static_cast<float>(i) * 0.1f, -0.0f, 1e-3f);
        // The modulo sends the last cell's link back to cell 0, since target 2000 would lie
        // outside the grid.
        b.U16(2).U8(static_cast<uint32_t>(i)).I32((i + 1) % 2000).U8(7).I32(0);
    }
    // The grid takes 68 + 2000 * 63 = 126068 bytes, so at 7000 bytes per call the reader needs at
    // least 19 calls and must accept short reads.
    BytesFile stream(b.data, true, 7000);
    PathFile file;
    PathFileReport report;
    ASSERT_EQ(ReadPathFile(stream, file, &report), kPathFileRead) << report.problem;
    EXPECT_EQ(report.trailingBytes, 0u);
    std::vector<uint8_t> written;
    ASSERT_TRUE(WritePathFile(file, written));
    EXPECT_EQ(written, b.data);
    PathFile again;
    ASSERT_EQ(ParsePathFile(written.data(), written.size(), again), kPathFileRead);
    std::vector<uint8_t> rewritten;
    ASSERT_TRUE(WritePathFile(again, rewritten));
    EXPECT_EQ(rewritten, b.data);
}

// In this stream a read of more than remains answers 0 and uses up the rest, so one overlong
// request at the end would lose the last cells. Writing the file back and comparing shows that
// nothing was lost.
TEST(PathFileFormat, EngineStreamsThatReadWholeBlocksOnlyAreReadToTheEnd) {
    // A small file and one of several blocks, through a stream whose reads past
    // the end fail whole.
    Bytes large = Header(1002, 1500);
    for (int i = 0; i < 1500; ++i) {
        Cell(large, 1002, 0, i, static_cast<int16_t>(i), 0, 0, 0.5f, 0.0f, 0.0f, 0.0f);
        large.U16(0);
    }
    for (const std::vector<uint8_t>& bytes : {path_file_test::SmallGrid(), large.data}) {
        BytesFile stream = BytesFile::Engine(bytes);
        PathFile file;
        PathFileReport report;
        ASSERT_EQ(ReadPathFile(stream, file, &report), kPathFileRead) << report.problem;
        std::vector<uint8_t> written;
        ASSERT_TRUE(WritePathFile(file, written));
        EXPECT_EQ(written, bytes);
    }
}

TEST(PathFileFormat, NegativeLinkCountReadsNoLinks) {
    Bytes b = Header(1002, 2);
    Cell(b, 1002, 0, 0, 0, 0, 0, 0.5f, 0.0f, 0.0f, 0.0f);
    b.U16(0xffff);  // -1, and no link bytes follow
    // Follows the count directly. A reader that took 0xffff as 65535 links would run into this
    // record; finding cost 9 below shows that it stayed in step.
    Cell(b, 1002, 0, 1, 1, 0, 0, 0.5f, 1.0f, 0.0f, 0.0f);
    b.U16(1).U8(9).I32(0);
    PathFile file;
    PathFileReport report;
    ASSERT_EQ(ParsePathFile(b.data.data(), b.data.size(), file, &report), kPathFileRead);
    EXPECT_EQ(report.negativeLinkCounts, 1u);
    EXPECT_TRUE(file.cells[0].links.empty());
    ASSERT_EQ(file.cells[1].links.size(), 1u);
    EXPECT_EQ(file.cells[1].links[0].cost, 9);
}

TEST(PathFileFormat, VersionIsCheckedBeforeAnythingElseIsRead) {
    std::vector<uint8_t> bytes = path_file_test::SmallGrid();
    path_file_test::PutI32(bytes, 0, 1000);
    BytesFile stream(bytes);
    PathFile file;
    EXPECT_EQ(ReadPathFile(stream, file), kPathFileBadVersion);
    // Four bytes in a single call: only the version word was taken before the refusal.
    EXPECT_EQ(stream.Position(), 4u);
    EXPECT_EQ(stream.Reads(), 1);

    BytesFile closed(path_file_test::SmallGrid(), false);
    EXPECT_EQ(ReadPathFile(closed, file), kPathFileNotOpen);
    EXPECT_EQ(closed.Reads(), 0);
}

TEST(PathFileFormat, WriterRefusesWhatAFileCannotHold) {
    PathFile file;
    file.cells.resize(2);
    // The index matches the position, so the link to cell 2, where only 0 and 1 exist, is the one
    // thing wrong.
    file.cells[1].index = 1;
    file.cells[0].links.push_back({1, 0.0f, 2});
    std::vector<uint8_t> bytes = {1, 2, 3};
    std::string problem;
    EXPECT_FALSE(WritePathFile(file, bytes, &problem));
    EXPECT_NE(problem.find("outside the 2 cells"), std::string::npos) << problem;
    // The earlier content is still there, so a refused write leaves the caller's buffer alone.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));

    // The link count is a signed 16-bit value, at most 32767; 40000 would read back as -25536 and
    // so as no links. The targets are valid, which leaves the count as the cause.
    file.cells[0].links.assign(40000, {1, 0.0f, 1});
    EXPECT_FALSE(WritePathFile(file, bytes, &problem));
    // Emptied so that the unknown version is the only reason left to refuse.
    file.cells[0].links.clear();
    file.version = 1003;
    EXPECT_FALSE(WritePathFile(file, bytes, &problem));
}

}  // namespace
