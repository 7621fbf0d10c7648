#pragma once
// PathFootprint: an object's presence in its location. The location keeps the
// footprints present and those moved since the last logic tick, brings the
// contacts between them up to date once per tick and reports the contacts that
// began ("ON") and ended ("OFF") to the objects' scripts
// (ScriptHost::OnCollision); footprints that block path cells mark the grid
// while they are active. The script host registers, moves and takes away its
// object's footprints (ScriptHost::UpdatePathOccupancy, MovePathOccupancy); the
// location's side is the world objects' (world/location_proxy.h).
//
// A footprint is a member of its world object, which owns it; the location only
// points at it. Footprint f reacts to footprint g when f.mask AND g.kind is not
// 0; two footprints can touch when either reacts to the other, and footprints of
// one owner never touch.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/vec3.h"

class ScriptHost;
class WorldProxy;

// The shape a footprint presents: a vertical cylinder around the centre,
// `upper` above it and `lower` below it, of the first radius.
struct FootprintShape {
    int32_t kind = 0;
    Vec3 centre;
    float upper = 0.0f;
    float lower = 0.0f;
    float radius = 0.0f;
    float secondRadius = 0.0f;
    int32_t last = 0;
};

// True when the vertical extents meet and the horizontal distance of the centres
// (x and z) is not greater than the sum of the first radii; shapes that touch
// exactly overlap.
bool ShapesOverlap(const FootprintShape& a, const FootprintShape& b);

struct PathFootprint;
using FootprintList = SharedArray<PathFootprint*, 32>;

struct PathFootprint {
    // Flag bits.
    static constexpr int32_t kMarksCells = 1;
    static constexpr int32_t kReportsContacts = 2;

    // The default form: mask -1, kind -1, flags 0 (never registered).
    PathFootprint() = default;
    PathFootprint(int32_t flags_, int32_t kind_, int32_t mask_)
        : mask(mask_), kind(kind_), flags(flags_) {}
    PathFootprint(const PathFootprint&) = delete;
    PathFootprint& operator=(const PathFootprint&) = delete;

    bool ReactsTo(const PathFootprint& other) const { return (mask & other.kind) != 0; }
    // True when the footprint blocks path cells now: flag bit 0 while active.
    bool MarksCells() const { return (flags & kMarksCells) != 0 && active; }
    // Tells the owner's script of a contact change with `other`
    // (ScriptHost::OnCollision): only with flag bit 1 and an owner.
    void NotifyContact(PathFootprint& other, Atom state);
    // The world objects of the contacts this footprint reacts to that have an
    // owner, in contact order (the world objects answer it,
    // world/shared_proxy.cpp).
    SharedArray<WorldProxy*, 8> ListContactModels() const;

    // An inactive footprint loses its contacts at the next contact update and
    // marks no cells.
    uint8_t active = 1;
    int32_t mask = -1;
    int32_t kind = -1;
    int32_t flags = 0;
    Atom tag;
    // The shape value that sizes the footprint ("outer", "sense").
    Atom shapeName;
    Vec3 offset;
    FootprintShape shape;
    ScriptHost* owner = nullptr;
    // The world object of the owner (its host's proxy), when the world object
    // that holds the footprint set it; null means "ask the owner". The contact
    // lists read it from the footprint itself instead of through the owner's
    // host and model.
    WorldProxy* ownerModel = nullptr;
    // The footprints it is in contact with.
    FootprintList contacts;

    // The location bookkeeping: the serial number of the location whose present
    // set holds the footprint and of the one whose moved set holds it (0 for
    // none). They keep the membership tests of the per-tick walk constant-time,
    // and, being numbers, never point at a location that is gone.
    uint64_t presentIn = 0;
    uint64_t movedIn = 0;
    // Where the footprint stands in those two sets, so that it leaves them
    // without a search (-1 when in neither).
    int32_t presentAt = -1;
    int32_t movedAt = -1;
    // Set while the footprint's cells are marked in the path grid, so that the
    // cells are cleared once however the active state changed meanwhile.
    uint8_t cellsMarked = 0;
    // The contact walk's mark: equal to the walk's number for the footprint it
    // visits while this one is among that footprint's contacts, so that the
    // walk tells the contacts apart without searching the list for each
    // footprint near it.
    uint64_t contactMark = 0;
};
