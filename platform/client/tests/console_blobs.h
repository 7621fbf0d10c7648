#pragma once
// What the console tests receive from a stand-in server: a UI document of a tag with
// its int and string lists (no floats), and an interface event (a text message).

#include <string>
#include <vector>

#include "platform/client/game_client.h"
#include "testing/bytes.h"

namespace platform::client::testing {

inline Received DocumentBlob(int32_t tag, const std::vector<std::vector<int32_t>>& ints,
                             const std::vector<std::vector<std::string>>& strings) {
    test_support::Bytes blob;
    blob.I32(tag).I32(static_cast<int64_t>(ints.size()));
    for (const auto& list : ints) {
        blob.I32(static_cast<int64_t>(list.size()));
        for (int32_t value : list)
            blob.I32(value);
    }
    blob.I32(0).I32(static_cast<int64_t>(strings.size()));
    for (const auto& list : strings) {
        blob.I32(static_cast<int64_t>(list.size()));
        for (const std::string& text : list)
            blob.WireString(text);
    }
    Received r;
    r.type = Received::Type::kBlob;
    r.blob = Blob{kKindDocument, blob.data};
    return r;
}

inline Received InterfaceEvent(const std::string& event) {
    Received r;
    r.type = Received::Type::kBlob;
    r.blob = Blob{kKindTextMessage, test_support::Bytes().WireString(event).WireString("").data};
    return r;
}

}  // namespace platform::client::testing
