#include "world/world_rays.h"

#include <cstring>
#include <optional>

#include "database/record_services.h"
#include "scene/collider.h"
#include "scene/scene_classes.h"
#include "script/script_model_part.h"
#include "shell/wnode.h"
#include "world/world_proxy.h"

namespace {

Vec3 ToVec3(const Vec4& v) {
    return Vec3(v.x, v.y, v.z);
}

// The world object whose model part made the collider hung on the "Pivot"
// node that was hit; null for any other node.
WorldProxy* ModelOwner(const ColliderHit& hit) {
    if (hit.node == nullptr || hit.collider == nullptr) return nullptr;
    if (std::strcmp(hit.node->NameText(), "Pivot") != 0) return nullptr;
    auto* model = static_cast<ScriptModelPart*>(hit.collider->Owner());
    return model != nullptr ? static_cast<WorldProxy*>(model->Owner()) : nullptr;
}

// The hit record the rays share: the characters cast thousands of rays a tick,
// and a record of their own would allocate and free its group list for each.
// A ray cast while another one is under way (from inside the collider manager)
// takes a record of its own.
ColliderHit sharedHit;
bool sharedHitBusy = false;

}  // namespace

bool CastWorldRay(const Vec3& from, const Vec3& to, WorldRayResult& result, uint8_t filter) {
    result = WorldRayResult();
    if (TheColliderMng == nullptr) return false;
    std::optional<ColliderHit> ownHit;
    const bool shared = !sharedHitBusy;
    if (!shared) ownHit.emplace();
    ColliderHit& hit = shared ? sharedHit : *ownHit;
    if (shared) {
        sharedHitBusy = true;
        hit.Reset();
    }
    struct Free {
        bool shared;
        ~Free() {
            if (shared) sharedHitBusy = false;
        }
    } release{shared};
    if ((filter & kRayWorld) != 0) hit.include.Add(kWorldGroup);
    if ((filter & kRayObjects) != 0) hit.include.Add(kModelColliderGroup);
    TheColliderMng->TestSegment(Vec4(from.x, from.y, from.z, 1.0f), Vec4(to.x, to.y, to.z, 1.0f),
                                hit);
    if (hit.kind == ColliderHit::kNothing) return false;
    if (hit.kind == ColliderHit::kBlocked) {
        result.kind = 1;
    } else {
        result.kind = 2;
        result.object = ModelOwner(hit);
    }
    result.objectId = static_cast<int32_t>(hit.hitObject);
    result.point = ToVec3(hit.point);
    result.normal = Vec3(hit.plane.x, hit.plane.y, hit.plane.z);
    return true;
}

namespace {

// The record of the world-only tests: its include list holds the world's group
// alone, from the first test on, and of the rest the segment test reads only
// the kind, which each test clears first.
ColliderHit worldOnlyHit;
bool worldOnlyHitReady = false;
bool worldOnlyHitBusy = false;

}  // namespace

bool IsWorldRayBlocked(const Vec3& from, const Vec3& to) {
    if (TheColliderMng == nullptr) return false;
    // A test cast from inside another one (by the collider manager) takes the
    // general way with a record of its own.
    if (worldOnlyHitBusy) {
        WorldRayResult result;
        return CastWorldRay(from, to, result, kRayWorld);
    }
    ColliderHit& hit = worldOnlyHit;
    if (!worldOnlyHitReady) {
        hit.Reset();
        hit.include.Add(kWorldGroup);
        worldOnlyHitReady = true;
    }
    worldOnlyHitBusy = true;
    hit.kind = ColliderHit::kNothing;
    TheColliderMng->TestSegment(Vec4(from.x, from.y, from.z, 1.0f), Vec4(to.x, to.y, to.z, 1.0f),
                                hit);
    worldOnlyHitBusy = false;
    return hit.kind != ColliderHit::kNothing;
}

bool CastWorldRayFrom(const Vec3& origin, const Vec3& direction, WorldRayResult& result,
                      uint8_t filter) {
    Vec3 step = direction;
    const float length = step.Length();
    if (length != 0.0f) step *= 1.0f / length;
    step *= 10000.0f;
    return CastWorldRay(origin, origin.Add(step), result, filter);
}
