// The route search on a large path grid beside a plain textbook A* over the same grid.
//
// The grid: 512 x 512 flat cells of 64 world units, each linked to its eight
// neighbours with the costs a version-1001 file gives lengths 1 and 1.414 (51 and 72),
// a quarter of the cells blocked at random (fixed seed). Four start/goal pairs lie
// across the grid. `Ours` is PathGrid::Search; `Textbook` is A* with a binary heap
// (std::priority_queue, stale entries skipped), the octile distance as its estimate,
// per-search tables sized to the grid. `LinearScan` is the open list as the search's
// rule describes it, scanned linearly (the same routes as ours). The summary prints
// the routes' lengths and costs, the cells each search expanded, and the ratios.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "bench/summary_reporter.h"
#include "foundation/random.h"
#include "scene/path_grid.h"
#include "scene/tests/linear_scan_search.h"

namespace {

using path_test::LinearScanSearch;

// Makes 262,144 cells. Coordinates run from 0 to 511, so they fit the int16_t fields of a cell.
constexpr int kSide = 512;
constexpr uint8_t kStraight = 51;
constexpr uint8_t kDiagonal = 72;
constexpr int kBlockedPercent = 25;

struct Pair {
    int sx, sz, gx, gz;
};
// The first two pairs cross the grid along its diagonals, the other two run straight along x and
// along z. A benchmark's argument is an index into this table.
constexpr Pair kPairs[] = {
    {2, 2, 509, 509}, {2, 509, 509, 2}, {2, 256, 509, 256}, {256, 2, 256, 509}};
// Must equal the number of entries in kPairs, since it bounds the argument ranges and the loops
// that index the table.
constexpr int kPairCount = 4;

int CellAt(int x, int z) {
    return z * kSide + x;
}

// Builds the grid on the first call and hands the same one to every later caller, so all searches
// run over identical cells. It is not const because Search leaves its route in the grid.
PathGrid& Grid() {
    static PathGrid* grid = [] {
        // Has to come before the first draw below: one draw per cell, row by row, then gives the
        // same blocked cells in every run.
        SeedRandom(4242u);
        PathFile file;
        file.horizontalCellSize = 1.0f;
        file.verticalCellSize = 1.0f;
        file.cells.resize(static_cast<size_t>(kSide) * kSide);
        for (int z = 0; z < kSide; ++z) {
            for (int x = 0; x < kSide; ++x) {
                PathFileCell& cell = file.cells[static_cast<size_t>(CellAt(x, z))];
                cell.index = CellAt(x, z);
                cell.x = static_cast<int16_t>(x);
                cell.z = static_cast<int16_t>(z);
                cell.centre =
                    Vec4(static_cast<float>(x) + 0.5f, 0.5f, static_cast<float>(z) + 0.5f, 1.0f);
                cell.radius = 0.5f;
                if (Random() % 100 < kBlockedPercent) cell.flags = PathRecord::kBlocked;
                for (int dx = -1; dx <= 1; ++dx) {
                    for (int dz = -1; dz <= 1; ++dz) {
                        const int nx = x + dx;
                        const int nz = z + dz;
                        // The grid does not wrap: a corner cell gets 3 links, another border cell
                        // 5, an inner cell 8.
                        if ((dx == 0 && dz == 0) || nx < 0 || nx >= kSide || nz < 0 || nz >= kSide)
                            continue;
                        PathFileLink link;
                        link.cost = dx != 0 && dz != 0 ? kDiagonal : kStraight;
                        link.target = CellAt(nx, nz);
                        cell.links.push_back(link);
                    }
                }
            }
        }
        // The ends are opened after the random pass, which may have blocked them, and before
        // Assign takes the file. Doing it here leaves the sequence of draws untouched.
        for (const Pair& pair : kPairs) {
            file.cells[static_cast<size_t>(CellAt(pair.sx, pair.sz))].flags = 0;
            file.cells[static_cast<size_t>(CellAt(pair.gx, pair.gz))].flags = 0;
        }
        auto* made = new PathGrid;
        made->Assign(file);
        return made;
    }();
    return *grid;
}

// Textbook A*: the route from start to goal as cell indices, empty when none.
std::vector<int> TextbookAStar(const PathGrid& grid, int start, int goal,
                               long* expanded = nullptr) {
    const int count = grid.CellCount();
    // A cell's g means something only once its state is not 0. The 0.0f filled in here is never
    // compared, because the check in the loop looks at the state first.
    std::vector<float> g(static_cast<size_t>(count), 0.0f);
    // -1 stays in place for the start cell and ends the walk back from the goal.
    std::vector<int32_t> parent(static_cast<size_t>(count), -1);
    std::vector<uint8_t> state(static_cast<size_t>(count), 0);  // 1 open, 2 closed
    const PathRecord* goalCell = grid.Cell(goal);
    // The cheapest cost on an open grid: low diagonal steps and high - low straight ones. For (2,
    // 2) to (509, 509) both differences are 507, giving 51 * 507 + 21 * 507 = 36504, which is 507
    // diagonals at 72. It never exceeds the real remaining cost, so a closed cell need not be
    // opened again. Changing the link costs without this formula would break that.
    auto estimate = [&](const PathRecord* cell) {
        const int dx = std::abs(cell->x - goalCell->x);
        const int dz = std::abs(cell->z - goalCell->z);
        const int low = dx < dz ? dx : dz;
        const int high = dx < dz ? dz : dx;
        return static_cast<float>(kStraight * high + (kDiagonal - kStraight) * low);
    };
    using Item = std::pair<float, int>;
    // std::greater puts the smallest cost plus estimate on top. Equal sums are ordered by the
    // lower cell index, as pairs compare their second member next.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    g[static_cast<size_t>(start)] = 0.0f;
    state[static_cast<size_t>(start)] = 1;
    open.push({estimate(grid.Cell(start)), start});
    while (!open.empty()) {
        const int current = open.top().second;
        open.pop();
        // A cell whose cost improves is pushed again and its older entry stays in the heap. The
        // better entry surfaces first and closes the cell, so the older one is dropped here.
        if (state[static_cast<size_t>(current)] == 2) continue;
        if (expanded != nullptr) ++*expanded;
        // Tested when the goal is taken from the heap, not when it is first reached, because a
        // cheaper way to it may still turn up in between. When start equals goal the route is that
        // single cell.
        if (current == goal) {
            std::vector<int> route;
            for (int at = goal; at != -1; at = parent[static_cast<size_t>(at)])
                route.push_back(at);
            return {route.rbegin(), route.rend()};
        }
        state[static_cast<size_t>(current)] = 2;
        const float base = g[static_cast<size_t>(current)];
        for (const PathLink& link : grid.Cell(current)->links) {
            const PathRecord* next = link.target;
            const auto n = static_cast<size_t>(next->index);
            // Blocking is checked on link targets only, so a blocked start would still be
            // expanded.
            if (next->IsBlocked() || state[n] == 2) continue;
            const float cost = base + static_cast<float>(link.cost);
            // An equal cost does not replace the parent, so among equally cheap ways to a cell the
            // first one found stays.
            if (state[n] == 1 && cost >= g[n]) continue;
            g[n] = cost;
            parent[n] = current;
            state[n] = 1;
            open.push({cost + estimate(next), next->index});
        }
    }
    return {};
}

// Adds up the link costs between consecutive cells. A route of no cells or one cell costs 0, and a
// step with no matching link adds nothing.
int RouteCost(const PathGrid& grid, const std::vector<int>& route) {
    int cost = 0;
    for (size_t i = 1; i < route.size(); ++i) {
        for (const PathLink& link : grid.Cell(route[i - 1])->links) {
            if (link.target->index == route[i]) {
                cost += link.cost;
                break;
            }
        }
    }
    return cost;
}

void BM_Ours(benchmark::State& state) {
    PathGrid& grid = Grid();
    const Pair& pair = kPairs[state.range(0)];
    PathRecord* start = grid.Cell(CellAt(pair.sx, pair.sz));
    PathRecord* goal = grid.Cell(CellAt(pair.gx, pair.gz));
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid.Search(start, goal));
    }
    // Read after the loop: Path() holds the route of the last Search, and each iteration searches
    // the same pair.
    state.counters["route"] = grid.Path().Count();
}
// DenseRange includes its upper end, hence the - 1. The function's name is also the key main uses
// to look up the times, so the two must change together.
BENCHMARK(BM_Ours)->DenseRange(0, kPairCount - 1)->Unit(benchmark::kMillisecond);

