/*
 * Supplies the neutral answers of the place and body levels, and finds the world object of the
 * location that lists an exit or event. FindListingLocation asks the index first and scans the
 * location records when the index has no valid answer. One static index serves every scope and
 * query: the first query inside an open scope fills it, and closing the outermost scope empties
 * it.
 */
#include "world/record_proxy.h"

#include <unordered_map>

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

void CharacterLevel::RefreshPathCell(int32_t, int32_t) {}
// A negative answer cannot be taken for a real distance; 0 would read as a blocked cell right at
// the object.
float CharacterLevel::BlockedDistanceAhead(float) {
    return -1.0f;
}
bool CharacterLevel::Enqueue(PipeAction*, int32_t) {
    return false;
}
bool CharacterLevel::Terminate(PipeAction*, Atom, float) {
    return false;
}
bool CharacterLevel::CancelAll(bool) {
    return false;
}
bool CharacterLevel::Cancel(PipeAction*, bool) {
    return false;
}
bool CharacterLevel::ChangeSpeed(PipeAction*) {
    return false;
}
PipeAction* CharacterLevel::CurrentOf(PipeAction*) {
    return nullptr;
}
PipeAction* CharacterLevel::Foreground() {
    return nullptr;
}
PipeAction* CharacterLevel::RootAt(int32_t) {
    return nullptr;
}
int32_t CharacterLevel::Count() {
    return 0;
}
bool CharacterLevel::TerminateAll(Atom, float) {
    return false;
}
bool CharacterLevel::Clear(bool) {
    return false;
}
void CharacterLevel::SetOwnerWord(int32_t) {}
// The false result is the only sign that there is no geometry: the record is left as the caller
// passed it.
bool CharacterLevel::ActionGeometry(PipeAction*, ActionGeometryRecord&) {
    return false;
}
bool CharacterLevel::ActionProps(PipeAction*, TextDocument&) {
    return false;
}
int32_t CharacterLevel::CountActionsWithPrefix(Atom) {
    return 0;
}
bool CharacterLevel::HasAction(Atom) {
    return false;
}
// The block is not moved, so a caller must test the result before reading from it.
bool CharacterLevel::ActionBlock(Atom, TextDocument&) {
    return false;
}
void CharacterLevel::SpineLookAt(const Vec3&) {}
void CharacterLevel::SpineTo(const Vec3&) {}
void CharacterLevel::SpineRelease() {}
Vec3 CharacterLevel::SpineLeftover() {
    return Vec3();
}
void CharacterLevel::TurnToward(const Vec3&) {}
void CharacterLevel::TurnTo(const Vec3&) {}
void CharacterLevel::TurnRelease() {}
Vec3 CharacterLevel::TurnOffset() {
    return Vec3();
}
void CharacterLevel::PlayPose(Atom, float) {}

namespace {

// The first listing location of a record, as its handle (checked against the
// registry before the pointer is used) and its record.
struct Listing {
    ObjectHandle handle;
    DbLocation* location = nullptr;
};

struct ListingIndex {
    int32_t depth = 0;
    // Kept apart from the tables being empty: a database without exits or events would otherwise
    // be walked again at each query.
    bool built = false;
    std::unordered_map<const DbObject*, Listing> exits;
    std::unordered_map<const DbObject*, Listing> events;
};

ListingIndex& TheListingIndex() {
    static ListingIndex index;
    return index;
}

void BuildListingIndex(ListingIndex& index) {
    index.built = true;
    const RecordArray locations = DbObjectsOfFamily(AtomOf<"location">(), false);
    for (DbObject* candidate : locations) {
        if (!candidate) continue;
        auto* location = static_cast<DbLocation*>(candidate);
        const Listing listing{ObjectHandle(location->Id(), location->Number()), location};
        // The first location in the database's order wins, as in the search.
        for (DbObject* exit : location->Exits)
            index.exits.emplace(exit, listing);
        for (DbObject* event : location->Events)
            index.events.emplace(event, listing);
    }
}

// The indexed location of the record while it still holds; null otherwise.
DbLocation* IndexedListing(DbObject* record, bool exits) {
    ListingIndex& index = TheListingIndex();
    // Without an open scope nothing may be built, since no closing scope would clear it again.
    if (index.depth == 0) return nullptr;
    if (!index.built) BuildListingIndex(index);
    const auto& table = exits ? index.exits : index.events;
    const auto found = table.find(record);
    if (found == table.end()) return nullptr;
    const Listing& listing = found->second;
    // The stored pointer may outlive its location, so it is only compared with what the handle
    // finds now; reading the lists comes after this test.
    if (DbFindObject(listing.handle.id, listing.handle.number) != listing.location) return nullptr;
    const RecordArray& list = exits ? listing.location->Exits : listing.location->Events;
    // The lists may have changed since the index was built. A record taken off its list gives -1
    // here, and the null sends the caller to the full search.
    return list.IndexOf(record) >= 0 ? listing.location : nullptr;
}

}  // namespace

// Opening a scope costs nothing by itself; the walk over the locations waits for the first query.
ListingIndexScope::ListingIndexScope() {
    ++TheListingIndex().depth;
}

ListingIndexScope::~ListingIndexScope() {
    ListingIndex& index = TheListingIndex();
    // With two nested scopes the inner one takes the depth from 2 to 1 and leaves the index for
    // the outer one, which takes it to 0 and clears it.
    if (--index.depth > 0) return;
    // Reset together with the tables: left true, the next scope would find them empty and fall
    // back to the full search at each query.
    index.built = false;
    index.exits.clear();
    index.events.clear();
}

PlacedProxy* FindListingLocation(DbObject* record, bool exits) {
    if (!record) return nullptr;
    // Null from the index means "not known", not "listed nowhere", so the search below still has
    // to run.
    if (DbLocation* location = IndexedListing(record, exits)) {
        return FindVisualComponent(ProxyOfRecord(location));
    }
    const RecordArray locations = DbObjectsOfFamily(AtomOf<"location">(), false);
    for (DbObject* candidate : locations) {
        if (!candidate) continue;
        auto* location = static_cast<DbLocation*>(candidate);
        const RecordArray& list = exits ? location->Exits : location->Events;
        // The first location that lists the record decides, even when it has no visual component
        // and the answer is null; later locations are not tried.
        if (list.IndexOf(record) >= 0) return FindVisualComponent(ProxyOfRecord(location));
    }
    return nullptr;
}

PlacedProxy* LocationVisual(DbObject* record, bool anyFamily) {
    if (!record) return nullptr;
    // An item whose "Location" is a character's record gets null here, while a character passes
    // anyFamily and accepts whatever record holds it.
    if (!anyFamily && record->GetFamily() != AtomOf<"location">()) return nullptr;
    return FindVisualComponent(ProxyOfRecord(record));
}

}  // namespace world
