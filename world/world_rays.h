#pragma once
// World rays: a segment cast through the collider manager's segment test,
// reporting what it hit first: world geometry, or the model of a world object.
// Filter bits: 1 world geometry (the group "wrld"), 2 the colliders that model
// parts give their objects (group kModelColliderGroup); 3 both. Without the
// collider manager nothing is hit.

#include <cstdint>

#include "foundation/vec3.h"

class WorldProxy;

struct WorldRayResult {
    // 0 nothing, 1 world geometry, 2 anything else.
    int32_t kind = 0;
    // The world object whose model collider was hit; null when none was found.
    WorldProxy* object = nullptr;
    // The engine object hit (0 for the world's geometry).
    int32_t objectId = 0;
    Vec3 point;
    // The hit normal as the collider manager reports it.
    Vec3 normal;
};

inline constexpr uint8_t kRayWorld = 1;
inline constexpr uint8_t kRayObjects = 2;
// The group id of the colliders that model parts make.
inline constexpr int32_t kModelColliderGroup = 10000;

// Casts the segment from -> to; the result is cleared first. True on a hit.
bool CastWorldRay(const Vec3& from, const Vec3& to, WorldRayResult& result, uint8_t filter);
// True when the segment from -> to meets world geometry: the answer of
// CastWorldRay with kRayWorld, without the details of the hit. The characters
// cast thousands of such rays a tick; this one keeps a hit record that lets
// the world's group through and resets only the kind the test reads.
bool IsWorldRayBlocked(const Vec3& from, const Vec3& to);
// A ray of length 10000 from the origin along the direction (normalised
// unless its length is 0, which casts a zero-length segment).
bool CastWorldRayFrom(const Vec3& origin, const Vec3& direction, WorldRayResult& result,
                      uint8_t filter);