void BM_Textbook(benchmark::State& state) {
    const PathGrid& grid = Grid();
    const Pair& pair = kPairs[state.range(0)];
    std::vector<int> route;
    for (auto _ : state) {
        // The tables and the heap are allocated anew on each call, so their cost is part of the
        // measured time.
        route = TextbookAStar(grid, CellAt(pair.sx, pair.sz), CellAt(pair.gx, pair.gz));
        benchmark::DoNotOptimize(route.data());
    }
    state.counters["route"] = static_cast<double>(route.size());
}
BENCHMARK(BM_Textbook)->DenseRange(0, kPairCount - 1)->Unit(benchmark::kMillisecond);

void BM_LinearScan(benchmark::State& state) {
    const PathGrid& grid = Grid();
    const Pair& pair = kPairs[state.range(0)];
    std::vector<int> route;
    for (auto _ : state) {
        route = LinearScanSearch(grid, CellAt(pair.sx, pair.sz), CellAt(pair.gx, pair.gz), nullptr);
        benchmark::DoNotOptimize(route.data());
    }
    state.counters["route"] = static_cast<double>(route.size());
}
BENCHMARK(BM_LinearScan)->DenseRange(0, kPairCount - 1)->Unit(benchmark::kMillisecond);

// Every search finds a route on every pair, ours the same as the linear scan's;
// prints their lengths, costs and expanded cells.
bool CheckRoutes() {
    PathGrid& grid = Grid();
    bool ok = true;
    for (int i = 0; i < kPairCount; ++i) {
        const Pair& pair = kPairs[i];
        const int start = CellAt(pair.sx, pair.sz);
        const int goal = CellAt(pair.gx, pair.gz);
        const int32_t result = grid.Search(grid.Cell(start), grid.Cell(goal));
        std::vector<int> ours;
        // Copies the route out of the grid as indices, so it can be compared with the other
        // searches' results.
        for (const PathRecord* cell : grid.Path())
            ours.push_back(cell->index);
        long linearExpanded = 0;
        long textbookExpanded = 0;
        const std::vector<int> linear = LinearScanSearch(grid, start, goal, &linearExpanded);
        const std::vector<int> textbook = TextbookAStar(grid, start, goal, &textbookExpanded);
        std::printf(
            "pair %d (%d,%d)->(%d,%d): ours %zu cells, cost %d, %ld cells expanded%s; "
            "textbook %zu cells, cost %d, %ld cells expanded\n",
            i, pair.sx, pair.sz, pair.gx, pair.gz, ours.size(), RouteCost(grid, ours),
            linearExpanded,
            ours == linear ? " (the linear scan's route)" : " (NOT the linear scan's)",
            textbook.size(), RouteCost(grid, textbook), textbookExpanded);
        // Only the linear scan has to match ours cell for cell. The textbook search may break ties
        // differently, so it merely has to find a route.
        if (result != 0 || ours.empty() || textbook.empty() || ours != linear) ok = false;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Runs before any timing, so wrong routes end the program with 1 and no figures are reported.
    if (!CheckRoutes()) {
        std::fprintf(stderr, "path_search_bench: a search found no route\n");
        return 1;
    }
    SummaryReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npair  ours ms  textbook ms  linear scan ms  ours/textbook  ours/linear scan\n");
    for (int i = 0; i < kPairCount; ++i) {
        const double ours = reporter.Seconds("BM_Ours", i);
        const double textbook = reporter.Seconds("BM_Textbook", i);
        const double linear = reporter.Seconds("BM_LinearScan", i);
        // Skips a pair without usable times and keeps the division below away from zero. A linear
        // scan time that is not above zero still prints the row, with -1 as its ratio.
        if (ours < 0 || textbook <= 0) continue;
        // Seconds become milliseconds. A ratio below 1 means ours was faster: 2 ms against 8 ms
        // prints 0.250 or 0.25.
        std::printf("%4d  %7.2f  %11.2f  %14.2f  %13.2f  %16.3f\n", i, ours * 1e3, textbook * 1e3,
                    linear * 1e3, ours / textbook, linear > 0 ? ours / linear : -1.0);
    }
    benchmark::Shutdown();
    return 0;
}
