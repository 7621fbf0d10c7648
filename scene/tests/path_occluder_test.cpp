#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "foundation/plugin_mng.h"
#include "scene/path_grid.h"
#include "scene/path_occluder.h"
#include "scene/tests/path_test_grid.h"
#include "shell/anode.h"
#include "shell/systems.h"

namespace {

using path_test::FlatCentre;
using path_test::FlatGrid;

// The framework's systems (for nodes) and the world grid: 7 x 7 flat cells, all
// eight neighbours linked.
class OccluderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateSystems(), 0);
        UseGrid(0.5f);
    }
    void TearDown() override {
        DestroySystems();
        GlobalPathGrid().Clear();
    }

    void UseGrid(float cellSize) {
        cellSize_ = cellSize;
        GlobalPathGrid().Assign(FlatGrid(7, 7, cellSize, true));
    }
    PathRecord* At(int x, int z) { return GlobalPathGrid().FindCell(x, 0, z); }

    // An occluder made through the class registry on a new node at the centre of
    // cell (x, z) moved by the offset.
    TPathOccluder* Place(int x, int z, float dx = 0.0f, float dz = 0.0f) {
        ANode* node = ANodeMng::MakeNode(nullptr, nullptr);
        EXPECT_NE(node, nullptr);
        auto* occluder = dynamic_cast<TPathOccluder*>(
            GlobalPluginMng().CreateByPlugin("TPathOccluder", "NodeObjectPlugin"));
        EXPECT_NE(occluder, nullptr);
        if (node == nullptr || occluder == nullptr) return nullptr;
        Vec4 position = FlatCentre(x, z, cellSize_);
        position.x += dx;
        position.z += dz;
        node->SetPosition(position, nullptr);
        node->AttachObject(occluder);
        return occluder;
    }
    void Move(TPathOccluder* occluder, int x, int z, float dx = 0.0f, float dz = 0.0f) {
        Vec4 position = FlatCentre(x, z, cellSize_);
        position.x += dx;
        position.z += dz;
        occluder->Node()->SetPosition(position, nullptr);
    }

    static WNode* NodeOf(TPathOccluder* occluder) { return dynamic_cast<WNode*>(occluder->Node()); }

    // The blocked cells as (x, z) pairs.
    std::set<std::pair<int, int>> Blocked() {
        std::set<std::pair<int, int>> blocked;
        for (int i = 0; i < GlobalPathGrid().CellCount(); ++i) {
            const PathRecord* cell = GlobalPathGrid().Cell(i);
            if (cell->IsBlocked()) blocked.insert({cell->x, cell->z});
        }
        return blocked;
    }
    static std::set<std::pair<int, int>> Listed(const TPathOccluder* occluder) {
        std::set<std::pair<int, int>> listed;
        for (const PathRecord* cell : occluder->Cells())
            listed.insert({cell->x, cell->z});
        return listed;
    }
    // The square of cells within `reach` of (x, z).
    static std::set<std::pair<int, int>> Square(int x, int z, int reach) {
        std::set<std::pair<int, int>> cells;
        for (int i = x - reach; i <= x + reach; ++i) {
            for (int k = z - reach; k <= z + reach; ++k)
                cells.insert({i, k});
        }
        return cells;
    }

    float cellSize_ = 0.5f;
};

TEST_F(OccluderTest, MadeByTheRegistryWithItsDefaults) {
    TPathOccluder* occluder = Place(3, 3);
    ASSERT_NE(occluder, nullptr);
    EXPECT_STREQ(occluder->ClassNameText(), "TPathOccluder");
    EXPECT_EQ(occluder->GetTypeCode(), 1);
    EXPECT_FLOAT_EQ(occluder->Radius(), 50.0f);
    EXPECT_EQ(occluder->CurrentCell(), At(3, 3));
}

