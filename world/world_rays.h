#pragma once
// World rays: a segment cast through the engine, reporting what it hit first.
// Filter bits: 1 world geometry, 2 objects (3 both).

#include <cstdint>

#include "foundation/vec3.h"

struct WorldRayResult {
    // 0 nothing, 1 world geometry, 2 an object.
    int32_t kind = 0;
    int32_t reserved = 0;
    // The engine object hit (0 for world geometry).
    int32_t objectId = 0;
    Vec3 point;
    Vec3 normal;
};

inline constexpr uint8_t kRayWorld = 1;
inline constexpr uint8_t kRayObjects = 2;

// Casts the segment from -> to; the result is cleared first. True on a hit of
// a kind the filter lets through (world geometry only with bit 0, objects only
// with bit 1). Without the engine's server interface nothing is hit.
bool CastWorldRay(const Vec3& from, const Vec3& to, WorldRayResult& result, uint8_t filter);
// A ray of length 10000 from the origin along the direction (normalised
// unless its length is 0, which casts a zero-length segment).
bool CastWorldRayFrom(const Vec3& origin, const Vec3& direction, WorldRayResult& result,
                      uint8_t filter);
