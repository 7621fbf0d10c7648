/*
 * Changes the boxes, positions and friction of objects directly in the server's records, and logs
 * each call with its result. After a change of size or place the object is filed in the grid
 * again, so that the grid matches the new box. A move also runs the caller's collision filter in
 * the middle of its work, and that filter can change the server's objects, so the order of the
 * steps matters there.
 */
#include "platform/engine/physics.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace platform::engine {

namespace {

bool Finite(const EngineVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string Vector(const EngineVector& v) {
    char text[96];
    std::snprintf(text, sizeof(text), "(%g %g %g)", v.x, v.y, v.z);
    return text;
}

}  // namespace

uint32_t Physics::SetObjectDims(EngineHandle object, const EngineVector& dims, uint32_t flags) {
    ServerObject* entry = server_->FindObject(object);
    uint32_t result = kEngineNotFound;
    if (entry != nullptr) {
        result = kEngineInvalidParams;
        // Zero is a valid half extent; a negative, infinite or NaN one is turned down and the old
        // box stays.
        if (Finite(dims) && dims.x >= 0.0f && dims.y >= 0.0f && dims.z >= 0.0f) {
            entry->dims = dims;
            server_->FileInGrid(*entry);
            result = kEngineOk;
        }
    }
    return server_->Log(
        "SetObjectDims", object,
        [&] { return "dims=" + Vector(dims) + " flags=" + std::to_string(flags); }, result);
}

uint32_t Physics::MoveObject(EngineHandle object, const EngineVector& position, uint32_t flags) {
    // The call's text is made only when the call log keeps it.
    const auto args = [&] { return "to=" + Vector(position) + " flags=" + std::to_string(flags); };
    ServerObject* entry = server_->FindObject(object);
    if (entry == nullptr) return server_->Log("MoveObject", object, args, kEngineNotFound);
    if (!Finite(position)) return server_->Log("MoveObject", object, args, kEngineInvalidParams);

    // Cleared only once the call is known to be valid: a failed call leaves the collision of an
    // earlier move in place, while a move that meets nothing leaves none.
    server_->SetLastCollision(std::nullopt);
    const std::vector<const CollisionFilter*>& filters = server_->CollisionFilters();
    const CollisionFilter* filter = filters.empty() ? nullptr : filters.back();
    // Start and half extents are copied because the filter runs inside Sweep and may remove the
    // mover; entry must not be read after that until it is looked up again.
    EngineVector start = entry->position;
    EngineVector half = entry->dims;
    EngineVector delta{position.x - start.x, position.y - start.y, position.z - start.z};
    std::optional<Server::SweepHit> hit =
        server_->Sweep(start, delta, half, object, [filter](EngineHandle other, uint16_t type) {
            return filter == nullptr || filter->accept == nullptr ||
                   filter->accept(other, type, filter->userData);
        });
    // The filter may have removed the mover.
    entry = server_->FindObject(object);
    if (entry == nullptr) return server_->Log("MoveObject", object, args, kEngineNotFound);
    if (!hit) {
        entry->position = position;
        server_->FileInGrid(*entry);
        return server_->Log("MoveObject", object, args, kEngineOk);
    }
    // t is the share of the path covered: from x 0 towards 200 with t 0.42 the centre stops at 84.
    // With a half extent of 16 and the normal (-1 0 0), the contact point below gets x 84 + 16 =
    // 100 and the plane distance is -100.
    EngineVector reached{start.x + delta.x * hit->t, start.y + delta.y * hit->t,
                         start.z + delta.z * hit->t};
    entry->position = reached;
    server_->FileInGrid(*entry);
    // The point of contact lies on the face touched, the mover's half extent away
    // from its centre.
    CollisionInfo collision;
    collision.object = hit->object;
    collision.planeNormal = hit->normal;
    collision.point =
        EngineVector{reached.x - hit->normal.x * half.x, reached.y - hit->normal.y * half.y,
                     reached.z - hit->normal.z * half.z};
    collision.planeDistance = hit->normal.x * collision.point.x +
                              hit->normal.y * collision.point.y + hit->normal.z * collision.point.z;
    server_->SetLastCollision(collision);
    uint32_t result = server_->Log(
        "MoveObject", object,
        [&] {
            return args() + " hit=" + std::to_string(hit->object) + " reached=" + Vector(reached);
        },
        kEngineOk);
    // The report comes last, when the position, the last collision and the log entry are in place.
    // The result is already fixed, and entry is not read again after this call.
    if (filter != nullptr && filter->report != nullptr) {
        filter->report(object, collision, filter->userData);
    }
    return result;
}

uint32_t Physics::SetStairHeight(float height) {
    uint32_t result = kEngineInvalidParams;
    if (std::isfinite(height) && height >= 0.0f) {
        server_->SetStairHeight(height);
        result = kEngineOk;
    }
    return server_->Log(
        "SetStairHeight", 0, [&] { return "height=" + std::to_string(height); }, result);
}

uint32_t Physics::SetFrictionCoefficient(EngineHandle object, float friction) {
    ServerObject* entry = server_->FindObject(object);
    if (entry != nullptr) entry->friction = friction;
    return server_->Log(
        "SetFrictionCoefficient", object, [&] { return "friction=" + std::to_string(friction); },
        entry != nullptr ? kEngineOk : kEngineNotFound);
}

}  // namespace platform::engine
