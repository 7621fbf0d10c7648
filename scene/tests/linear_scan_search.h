#pragma once
// A plain model of the route search, for the tests and the benchmark to hold
// PathGrid::Search against.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene/path_grid.h"

namespace path_test {

// The open list as the route search describes it, scanned linearly for the smallest
// priority (the earliest among equals; a removal moves the last entry into the freed
// slot): the same routes as PathGrid::Search, in O(n^2). Counts the selections.
inline std::vector<int> LinearScanSearch(const PathGrid& grid, int start, int goal,
                                         long* expanded = nullptr) {
    const int count = grid.CellCount();
    struct Entry {
        int cell;
        float priority;
        float cost;
    };
    std::vector<uint8_t> visited(static_cast<size_t>(count), 0);
    std::vector<int32_t> parent(static_cast<size_t>(count), 0);
    std::vector<Entry> open = {{start, 0.0f, 0.0f}};
    visited[static_cast<size_t>(start)] = 1;
    const PathRecord* goalCell = grid.Cell(goal);
    while (!open.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < open.size(); ++i) {
            if (open[i].priority < open[best].priority) best = i;
        }
        const Entry entry = open[best];
        if (expanded != nullptr) ++*expanded;
        if (entry.cell == goal) {
            std::vector<int> route;
            for (int at = goal; at != start; at = parent[static_cast<size_t>(at)])
                route.push_back(at);
            route.push_back(start);
            return {route.rbegin(), route.rend()};
        }
        open[best] = open.back();
        open.pop_back();
        for (const PathLink& link : grid.Cell(entry.cell)->links) {
            const PathRecord* next = link.target;
            const auto n = static_cast<size_t>(next->index);
            if (next->IsBlocked() || visited[n] != 0) continue;
            visited[n] = 1;
            const float h = static_cast<float>(
                static_cast<int32_t>(std::fabs(goalCell->centre.x - next->centre.x) +
                                     std::fabs(goalCell->centre.y - next->centre.y) +
                                     std::fabs(goalCell->centre.z - next->centre.z)));
            const float cost = entry.cost + static_cast<float>(link.cost);
            open.push_back({next->index, 100.0f * cost + h + entry.priority, cost});
            parent[n] = entry.cell;
        }
    }
    return {};
}

}  // namespace path_test
