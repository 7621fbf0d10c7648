#include "world/world_rays.h"

#include "shell/engine_interfaces.h"

namespace {

// The engine's object filter of a ray that must not stop at objects.
bool RejectObjects(EngineHandle, void*) {
    return false;
}

EngineVector ToEngine(const Vec3& v) {
    EngineVector e;
    e.x = v.x;
    e.y = v.y;
    e.z = v.z;
    return e;
}

Vec3 FromEngine(const EngineVector& e) {
    return Vec3(e.x, e.y, e.z);
}

}  // namespace

bool CastWorldRay(const Vec3& from, const Vec3& to, WorldRayResult& result, uint8_t filter) {
    result = WorldRayResult();
    if (!EngineServer) return false;
    SegmentQuery query;
    query.from = ToEngine(from);
    query.to = ToEngine(to);
    query.flags = filter;
    if ((filter & kRayObjects) == 0) query.filter = &RejectObjects;
    SegmentHit hit;
    if (!EngineServer->IntersectSegment(query, &hit)) return false;
    const bool world = hit.object == 0;
    if (world && (filter & kRayWorld) == 0) return false;
    if (!world && (filter & kRayObjects) == 0) return false;
    result.kind = world ? 1 : 2;
    result.objectId = static_cast<int32_t>(hit.object);
    result.point = FromEngine(hit.point);
    result.normal = FromEngine(hit.planeNormal);
    return true;
}

bool CastWorldRayFrom(const Vec3& origin, const Vec3& direction, WorldRayResult& result,
                      uint8_t filter) {
    Vec3 step = direction;
    const float length = step.Length();
    if (length != 0.0f) step *= 1.0f / length;
    step *= 10000.0f;
    return CastWorldRay(origin, origin.Add(step), result, filter);
}
