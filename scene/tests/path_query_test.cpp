#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "scene/path_grid.h"
#include "scene/tests/path_test_grid.h"

namespace {

using path_test::Cell;
using path_test::FlatCentre;
using path_test::FlatGrid;
using path_test::Link;
using path_test::Number;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

int BlockedCount(const PathGrid& grid) {
    int count = 0;
    for (int i = 0; i < grid.CellCount(); ++i)
        count += grid.Cell(i)->IsBlocked() ? 1 : 0;
    return count;
}

TEST(PathQuery, CellIndicesFloorAndSaturate) {
    PathFile file;
    file.origin = Vec4(1.0f, -2.0f, 0.5f, 0.0f);
    file.horizontalCellSize = 2.0f;
    file.verticalCellSize = 0.5f;
    PathGrid grid;
    grid.Assign(file);
    struct Case {
        Vec4 position;
        int32_t ix, iy, iz;
    };
    const Case cases[] = {
        {Vec4(0.0f, 0.0f, 0.0f, 1.0f), -1, 4, -1},
        {Vec4(64.0f * 5.0f, 64.0f * -2.0f, 64.0f * 4.5f, 1.0f), 2, 0, 2},
        // Beyond the int32 range the indices saturate; NaN gives 0.
        {Vec4(1e30f, -1e30f, kNaN, 1.0f), INT32_MAX, INT32_MIN, 0},
        {Vec4(kInf, -kInf, 1e12f, 1.0f), INT32_MAX, INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases) {
        int32_t ix = 7;
        int32_t iy = 7;
        int32_t iz = 7;
        grid.CellIndices(c.position, ix, iy, iz);
        EXPECT_EQ(ix, c.ix) << c.position.x;
        EXPECT_EQ(iy, c.iy) << c.position.y;
        EXPECT_EQ(iz, c.iz) << c.position.z;
    }
}

// A block of 3 x 9 x 3 cells of 64 world units around (0, 0, 0), built x, then y,
// then z; FindFreeCell is asked for the centre of (0, 0, 0).
class FreeCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathFile file;
        for (int16_t x = -1; x <= 1; ++x) {
            for (int16_t y = -4; y <= 4; ++y) {
                for (int16_t z = -1; z <= 1; ++z)
                    file.cells.push_back(
                        Cell(x, y, z, x * 64.0f + 32.0f, y * 64.0f + 32.0f, z * 64.0f + 32.0f));
            }
        }
        Number(file);
        grid.Assign(file);
    }
    PathRecord* At(int x, int y, int z) { return grid.FindCell(x, y, z); }

    PathGrid grid;
    const Vec4 position{32.0f, 32.0f, 32.0f, 1.0f};
};

TEST_F(FreeCellTest, TriesTheCandidatesInOrderThenTheNearestFreeCell) {
    // The candidates in the order they are tried: own cell, below, above; the eight
    // columns around at the same height, below, above; further down and up.
    std::vector<std::vector<int>> order = {{0, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dz = -1; dz <= 1; ++dz) {
            if (dx == 0 && dz == 0) continue;
            for (int dy : {0, -1, 1})
                order.push_back({dx, dy, dz});
        }
    }
    for (int dy : {-2, 2, -3, 3, -4, 4})
        order.push_back({0, dy, 0});
    ASSERT_EQ(order.size(), 33u);

    for (size_t k = 0; k < order.size(); ++k) {
        EXPECT_EQ(grid.FindFreeCell(position), At(order[k][0], order[k][1], order[k][2]))
            << "with the first " << k << " candidates blocked";
        At(order[k][0], order[k][1], order[k][2])->SetBlocked(true);
    }
    // Every candidate blocked: the nearest free cell by straight-line distance, the
    // first in array order among equals ((-1, -2, 0) before (-1, 2, 0), (0, -2, -1) ...).
    EXPECT_EQ(grid.FindFreeCell(position), At(-1, -2, 0));
    // Positions far outside the grid, even beyond the int32 range, scan the same way.
    EXPECT_NE(grid.FindFreeCell(Vec4(1e30f, kNaN, -kInf, 1.0f)), nullptr);

    for (int i = 0; i < grid.CellCount(); ++i)
        grid.Cell(i)->SetBlocked(true);
    EXPECT_EQ(grid.FindFreeCell(position), nullptr);
}