TEST_F(OccluderTest, BlocksTheLinkedCellsWithinItsRadius) {
    // 32-unit cells: the centre, four straight (32) and four diagonal (45.3)
    // neighbours; 64-unit cells: the centre alone.
    struct Case {
        float cellSize;
        int reach;
    };
    for (const Case c : {Case{0.5f, 1}, Case{1.0f, 0}}) {
        UseGrid(c.cellSize);
        TPathOccluder* occluder = Place(3, 3);
        ASSERT_NE(occluder, nullptr);
        EXPECT_EQ(Blocked(), Square(3, 3, c.reach)) << c.cellSize;
        EXPECT_EQ(Listed(occluder), Square(3, 3, c.reach));
        EXPECT_EQ(PathOccluderRegistry::Count(), static_cast<int>(Square(3, 3, c.reach).size()));
        for (const auto& [x, z] : Square(3, 3, c.reach))
            EXPECT_EQ(PathOccluderRegistry::FindByCell(At(x, z)), occluder);
        // The list is kept in ascending address order.
        for (int i = 1; i < occluder->Cells().Count(); ++i)
            EXPECT_LT(occluder->Cells()[i - 1], occluder->Cells()[i]);
        delete occluder;
    }
}

TEST_F(OccluderTest, FollowsItsNodeFromCellToCell) {
    TPathOccluder* occluder = Place(3, 3);
    ASSERT_NE(occluder, nullptr);
    // Moving within the cell changes nothing, even after a cell was freed meanwhile.
    At(2, 2)->SetBlocked(false);
    Move(occluder, 3, 3, 5.0f, -5.0f);
    EXPECT_EQ(occluder->CurrentCell(), At(3, 3));
    EXPECT_FALSE(At(2, 2)->IsBlocked());
    EXPECT_EQ(Listed(occluder), Square(3, 3, 1));

    // Two cells on: the old cells are freed and unregistered, the new ones taken.
    Move(occluder, 5, 3);
    EXPECT_EQ(occluder->CurrentCell(), At(5, 3));
    EXPECT_EQ(Blocked(), Square(5, 3, 1));
    EXPECT_EQ(PathOccluderRegistry::FindByCell(At(2, 3)), nullptr);
    EXPECT_EQ(PathOccluderRegistry::FindByCell(At(6, 4)), occluder);
    EXPECT_EQ(PathOccluderRegistry::Count(), 9);

    // A node at a NaN position lands on some cell but takes no cell around it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    occluder->Node()->SetPosition(Vec4(nan, nan, nan, 1.0f), nullptr);
    EXPECT_NE(occluder->CurrentCell(), At(5, 3));
    EXPECT_TRUE(occluder->Cells().IsEmpty());
    EXPECT_TRUE(Blocked().empty());
    EXPECT_EQ(PathOccluderRegistry::Count(), 0);
}

