#include "world/record_proxy.h"

namespace world {

void LocationLevel::CreateSpotObject(Atom, Atom, int32_t) {}

void LocationLevel::RemoveSpotObject(Atom, Atom, int32_t) {}

PathPoints LocationLevel::FindPath(const Vec3&, const Vec3&) {
    return PathPoints();
}

Vec3 LocationLevel::GetFreePoint(const Vec3& point) {
    return point;
}

WorldProxy* LocationLevel::SpawnMagic(const MagicRequest&) {
    return nullptr;
}

void LocationLevel::ReleaseEffects() {}

Vec3 LocationLevel::GetIllumination(const Vec3&) {
    return Vec3(1.0f, 1.0f, 1.0f);
}

PlacedProxy* FindListingLocation(DbObject* record, bool exits) {
    if (!record) return nullptr;
    const RecordArray locations = DbObjectsOfFamily(AtomOf<"location">(), false);
    for (DbObject* candidate : locations) {
        if (!candidate) continue;
        auto* location = static_cast<DbLocation*>(candidate);
        const RecordArray& list = exits ? location->Exits : location->Events;
        if (list.IndexOf(record) >= 0) return FindVisualComponent(ProxyOfRecord(location));
    }
    return nullptr;
}

PlacedProxy* LocationVisual(DbObject* record, bool anyFamily) {
    if (!record) return nullptr;
    if (!anyFamily && record->GetFamily() != AtomOf<"location">()) return nullptr;
    return FindVisualComponent(ProxyOfRecord(record));
}

}  // namespace world
