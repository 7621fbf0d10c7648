#pragma once
// PendingEvent: an event queued on a script host with a delay. It carries the
// value of "$" of the moment it was queued and restores it around its firing.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"

struct PendingEvent {
    Atom event;
    Atom param;
    // The value of "$" (read as an atom) when the event was queued.
    Atom dollar;
    // Seconds left until it fires.
    float delay = 0.0f;
    // The table index given when it was queued (kept, not used when it fires).
    int32_t tableIndex = -1;
};

using PendingEventList = SharedArray<PendingEvent, 16>;
