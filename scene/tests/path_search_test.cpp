#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "scene/path_grid.h"
#include "scene/tests/linear_scan_search.h"
#include "scene/tests/path_test_grid.h"

namespace {

using path_test::Cell;
using path_test::Link;
using path_test::Number;

// The route as cell positions.
std::vector<int> Route(const PathGrid& grid) {
    std::vector<int> route;
    for (const PathRecord* cell : grid.Path())
        route.push_back(cell->index);
    return route;
}

// The reference answer of a search: 0 with the route, 1 when no route
// reaches the goal; a grid without cells, a start at the goal and a blocked
// goal answer 0 without a route.
int ReferenceSearch(const PathGrid& grid, int start, int goal, std::vector<int>& route) {
    route.clear();
    if (grid.CellCount() == 0 || start == goal) return 0;
    if (grid.Cell(goal)->IsBlocked()) return 0;
    route = path_test::LinearScanSearch(grid, start, goal);
    return route.empty() ? 1 : 0;
}

// Cells named by letters, centres in world units.
struct Spot {
    const char* name;
    float x, z;
};
struct Step {
    int from, to;
    uint8_t cost;
};

PathFile Graph(const std::vector<Spot>& spots, const std::vector<Step>& steps) {
    PathFile file;
    for (size_t i = 0; i < spots.size(); ++i)
        file.cells.push_back(Cell(static_cast<int16_t>(i), 0, 0, spots[i].x, 0.0f, spots[i].z));
    Number(file);
    for (const Step& step : steps)
        Link(file, step.from, step.to, step.cost);
    return file;
}

std::string Names(const std::vector<Spot>& spots, const std::vector<int>& route) {
    std::string text;
    for (int index : route)
        text += spots[static_cast<size_t>(index)].name;
    return text;
}

TEST(PathSearch, PrioritiesAccumulateAlongTheRoute) {
    // S -> A: cost 10, estimate 300, priority 1300; A -> B: cost 15 so far, estimate
    // 200, priority 1500 + 200 + 1300 = 3000. The other branch: S -> C (1250), C -> D
    // (1500 + estimate + 1250). Whichever of B and D is expanded first is the goal's
    // parent, so the route tells B's priority against D's; a plain cost-plus-estimate
    // order (1700 against 1500 + estimate) would always take B first.
    struct Case {
        float dEstimate;
        const char* route;
    };
    const Case cases[] = {{249.0f, "SCDG"}, {250.0f, "SCDG"}, {251.0f, "SABG"}};
    for (const Case& c : cases) {
        const std::vector<Spot> spots = {{"S", 1000.0f, 0.0f},     {"A", 300.0f, 0.0f},
                                         {"B", 200.0f, 0.0f},      {"C", 0.0f, 250.0f},
                                         {"D", 0.0f, c.dEstimate}, {"G", 0.0f, 0.0f}};
        PathGrid grid;
        grid.Assign(
            Graph(spots, {{0, 1, 10}, {0, 3, 10}, {1, 2, 5}, {3, 4, 5}, {2, 5, 1}, {4, 5, 1}}));
        // With equal priorities (250) D comes first: it took A's place in the list when
        // A was expanded.
        EXPECT_EQ(grid.Search(grid.Cell(0), grid.Cell(5)), 0);
        EXPECT_EQ(Names(spots, Route(grid)), c.route) << c.dEstimate;
    }
}

TEST(PathSearch, EqualPrioritiesExpandTheEarliestEntry) {
    // Y and Z reach G with the same priority (600). Without X they sit in the list in
    // link order and Y wins; X (110) is expanded first and Z, the last entry, takes
    // its place ahead of Y.
    const std::vector<Spot> spots = {{"S", 500.0f, 500.0f},
                                     {"X", 10.0f, 0.0f},
                                     {"Y", 100.0f, 0.0f},
                                     {"Z", 0.0f, 100.0f},
                                     {"G", 0.0f, 0.0f}};
    struct Case {
        std::vector<Step> steps;
        const char* route;
    };
    const Case cases[] = {
        {{{0, 2, 5}, {0, 3, 5}, {2, 4, 1}, {3, 4, 1}}, "SYG"},
        {{{0, 3, 5}, {0, 2, 5}, {2, 4, 1}, {3, 4, 1}}, "SZG"},
        {{{0, 1, 1}, {0, 2, 5}, {0, 3, 5}, {2, 4, 1}, {3, 4, 1}}, "SZG"},
    };
    for (const Case& c : cases) {
        PathGrid grid;
        grid.Assign(Graph(spots, c.steps));
        EXPECT_EQ(grid.Search(grid.Cell(0), grid.Cell(4)), 0);
        EXPECT_EQ(Names(spots, Route(grid)), c.route);
    }
}

TEST(PathSearch, AgreesWithTheLinearScanOnRandomGrids) {
    // Small grids with few distinct centres and costs, so that equal priorities are
    // common, random links (self-links and repeats included) and blocked cells.
    SeedRandom(20240611u);
    int routes = 0;
    int ties = 0;
    for (int round = 0; round < 1500; ++round) {
        PathFile file;
        const int count = 2 + Random() % 40;
        for (int i = 0; i < count; ++i) {
            PathFileCell cell = Cell(static_cast<int16_t>(i), 0, 0, 16.0f * (Random() % 4),
                                     16.0f * (Random() % 2), 16.0f * (Random() % 4));
            if (Random() % 5 == 0) cell.flags = PathRecord::kBlocked;
            file.cells.push_back(cell);
        }
        Number(file);
        for (int i = 0; i < count; ++i) {
            const int links = Random() % 6;
            for (int k = 0; k < links; ++k)
                Link(file, i, Random() % count, static_cast<uint8_t>(Random() % 3));
        }
        PathGrid grid;
        grid.Assign(file);
        const int start = Random() % count;
        const int goal = Random() % count;
        std::vector<int> expected;
        const int expectedResult = ReferenceSearch(grid, start, goal, expected);
        ASSERT_EQ(grid.Search(grid.Cell(start), grid.Cell(goal)), expectedResult)
            << "round " << round;
        ASSERT_EQ(Route(grid), expected) << "round " << round;
        routes += expected.empty() ? 0 : 1;
        // Same-centre cells with zero-cost links give equal priorities.
        ties += expected.size() > 2 ? 1 : 0;
    }
    // The rounds exercised real routes, not only the quick exits.
    EXPECT_GT(routes, 250);
    EXPECT_GT(ties, 100);
}

TEST(PathSearch, FollowsReplacedCellsAndChangedFlagsAcrossSearches) {
    // One grid object through several grids of different sizes, several searches on
    // each, blocked flags changed between them: every search sees the grid's current
    // cells and flags, nothing left over from an earlier search or grid.
    SeedRandom(77031u);
    PathGrid grid;
    int routes = 0;
    for (int round = 0; round < 60; ++round) {
        PathFile file;
        const int count = 2 + Random() % (round % 2 == 0 ? 200 : 12);
        for (int i = 0; i < count; ++i) {
            PathFileCell cell = Cell(static_cast<int16_t>(i), 0, 0, 16.0f * (Random() % 8), 0.0f,
                                     16.0f * (Random() % 8));
            if (Random() % 6 == 0) cell.flags = PathRecord::kBlocked;
            file.cells.push_back(cell);
        }
        Number(file);
        for (int i = 0; i < count; ++i) {
            const int links = Random() % 5;
            for (int k = 0; k < links; ++k)
                Link(file, i, Random() % count, static_cast<uint8_t>(1 + Random() % 4));
        }
        grid.Assign(file);
        for (int search = 0; search < 8; ++search) {
            for (int flips = Random() % 4; flips > 0; --flips) {
                PathRecord* cell = grid.Cell(Random() % count);
                cell->SetBlocked(!cell->IsBlocked());
            }
            const int start = Random() % count;
            const int goal = Random() % count;
            std::vector<int> expected;
            const int expectedResult = ReferenceSearch(grid, start, goal, expected);
            ASSERT_EQ(grid.Search(grid.Cell(start), grid.Cell(goal)), expectedResult)
                << "round " << round << " search " << search;
            ASSERT_EQ(Route(grid), expected) << "round " << round << " search " << search;
            routes += expected.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(routes, 100);
    // A cleared grid has no cells to search.
    grid.Clear();
    EXPECT_EQ(grid.Search(nullptr, nullptr), 0);
    EXPECT_EQ(grid.Path().Count(), 0);
}

TEST(PathSearch, QuickExitsAndNoRoute) {
    // S - M - G in a line, M linked both ways; F is a cell of another grid.
    const std::vector<Spot> spots = {{"S", 0.0f, 0.0f}, {"M", 64.0f, 0.0f}, {"G", 128.0f, 0.0f}};
    PathGrid grid;
    grid.Assign(Graph(spots, {{0, 1, 1}, {1, 0, 1}, {1, 2, 1}, {2, 1, 1}}));
    PathGrid other;
    other.Assign(Graph(spots, {}));
    PathRecord* s = grid.Cell(0);
    PathRecord* m = grid.Cell(1);
    PathRecord* g = grid.Cell(2);

    EXPECT_EQ(grid.Search(s, g), 0);
    EXPECT_EQ(Names(spots, Route(grid)), "SMG");
    struct Case {
        const char* what;
        PathRecord* blocked;
        PathRecord* start;
        PathRecord* goal;
        int32_t result;
    };
    const Case cases[] = {
        {"start is goal", nullptr, s, s, 0},
        {"goal blocked", g, s, g, 0},
        {"only through a blocked cell", m, s, g, 1},
        {"no start", nullptr, nullptr, g, 1},
        {"goal of another grid", nullptr, s, other.Cell(2), 1},
    };
    for (const Case& c : cases) {
        grid.Search(s, g);
        ASSERT_EQ(grid.Path().Count(), 3);
        if (c.blocked != nullptr) c.blocked->SetBlocked(true);
        EXPECT_EQ(grid.Search(c.start, c.goal), c.result) << c.what;
        EXPECT_EQ(grid.Path().Count(), 0) << c.what;
        if (c.blocked != nullptr) c.blocked->SetBlocked(false);
    }
    // A blocked start does not matter.
    s->SetBlocked(true);
    EXPECT_EQ(grid.Search(s, g), 0);
    EXPECT_EQ(Names(spots, Route(grid)), "SMG");
}

TEST(PathSearch, FindPathDropsAFirstCellTheWalkerIsPast) {
    // S at the origin, G 64 units east; the walker stands off S at x : z = 1 : sqrt(24),
    // where the normalised directions meet at exactly 0.2 (10 / 50).
    const std::vector<Spot> spots = {{"S", 0.0f, 0.0f}, {"G", 64.0f, 0.0f}};
    PathGrid grid;
    grid.Assign(Graph(spots, {{0, 1, 1}}));
    struct Case {
        Vec4 walker;
        const char* route;
    };
    const Case cases[] = {
        {Vec4(10.0f, 0.0f, 48.9897957f, 1.0f), "SG"},
        {Vec4(10.01f, 0.0f, 48.9897957f, 1.0f), "G"},
        {Vec4(30.0f, 0.0f, 0.0f, 1.0f), "G"},
        {Vec4(-30.0f, 0.0f, 0.0f, 1.0f), "SG"},
        // A walker on S's centre: its direction stays unnormalised (zero).
        {Vec4(0.0f, 0.0f, 0.0f, 1.0f), "SG"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.FindPath(c.walker, grid.Cell(0), grid.Cell(1)), 0);
        EXPECT_EQ(Names(spots, Route(grid)), c.route) << c.walker.x << "," << c.walker.z;
    }
}

}  // namespace
