#include "world/record_proxy.h"

namespace world {

PlacedProxy* FindListingLocation(DbObject* record, bool exits) {
    if (!record) return nullptr;
    const RecordArray locations = DbObjectsOfFamily(AtomTable::Intern("location"), false);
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
    if (!anyFamily && record->GetFamily() != AtomTable::Intern("location")) return nullptr;
    return FindVisualComponent(ProxyOfRecord(record));
}

}  // namespace world
