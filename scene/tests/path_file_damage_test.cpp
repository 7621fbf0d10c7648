// Damaged grid files: each is refused with kPathFileDamaged, without reading past
// its end or allocating from a count it has not checked.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "scene/pathfile/path_file.h"
#include "scene/tests/path_file_bytes.h"

namespace path_file_test {

// Keeps the first n bytes.
void Keep(std::vector<uint8_t>& bytes, size_t n) {
    // A length at or beyond the end leaves the bytes as they are, so a cut has to be shorter than
    // the grid to do damage.
    if (n < bytes.size()) bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(n), bytes.end());
}

// One way to spoil a fresh SmallGrid. The reason ties the refusal to the intended check; without
// it, a refusal by some other check would pass unnoticed.
struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    // A word of the reason the reader gives.
    const char* reason;
};

// Built on the first call, so the list exists whenever the suite below asks for its size, whatever
// the order in which globals are initialised. In the offsets, 53 covers a cell's 51 fixed bytes
// and its 2-byte link count; one more byte skips the first link's cost, so kCell0 + 53 + 1 is that
// link's target.
const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        {"negative cell count", [](auto& b) { PutI32(b, kCountAt, -1); }, "negative"},
        {"more cells than bytes", [](auto& b) { PutI32(b, kCountAt, 4); }, "announces"},
        {"huge cell count", [](auto& b) { PutI32(b, kCountAt, INT32_MAX); }, "announces"},
        {"link target equal to the count", [](auto& b) { PutI32(b, kCell0 + 53 + 1, 3); },
         "outside"},
        {"negative link target", [](auto& b) { PutI32(b, kCell1 + 53 + 1, -1); }, "outside"},
        {"index not its position", [](auto& b) { PutI32(b, kCell2 + 1, 1); }, "index"},
        {"vertical cell size 0", [](auto& b) { PutF32(b, kVerticalSizeAt, 0.0f); }, "vertical"},
        {"horizontal cell size negative", [](auto& b) { PutF32(b, kVerticalSizeAt + 4, -2.0f); },
         "horizontal"},
        {"horizontal cell size not a number",
         [](auto& b) { PutF32(b, kVerticalSizeAt + 4, std::numeric_limits<float>::quiet_NaN()); },
         "horizontal"},
        {"vertical cell size infinite",
         [](auto& b) { PutF32(b, kVerticalSizeAt, std::numeric_limits<float>::infinity()); },
         "vertical"},
        {"cut in the version", [](auto& b) { Keep(b, 2); }, "version"},
        {"cut in the header", [](auto& b) { Keep(b, 40); }, "header"},
        {"cut before the count", [](auto& b) { Keep(b, kCountAt + 2); }, "header"},
        {"cut in a record", [](auto& b) { Keep(b, kCell0 + 20); }, "announces"},
        {"cut in a link list",
         [](auto& b) {
             // Two cells announced, so that the count passes and the cut is met in
             // cell 1's links.
             PutI32(b, kCountAt, 2);
             // Leaves 118 bytes after the cell count: enough for two records of 53 bytes without
             // links (106), too few for three (159). Cell 1's single link keeps 2 of its 5 bytes.
             Keep(b, kCell1 + 53 + 2);
         },
         "links"},
        {"cut in the last link count", [](auto& b) { Keep(b, b.size() - 1); }, "record"},
    };
    return damages;
}

// The parameter is an index into Damages(), from which both the test and its name are taken.
class PathFileDamage : public testing::TestWithParam<size_t> {};

TEST_P(PathFileDamage, IsRefusedAndLeavesTheResultUntouched) {
    const Damage& damage = Damages()[GetParam()];
    std::vector<uint8_t> bytes = SmallGrid();
    damage.apply(bytes);

    PathFile file;
    // A marker: the grid's header stores 7 in this word, so 99 surviving shows that a refused file
    // wrote nothing into it.
    file.fileWord = 99;
    PathFileReport report;
    EXPECT_EQ(ParsePathFile(bytes.data(), bytes.size(), file, &report), kPathFileDamaged);
    EXPECT_NE(report.problem.find(damage.reason), std::string::npos) << report.problem;
    EXPECT_EQ(file.fileWord, 99);

    // The same bytes again through a stream that answers -1 for its size, so the reader cannot
    // learn the length beforehand.
    BytesFile stream(bytes);
    EXPECT_EQ(ReadPathFile(stream, file), kPathFileDamaged);
    EXPECT_EQ(file.fileWord, 99);
}

INSTANTIATE_TEST_SUITE_P(Cases, PathFileDamage, testing::Range<size_t>(0, Damages().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             // gtest accepts only letters, digits and underscores here, and the
                             // names must stay distinct after the replacement: "vertical cell size
                             // 0" becomes "vertical_cell_size_0".
                             std::string name = Damages()[info.param].name;
                             for (char& c : name) {
                                 // The cast matters because isalnum is undefined for negative char
                                 // values.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// The counterpart of the cases above: it shows that their refusals come from the damage and not
// from the grid they start with.
TEST(PathFileDamage, TheUndamagedGridReads) {
    const std::vector<uint8_t> bytes = SmallGrid();
    PathFile file;
    PathFileReport report;
    ASSERT_EQ(ParsePathFile(bytes.data(), bytes.size(), file, &report), kPathFileRead)
        << report.problem;
    EXPECT_EQ(file.cells.size(), 3u);
}

}  // namespace path_file_test
