// The route search on the path grid: a best-first search whose priority accumulates
// along the route, each cell entering the open list once.
//
// The selection rule is that of an unsorted open list scanned from its first entry:
// the smallest priority wins, among equal priorities the earliest entry, and taking
// an entry out moves the last entry into its place. Scanning for the minimum would
// cost O(n) per step; here an indexed binary heap over the list's positions, keyed by
// (priority, position), answers the same entry in O(log n). When a removal moves the
// last entry into the freed position, that entry's key changes to (its priority, new
// position) and it rises in the heap accordingly.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "scene/path_grid.h"
#include "scene/path_occluder.h"

namespace {

// trunc(value) as an int32, saturating; NaN gives 0.
int32_t TruncToInt32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

class OpenList {
public:
    struct Entry {
        PathRecord* cell;
        float priority;
        float cost;
    };

    bool IsEmpty() const { return entries_.empty(); }
    // Empties the list, keeping its storage.
    void Clear() {
        entries_.clear();
        slots_.clear();
        heap_.clear();
    }
    // The list position of the entry the selection rule picks.
    int Selected() const { return heap_[0].position; }
    const Entry& At(int position) const { return entries_[static_cast<size_t>(position)]; }

    void Append(PathRecord* cell, float priority, float cost) {
        const int position = static_cast<int>(entries_.size());
        entries_.push_back(Entry{cell, priority, cost});
        slots_.push_back(static_cast<int>(heap_.size()));
        heap_.push_back(Key{priority, position});
        SiftUp(static_cast<int>(heap_.size()) - 1);
    }

    // Takes the entry out; the last entry moves into its position.
    void Remove(int position) {
        RemoveSlot(slots_[static_cast<size_t>(position)]);
        const int last = static_cast<int>(entries_.size()) - 1;
        if (position != last) {
            entries_[static_cast<size_t>(position)] = entries_[static_cast<size_t>(last)];
            const int slot = slots_[static_cast<size_t>(last)];
            slots_[static_cast<size_t>(position)] = slot;
            heap_[static_cast<size_t>(slot)].position = position;
            // A smaller position, the same priority: the key only decreased.
            SiftUp(slot);
        }
        entries_.pop_back();
        slots_.pop_back();
    }

private:
    struct Key {
        float priority;
        int position;
    };

    static bool Before(const Key& a, const Key& b) {
        if (a.priority != b.priority) return a.priority < b.priority;
        return a.position < b.position;
    }

    void Place(int slot, const Key& key) {
        heap_[static_cast<size_t>(slot)] = key;
        slots_[static_cast<size_t>(key.position)] = slot;
    }

    void SiftUp(int slot) {
        const Key key = heap_[static_cast<size_t>(slot)];
        while (slot > 0) {
            const int parent = (slot - 1) / 2;
            if (!Before(key, heap_[static_cast<size_t>(parent)])) break;
            Place(slot, heap_[static_cast<size_t>(parent)]);
            slot = parent;
        }
        Place(slot, key);
    }

    void SiftDown(int slot) {
        const int count = static_cast<int>(heap_.size());
        const Key key = heap_[static_cast<size_t>(slot)];
        for (;;) {
            int child = 2 * slot + 1;
            if (child >= count) break;
            if (child + 1 < count &&
                Before(heap_[static_cast<size_t>(child + 1)], heap_[static_cast<size_t>(child)]))
                ++child;
            if (!Before(heap_[static_cast<size_t>(child)], key)) break;
            Place(slot, heap_[static_cast<size_t>(child)]);
            slot = child;
        }
        Place(slot, key);
    }

    void RemoveSlot(int slot) {
        const int last = static_cast<int>(heap_.size()) - 1;
        if (slot != last) {
            const Key moved = heap_[static_cast<size_t>(last)];
            heap_.pop_back();
            Place(slot, moved);
            SiftUp(slot);
            SiftDown(slots_[static_cast<size_t>(moved.position)]);
        } else {
            heap_.pop_back();
        }
    }

