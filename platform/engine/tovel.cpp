/*
 * Answers questions about the sockets and pieces of a model object and edits the server's stack of
 * collision filters. A query turns the handle into a model with ModelOf, reads one of the model's
 * two part lists through a shared template, and hands the result code to the server's Log, whose
 * return value goes back to the caller.
 */
#include "platform/engine/tovel.h"

#include <string>

namespace platform::engine {

const ModelData* TovelInterface::ModelOf(EngineHandle object) const {
    const ServerObject* entry = server_->FindObject(object);
    // An object being removed counts as having no model, so its queries answer kEngineNotFound
    // just like those for an unknown handle.
    return entry != nullptr && !entry->removing ? entry->model.get() : nullptr;
}

namespace {

// The count of a model's named parts (its sockets or its pieces).
template <typename Parts>
uint32_t CountParts(const ModelData* model, const Parts ModelData::*parts, uint32_t* count) {
    if (model == nullptr || count == nullptr) return kEngineNotFound;
    *count = static_cast<uint32_t>((model->*parts).size());
    return kEngineOk;
}

// The name of a model's named part at an index.
template <typename Parts>
uint32_t NamePart(const ModelData* model, const Parts ModelData::*parts, uint32_t index,
                  char* buffer, uint32_t size) {
    // With two sockets the valid indexes are 0 and 1; index 2 answers kEngineNotFound and leaves
    // the buffer untouched.
    if (model == nullptr || buffer == nullptr || index >= (model->*parts).size()) {
        return kEngineNotFound;
    }
    CopyBounded(buffer, size, (model->*parts)[index].name.c_str());
    return kEngineOk;
}

}  // namespace

uint32_t TovelInterface::GetSocketCount(EngineHandle object, uint32_t* count) {
    return server_->Log("GetSocketCount", object, "",
                        CountParts(ModelOf(object), &ModelData::sockets, count));
}

uint32_t TovelInterface::GetSocketName(EngineHandle object, uint32_t index, char* buffer,
                                       uint32_t size) {
    return server_->Log(
        "GetSocketName", object, [&] { return "index=" + std::to_string(index); },
        NamePart(ModelOf(object), &ModelData::sockets, index, buffer, size));
}

uint32_t TovelInterface::GetPieceCount(EngineHandle object, uint32_t* count) {
    return server_->Log("GetPieceCount", object, "",
                        CountParts(ModelOf(object), &ModelData::pieces, count));
}

uint32_t TovelInterface::GetPieceName(EngineHandle object, uint32_t index, char* buffer,
                                      uint32_t size) {
    return server_->Log(
        "GetPieceName", object, [&] { return "index=" + std::to_string(index); },
        NamePart(ModelOf(object), &ModelData::pieces, index, buffer, size));
}

void TovelInterface::ResetCollisionFilters() {
    server_->CollisionFilters().clear();
    server_->Log("ResetCollisionFilters", 0, "", kEngineOk);
}

uint32_t TovelInterface::PushCollisionFilter(const CollisionFilter* filter) {
    std::vector<const CollisionFilter*>& filters = server_->CollisionFilters();
    uint32_t result = kEngineOk;
    if (filter != nullptr) {
        // The stack keeps the pointer, not a copy, so the filter must live until it is popped or
        // the stack is reset.
        filters.push_back(filter);
    } else if (filters.empty()) {
        result = kEngineError;
    } else {
        filters.pop_back();
    }
    // Logged after the change, so the depth is the new one: a push onto two filters logs "push
    // depth=3", and a pop refused on an empty stack logs "pop depth=0".
    return server_->Log(
        "PushCollisionFilter", 0,
        [&] {
            return std::string(filter != nullptr ? "push" : "pop") +
                   " depth=" + std::to_string(filters.size());
        },
        result);
}

}  // namespace platform::engine