TEST_F(OccluderTest, OverlappingOccludersAndHiding) {
    TPathOccluder* first = Place(3, 3);
    TPathOccluder* second = Place(4, 3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The second never lists what the first blocks; it takes the free cells near it.
    const std::set<std::pair<int, int>> expectedSecond = {{5, 2}, {5, 3}, {5, 4}};
    EXPECT_EQ(Listed(first), Square(3, 3, 1));
    EXPECT_EQ(Listed(second), expectedSecond);
    EXPECT_EQ(PathOccluderRegistry::FindByCell(At(4, 3)), first);
    EXPECT_EQ(PathOccluderRegistry::FindByCell(At(5, 3)), second);

    // Hiding the first (through its node) frees its cells although the second is
    // near; showing it blocks exactly its listed cells again.
    NodeOf(first)->Hide();
    EXPECT_EQ(Blocked(), expectedSecond);
    EXPECT_EQ(Listed(first), Square(3, 3, 1));
    NodeOf(first)->Show();
    std::set<std::pair<int, int>> both = Square(3, 3, 1);
    both.insert(expectedSecond.begin(), expectedSecond.end());
    EXPECT_EQ(Blocked(), both);

    // Destroying one frees and unregisters its cells only.
    delete first;
    EXPECT_EQ(Blocked(), expectedSecond);
    EXPECT_EQ(PathOccluderRegistry::FindByCell(At(4, 3)), nullptr);
    EXPECT_EQ(PathOccluderRegistry::FindByCell(At(5, 3)), second);
    EXPECT_EQ(PathOccluderRegistry::Count(), 3);
    delete second;
    EXPECT_TRUE(Blocked().empty());
    EXPECT_EQ(PathOccluderRegistry::Count(), 0);
}

TEST_F(OccluderTest, ForgetsTheCellsOfAReplacedGrid) {
    TPathOccluder* occluder = Place(3, 3);
    TPathOccluder* other = Place(0, 0);
    ASSERT_NE(occluder, nullptr);
    ASSERT_NE(other, nullptr);
    // The old cells are released; touching them now would be caught by the sanitizer.
    UseGrid(0.5f);
    EXPECT_EQ(PathOccluderRegistry::Count(), 0);
    EXPECT_EQ(PathOccluderRegistry::FindByCell(At(3, 3)), nullptr);
    NodeOf(occluder)->Hide();
    NodeOf(occluder)->Show();
    EXPECT_TRUE(Blocked().empty());
    EXPECT_TRUE(occluder->Cells().IsEmpty());
    EXPECT_EQ(occluder->CurrentCell(), nullptr);

    // A move floods the new grid; destroying both frees it again.
    Move(occluder, 3, 3, 1.0f, 0.0f);
    EXPECT_EQ(Blocked(), Square(3, 3, 1));
    EXPECT_EQ(PathOccluderRegistry::FindByCell(At(3, 3)), occluder);
    delete other;
    delete occluder;
    EXPECT_TRUE(Blocked().empty());
    EXPECT_EQ(PathOccluderRegistry::Count(), 0);

    // On a grid without cells an occluder lists nothing.
    TPathOccluder* late = Place(3, 3);
    GlobalPathGrid().Clear();
    Move(late, 1, 1);
    EXPECT_TRUE(late->Cells().IsEmpty());
    EXPECT_EQ(late->CurrentCell(), nullptr);
}

TEST_F(OccluderTest, FloodsALongChainWithoutDeepRecursion) {
    // 200000 cells in a line within the radius, each linked to the next and back: a
    // flood that recursed per cell would run out of stack.
    constexpr int kCells = 200000;
    PathFile file;
    for (int i = 0; i < kCells; ++i) {
        file.cells.push_back(path_test::Cell(static_cast<int16_t>(i % 20000),
                                             static_cast<int16_t>(i / 20000), 0,
                                             static_cast<float>(i) * 0.0002f, 0.0f, 0.0f));
    }
    path_test::Number(file);
    for (int i = 0; i + 1 < kCells; ++i) {
        path_test::Link(file, i, i + 1, 1);
        path_test::Link(file, i + 1, i, 1);
    }
    GlobalPathGrid().Assign(file);
    TPathOccluder* occluder = Place(0, 0);
    ASSERT_NE(occluder, nullptr);
    EXPECT_EQ(occluder->CurrentCell(), GlobalPathGrid().Cell(0));
    EXPECT_EQ(occluder->Cells().Count(), kCells);
    EXPECT_EQ(PathOccluderRegistry::Count(), kCells);
    delete occluder;
    EXPECT_EQ(PathOccluderRegistry::Count(), 0);
}

TEST_F(OccluderTest, SearchLiftsTheOccluderOnTheStartCell) {
    TPathOccluder* occluder = Place(3, 3);
    ASSERT_NE(occluder, nullptr);
    PathGrid& grid = GlobalPathGrid();
    const std::set<std::pair<int, int>> square = Square(3, 3, 1);

    // The walker stands inside its own occluder and still gets out.
    EXPECT_EQ(grid.Search(At(3, 3), At(6, 6)), 0);
    ASSERT_GE(grid.Path().Count(), 2);
    EXPECT_EQ(grid.Path()[0], At(3, 3));
    EXPECT_EQ(grid.Path().Last(), At(6, 6));
    EXPECT_EQ(square.count({grid.Path()[1]->x, grid.Path()[1]->z}), 1u);
    EXPECT_EQ(Blocked(), square);

    // A wall along x = 4 that the occluder closes: a walker on the left cannot pass
    // through it, its own walker can, and every exit leaves its cells blocked.
    for (int z : {0, 1, 5, 6})
        At(4, z)->SetBlocked(true);
    EXPECT_EQ(grid.Search(At(0, 0), At(6, 6)), 1);
    EXPECT_EQ(grid.Path().Count(), 0);
    EXPECT_EQ(grid.Search(At(0, 0), At(3, 3)), 0);  // a blocked goal
    EXPECT_EQ(grid.Path().Count(), 0);
    EXPECT_EQ(grid.Search(At(3, 3), At(6, 6)), 0);
    EXPECT_EQ(grid.Path().Last(), At(6, 6));
    EXPECT_EQ(grid.Search(At(3, 3), At(3, 4)), 0);
    EXPECT_EQ(grid.Path().Count(), 2);
    for (int z : {0, 1, 5, 6})
        At(4, z)->SetBlocked(false);
    EXPECT_EQ(Blocked(), square);
}

}  // namespace
