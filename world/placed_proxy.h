#pragma once
// PlacedProxy: the level of the world objects that gives an object a place:
// the spot it occupies in its location (group, name, index) and its position
// and orientation (degrees: x pitch, y yaw, z roll). It answers "THBVisual"
// with itself, takes and leaves spots by asking its location, and writes its
// placement into the save slot: nine 32-bit words, the position and the
// orientation as raw float bits, the spot group and name as archive atoms and
// the spot index.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/vec3.h"
#include "world/spot_record.h"
#include "world/world_proxy.h"

class PlacedProxy;
using WorldProxyList = SharedArray<WorldProxy*, 8>;

class PlacedProxy : public WorldProxy {
public:
    PlacedProxy() = default;
    ~PlacedProxy() override;

    // "THBVisual" -> this object; null otherwise (inline: the derived
    // objects' queries end here).
    void* QueryComponent(Atom name) override {
        return name == ComponentName(kVisual) ? this : nullptr;
    }
    // The nine words of the placement.
    bool Save(Archive& archive) override;
    // Reads the nine words (a failing read ends with false, the words read so
    // far kept) and then applies the placement to the model.
    bool Load(Archive& archive) override;

    // The spot fields become -1, -1, 0; position and orientation stay.
    void LeaveSpot() override;
    void TakeFreeSpot(Atom group, Atom filter) override { TryTakeFreeSpot(group, filter); }
    void TakeSpot(Atom group, Atom name, int32_t index) override {
        TryTakeSpot(group, name, index);
    }
    // Takes the given spot of the location when the location has it: the spot
    // fields, position and orientation are set; false (nothing changed) when
    // there is no location or no such spot. Occupancy is not looked at.
    bool TryTakeSpot(Atom group, Atom name, int32_t index);
    // Takes a free spot of the group chosen by the location (the object's own
    // spot counts as free); false, the old spot fields restored, when none.
    bool TryTakeFreeSpot(Atom group, Atom filter);

    // A contact of the object's footprint with another object began or ended.
    virtual void OnContact(Atom state, int32_t kind, WorldProxy* other);
    // The world object of the location the object stands in; null here.
    virtual PlacedProxy* GetLocation();
    // The spot table operations (answered by locations).
    virtual AtomArray GetSpotGroups();
    virtual SpotChoiceList GetGroupSpots(Atom group);
    virtual bool FindSpot(Atom group, Atom name, int32_t index);
    virtual bool FindFirstSpot(Atom group);
    virtual SpotChoice ChooseFreeSpot(Atom group, Atom filter);
    virtual Vec3 GetSpotPosition();
    virtual Vec3 GetSpotOrientation();
    // The world objects the object's footprint touches; empty here.
    virtual WorldProxyList GetContactProxies(int32_t mask);

    Atom SpotGroup;
    Atom SpotName;
    int32_t SpotIndex = 0;
    Vec3 position;
    Vec3 orientation;

private:
    // Load one value at a time (an archive with fewer than nine words left,
    // or a writing one).
    bool LoadEachValue(Archive& archive);
};

// The placement of a record's world object or of a spot on it: with name -1
// the object's own position and orientation (true); else the spot, socket or
// access point the object finds by (group, name, index) (true), or the
// object's own placement when it finds none (false). False, outputs
// untouched, for a null record or one without a placed world object.
bool GetSpotPlacement(DbObject* record, Atom group, Atom name, int32_t index, Vec3& position,
                      Vec3& orientation);
// The placement that the path names from the world object: the object the
// path reaches (its own placement when no anchor is left over) or the anchor
// on it. False when the path reaches nothing placed or the anchor is missing.
struct ObjectPath;
bool ResolvePathPlacement(WorldProxy* proxy, const ObjectPath& path, Vec3& position,
                          Vec3& orientation);
