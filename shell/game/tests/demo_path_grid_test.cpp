// The demo game's yard has a path grid: entering the yard's world loads it.

#include "scene/path_grid.h"
#include "shell/game/game_session.h"
#include "shell/game/tests/demo_game.h"
#include "world/location_path_grid.h"
#include "world/location_proxy.h"

namespace {

class DemoPathGrid : public GameTest {};

TEST_F(DemoPathGrid, EnteringTheYardLoadsItsGrid) {
    Connect();
    ASSERT_EQ(Server().WorldName(), "worlds/mossgate.dat");
    EXPECT_TRUE(PathGridLoaded);
    const PathGrid& grid = GlobalPathGrid();
    // worlds/mossgate.path: 5 x 5 cells of one file unit, the woodpile blocked.
    ASSERT_EQ(grid.CellCount(), 25);
    EXPECT_FLOAT_EQ(PathCellScale, 192.0f);
    const PathRecord* woodpile = grid.FindCell(1, 0, 3);
    ASSERT_NE(woodpile, nullptr);
    EXPECT_TRUE(woodpile->IsBlocked());
    EXPECT_FLOAT_EQ(woodpile->centre.x, -64.0f);
    EXPECT_FLOAT_EQ(woodpile->centre.z, 64.0f);
    EXPECT_EQ(grid.FindCell(2, 0, 2)->links.Count(), 8);
}

}  // namespace
