// The spot table of a location: finding, choosing and reading spots.

#include "database/db_world.h"
#include "foundation/random_int.h"
#include "script/script_host.h"
#include "world/location_proxy.h"
#include "world/placed_proxy.h"
#include "world/world_proxy.h"

// Answers queries on a location's spots by scanning the table in order, matching on group, name
// and index. The finders and the chooser leave their result in selectedSpot_, which the position
// and orientation readers then use, so a find or choice has to come before a read. Whether a spot
// is taken is not stored in the table: it is worked out from the spot fields of the objects placed
// in the location. The free functions at the end offer the same search to scripts and write those
// fields, which is how a spot becomes taken.
AtomArray LocationProxy::GetSpotGroups() {
    AtomArray groups;
    for (const SpotRecord& spot : spots_)
        groups.AddUnique(spot.group);
    return groups;
}

SpotChoiceList LocationProxy::GetGroupSpots(Atom group) {
    SpotChoiceList spots;
    for (const SpotRecord& spot : spots_) {
        if (spot.group != group) continue;
        SpotChoice* choice = spots.AppendOne();
        choice->name = spot.name;
        choice->index = spot.index;
    }
    return spots;
}

bool LocationProxy::FindSpot(Atom group, Atom name, int32_t index) {
    for (int s = 0; s < spots_.Count(); ++s) {
        const SpotRecord& spot = spots_[s];
        if (spot.group == group && spot.name == name && spot.index == index) {
            selectedSpot_ = s;
            return true;
        }
    }
    // A miss selects entry 0, so on a table that is not empty a later read answers with the first
    // spot; callers must check the result.
    selectedSpot_ = 0;
    return false;
}

bool LocationProxy::FindFirstSpot(Atom group) {
    for (int s = 0; s < spots_.Count(); ++s) {
        if (spots_[s].group == group) {
            selectedSpot_ = s;
            return true;
        }
    }
    selectedSpot_ = 0;
    return false;
}

SpotChoice LocationProxy::ChooseFreeSpot(Atom group, Atom filter) {
    // Free direct, free filter, taken direct, taken filter matches.
    IntArray candidates[4];
    for (int s = 0; s < spots_.Count(); ++s) {
        const SpotRecord spot = spots_[s];
        if (spot.group != group) continue;
        int list = 0;
        // A negative filter accepts every spot of the group as a direct match.
        if (filter < 0 || filter == spot.name) {
            list = 0;
        } else if (spot.filter.IndexOf(filter) >= 0) {
            list = 1;
        } else {
            continue;
        }
        // Adding 2 keeps the match kind while ranking taken spots last: a free filter match goes
        // to list 1, a taken one to list 3.
        if (FindObjectOnSpot(spot.group, spot.name, spot.index)) list += 2;
        *candidates[list].AppendOne() = s;
    }
    // The first list with entries wins, so a taken spot is chosen only when no matching spot is
    // free.
    for (const IntArray& list : candidates) {
        if (list.Count() == 0) continue;
        const int32_t at = list[RandomInt(0, list.Count() - 1)];
        selectedSpot_ = at;
        SpotChoice choice;
        choice.name = spots_[at].name;
        choice.index = spots_[at].index;
        return choice;
    }
    // With no match the selection stays as it was, and the default choice is what FindLocationSpot
    // tests through its name.
    return SpotChoice();
}

// Without a selected spot (a failed find on an empty table, or a spot deleted
// since) both answer zeros.
Vec3 LocationProxy::GetSpotPosition() {
    if (selectedSpot_ < 0 || selectedSpot_ >= spots_.Count()) return Vec3();
    return env_.origin.Add(spots_[selectedSpot_].position);
}

Vec3 LocationProxy::GetSpotOrientation() {
    if (selectedSpot_ < 0 || selectedSpot_ >= spots_.Count()) return Vec3();
    return spots_[selectedSpot_].orientation;
}

WorldProxy* LocationProxy::FindObjectOnSpot(Atom group, Atom name, int32_t index) {
    // Without a record nothing can be found, so every spot counts as free.
    if (!record_) return nullptr;
    const RecordArray* lists[] = {&record_->Props, &record_->Items, &record_->Characters,
                                  &record_->Exits, &record_->Events};
    for (const RecordArray* list : lists) {
        for (DbObject* record : *list) {
            PlacedProxy* placed = FindVisualComponent(ProxyOfRecord(record));
            if (placed && placed->SpotGroup == group && placed->SpotName == name &&
                placed->SpotIndex == index) {
                return ProxyOfRecord(record);
            }
        }
    }
    return nullptr;
}

namespace {

bool FindLocationSpot(RecordProxy& location, Atom group, bool free, Atom& name, int32_t& index) {
    LocationProxy* place = LocationProxy::FromProxy(static_cast<WorldProxy*>(&location));
    if (!place) return false;
    if (!free) return place->FindSpot(group, name, index);
    const SpotChoice choice = place->ChooseFreeSpot(group, name);
    // In free mode name goes in as the filter and comes out as the chosen spot, overwritten even
    // when nothing matched.
    name = choice.name;
    index = choice.index;
    return choice.name.IsValid();
}

void SetOwnerSpot(RecordProxy& owner, Atom group, Atom name, int32_t index) {
    PlacedProxy* placed = FindVisualComponent(static_cast<WorldProxy*>(&owner));
    if (!placed) return;
    // Only the spot fields change here; the object's position and orientation are left alone.
    placed->SpotGroup = group;
    placed->SpotName = name;
    placed->SpotIndex = index;
}

}  // namespace

void InstallSpotServices() {
    ScriptHostServices& services = GetScriptHostServices();
    services.findLocationSpot = &FindLocationSpot;
    services.setOwnerSpot = &SetOwnerSpot;
}
