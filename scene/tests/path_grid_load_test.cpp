// Loading the grid from a file: a good file replaces the cells (scaled to world
// units, links resolved, indexed); any other answers its code and the grid keeps
// the cells it had.

#include <gtest/gtest.h>

#include <vector>

#include "scene/path_grid.h"
#include "scene/tests/path_file_bytes.h"

namespace path_file_test {

TEST(PathGridLoad, GoodFileReplacesTheCells) {
    PathGrid grid;
    BytesFile stream(SmallGrid());
    ASSERT_EQ(grid.Load(stream), PathGrid::kLoaded);
    ASSERT_EQ(grid.CellCount(), 3);
    EXPECT_EQ(grid.FileWord(), 7);
    EXPECT_FLOAT_EQ(grid.VerticalCellSize(), 0.5f);
    EXPECT_FLOAT_EQ(grid.HorizontalCellSize(), 2.0f);
    EXPECT_FLOAT_EQ(grid.Origin().x, -1.0f);  // file units, as stored
    EXPECT_FLOAT_EQ(grid.Origin().z, 3.0f);

    const PathRecord* cell = grid.Cell(0);
    EXPECT_FLOAT_EQ(cell->centre.x, 96.0f);
    EXPECT_FLOAT_EQ(cell->centre.y, 16.0f);
    EXPECT_FLOAT_EQ(cell->centre.z, -128.0f);
    EXPECT_FLOAT_EQ(cell->centre.w, 1.0f);  // w is not scaled
    EXPECT_FLOAT_EQ(cell->radius, 32.0f);
    ASSERT_EQ(cell->links.Count(), 2);
    // A resolved link holds the address of a cell in this same grid, so comparing pointers checks
    // both the stored position and its conversion.
    EXPECT_EQ(cell->links[0].target, grid.Cell(1));
    EXPECT_EQ(cell->links[0].cost, 10);
    EXPECT_EQ(cell->links[1].target, grid.Cell(2));
    // 255 is the top of a byte's range; read as a signed byte it would come back as -1.
    EXPECT_EQ(cell->links[1].cost, 255);
    EXPECT_TRUE(grid.Cell(1)->IsBlocked());
    EXPECT_EQ(grid.Cell(1)->flags, 17);
    EXPECT_FLOAT_EQ(grid.Cell(1)->carriedVector.z, 0.75f);
    EXPECT_EQ(grid.FindCell(0, 1, 0), grid.Cell(2));

    // A second good file replaces the first completely.
    test_support::Bytes one = Header(1001, 1);
    Cell(one, 1001, 0, 0, 5, 5, 5, 0.5f, 0.0f, 0.0f, 0.0f);
    // The link holds the float 2.5 and target 0, the one valid position in a file of one cell, so
    // the cell links to itself.
    one.U16(1).F32(2.5f).I32(0);
    BytesFile second(one.data);
    ASSERT_EQ(grid.Load(second), PathGrid::kLoaded);
    ASSERT_EQ(grid.CellCount(), 1);
    EXPECT_EQ(grid.FindCell(0, 0, 0), nullptr);
    EXPECT_EQ(grid.FindCell(5, 5, 5), grid.Cell(0));
    // The link's float is 2.5, yet the cost read back is 128, so the float is not simply rounded
    // into the cost.
    EXPECT_EQ(grid.Cell(0)->links[0].cost, 128);
}

// One input that Load must refuse: the bytes, whether the stream counts as open, and the code
// expected. The name labels a failure in the trace.
struct BadLoad {
    const char* name;
    std::vector<uint8_t> bytes;
    bool open;
    int32_t result;
};

// The edited variants each change one thing in a good file, so the answer can be put down to that
// change. The cases share one grid, so a failed load that altered it would upset the later cases
// too.
TEST(PathGridLoad, FailedLoadKeepsTheOldGrid) {
    std::vector<uint8_t> version1000 = SmallGrid();
    PutI32(version1000, 0, 1000);
    std::vector<uint8_t> negativeCount = SmallGrid();
    PutI32(negativeCount, kCountAt, -5);
    std::vector<uint8_t> farTarget = SmallGrid();
    // With three cells the valid targets are 0 to 2, so 3 is the first value out of range.
    PutI32(farTarget, kCell0 + 53 + 1, 3);
    std::vector<uint8_t> wrongIndex = SmallGrid();
    PutI32(wrongIndex, kCell1 + 1, 0);
    std::vector<uint8_t> flatCells = SmallGrid();
    PutF32(flatCells, kVerticalSizeAt, 0.0f);
    std::vector<uint8_t> cut = SmallGrid();
    // Only the last byte is gone, so the fault shows at the very end of reading; cells handed to
    // the grid before then would already have replaced the old ones.
    cut.pop_back();
    const std::vector<BadLoad> cases = {
        {"not open", SmallGrid(), false, PathGrid::kNotOpen},
        {"version 1000", version1000, true, PathGrid::kBadVersion},
        {"empty file", {}, true, PathGrid::kDamaged},
        {"negative cell count", negativeCount, true, PathGrid::kDamaged},
        {"link target beyond the cells", farTarget, true, PathGrid::kDamaged},
        {"index not its position", wrongIndex, true, PathGrid::kDamaged},
        {"cell size 0", flatCells, true, PathGrid::kDamaged},
        {"cut short", cut, true, PathGrid::kDamaged},
    };

    PathGrid grid;
    BytesFile first(SmallGrid());
    ASSERT_EQ(grid.Load(first), PathGrid::kLoaded);
    // The address is kept, not a copy of the values, so the checks below demand the very same cell
    // object and would notice cells rebuilt with equal contents.
    const PathRecord* kept = grid.Cell(2);
    const uint32_t generation = grid.Generation();
    for (const BadLoad& bad : cases) {
        SCOPED_TRACE(bad.name);
        BytesFile stream(bad.bytes, bad.open);
        EXPECT_EQ(grid.Load(stream), bad.result);
        EXPECT_EQ(grid.Generation(), generation);
        ASSERT_EQ(grid.CellCount(), 3);
        EXPECT_EQ(grid.FindCell(0, 1, 0), kept);
        EXPECT_EQ(grid.Cell(0)->links[1].target, kept);
        EXPECT_FLOAT_EQ(grid.VerticalCellSize(), 0.5f);
    }
}

}  // namespace path_file_test
