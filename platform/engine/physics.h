#pragma once
// The stand-in engine's physics service ("ILTPhysics.Server"): object dimensions and
// moves that stop at the first box they meet. An object's box is centred at its
// position with its dimensions as half extents; the world's static boxes are the
// server's WorldBoxes. A move asks the collision filter on top of the extension
// interface's stack about each box it would run into. Every call is appended to the
// server's call log.

#include "platform/engine/api/server_interface.h"
#include "platform/engine/server.h"

namespace platform::engine {

class Physics final : public ILTPhysics {
public:
    explicit Physics(Server* server) : server_(server) {}

    const char* GetClassName() const override { return "StandInPhysics"; }

    uint32_t SetObjectDims(EngineHandle object, const EngineVector& dims, uint32_t flags) override;
    // The object's box moves in a straight line; a box it already overlaps does not
    // stop it. The collision that stops it is told to the top filter's report, kept
    // as the server's LastCollision and logged. Steps are not climbed (the stair
    // height is only kept).
    uint32_t MoveObject(EngineHandle object, const EngineVector& position, uint32_t flags) override;
    uint32_t SetStairHeight(float height) override;
    uint32_t SetFrictionCoefficient(EngineHandle object, float friction) override;

private:
    Server* server_;
};

}  // namespace platform::engine
