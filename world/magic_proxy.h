#pragma once
// MagicProxy: a spell cast into a place, present in the world as an object
// without a record. Each magic object's script host is named "MAGIC_%i" from
// a module-wide counter; the game session resets the counter whenever it
// hides the current location.

#include <cstdint>

#include "foundation/shared_string.h"

class MagicProxy {
public:
    // Sets the name counter back to 0.
    static void ResetNameCounter();
    // The next unique name "MAGIC_<counter>"; the counter grows by one.
    static SharedString NextName();
    static int32_t NameCounter();
};
