#pragma once
// What the console's tests receive from the server, made by hand: a document (kind
// 2) of a tag with its int and string lists (no floats), and an interface event (a
// text message of kind 4 with an empty text).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/client/game_client.h"
#include "testing/bytes.h"

namespace platform::client {

inline Received DocumentBlob(int32_t tag, const std::vector<std::vector<std::string>>& strings,
                             const std::vector<std::vector<int32_t>>& ints = {}) {
    test_support::Bytes blob;
    blob.I32(tag).I32(static_cast<int64_t>(ints.size()));
    for (const auto& list : ints) {
        blob.I32(static_cast<int64_t>(list.size()));
        for (int32_t v : list)
            blob.I32(v);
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

inline Received Interface(const std::string& event) {
    Received r;
    r.type = Received::Type::kBlob;
    r.blob = Blob{kKindTextMessage, test_support::Bytes().WireString(event).WireString("").data};
    return r;
}

}  // namespace platform::client