    // The open list in the selection rule's order.
    std::vector<Entry> entries_;
    // The heap slot of each list position.
    std::vector<int> slots_;
    std::vector<Key> heap_;
};

// The working tables of a search, kept from one search to the next: a search on a
// large grid would otherwise fault in fresh pages for them every time. Searches run
// one at a time (on the engine's server thread) and never nest.
struct SearchTables {
    // Per cell: 0 not seen, 1 entered into the open list, 2 blocked.
    std::vector<uint8_t> visited;
    // Per cell: the cell it was first reached from (read only for entered cells).
    std::vector<int32_t> parent;
    OpenList open;
};

SearchTables& Tables() {
    static SearchTables tables;
    return tables;
}

// Shows the lifted occluder again on every way out of the search.
class LiftedOccluder {
public:
    explicit LiftedOccluder(TPathOccluder* occluder) : occluder_(occluder) {
        if (occluder_ != nullptr) occluder_->Hide();
    }
    ~LiftedOccluder() {
        if (occluder_ != nullptr) occluder_->Show();
    }
    LiftedOccluder(const LiftedOccluder&) = delete;
    LiftedOccluder& operator=(const LiftedOccluder&) = delete;

private:
    TPathOccluder* occluder_;
};

void Normalise(float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length < 1e-5f) return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

}  // namespace

int32_t PathGrid::Search(PathRecord* start, PathRecord* goal) {
    path_.Clear();
    const int count = cells_.Count();
    if (count == 0 || start == goal) return 0;
    // Cells of another grid (or none) have no route here.
    auto owned = [&](const PathRecord* cell) {
        return cell != nullptr && cell->index >= 0 && cell->index < count &&
               &cells_[cell->index] == cell;
    };
    if (!owned(start) || !owned(goal)) return 1;

    // The walker is not walled in by the occluder standing on its own cell.
    const LiftedOccluder lifted(PathOccluderRegistry::FindByCell(start));
    if (goal->IsBlocked()) return 0;

    const PathRecord* base = cells_.Data();
    SearchTables& tables = Tables();
    std::vector<uint8_t>& visited = tables.visited;
    std::vector<int32_t>& parent = tables.parent;
    OpenList& open = tables.open;
    visited.assign(static_cast<size_t>(count), 0);
    parent.resize(static_cast<size_t>(count));
    open.Clear();
    open.Append(start, 0.0f, 0.0f);
    visited[static_cast<size_t>(start->index)] = 1;

    while (!open.IsEmpty()) {
        const int position = open.Selected();
        const OpenList::Entry entry = open.At(position);
        PathRecord* cell = entry.cell;
        if (cell == goal) {
            // Back from the goal along the parents, then turned to start first. A chain
            // holds each cell once, so it is never longer than the grid.
            const int32_t startIndex = start->index;
            int32_t index = goal->index;
            path_.Add(goal);
            for (int steps = 0; index != startIndex && steps < count; ++steps) {
                index = parent[static_cast<size_t>(index)];
                path_.Add(&cells_[index]);
            }
            PathRecord** first = path_.Data();
            std::reverse(first, first + path_.Count());
            return 0;
        }
        open.Remove(position);
        const int32_t cellIndex = static_cast<int32_t>(cell - base);
        for (const PathLink& link : cell->links) {
            PathRecord* next = link.target;
            const size_t nextIndex = static_cast<size_t>(next - base);
            // The compact table first: most links lead to cells seen already, and
            // the cell itself is then not read. Flags do not change during the
            // search, so a blocked cell is remembered there too (as 2).
            if (visited[nextIndex] != 0) continue;
            if (next->IsBlocked()) {
                visited[nextIndex] = 2;
                continue;
            }
            visited[nextIndex] = 1;
            const float estimate = std::fabs(goal->centre.x - next->centre.x) +
                                   std::fabs(goal->centre.y - next->centre.y) +
                                   std::fabs(goal->centre.z - next->centre.z);
            const float h = static_cast<float>(TruncToInt32(estimate));
            const float cost = entry.cost + static_cast<float>(link.cost);
            const float priority = 100.0f * cost + h + entry.priority;
            open.Append(next, priority, cost);
            parent[nextIndex] = cellIndex;
        }
    }
    return 1;
}

int32_t PathGrid::FindPath(const Vec4& position, PathRecord* start, PathRecord* goal) {
    const int32_t result = Search(start, goal);
    if (path_.Count() >= 2) {
        const Vec4& first = path_[0]->centre;
        const Vec4& second = path_[1]->centre;
        float a[3] = {second.x - first.x, second.y - first.y, second.z - first.z};
        float b[3] = {position.x - first.x, position.y - first.y, position.z - first.z};
        Normalise(a);
        Normalise(b);
        // The walker already stands past the first way point.
        if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] > 0.2f) path_.RemoveAt(0);
    }
    return result;
}