TEST(PathQuery, EmptyGridAnswersNull) {
    PathGrid grid;
    const Vec4 p(10.0f, 10.0f, 10.0f, 1.0f);
    EXPECT_EQ(grid.FindCell(0, 0, 0), nullptr);
    EXPECT_EQ(grid.FindFreeCell(p), nullptr);
    EXPECT_EQ(grid.TrackCell(nullptr, p), nullptr);
    grid.MarkSphere(p, 1000.0f, 1);
    EXPECT_EQ(grid.Search(nullptr, nullptr), 0);
    EXPECT_EQ(grid.Path().Count(), 0);
}

TEST(PathQuery, TrackCellKeepsFollowsOrFindsAgain) {
    // 64-unit cells: the neighbour is taken only within 2 world units of its centre
    // (4 x size^2 with the size in file units).
    PathGrid grid;
    grid.Assign(FlatGrid(3, 3, 1.0f, true));
    PathRecord* centre = grid.FindCell(1, 0, 1);
    PathRecord* east = grid.FindCell(2, 0, 1);
    centre->SetBlocked(true);
    east->SetBlocked(true);
    const Vec4 c = FlatCentre(1, 1, 1.0f);

    // Within 20 units horizontally: the blocked previous cell stays, at any height.
    EXPECT_EQ(grid.TrackCell(centre, Vec4(c.x + 19.9f, c.y + 500.0f, c.z, 1.0f)), centre);
    EXPECT_EQ(grid.TrackCell(centre, Vec4(c.x + 12.0f, c.y, c.z - 15.0f, 1.0f)), centre);
    // Near a neighbour's centre: that neighbour, blocked or not.
    EXPECT_EQ(grid.TrackCell(centre, Vec4(c.x + 64.0f + 1.9f, c.y, c.z, 1.0f)), east);
    // Between the two: neither is near enough, the walkable cell for the position.
    EXPECT_EQ(grid.TrackCell(centre, Vec4(c.x + 20.0f, c.y, c.z, 1.0f)), grid.FindCell(0, 0, 0));
    EXPECT_EQ(grid.TrackCell(nullptr, Vec4(c.x, c.y, c.z + 64.0f, 1.0f)), grid.FindCell(1, 0, 2));

    // 32-unit cells: within 1 world unit only.
    PathGrid fine;
    fine.Assign(FlatGrid(3, 3, 0.5f, true));
    PathRecord* previous = fine.FindCell(1, 0, 1);
    const Vec4 e = FlatCentre(2, 1, 0.5f);
    EXPECT_EQ(fine.TrackCell(previous, Vec4(e.x + 0.9f, e.y, e.z, 1.0f)), fine.FindCell(2, 0, 1));
    // From the corner, a walker on (2, 0) is 32 units from the linked (1, 0): too far.
    const Vec4 two = FlatCentre(2, 0, 0.5f);
    EXPECT_EQ(fine.TrackCell(fine.FindCell(0, 0, 0), two), fine.FindCell(2, 0, 0));
    // The cell without links falls back to the walkable cell too.
    fine.FindCell(0, 0, 0)->links.Release();
    EXPECT_EQ(fine.TrackCell(fine.FindCell(0, 0, 0), e), fine.FindCell(2, 0, 1));
}

