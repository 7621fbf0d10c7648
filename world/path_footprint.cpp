/*
 * Tests whether two footprint shapes touch, and turns a contact change into a call on the owner's
 * placed object followed by its script's callback event.
 */
#include "world/path_footprint.h"

#include <cmath>

#include "script/script_host.h"
#include "world/placed_proxy.h"
#include "world/world_proxy.h"

bool ShapesOverlap(const FootprintShape& a, const FootprintShape& b) {
    // Heights are compared before the horizontal distance. Shapes that just touch still overlap,
    // as with radii 2 and 3 at distance 5.
    if (a.centre.y + a.upper < b.centre.y - b.lower) return false;
    if (a.centre.y - a.lower > b.centre.y + b.upper) return false;
    const float dx = a.centre.x - b.centre.x;
    const float dz = a.centre.z - b.centre.z;
    return std::sqrt(dx * dx + dz * dz) <= a.radius + b.radius;
}

void PathFootprint::NotifyContact(PathFootprint& other, Atom state) {
    if ((flags & kReportsContacts) == 0 || !owner) return;
    ReportContact(*owner, state, *this, other);
}

void ReportContact(ScriptHost& host, Atom state, PathFootprint& own, PathFootprint& other) {
    auto* self = static_cast<WorldProxy*>(host.GetProxy());
    auto* partner = other.owner ? static_cast<WorldProxy*>(other.owner->GetProxy()) : nullptr;
    if (self && partner) {
        if (PlacedProxy* placed = FindVisualComponent(self))
            placed->OnContact(state, own.kind, partner);
    }
    const Atom callback = host.GetVarAtom(AtomOf<"cbCollision">());
    if (!callback.IsValid()) return;
    const Atom path =
        partner ? AtomTable::InternString(partner->GetNodeAddress(Atom(), Atom(), 0)) : Atom();
    // Set before the event fires, so that the callback can read the partner's path; without a
    // partner the path is empty.
    host.SetVarAtom(AtomOf<"$">(), path);
    host.FireEvent(state, callback, 0.0f, -1);
}
