// The route search on the path grid: a best-first search whose priority accumulates
// along the route, each cell entering the open list once.
//
// The selection rule is that of an unsorted open list scanned from its first entry:
// the smallest priority wins, among equal priorities the earliest entry, and taking
// an entry out moves the last entry into its place. Scanning for the minimum would
// cost O(n) per step; here a 4-ary heap over the list's positions, keyed by
// (priority, position), answers the same entry in O(log n). When a removal moves the
// last entry into the freed position, that entry's key changes to (its priority, new
// position) and it rises in the heap accordingly.
//
// The rule expands nearly every cell whose priority is below the goal's, so the cost
// per expanded cell is what counts. The search reads the grid's compact form (a
// 16-byte record per cell, shared link patterns), keeps the open list's order in a
// heap of packed keys, and takes the blocked flags into the visited table with one
// sequential pass before it starts.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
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

// The open list: its entries by list position, and a heap of their keys. A key packs
// (priority, position) into one unsigned integer: priorities are never negative
// (costs, estimates and the start's 0 are not), and the bits of non-negative floats
// order as their values. Per list position the heap slot holding its key, so that
// the entry moved by a removal can be found in the heap.
class OpenList {
public:
    struct Entry {
        int32_t cell;
        float cost;
    };

    static uint64_t Key(float priority, uint32_t position) {
        return (static_cast<uint64_t>(std::bit_cast<uint32_t>(priority)) << 32) | position;
    }
    static float Priority(uint64_t key) {
        return std::bit_cast<float>(static_cast<uint32_t>(key >> 32));
    }
    static uint32_t Position(uint64_t key) { return static_cast<uint32_t>(key); }

    // Empties the list for a grid of the given cell count (each cell enters at most
    // once), keeping the storage of earlier searches. Every heap slot from the entry
    // count on holds the largest key, so that a node's four children can be compared
    // without a bounds check.
    void Reset(int cellCount) {
        const size_t size = static_cast<size_t>(cellCount) + 4;
        if (heap_.size() < size) {
            heap_.resize(size, kNoKey);
            slots_.resize(size);
            entries_.resize(size);
        }
        std::fill(heap_.begin(), heap_.begin() + count_, kNoKey);
        count_ = 0;
    }
    bool IsEmpty() const { return count_ == 0; }
    // The key of the entry the selection rule picks, and that entry.
    uint64_t SelectedKey() const { return heap_[0]; }
    const Entry& At(uint32_t position) const { return entries_[position]; }

    void Append(int32_t cell, float priority, float cost) {
        const uint32_t position = count_++;
        entries_[position] = Entry{cell, cost};
        SiftUp(position, Key(priority, position));
    }

    // Takes the selected entry out; the last entry moves into its position.
    void RemoveSelected() {
        uint64_t* heap = heap_.data();
        const uint32_t position = Position(heap[0]);
        const uint32_t last = --count_;
        const uint64_t tail = heap[last];
        heap[last] = kNoKey;
        if (last == 0) return;
        SiftDown(0, tail);
        if (position != last) {
            // The former last entry: its key becomes (its priority, the freed
            // position), smaller than before, so it can only rise.
            entries_[position] = entries_[last];
            const uint32_t slot = slots_[last];
            SiftUp(slot, (heap[slot] & ~uint64_t{0xffffffffu}) | position);
        }
    }

private:
    void SiftUp(uint32_t slot, uint64_t key) {
        uint64_t* heap = heap_.data();
        uint32_t* slots = slots_.data();
        while (slot > 0) {
            const uint32_t parent = (slot - 1) / 4;
            const uint64_t parentKey = heap[parent];
            if (parentKey <= key) break;
            heap[slot] = parentKey;
            slots[Position(parentKey)] = slot;
            slot = parent;
        }
        heap[slot] = key;
        slots[Position(key)] = slot;
    }

    // Places the key at the slot or below it.
    void SiftDown(uint32_t slot, uint64_t key) {
        uint64_t* heap = heap_.data();
        uint32_t* slots = slots_.data();
        const uint32_t count = count_;
        for (;;) {
            const uint32_t first = 4 * slot + 1;
            if (first >= count) break;
            // The smallest of the four children, without branches: the order of
            // the keys is as good as random here.
            const uint64_t k0 = heap[first];
            const uint64_t k1 = heap[first + 1];
            const uint64_t k2 = heap[first + 2];
            const uint64_t k3 = heap[first + 3];
            const uint32_t a = k1 < k0 ? first + 1 : first;
            const uint64_t ka = k1 < k0 ? k1 : k0;
            const uint32_t b = k3 < k2 ? first + 3 : first + 2;
            const uint64_t kb = k3 < k2 ? k3 : k2;
            const uint32_t best = kb < ka ? b : a;
            const uint64_t bestKey = kb < ka ? kb : ka;
            if (bestKey >= key) break;
            heap[slot] = bestKey;
            slots[Position(bestKey)] = slot;
            slot = best;
        }
        heap[slot] = key;
        slots[Position(key)] = slot;
    }

    static constexpr uint64_t kNoKey = ~uint64_t{0};