TEST(PathQuery, ACellOfAReplacedGridIsNeverRead) {
    // A walker's cell from the grid before a reload: the queries take it for none (or
    // for a cell of another grid) without reading it; the sanitizer sees any read.
    PathGrid grid;
    grid.Assign(FlatGrid(3, 3, 1.0f, true));
    PathRecord* old = grid.FindCell(1, 0, 1);
    PathRecord* oldGoal = grid.FindCell(2, 0, 2);
    EXPECT_TRUE(grid.HoldsCell(old));
    grid.Assign(FlatGrid(4, 4, 1.0f, true));
    EXPECT_FALSE(grid.HoldsCell(old));
    const Vec4 c = FlatCentre(1, 1, 1.0f);
    EXPECT_EQ(grid.TrackCell(old, c), grid.FindFreeCell(c));
    EXPECT_EQ(grid.Search(old, grid.FindCell(3, 0, 3)), 1);
    EXPECT_EQ(grid.Search(grid.FindCell(0, 0, 0), oldGoal), 1);
    // Only the addresses of whole cells of this grid count.
    PathRecord* first = grid.Cell(0);
    EXPECT_TRUE(grid.HoldsCell(first + grid.CellCount() - 1));
    EXPECT_FALSE(grid.HoldsCell(first + grid.CellCount()));
    EXPECT_FALSE(grid.HoldsCell(reinterpret_cast<PathRecord*>(reinterpret_cast<char*>(first) + 1)));
    EXPECT_FALSE(grid.HoldsCell(nullptr));
}

TEST(PathQuery, MarkSphereOfOneCellMarksTheFaceNeighbours) {
    PathFile file;
    for (int16_t x = 0; x < 5; ++x) {
        for (int16_t y = 0; y < 5; ++y) {
            for (int16_t z = 0; z < 5; ++z)
                file.cells.push_back(
                    Cell(x, y, z, x * 64.0f + 32.0f, y * 64.0f + 32.0f, z * 64.0f + 32.0f));
        }
    }
    Number(file);
    PathGrid grid;
    grid.Assign(file);
    const Vec4 middle(2 * 64.0f + 32.0f, 2 * 64.0f + 32.0f, 2 * 64.0f + 32.0f, 1.0f);

    grid.MarkSphere(middle, 64.0f, 1);
    EXPECT_EQ(BlockedCount(grid), 7);
    for (int i = 0; i < grid.CellCount(); ++i) {
        const PathRecord* cell = grid.Cell(i);
        const int d = std::abs(cell->x - 2) + std::abs(cell->y - 2) + std::abs(cell->z - 2);
        EXPECT_EQ(cell->IsBlocked(), d <= 1) << cell->x << "," << cell->y << "," << cell->z;
    }
    grid.MarkSphere(middle, 64.0f, 0);
    EXPECT_EQ(BlockedCount(grid), 0);

    grid.MarkSphere(middle, 63.0f, 1);
    EXPECT_EQ(BlockedCount(grid), 1);
    grid.MarkSphere(middle, 63.0f, 0);
    // A NaN or negative radius marks nothing.
    grid.MarkSphere(middle, kNaN, 1);
    grid.MarkSphere(middle, -64.0f, 1);
    EXPECT_EQ(BlockedCount(grid), 0);
    // A radius covering the whole block visits only the block.
    grid.MarkSphere(middle, kInf, 1);
    EXPECT_EQ(BlockedCount(grid), 125);
}

TEST(PathQuery, MarkSphereWithAHugeRadiusStaysBounded) {
    // Three cells at the ends of the index range: the offsets a huge radius spans are
    // far more than the cells, which are tested instead.
    PathFile file;
    file.cells.push_back(Cell(INT16_MIN, INT16_MIN, INT16_MIN, 0.0f, 0.0f, 0.0f));
    file.cells.push_back(Cell(0, 0, 0, 32.0f, 32.0f, 32.0f));
    file.cells.push_back(Cell(INT16_MAX, INT16_MAX, INT16_MAX, 0.0f, 0.0f, 0.0f));
    Number(file);
    PathGrid grid;
    grid.Assign(file);
    const Vec4 origin(32.0f, 32.0f, 32.0f, 1.0f);
    for (float radius : {kInf, 1e30f, std::numeric_limits<float>::max()}) {
        grid.MarkSphere(origin, radius, 1);
        EXPECT_EQ(BlockedCount(grid), 3) << radius;
        grid.MarkSphere(Vec4(1e30f, -kInf, kNaN, 1.0f), radius, 0);
        EXPECT_EQ(BlockedCount(grid), 0) << radius;
    }
    // A radius of 40000 cells reaches the far corners from the middle only partly:
    // (32767, 32767, 32767) lies 56753 cells away.
    grid.MarkSphere(origin, 40000.0f * 64.0f, 1);
    EXPECT_EQ(BlockedCount(grid), 1);
}

