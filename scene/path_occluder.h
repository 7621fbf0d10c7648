#pragma once
// Path occluders: invisible placed objects that make the world path grid impassable
// around their node. An occluder blocks the connected free cells whose centres lie
// within its horizontal radius of the node, follows the node when it moves, and
// unblocks its cells when hidden or destroyed. The registry remembers which
// occluder blocked which cell, so that the route search can lift the occluder that
// stands on a walker's own start cell.
//
// Both work on GlobalPathGrid() and keep its generation with their cell pointers:
// once the grid's cells are replaced they forget those pointers without touching
// them.

#include <cstdint>

#include "foundation/dynarray.h"
#include "scene/path_grid.h"
#include "shell/wnode_object.h"

class TPathOccluder : public WNodeObject {
public:
    // Registered as ("TPathOccluder", "NodeObjectPlugin").
    static constexpr int kTypeCode = 1;
    static constexpr float kDefaultRadius = 50.0f;

    TPathOccluder() = default;
    // Unblocks and unregisters its cells.
    ~TPathOccluder() override;

    // Nothing is saved or loaded.
    int Save(WFileBase& file) override;
    int Load(WFileBase& file) override;
    int GetTypeCode() const override { return kTypeCode; }
    // Retracks the node: when it now stands in another cell, the old cells are
    // released and the cells around the new one are flooded and blocked.
    void OnNodeMoved(int kind) override;
    // The node tree shows and hides its objects through these.
    void OnShow() override { Show(); }
    void OnHide() override { Hide(); }

    // Blocks every listed cell again.
    void Show();
    // Unblocks the listed cells and keeps them listed.
    void Hide() { Release(false); }
    // Lists, registers and blocks the connected free cells within the radius of the
    // node, starting at the cell (depth first, in link order).
    void Flood(PathRecord* cell);
    // Unblocks the listed cells; with forget also unregisters them and empties the list.
    void Release(bool forget);

    float Radius() const { return radius_; }
    PathRecord* CurrentCell() const { return currentCell_; }
    // The blocked cells, in ascending address order.
    const DynArray<PathRecord*>& Cells() const { return cells_; }

private:
    // Drops the cell pointers when the grid's cells were replaced since they were taken.
    void ForgetStaleCells();

    float radius_ = kDefaultRadius;
    PathRecord* currentCell_ = nullptr;
    DynArray<PathRecord*> cells_;
    uint32_t generation_ = 0;
};

// Which occluder blocked which cell: pairs sorted by the cell's address, one per cell.
class PathOccluderRegistry {
public:
    // The occluder registered for the cell, or null.
    static TPathOccluder* FindByCell(const PathRecord* cell);
    // Adds the pair; a cell that has an entry keeps it.
    static void Add(PathRecord* cell, TPathOccluder* occluder);
    // Removes the cell's entry, whichever occluder it names.
    static void Remove(const PathRecord* cell);
    // Add and Remove for every cell of a list sorted by address without duplicates,
    // in one pass over the registry.
    static void AddCells(const DynArray<PathRecord*>& cells, TPathOccluder* occluder);
    static void RemoveCells(const DynArray<PathRecord*>& cells);
    static int Count();
};