    std::vector<uint64_t> heap_;
    // Per list position: the heap slot of its key.
    std::vector<uint32_t> slots_;
    std::vector<Entry> entries_;
    uint32_t count_ = 0;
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

void PathGrid::BuildSearchForm() {
    SearchForm& form = searchForm_;
    const int count = cells_.Count();
    const PathRecord* base = cells_.Data();
    form.cells.resize(static_cast<size_t>(count));
    form.patternBegin.assign(1, 0);
    form.links.clear();
    // Patterns by a hash of their links; those of equal hash chained through
    // sameHash.
    constexpr uint32_t kNone = UINT32_MAX;
    std::unordered_map<uint64_t, uint32_t> byHash;
    std::vector<uint32_t> sameHash;
    std::vector<SearchLink> links;
    for (int i = 0; i < count; ++i) {
        const PathRecord& cell = cells_[i];
        links.clear();
        uint64_t hash = 14695981039346656037u;
        for (const PathLink& link : cell.links) {
            const uint32_t offset =
                static_cast<uint32_t>(link.target - base) - static_cast<uint32_t>(i);
            links.push_back(SearchLink{offset, link.cost});
            hash = (hash ^ (static_cast<uint64_t>(offset) << 8 | link.cost)) * 1099511628211u;
        }
        const auto found = byHash.find(hash);
        uint32_t pattern = found != byHash.end() ? found->second : kNone;
        for (; pattern != kNone; pattern = sameHash[pattern]) {
            const SearchLink* first = form.links.data() + form.patternBegin[pattern];
            const SearchLink* last = form.links.data() + form.patternBegin[pattern + 1];
            if (std::equal(first, last, links.begin(), links.end(),
                           [](const SearchLink& a, const SearchLink& b) {
                               return a.offset == b.offset && a.cost == b.cost;
                           }))
                break;
        }
        if (pattern == kNone) {
            pattern = static_cast<uint32_t>(sameHash.size());
            sameHash.push_back(found != byHash.end() ? found->second : kNone);
            byHash[hash] = pattern;
            form.links.insert(form.links.end(), links.begin(), links.end());
            form.patternBegin.push_back(static_cast<uint32_t>(form.links.size()));
        }
        form.cells[static_cast<size_t>(i)] =
            SearchCell{cell.centre.x, cell.centre.y, cell.centre.z, pattern};
    }
    form.built = true;
}

int32_t PathGrid::Search(PathRecord* start, PathRecord* goal) {
    path_.Clear();
    const int count = cells_.Count();
    if (count == 0 || start == goal) return 0;
    // Cells of another grid (or none) have no route here; they are not read.
    if (!HoldsCell(start) || !HoldsCell(goal)) return 1;

    // The walker is not walled in by the occluder standing on its own cell.
    const LiftedOccluder lifted(PathOccluderRegistry::FindByCell(start));
    if (goal->IsBlocked()) return 0;

    if (!searchForm_.built) BuildSearchForm();
    const SearchCell* form = searchForm_.cells.data();
    const uint32_t* patternBegin = searchForm_.patternBegin.data();
    const SearchLink* links = searchForm_.links.data();

    SearchTables& tables = Tables();
    tables.visited.resize(static_cast<size_t>(count));
    tables.parent.resize(static_cast<size_t>(count));
    uint8_t* visited = tables.visited.data();
    int32_t* parent = tables.parent.data();
    OpenList& open = tables.open;

    // Flags do not change during the search (the start's occluder is lifted by
    // now): the blocked cells count as seen from the outset.
    const PathRecord* cells = cells_.Data();
    for (int i = 0; i < count; ++i)
        visited[i] = static_cast<uint8_t>((cells[i].flags & PathRecord::kBlocked) >> 3);
    const int32_t startIndex = start->index;
    const int32_t goalIndex = goal->index;
    visited[startIndex] = 1;
    const float goalX = form[goalIndex].x;
    const float goalY = form[goalIndex].y;
    const float goalZ = form[goalIndex].z;

    open.Reset(count);
    open.Append(startIndex, 0.0f, 0.0f);
    while (!open.IsEmpty()) {
        const uint64_t selectedKey = open.SelectedKey();
        const OpenList::Entry entry = open.At(OpenList::Position(selectedKey));
        const int32_t cellIndex = entry.cell;
        if (cellIndex == goalIndex) {
            // Back from the goal along the parents, then turned to start first. A chain
            // holds each cell once, so it is never longer than the grid.
            int32_t index = goalIndex;
            path_.Add(goal);
            for (int steps = 0; index != startIndex && steps < count; ++steps) {
                index = parent[index];
                path_.Add(&cells_[index]);
            }
            PathRecord** first = path_.Data();
            std::reverse(first, first + path_.Count());
            return 0;
        }
        open.RemoveSelected();
        const float entryPriority = OpenList::Priority(selectedKey);
        const uint32_t pattern = form[cellIndex].pattern;
        const SearchLink* end = links + patternBegin[pattern + 1];
        for (const SearchLink* link = links + patternBegin[pattern]; link != end; ++link) {
            const auto next = static_cast<int32_t>(static_cast<uint32_t>(cellIndex) + link->offset);
            if (visited[next] != 0) continue;
            visited[next] = 1;
            const SearchCell& centre = form[next];
            const float estimate = std::fabs(goalX - centre.x) + std::fabs(goalY - centre.y) +
                                   std::fabs(goalZ - centre.z);
            const float h = static_cast<float>(TruncToInt32(estimate));
            const float cost = entry.cost + static_cast<float>(link->cost);
            const float priority = 100.0f * cost + h + entryPriority;
            open.Append(next, priority, cost);
            parent[next] = cellIndex;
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
