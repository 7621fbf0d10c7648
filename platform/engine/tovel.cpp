#include "platform/engine/tovel.h"

#include <string>

namespace platform::engine {

const ModelData* TovelInterface::ModelOf(EngineHandle object) const {
    const ServerObject* entry = server_->FindObject(object);
    return entry != nullptr && !entry->removing ? entry->model.get() : nullptr;
}

uint32_t TovelInterface::GetSocketCount(EngineHandle object, uint32_t* count) {
    const ModelData* model = ModelOf(object);
    uint32_t result = kEngineNotFound;
    if (model != nullptr && count != nullptr) {
        *count = static_cast<uint32_t>(model->sockets.size());
        result = kEngineOk;
    }
    return server_->Log("GetSocketCount", object, "", result);
}

uint32_t TovelInterface::GetSocketName(EngineHandle object, uint32_t index, char* buffer,
                                       uint32_t size) {
    const ModelData* model = ModelOf(object);
    uint32_t result = kEngineNotFound;
    if (model != nullptr && buffer != nullptr && index < model->sockets.size()) {
        CopyBounded(buffer, size, model->sockets[index].name.c_str());
        result = kEngineOk;
    }
    return server_->Log("GetSocketName", object, "index=" + std::to_string(index), result);
}

uint32_t TovelInterface::GetPieceCount(EngineHandle object, uint32_t* count) {
    const ModelData* model = ModelOf(object);
    uint32_t result = kEngineNotFound;
    if (model != nullptr && count != nullptr) {
        *count = static_cast<uint32_t>(model->pieces.size());
        result = kEngineOk;
    }
    return server_->Log("GetPieceCount", object, "", result);
}

uint32_t TovelInterface::GetPieceName(EngineHandle object, uint32_t index, char* buffer,
                                      uint32_t size) {
    const ModelData* model = ModelOf(object);
    uint32_t result = kEngineNotFound;
    if (model != nullptr && buffer != nullptr && index < model->pieces.size()) {
        CopyBounded(buffer, size, model->pieces[index].name.c_str());
        result = kEngineOk;
    }
    return server_->Log("GetPieceName", object, "index=" + std::to_string(index), result);
}

void TovelInterface::ResetCollisionFilters() {
    server_->CollisionFilters().clear();
    server_->Log("ResetCollisionFilters", 0, "", kEngineOk);
}

uint32_t TovelInterface::PushCollisionFilter(const CollisionFilter* filter) {
    std::vector<const CollisionFilter*>& filters = server_->CollisionFilters();
    uint32_t result = kEngineOk;
    if (filter != nullptr) {
        filters.push_back(filter);
    } else if (filters.empty()) {
        result = kEngineError;
    } else {
        filters.pop_back();
    }
    return server_->Log("PushCollisionFilter", 0,
                        std::string(filter != nullptr ? "push" : "pop") +
                            " depth=" + std::to_string(filters.size()),
                        result);
}

}  // namespace platform::engine
