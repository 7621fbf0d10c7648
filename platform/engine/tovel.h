#pragma once
// The stand-in engine's extension interface ("TovelInterfaceBase.Default"): the
// current world's name, the sockets and pieces of a model object by index, and the
// collision filter stack that moves consult. The model and filter calls are appended
// to the server's call log.

#include "platform/engine/api/server_interface.h"
#include "platform/engine/server.h"

namespace platform::engine {

class TovelInterface final : public TovelInterfaceBase {
public:
    explicit TovelInterface(Server* server) : server_(server) {}
    const char* GetClassName() const override { return "StandInTovel"; }
    const char* GetCurrentWorldName() override { return server_->WorldName().c_str(); }

    uint32_t GetSocketCount(EngineHandle object, uint32_t* count) override;
    uint32_t GetSocketName(EngineHandle object, uint32_t index, char* buffer,
                           uint32_t size) override;
    uint32_t GetPieceCount(EngineHandle object, uint32_t* count) override;
    uint32_t GetPieceName(EngineHandle object, uint32_t index, char* buffer,
                          uint32_t size) override;
    void ResetCollisionFilters() override;
    uint32_t PushCollisionFilter(const CollisionFilter* filter) override;

private:
    const ModelData* ModelOf(EngineHandle object) const;

    Server* server_;
};

}  // namespace platform::engine
