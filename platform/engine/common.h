#pragma once
// The stand-in engine's common services ("ILTCommon.Server"): message objects,
// object flags, rotations and dimensions, texture and render-style names, polygon
// surfaces and the statement tokenizer.

#include "platform/engine/api/server_interface.h"
#include "platform/engine/server.h"

namespace platform::engine {

class Common final : public ILTCommon {
public:
    explicit Common(Server* server) : server_(server) {}

    const char* GetClassName() const override { return "StandInCommon"; }

    // A new write message; the server side reads objects back by their handles.
    uint32_t CreateMessage(ILTMessageWrite** message) override;
    uint32_t GetObjectFlags(EngineHandle object, uint32_t flagSet, uint32_t* flags) override;
    uint32_t SetObjectFlags(EngineHandle object, uint32_t flagSet, uint32_t flags,
                            uint32_t mask) override;
    uint32_t GetObjectRotation(EngineHandle object, EngineRotation* out) override;
    uint32_t GetObjectDims(EngineHandle object, EngineVector* out) override;
    uint32_t ParseStatement(TokenStatement* statement) override;
    // Copies the record's texture and render-style name slots into the object's record
    // (ServerObject::record); logged in the server's call log.
    uint32_t SetObjectFilenames(EngineHandle object, const EngineCreateRecord* record) override;
    // The surface value of a world box's polygon (its index + 1).
    uint32_t GetPolygonSurface(uint32_t polygon, uint32_t* surface) override;

    // Maps an object handle read from a message to the server's object (0: unknown).
    EngineHandle ResolveObject(uint32_t number) const;

private:
    Server* server_;
};

}  // namespace platform::engine
