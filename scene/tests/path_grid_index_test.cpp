/*
 * Checks PathGrid::Bucket on its own, then passes a hand-built PathFile through PathGrid::Assign
 * and reads the result back by position with Cell and by coordinates with FindCell. Clearing the
 * same grid must leave nothing for either.
 */
#include <gtest/gtest.h>

#include "scene/path_grid.h"

namespace {

PathFileCell MakeCell(int32_t index, int16_t x, int16_t y, int16_t z) {
    PathFileCell cell;
    cell.index = index;
    cell.x = x;
    cell.y = y;
    cell.z = z;
    cell.centre = Vec4(x + 0.5f, y + 0.5f, z + 0.5f, 1.0f);
    cell.radius = 0.5f;
    return cell;
}

TEST(PathGridIndex, BucketsFollowTheWrappingHash) {
    EXPECT_EQ(PathGrid::Bucket(0, 0, 0), 0);
    EXPECT_EQ(PathGrid::Bucket(1, 1, 1), 482);
    // Products that overflow 32 bits wrap instead of trapping; the bucket stays in
    // range, with -2^31 counted as 2^31.
    const int big = PathGrid::Bucket(2000000, 2000000, 2000000);
    EXPECT_GE(big, 0);
    EXPECT_LT(big, PathGrid::kHashBuckets);
    // 4096 leaves 1 when divided by 4095, so 2^31 = 4096 * 4096 * 128 leaves 128, the bucket
    // expected here.
    EXPECT_EQ(PathGrid::Bucket(INT32_MIN, 0, 0), static_cast<int>(2147483648u % 4095u));
}

TEST(PathGridIndex, AssignScalesResolvesAndIndexes) {
    PathFile file;
    file.cells.push_back(MakeCell(0, 0, 0, 0));
    file.cells.push_back(MakeCell(1, 1, 1, 1));
    file.cells.push_back(MakeCell(2, -3, 0, 7));
    // This centre differs from the cell's coordinates so that each component shows its own
    // scaling: 1.5 * 64 = 96, 0.25 * 64 = 16, -2 * 64 = -128, while w stays 3.
    file.cells[0].centre = Vec4(1.5f, 0.25f, -2.0f, 3.0f);
    // The link has cost 5 and names its target by position 2; Assign must turn that into the
    // address of the cell.
    file.cells[0].links.push_back({5, 0.0f, 2});
    file.cells[2].links.push_back({200, 0.0f, 0});

    PathGrid grid;
    const uint32_t before = grid.Generation();
    grid.Assign(file);
    EXPECT_NE(grid.Generation(), before);
    ASSERT_EQ(grid.CellCount(), 3);
    const PathRecord* first = grid.Cell(0);
    EXPECT_FLOAT_EQ(first->centre.x, 96.0f);
    EXPECT_FLOAT_EQ(first->centre.y, 16.0f);
    EXPECT_FLOAT_EQ(first->centre.z, -128.0f);
    EXPECT_FLOAT_EQ(first->centre.w, 3.0f);
    EXPECT_FLOAT_EQ(first->radius, 32.0f);
    ASSERT_EQ(first->links.Count(), 1);
    EXPECT_EQ(first->links[0].target, grid.Cell(2));
    EXPECT_EQ(first->links[0].cost, 5);
    EXPECT_EQ(grid.FindCell(1, 1, 1), grid.Cell(1));
    EXPECT_EQ(grid.FindCell(-3, 0, 7), grid.Cell(2));
    EXPECT_EQ(grid.FindCell(1, 1, 2), nullptr);

    grid.Clear();
    EXPECT_EQ(grid.CellCount(), 0);
    EXPECT_EQ(grid.FindCell(0, 0, 0), nullptr);
}

}  // namespace
