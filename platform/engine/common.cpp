/*
 * Answers the game's requests about objects and world polygons from the server's own entries, and
 * splits text into statements. The object calls look the handle up in server_ on each call and
 * keep nothing here, so the server must outlive this object. Name changes and polygon queries
 * return through the server's log, failures included. ParseStatement works only on the caller's
 * statement and touches no server state.
 */
#include "platform/engine/common.h"

#include <cstring>
#include <string>

#include "platform/engine/bit_message.h"

namespace platform::engine {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool EndsStatement(char c) {
    return c == ';' || c == '\n' || c == '\r';
}

}  // namespace

EngineHandle Common::ResolveObject(uint32_t number) const {
    return server_->FindObject(number) != nullptr ? number : 0;
}

uint32_t Common::CreateMessage(ILTMessageWrite** message) {
    // The resolver captures this and is copied into readers made from the message, so this object
    // must outlive them all when they read objects.
    if (message == nullptr) return kEngineInvalidParams;
    *message = WriteMessage::Create([this](uint32_t number) { return ResolveObject(number); });
    return kEngineOk;
}

uint32_t Common::GetObjectFlags(EngineHandle object, uint32_t flagSet, uint32_t* flags) {
    const ServerObject* entry = server_->Live(object, "GetObjectFlags");
    // flagSet indexes entry->flags, so this bound must stay within that array. A bad set or a null
    // output gives the same result as a missing object.
    if (entry == nullptr || flags == nullptr || flagSet > kFlagSetSecond) return kEngineNotFound;
    *flags = entry->flags[flagSet];
    return kEngineOk;
}

uint32_t Common::SetObjectFlags(EngineHandle object, uint32_t flagSet, uint32_t flags,
                                uint32_t mask) {
    ServerObject* entry = server_->Live(object, "SetObjectFlags");
    if (entry == nullptr || flagSet > kFlagSetSecond) return kEngineNotFound;
    // Only bits in mask change: flags 0101 with mask 0011 and new value 0010 become 0110.
    entry->flags[flagSet] = (entry->flags[flagSet] & ~mask) | (flags & mask);
    return kEngineOk;
}

uint32_t Common::GetObjectRotation(EngineHandle object, EngineRotation* out) {
    return server_->GetObjectRotation(object, out);
}

uint32_t Common::GetObjectDims(EngineHandle object, EngineVector* out) {
    const ServerObject* entry = server_->Live(object, "GetObjectDims");
    if (entry == nullptr || out == nullptr) return kEngineNotFound;
    *out = entry->dims;
    return kEngineOk;
}

uint32_t Common::SetObjectFilenames(EngineHandle object, const EngineCreateRecord* record) {
    ServerObject* entry = server_->FindObject(object);
    // Stays the answer when the object is missing or has no record of its own. A null record for
    // an existing object is kEngineInvalidParams instead.
    uint32_t result = kEngineNotFound;
    if (entry != nullptr && record != nullptr && entry->record) {
        for (int i = 0; i < EngineCreateRecord::kSkinCount; ++i) {
            // A name may fill its slot without a terminator, so strnlen bounds the read and the
            // temporary string supplies the terminator.
            CopyBounded(entry->record->skinNames[i], EngineCreateRecord::kNameSize,
                        std::string(record->skinNames[i],
                                    strnlen(record->skinNames[i], EngineCreateRecord::kNameSize))
                            .c_str());
        }
        for (int i = 0; i < EngineCreateRecord::kRenderStyleCount; ++i) {
            CopyBounded(
                entry->record->renderStyleNames[i], EngineCreateRecord::kNameSize,
                std::string(record->renderStyleNames[i],
                            strnlen(record->renderStyleNames[i], EngineCreateRecord::kNameSize))
                    .c_str());
        }
        result = kEngineOk;
    } else if (record == nullptr && entry != nullptr) {
        result = kEngineInvalidParams;
    }
    std::string args;
    if (record != nullptr) {
        args = "skin0=" + std::string(record->skinNames[0],
                                      strnlen(record->skinNames[0], EngineCreateRecord::kNameSize));
    }
    return server_->Log("SetObjectFilenames", object, args, result);
}

uint32_t Common::GetPolygonSurface(uint32_t polygon, uint32_t* surface) {
    const std::vector<WorldBox>& boxes = server_->WorldBoxes();
    uint32_t result = kEngineNotFound;
    // Numbers start at 1, so 0 is rejected before the subtraction below could wrap.
    if (surface != nullptr && polygon >= 1 && polygon <= boxes.size()) {
        *surface = boxes[polygon - 1].surface;
        result = kEngineOk;
    }
    return server_->Log(
        "GetPolygonSurface", 0, [&] { return "polygon=" + std::to_string(polygon); }, result);
}

// Reads one statement and moves next past it, so callers repeat until kEngineError marks the end
// of the text. For a "b c"; d the first call gives the tokens a and b c, the second gives d. An
// empty statement succeeds with count 0, as happens between the \r and \n of one line end.
uint32_t Common::ParseStatement(TokenStatement* statement) {
    if (statement == nullptr) return kEngineInvalidParams;
    statement->count = 0;
    const char* p = statement->next;
    if (p == nullptr || *p == '\0') return kEngineError;
    while (*p != '\0') {
        while (IsBlank(*p))
            ++p;
        if (EndsStatement(*p)) {
            ++p;
            break;
        }
        if (*p == '\0') break;
        std::size_t length = 0;
        char token[TokenStatement::kTokenSize] = {};
        auto keep = [&](char c) {
            // Characters beyond the token size are consumed but dropped. The last byte stays zero
            // as the terminator.
            if (length + 1 < sizeof(token)) token[length++] = c;
        };
        if (*p == '"') {
            // Blanks, semicolons and line ends are plain text inside quotes. A missing closing
            // quote takes everything up to the end of the text.
            for (++p; *p != '\0' && *p != '"'; ++p)
                keep(*p);
            if (*p == '"') ++p;
        } else {
            // A quote also ends a bare token, so ab"cd" gives two tokens.
            for (; *p != '\0' && !IsBlank(*p) && !EndsStatement(*p) && *p != '"'; ++p)
                keep(*p);
        }
        // Surplus tokens are still scanned, so that next lands after the whole statement.
        if (statement->count < TokenStatement::kMaxTokens) {
            CopyBounded(statement->tokens[statement->count], TokenStatement::kTokenSize, token);
            ++statement->count;
        }
    }
    statement->next = p;
    return kEngineOk;
}

}  // namespace platform::engine
