/*
 * Tests two upright cylinders for overlap, and hands a contact change to the script host of one
 * footprint.
 */
#include "script/script_footprint.h"

#include <cmath>

#include "script/script_host.h"

bool ShapesOverlap(const FootprintShape& a, const FootprintShape& b) {
    // Heights 0 and 3 with a.upper 1 and b.lower 2 give 1 < 1, false, so the test goes on.
    if (a.centre.y + a.upper < b.centre.y - b.lower) return false;
    if (a.centre.y - a.lower > b.centre.y + b.upper) return false;
    const float dx = a.centre.x - b.centre.x;
    const float dz = a.centre.z - b.centre.z;
    return std::sqrt(dx * dx + dz * dz) <= a.radius + b.radius;
}

void PathFootprint::NotifyContact(PathFootprint& other, Atom state) {
    // Only this side's flag and owner are checked; `other` may have no owner.
    if ((flags & kReportsContacts) == 0 || !owner) return;
    owner->OnCollision(state, *this, other);
}
