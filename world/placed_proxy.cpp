/*
 * Moves an object's placement between its fields and three other places: the nine-word save image,
 * the spots of the location it stands in, and callers asking where a record or an object path
 * lies. Using a spot takes two steps: FindSpot or ChooseFreeSpot comes first, then GetSpotPosition
 * and GetSpotOrientation, which take no argument and so depend on that earlier call. The object
 * receives a copy of the spot's placement, not a link to it. The virtual spot operations defined
 * here are the answers of an object without spots; a location overrides them.
 */
#include "world/placed_proxy.h"

#include <cstring>

#include "database/archive.h"
#include "database/object_handle.h"
#include "world/object_path.h"

namespace {

// Copies the bit pattern instead of converting the number, so the exact float comes back on load:
// 1.0f is stored as 0x3F800000, not as 1.
int32_t FloatBits(float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool ReadFloatBits(Archive& archive, float& value) {
    int32_t bits = 0;
    // A failed read leaves the value as it was.
    if (!archive.ReadInt32(bits)) return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

}  // namespace

PlacedProxy::~PlacedProxy() = default;

bool PlacedProxy::Save(Archive& archive) {
    // On a reading archive nothing is written and the call still counts as a success.
    if (!archive.IsWriting()) return true;
    // The nine words in one step; the spot's atoms are entered in the order
    // they are written (a braced list is evaluated from left to right).
    const int32_t words[9] = {
        FloatBits(position.x),        FloatBits(position.y),       FloatBits(position.z),
        FloatBits(orientation.x),     FloatBits(orientation.y),    FloatBits(orientation.z),
        archive.AtomIndex(SpotGroup), archive.AtomIndex(SpotName), SpotIndex};
    // This order is the save format: Load and LoadEachValue take the words by the same positions,
    // so all three must change together.
    return archive.WriteInt32s(words, 9);
}

bool PlacedProxy::Load(Archive& archive) {
    // The nine words in one step (a load reads them for every world object);
    // when fewer are left, one at a time, so that the values before the
    // missing one are read as they always were.
    int32_t words[9];
    // The fallback begins again with position.x, so it relies on a failed block read not having
    // used up any words.
    if (archive.IsWriting() || !archive.ReadInt32s(words, 9)) return LoadEachValue(archive);
    std::memcpy(&position.x, &words[0], sizeof(float));
    std::memcpy(&position.y, &words[1], sizeof(float));
    std::memcpy(&position.z, &words[2], sizeof(float));
    std::memcpy(&orientation.x, &words[3], sizeof(float));
    std::memcpy(&orientation.y, &words[4], sizeof(float));
    std::memcpy(&orientation.z, &words[5], sizeof(float));
    // An atom index outside the table stops the load there, as ReadAtom does.
    if (!archive.AtomAt(words[6], SpotGroup) || !archive.AtomAt(words[7], SpotName)) {
        // Position and orientation already hold the loaded values here, but SpotIndex is unchanged
        // and the model is not given the new placement.
        return false;
    }
    SpotIndex = words[8];
    ApplyPlacement();
    return true;
}

bool PlacedProxy::LoadEachValue(Archive& archive) {
    // The && chain reads in the order of Save and stops at the first failure: with four words
    // left, position and orientation.x are loaded and orientation.y and everything after it keep
    // their old values.
    if (!(ReadFloatBits(archive, position.x) && ReadFloatBits(archive, position.y) &&
          ReadFloatBits(archive, position.z) && ReadFloatBits(archive, orientation.x) &&
          ReadFloatBits(archive, orientation.y) && ReadFloatBits(archive, orientation.z) &&
          archive.ReadAtom(SpotGroup) && archive.ReadAtom(SpotName) &&
          archive.ReadInt32(SpotIndex))) {
        return false;
    }
    ApplyPlacement();
    return true;
}

void PlacedProxy::LeaveSpot() {
    SpotGroup = Atom();
    SpotName = Atom();
    SpotIndex = 0;
}

bool PlacedProxy::TryTakeSpot(Atom group, Atom name, int32_t index) {
    PlacedProxy* location = GetLocation();
    if (!location || !location->FindSpot(group, name, index)) return false;
    SpotName = name;
    SpotGroup = group;
    SpotIndex = index;
    // Must follow the successful FindSpot on the same location, with no other lookup between them.
    position = location->GetSpotPosition();
    orientation = location->GetSpotOrientation();
    return true;
}

bool PlacedProxy::TryTakeFreeSpot(Atom group, Atom filter) {
    PlacedProxy* location = GetLocation();
    if (!location) return false;
    const Atom oldGroup = SpotGroup;
    const Atom oldName = SpotName;
    const int32_t oldIndex = SpotIndex;
    // The object's own spot is given up before the location chooses, so an object holding the only
    // spot of a group can be given that spot again.
    LeaveSpot();
    const SpotChoice choice = location->ChooseFreeSpot(group, filter);
    // The name alone tells whether a spot was found. This method has not yet written position or
    // orientation, so only the three spot fields are put back.
    if (!choice.name.IsValid()) {
        SpotGroup = oldGroup;
        SpotName = oldName;
        SpotIndex = oldIndex;
        return false;
    }
    SpotName = choice.name;
    SpotIndex = choice.index;
    SpotGroup = group;
    position = location->GetSpotPosition();
    orientation = location->GetSpotOrientation();
    return true;
}

void PlacedProxy::OnContact(Atom, int32_t, WorldProxy*) {}

// Without an override, TryTakeSpot and TryTakeFreeSpot both return false before changing a field.
PlacedProxy* PlacedProxy::GetLocation() {
    return nullptr;
}

AtomArray PlacedProxy::GetSpotGroups() {
    return AtomArray();
}

SpotChoiceList PlacedProxy::GetGroupSpots(Atom) {
    return SpotChoiceList();
}

bool PlacedProxy::FindSpot(Atom, Atom, int32_t) {
    return false;
}

bool PlacedProxy::FindFirstSpot(Atom) {
    return false;
}

SpotChoice PlacedProxy::ChooseFreeSpot(Atom, Atom) {
    return SpotChoice();
}

Vec3 PlacedProxy::GetSpotPosition() {
    return Vec3();
}

Vec3 PlacedProxy::GetSpotOrientation() {
    return Vec3();
}

WorldProxyList PlacedProxy::GetContactProxies(int32_t) {
    return WorldProxyList();
}

bool GetSpotPlacement(DbObject* record, Atom group, Atom name, int32_t index, Vec3& position,
                      Vec3& orientation) {
    PlacedProxy* visual = FindVisualComponent(ProxyOfRecord(record));
    if (!visual) return false;
    // An invalid name settles it alone; the group and index are then ignored.
    if (!name.IsValid()) {
        position = visual->position;
        orientation = visual->orientation;
        return true;
    }
    if (visual->FindSpot(group, name, index)) {
        position = visual->GetSpotPosition();
        orientation = visual->GetSpotOrientation();
        return true;
    }
    position = visual->position;
    orientation = visual->orientation;
    return false;
}

bool ResolvePathPlacement(WorldProxy* proxy, const ObjectPath& path, Vec3& position,
                          Vec3& orientation) {
    if (!proxy) return false;
    Atom group;
    ObjectHandle link;
    // Besides returning the object reached, the walk leaves any remaining anchor in group and
    // link, whose id and number serve below as spot name and index.
    WorldProxy* target = proxy->FindProxyByPathWithLinks(path, group, link);
    PlacedProxy* visual = FindVisualComponent(target);
    if (!visual) return false;
    if (!group.IsValid()) {
        position = visual->position;
        orientation = visual->orientation;
        return true;
    }
    // Unlike GetSpotPlacement, a missing anchor leaves the outputs untouched instead of filling in
    // the object's own placement.
    if (!visual->FindSpot(group, link.id, link.number)) return false;
    position = visual->GetSpotPosition();
    orientation = visual->GetSpotOrientation();
    return true;
}
