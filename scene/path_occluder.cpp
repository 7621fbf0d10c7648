#include "scene/path_occluder.h"

#include <algorithm>
#include <functional>

#include "foundation/plugin_factory.h"

namespace {

PluginFactoryFor<TPathOccluder> OccluderFactory("TPathOccluder", "NodeObjectPlugin");
PluginRegistrar OccluderRegistrar(&OccluderFactory);

struct OccluderEntry {
    PathRecord* cell = nullptr;
    TPathOccluder* occluder = nullptr;
};

struct Registry {
    DynArray<OccluderEntry> entries;
    uint32_t generation = 0;
};

// The registry's entries, emptied (without touching the cells) once the grid's cells
// were replaced since they were added.
DynArray<OccluderEntry>& Entries() {
    static Registry registry;
    const uint32_t generation = GlobalPathGrid().Generation();
    if (registry.generation != generation) {
        registry.entries.Release();
        registry.generation = generation;
    }
    return registry.entries;
}

bool Before(const PathRecord* a, const PathRecord* b) {
    return std::less<const PathRecord*>()(a, b);
}

// The first entry whose cell is not before the given one.
int LowerBound(const DynArray<OccluderEntry>& entries, const PathRecord* cell) {
    int low = 0;
    int high = entries.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (Before(entries[middle].cell, cell)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace

// ---- the registry ----

TPathOccluder* PathOccluderRegistry::FindByCell(const PathRecord* cell) {
    DynArray<OccluderEntry>& entries = Entries();
    const int at = LowerBound(entries, cell);
    return at < entries.Count() && entries[at].cell == cell ? entries[at].occluder : nullptr;
}

void PathOccluderRegistry::Add(PathRecord* cell, TPathOccluder* occluder) {
    DynArray<OccluderEntry>& entries = Entries();
    const int at = LowerBound(entries, cell);
    if (at < entries.Count() && entries[at].cell == cell) return;
    // Growing by the usual steps: Insert alone grows by one element at a time.
    if (entries.Count() == entries.Capacity()) entries.SetCapacity(2 * entries.Capacity() + 1);
    entries.Insert(at, OccluderEntry{cell, occluder});
}

void PathOccluderRegistry::Remove(const PathRecord* cell) {
    DynArray<OccluderEntry>& entries = Entries();
    const int at = LowerBound(entries, cell);
    if (at < entries.Count() && entries[at].cell == cell) entries.RemoveAt(at);
}

void PathOccluderRegistry::AddCells(const DynArray<PathRecord*>& cells, TPathOccluder* occluder) {
    if (cells.IsEmpty()) return;
    DynArray<OccluderEntry>& entries = Entries();
    DynArray<OccluderEntry> merged;
    merged.SetCapacity(entries.Count() + cells.Count());
    int i = 0;
    int k = 0;
    while (i < entries.Count() || k < cells.Count()) {
        if (k == cells.Count() || (i < entries.Count() && Before(entries[i].cell, cells[k]))) {
            merged.Add(entries[i++]);
        } else if (i == entries.Count() || Before(cells[k], entries[i].cell)) {
            merged.Add(OccluderEntry{cells[k++], occluder});
        } else {
            // The cell has an entry already: it keeps it.
            merged.Add(entries[i++]);
            ++k;
        }
    }
    entries = std::move(merged);
}

void PathOccluderRegistry::RemoveCells(const DynArray<PathRecord*>& cells) {
    DynArray<OccluderEntry>& entries = Entries();
    int kept = 0;
    int k = 0;
    for (int i = 0; i < entries.Count(); ++i) {
        while (k < cells.Count() && Before(cells[k], entries[i].cell))
            ++k;
        if (k < cells.Count() && cells[k] == entries[i].cell) continue;
        entries[kept++] = entries[i];
    }
    entries.Resize(kept);
}

int PathOccluderRegistry::Count() {
    return Entries().Count();
}

// ---- the occluder ----

TPathOccluder::~TPathOccluder() {
    Release(true);
}

int TPathOccluder::Save(WFileBase& file) {
    (void)file;
    return 0;
}

int TPathOccluder::Load(WFileBase& file) {
    (void)file;
    return 0;
}

void TPathOccluder::ForgetStaleCells() {
    const uint32_t generation = GlobalPathGrid().Generation();
    if (generation_ == generation) return;
    // The cells belonged to a replaced grid: drop them unread.
    currentCell_ = nullptr;
    cells_.Release();
    generation_ = generation;
}

void TPathOccluder::OnNodeMoved(int kind) {
    (void)kind;
    ForgetStaleCells();
    PathRecord* cell = GlobalPathGrid().TrackCell(currentCell_, GetPosition(nullptr));
    if (cell == currentCell_) return;
    currentCell_ = cell;
    Release(true);
    Flood(cell);
    Show();
}

void TPathOccluder::Show() {
    ForgetStaleCells();
    for (PathRecord* cell : cells_)
        cell->SetBlocked(true);
}

void TPathOccluder::Release(bool forget) {
    ForgetStaleCells();
    for (PathRecord* cell : cells_)
        cell->SetBlocked(false);
    if (!forget) return;
    PathOccluderRegistry::RemoveCells(cells_);
    cells_.Release();
}

void TPathOccluder::Flood(PathRecord* start) {
    ForgetStaleCells();
    const Vec4 node = GetPosition(nullptr);
    const float radius2 = radius_ * radius_;
    // Takes the cell when it is free and within the radius: lists and blocks it (the
    // flag also marks it visited).
    auto take = [&](PathRecord* cell) {
        if (cell == nullptr || cell->IsBlocked()) return false;
        const float dx = cell->centre.x - node.x;
        const float dz = cell->centre.z - node.z;
        // Written so that a NaN distance (a node at a NaN position) takes nothing
        // instead of flooding the whole connected grid.
        if (!(dx * dx + dz * dz <= radius2)) return false;
        cells_.Add(cell);
        cell->SetBlocked(true);
        return true;
    };

    // Depth first in link order, with an explicit stack of (cell, next link) so that
    // a large connected area cannot exhaust the call stack.
    struct Frame {
        PathRecord* cell;
        int next;
    };
    if (!take(start)) return;
    DynArray<Frame> stack;
    stack.Add(Frame{start, 0});
    while (!stack.IsEmpty()) {
        Frame& top = stack.Last();
        if (top.next >= top.cell->links.Count()) {
            stack.PopLast();
            continue;
        }
        PathRecord* target = top.cell->links[top.next++].target;
        if (take(target)) stack.Add(Frame{target, 0});
    }
    stack.Release();
    // Back to a sorted set (a hidden occluder's listed cells are free and may have
    // been taken again).
    PathRecord** first = cells_.Data();
    PathRecord** last = first + cells_.Count();
    std::sort(first, last, std::less<PathRecord*>());
    cells_.Resize(static_cast<int>(std::unique(first, last) - first));
    // Every flooded cell is registered (one merge in place of an insertion per cell);
    // a cell another occluder holds keeps its entry.
    PathOccluderRegistry::AddCells(cells_, this);
}