TEST(PathQuery, BlockedDistanceInCone) {
    // A cell at the origin linked to: far east (128), east (64), north (64 along z) and
    // the cell straight above.
    PathFile file;
    file.cells.push_back(Cell(0, 0, 0, 0.0f, 0.0f, 0.0f));
    file.cells.push_back(Cell(2, 0, 0, 128.0f, 0.0f, 0.0f));
    file.cells.push_back(Cell(1, 0, 0, 64.0f, 10.0f, 0.0f));
    file.cells.push_back(Cell(0, 0, 1, 0.0f, 0.0f, 64.0f));
    file.cells.push_back(Cell(0, 1, 0, 0.0f, 64.0f, 0.0f));
    file.cells.push_back(Cell(5, 5, 5, 0.0f, 0.0f, 0.0f));
    Number(file);
    for (int target : {1, 2, 3, 4})
        Link(file, 0, target, 1);
    Link(file, 5, 4, 1);
    PathGrid grid;
    grid.Assign(file);
    const PathRecord* c = grid.Cell(0);

    struct Case {
        std::vector<int> blocked;
        Vec4 direction;
        float threshold;
        float expected;
    };
    const Case cases[] = {
        {{}, Vec4(1, 0, 0, 0), 0.9f, -1.0f},
        {{1, 2}, Vec4(1, 0, 0, 0), 0.9f, 64.0f},
        {{1}, Vec4(1, 0, 0, 0), 0.9f, 128.0f},
        {{1, 2}, Vec4(0, 0, 1, 0), 0.9f, -1.0f},
        {{1, 2, 3, 4}, Vec4(-1, 0, 0, 0), 0.9f, 0.0f},
        // The cosine must exceed the threshold: at 45 degrees both east and north are
        // out of a 0.7072 cone and in a 0.7071 one.
        {{3}, Vec4(1, 0, 1, 0), 0.7072f, 0.0f},
        {{3}, Vec4(1, 0, 1, 0), 0.7071f, 64.0f},
        // The direction is normalised (only when not tiny), its y then ignored.
        {{2}, Vec4(0.5f, 0, 0, 0), 0.9f, 64.0f},
        {{2}, Vec4(0.5f, 5.0f, 0, 0), 0.2f, 0.0f},
        {{2}, Vec4(1e-6f, 0, 0, 0), 0.9f, 0.0f},
        {{2}, Vec4(1e-6f, 0, 0, 0), 0.0f, 64.0f},
        // The cell straight above never counts, blocked or not.
        {{4}, Vec4(0, 1, 0, 0), -2.0f, -1.0f},
        {{}, Vec4(kNaN, 0, 0, 0), 0.0f, 0.0f},
    };
    for (const Case& k : cases) {
        for (int i = 1; i <= 4; ++i)
            grid.Cell(i)->SetBlocked(false);
        for (int i : k.blocked)
            grid.Cell(i)->SetBlocked(true);
        EXPECT_FLOAT_EQ(c->BlockedDistanceInCone(k.direction, k.threshold), k.expected)
            << k.direction.x << "," << k.direction.y << "," << k.direction.z << " > "
            << k.threshold;
    }
    // Only the cell above, blocked: nothing in the cone; no links at all: likewise.
    grid.Cell(4)->SetBlocked(true);
    EXPECT_EQ(grid.Cell(5)->BlockedDistanceInCone(Vec4(0, 1, 0, 0), -2.0f), 0.0f);
    EXPECT_EQ(grid.Cell(4)->BlockedDistanceInCone(Vec4(1, 0, 0, 0), 0.0f), 0.0f);
}

}  // namespace
