#include "platform/engine/common.h"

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
    if (message == nullptr) return kEngineInvalidParams;
    *message = WriteMessage::Create([this](uint32_t number) { return ResolveObject(number); });
    return kEngineOk;
}

uint32_t Common::GetObjectFlags(EngineHandle object, uint32_t flagSet, uint32_t* flags) {
    const ServerObject* entry = server_->FindObject(object);
    if (entry == nullptr || flags == nullptr || flagSet > kFlagSetSecond) return kEngineNotFound;
    *flags = entry->flags[flagSet];
    return kEngineOk;
}

uint32_t Common::SetObjectFlags(EngineHandle object, uint32_t flagSet, uint32_t flags,
                                uint32_t mask) {
    ServerObject* entry = server_->FindObject(object);
    if (entry == nullptr || flagSet > kFlagSetSecond) return kEngineNotFound;
    entry->flags[flagSet] = (entry->flags[flagSet] & ~mask) | (flags & mask);
    return kEngineOk;
}

uint32_t Common::GetObjectRotation(EngineHandle object, EngineRotation* out) {
    return server_->GetObjectRotation(object, out);
}

uint32_t Common::GetObjectDims(EngineHandle object, EngineVector* out) {
    const ServerObject* entry = server_->FindObject(object);
    if (entry == nullptr || out == nullptr) return kEngineNotFound;
    *out = entry->dims;
    return kEngineOk;
}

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
            if (length + 1 < sizeof(token)) token[length++] = c;
        };
        if (*p == '"') {
            for (++p; *p != '\0' && *p != '"'; ++p)
                keep(*p);
            if (*p == '"') ++p;
        } else {
            for (; *p != '\0' && !IsBlank(*p) && !EndsStatement(*p) && *p != '"'; ++p)
                keep(*p);
        }
        if (statement->count < TokenStatement::kMaxTokens) {
            CopyBounded(statement->tokens[statement->count], TokenStatement::kTokenSize, token);
            ++statement->count;
        }
    }
    statement->next = p;
    return kEngineOk;
}

}  // namespace platform::engine
