#pragma once
// ClientCommand: a command for the player's client module, built by the
// script command family CLIENT and sent to every client as client data kind 3
// (BroadcastClientCommand, shell/channel/client_channel.h), its fields in wire order.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"

// Four 32-bit words of a client command.
struct ClientCommandWords {
    int32_t words[4] = {0, 0, 0, 0};
};

struct ClientCommand {
    // The CLIENT family always sends 1.
    int32_t code = 0;
    SharedStringArray strings;
    SharedArray<ClientCommandWords, 8> records;
    FloatArray floats;
    // The command's address: panel, sub-word, further names.
    AtomArray atoms;
    IntArray ints;
};
