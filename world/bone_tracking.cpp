/*
 * Steers a character's body and spine toward target angles. Track reads the body's rotation,
 * TurnBody turns the root toward the turn target, ShareSpine divides among the nodes what the
 * spine target asks beyond the root's goal, and MoveNodes steps each node toward its part. The
 * order counts, since ShareSpine reads the goal that TurnBody has just set. Actions supply the
 * limits and weights: rest values persist, while the current ones are replaced whenever an
 * action's bone limits are applied. The t3dActor methods connect all this to the model and the
 * selected action.
 */
#include "world/bone_tracking.h"

#include <algorithm>
#include <cmath>

#include "foundation/angles.h"
#include "world/actor_set.h"

namespace {

float& Axis(Vec3& v, int k) {
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

float Axis(const Vec3& v, int k) {
    return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

float Clamp(float value, float low, float high) {
    // Limits given the wrong way round still bound the value.
    if (low > high) std::swap(low, high);
    return std::min(std::max(value, low), high);
}

// One axis of a node toward its goal by at most step; true when it changed.
bool StepToward(float& angle, float goal, float step) {
    // A speed of 0, below 0 or NaN leaves the node where it is.
    if (angle == goal || !(step > 0.0f)) return false;
    // Landing exactly on the goal prevents overshoot and lets MoveNodes compare with ==. From 0 to
    // 25 in steps of 10 the angle goes 10, 20, 25.
    if (std::fabs(goal - angle) <= step) {
        angle = goal;
    } else {
        angle += goal > angle ? step : -step;
    }
    return true;
}

}  // namespace

void ActorNode::ToRest() {
    limitMin = restLimitMin;
    limitMax = restLimitMax;
    weight = restWeight;
    UpdateShare();
}

void ActorTracking::BuildNodes(const TrackedBody& body) {
    const Vec3 speed(kNodeSpeed, kNodeSpeed, kNodeSpeed);
    root_ = ActorNode(AtomOf<"root">(), speed);
    const int32_t count = std::max(body.GetNodeCount(), 0);
    // The root stays outside nodes_, so an index there is also the skeleton index that
    // SetNodeRotation takes.
    nodes_.ResetSize(count);
    for (int32_t i = 0; i < count; ++i)
        nodes_[i] = ActorNode(body.GetNodeName(i), speed);
    parts_.ResetSize(count);
}

ActorNode* ActorTracking::FindNode(Atom name) {
    if (name == AtomOf<"root">()) return &root_;
    for (ActorNode& node : nodes_)
        if (node.name == name) return &node;
    return nullptr;
}

void ActorTracking::SetRestLimits(ActorNode& node, float weight, const Vec3& limitMin,
                                  const Vec3& limitMax, const Vec3& speed) {
    node.restWeight = weight;
    node.restLimitMin = limitMin;
    node.restLimitMax = limitMax;
    node.speed = speed;
    // The new rest weight and the speed count at once, while the rest limits wait for the next
    // ToRest.
    node.UpdateShare();
}

void ActorTracking::SetRootSpeed(const Vec3& speed) {
    root_.speed = speed;
    restRootSpeed_ = speed;
}

void ActorTracking::ResetTracking() {
    // With no spine target the nodes are sent back to 0; with one, tracking goes on under the rest
    // limits.
    if (!spineTracking_) spineResetPending_ = 1;
    root_.ToRest();
    root_.speed = restRootSpeed_;
    for (ActorNode& node : nodes_)
        node.ToRest();
}

void ActorTracking::ApplyBoneLimits(const TrackedBody& body, const ActorAction* action) {
    if (!body.CanTrack() || !action) return;
    // Resetting first keeps limits of the previous action off bones that this one does not name.
    ResetTracking();
    for (const BoneLimit& limit : action->boneLimits) {
        ActorNode* node = FindNode(limit.bone);
        if (!node) continue;
        node->weight = limit.weight;
        node->limitMin = limit.limitMin;
        node->limitMax = limit.limitMax;
        node->UpdateShare();
    }
    // A zero speed makes TurnBody hold the body's heading even while a turn target is set.
    root_.speed = (action->flags & ActorAction::kTurnBody) != 0 ? action->turnSpeed : Vec3();
}

void ActorTracking::SetTrackTarget(Atom name, const Vec3& angles) {
    if (name == AtomOf<"turn">()) {
        turnTarget_ = angles;
        turning_ = 1;
    } else if (name == AtomOf<"spine">()) {
        spineTarget_ = angles;
        spineTracking_ = 1;
        // ShareSpine aims for 0 while a reset is pending, so a new target has to cancel it.
        spineResetPending_ = 0;
    }
}

void ActorTracking::ClearTrackTarget(Atom name) {
    if (name == AtomOf<"turn">()) {
        turning_ = 0;
    } else if (name == AtomOf<"spine">()) {
        spineTracking_ = 0;
        spineResetPending_ = 1;
        spineLeftover_ = Vec3();
    }
}

Vec3 ActorTracking::TurnOffset() const {
    if (!turning_) return Vec3();
    return Vec3(AngleDelta(turnTarget_.x, root_.angle.x), AngleDelta(turnTarget_.y, root_.angle.y),
                AngleDelta(turnTarget_.z, root_.angle.z));
}

bool ActorTracking::TurnBody(float dt) {
    bool settled = true;
    for (int k = 0; k < 3; ++k) {
        float& angle = Axis(root_.angle, k);
        float& goal = Axis(root_.goal, k);
        const float speed = Axis(root_.speed, k);
        if (!turning_ || !(speed > 0.0f)) {
            // The spine is measured from the root's goal, so an axis that does not turn takes the
            // present angle as its goal.
            goal = angle;
            continue;
        }
        const float step = dt * speed;
        root_.moving = 1;
        goal = Axis(turnTarget_, k);
        float d = AngleDelta(angle, goal);
        if (d >= -step && d <= step) {
            angle = goal;
            continue;
        }
        // d is the signed way from goal to angle, shortened by one step: angle 350, goal 10 and
        // step 5 give -20, then -15, and an angle of -5 before normalizing.
        d += d < -step ? step : -step;
        angle = NormalizeAngle(d + goal);
        settled = false;
    }
    return settled;
}

bool ActorTracking::ShareSpine() {
    bool settled = true;
    const int32_t count = nodes_.Count();
    if (parts_.Count() != count) parts_.ResetSize(count);
    for (int k = 0; k < 3; ++k) {
        float want =
            spineResetPending_ ? 0.0f : AngleDelta(Axis(spineTarget_, k), Axis(root_.goal, k));
        // Each node takes its share of what the nodes after it left. With 60 wanted and two nodes
        // of share 0.5 and limits of -40 to 40, the last takes 30 and the first 15, leaving 15.
        for (int32_t i = count - 1; i >= 0; --i) {
            const ActorNode& node = nodes_[i];
            const float part =
                Clamp(want * node.share, Axis(node.limitMin, k), Axis(node.limitMax, k));
            parts_[i] = part;
            want -= part;
        }
        // A remainder above one degree is offered again, first node first and without shares. In
        // the same example the first node goes from 15 to 30, and nothing is left.
        if (std::fabs(want) > 1.0f) {
            for (int32_t i = 0; i < count; ++i) {
                const ActorNode& node = nodes_[i];
                const float old = parts_[i];
                const float part =
                    Clamp(want + old, Axis(node.limitMin, k), Axis(node.limitMax, k));
                parts_[i] = part;
                want = want + old - part;
            }
        }
        Axis(spineLeftover_, k) = want;
        for (int32_t i = 0; i < count; ++i) {
            ActorNode& node = nodes_[i];
            const float part = parts_[i];
            // A moving node is compared by its goal, one at rest by its angle; differences below
            // one degree set no new goal, so small changes of the target do not restart the nodes.
            const float from = node.moving ? Axis(node.goal, k) : Axis(node.angle, k);
            if (std::fabs(part - from) >= 1.0f) {
                Axis(node.goal, k) = part;
                node.moving = 1;
                settled = false;
            }
        }
    }
    return settled;
}

void ActorTracking::MoveNodes(TrackedBody& body, float dt) {
    for (int32_t i = 0; i < nodes_.Count(); ++i) {
        ActorNode& node = nodes_[i];
        if (!node.moving) continue;
        bool changed = false;
        for (int k = 0; k < 3; ++k)
            changed |=
                StepToward(Axis(node.angle, k), Axis(node.goal, k), dt * Axis(node.speed, k));
        if (node.angle.x == node.goal.x && node.angle.y == node.goal.y &&
            node.angle.z == node.goal.z)
            node.moving = 0;
        if (changed) body.SetNodeRotation(i, node.angle);
    }
}

bool ActorTracking::AnyNodeMoving() const {
    for (const ActorNode& node : nodes_)
        if (node.moving) return true;
    return false;
}

void ActorTracking::Track(TrackedBody& body, float dt) {
    // Read anew each frame, so a rotation set elsewhere becomes the starting point of this turn.
    root_.angle = body.GetBodyRotation();
    spineLeftover_ = Vec3();
    if (!turning_ && !spineTracking_ && !spineResetPending_) return;
    if (nodes_.Count() > 0) nodes_.MakeUnique();

    bool settled = TurnBody(dt);
    const bool spine = spineTracking_ || spineResetPending_;
    if (spine && !ShareSpine()) settled = false;
    if (turning_) {
        // Every step counts: were steps of up to a degree held back, a slow
        // turn (or any turn at a high frame rate) would start again from the
        // body's unchanged angles every frame and never get anywhere.
        const Vec3 now = body.GetBodyRotation();
        if (AngleDelta(now.x, root_.angle.x) != 0.0f || AngleDelta(now.y, root_.angle.y) != 0.0f ||
            AngleDelta(now.z, root_.angle.z) != 0.0f)
            body.SetBodyRotation(root_.angle);
    }
    if (spine) MoveNodes(body, dt);
    // A reset ends once nothing moves any more: the nodes still on their way
    // back would otherwise stay bent where the last frame left them.
    if (settled && !AnyNodeMoving()) spineResetPending_ = 0;
}

void t3dActor::BuildNodes() {
    if (TrackedBody* body = model_ ? model_->Body() : nullptr) tracking_.BuildNodes(*body);
}

void t3dActor::ApplyBoneLimits() {
    if (TrackedBody* body = model_ ? model_->Body() : nullptr)
        tracking_.ApplyBoneLimits(*body, selected_);
}

void t3dActor::Track(float dt) {
    if (TrackedBody* body = model_ ? model_->Body() : nullptr) tracking_.Track(*body, dt);
}

// The rest limits become current only at the next reset, for example the one ApplyBoneLimits
// begins with; bones without a node are skipped.
void t3dActor::ApplyRestLimits() {
    if (!selected_) return;
    for (const BoneLimit& limit : selected_->boneLimits) {
        ActorNode* node = tracking_.FindNode(limit.bone);
        if (!node) continue;
        ActorTracking::SetRestLimits(*node, limit.weight, limit.limitMin, limit.limitMax,
                                     limit.speed);
    }
    // Becomes both the current and the rest speed of the root; zero keeps the body from turning
    // until another action gives a speed.
    tracking_.SetRootSpeed((selected_->flags & ActorAction::kTurnBody) != 0 ? selected_->turnSpeed
                                                                            : Vec3());
}
