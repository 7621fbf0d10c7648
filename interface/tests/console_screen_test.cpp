/*
 * Checks the byte stream that EncodeScreenGrid makes from the shared text grid. A test sizes the
 * grid, may set cell attributes, encodes, and then reads the result through EncodedScreenBytes and
 * EncodedScreenLength. A run is four bytes (background, text colour, end-of-row flag, cell count),
 * then its characters and a closing zero. The grid is static, so a resize or recolouring shows in
 * the bytes only after another encoding.
 */
#include "interface/console_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "interface/text_grid.h"

namespace {

struct ScreenRun {
    int background;
    int text;
    int endOfRow;
    int count;
};

// The runs of the first encoded row.
std::vector<ScreenRun> FirstRowRuns() {
    std::vector<ScreenRun> runs;
    const uint8_t* p = EncodedScreenBytes();
    const uint8_t* end = p + EncodedScreenLength();
    while (p + 4 <= end) {
        ScreenRun run{p[0], p[1], p[2], p[3]};
        runs.push_back(run);
        // The count byte tells how many characters to skip; the next byte must be the run's
        // closing zero.
        p += 4 + run.count;
        EXPECT_EQ(*p, 0);
        ++p;
        if (run.endOfRow) break;
    }
    return runs;
}

void SetRowAttribute(int row, int from, int to, int attribute) {
    for (int x = from; x < to; ++x)
        TextGrid::CellAt(x, row)->attribute = attribute;
}

class ConsoleScreenTest : public ::testing::Test {
protected:
    void SetUp() override { TextGrid::Resize(120, 53); }
};

TEST_F(ConsoleScreenTest, BlankGridIsOneRunPerRowWithoutTheLastRow) {
    EncodeScreenGrid();
    // A row of one run takes 4 + 120 + 1 = 125 bytes, and 52 of the 53 rows are encoded.
    ASSERT_EQ(EncodedScreenLength(), 52 * 125);
    const uint8_t* bytes = EncodedScreenBytes();
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 120);
    EXPECT_EQ(bytes[4], ' ');
    EXPECT_EQ(bytes[124], 0);
}

TEST_F(ConsoleScreenTest, RunsSplitByColourAndTheLastCellJoinsTheLastRun) {
    // The high four bits are the background and the low four the text colour: 0x31 gives 3 and 1.
    SetRowAttribute(0, 0, 60, 0x31);
    SetRowAttribute(0, 60, 120, 0x12);
    EncodeScreenGrid();
    std::vector<ScreenRun> runs = FirstRowRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].background, 3);
    EXPECT_EQ(runs[0].text, 1);
    EXPECT_EQ(runs[0].endOfRow, 0);
    EXPECT_EQ(runs[0].count, 60);
    EXPECT_EQ(runs[1].background, 1);
    EXPECT_EQ(runs[1].text, 2);
    EXPECT_EQ(runs[1].endOfRow, 1);
    EXPECT_EQ(runs[1].count, 60);

    TextGrid::Resize(120, 53);
    // Only column 119 differs, yet it takes the colours of the run before it, so the row stays one
    // run.
    SetRowAttribute(0, 119, 120, 0x05);
    EncodeScreenGrid();
    runs = FirstRowRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].count, 120);
    EXPECT_EQ(runs[0].text, 0);

    // Alternating colours up to column 118: 118 runs of one cell and a last run of two.
    TextGrid::Resize(120, 53);
    for (int x = 0; x < 120; ++x)
        TextGrid::CellAt(x, 0)->attribute = x % 2;
    EncodeScreenGrid();
    runs = FirstRowRuns();
    ASSERT_EQ(runs.size(), 119u);
    EXPECT_EQ(runs[117].count, 1);
    EXPECT_EQ(runs[118].count, 2);
    EXPECT_EQ(runs[118].endOfRow, 1);
}

TEST_F(ConsoleScreenTest, GridsTheStreamCannotCarryEncodeNothing) {
    TextGrid::Resize(1, 53);
    EncodeScreenGrid();
    EXPECT_EQ(EncodedScreenLength(), 0);
    TextGrid::Resize(300, 2);  // a run counts its cells in one byte
    EncodeScreenGrid();
    EXPECT_EQ(EncodedScreenLength(), 0);
    TextGrid::Resize(120, 53);
}

}  // namespace
