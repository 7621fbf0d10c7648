#pragma once
// ActorTracking: how a character's actor turns the body toward a target
// heading and bends the spine toward a look direction while its animations
// play. It keeps one tracked node for the whole body (the root, "root") and
// one per skeleton node of the model (index 0 "pelvis", then the spine nodes),
// each with angle limits: rest limits that the base action gives, and current
// limits that the action the queue starts gives (its "spine" bone limits).
//
// Every frame (Track) the body turns at the root's speed toward the turn
// target by the short way, and the wanted spine angle (the spine target less
// the body's goal) is shared out among the nodes, last node first, each
// within its limits; what they cannot take is the spine leftover. A cleared
// spine target brings every node back to 0 ("reset pending") until a frame
// after which no goal changes, the body has settled and every node is back. Angles are degrees; a
// node cannot bend until limits are given to it (its range starts as [0, 0]).

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/vec3.h"

struct ActorAction;

// What tracking needs of the skeletal model.
class TrackedBody {
public:
    virtual ~TrackedBody() = default;
    // True when the model has its engine object and model instance.
    virtual bool CanTrack() const = 0;
    // The model's angles in degrees, and setting them.
    virtual Vec3 GetBodyRotation() const = 0;
    virtual void SetBodyRotation(const Vec3& angles) = 0;
    // The skeleton nodes: their count and names (0 is "pelvis").
    virtual int32_t GetNodeCount() const = 0;
    virtual Atom GetNodeName(int32_t index) const = 0;
    virtual void SetNodeRotation(int32_t index, const Vec3& angles) = 0;
};

struct ActorNode {
    Atom name;
    Vec3 angle;
    Vec3 goal;
    // Largest change per second on each axis.
    Vec3 speed;
    uint8_t moving = 0;
    Vec3 limitMin;
    Vec3 limitMax;
    float weight = 1.0f;
    Vec3 restLimitMin;
    Vec3 restLimitMax;
    float restWeight = 1.0f;
    // rest weight x weight, recomputed whenever limits or weights change.
    float share = 1.0f;

    ActorNode() = default;
    ActorNode(Atom name_, const Vec3& speed_) : name(name_), speed(speed_) {}
    void UpdateShare() { share = restWeight * weight; }
    // Current limits and weight := the rest ones.
    void ToRest();
};

class ActorTracking {
public:
    // The speed every node starts with after BuildNodes.
    static constexpr float kNodeSpeed = 1000.0f;

    ActorTracking() = default;
    ActorTracking(const ActorTracking&) = delete;
    ActorTracking& operator=(const ActorTracking&) = delete;

    // A new root "root" and one node per skeleton node of the body, each with
    // the speed (1000, 1000, 1000); limits and goals start over.
    void BuildNodes(const TrackedBody& body);
    // The node of that name ("root" is the root); null when none.
    ActorNode* FindNode(Atom name);
    // Rest weight, rest limits and speed of a node (the base action's limits).
    static void SetRestLimits(ActorNode& node, float weight, const Vec3& limitMin,
                              const Vec3& limitMax, const Vec3& speed);
    // The root's speed and rest speed (the base action's turning).
    void SetRootSpeed(const Vec3& speed);
    // The limits of the action the queue starts: nothing unless the body can
    // track and an action is given; else back to rest, then every bone limit
    // of the action on the node it names, and the root's speed := the
    // action's TurnSpeed when it turns the body, else zero.
    void ApplyBoneLimits(const TrackedBody& body, const ActorAction* action);
    // Back to rest (a pending spine reset when the spine is not tracked).
    void ResetTracking();
    // "turn" / "spine": the target and tracking on; other names nothing.
    void SetTrackTarget(Atom name, const Vec3& angles);
    // "turn": turning off; "spine": tracking off, a reset pending, no
    // leftover; other names nothing.
    void ClearTrackTarget(Atom name);
    // Per axis the short way from the body's angle to the turn target; zero
    // when not turning.
    Vec3 TurnOffset() const;
    const Vec3& SpineLeftover() const { return spineLeftover_; }
    // The frame update for dt seconds (0 recomputes the goals at once).
    void Track(TrackedBody& body, float dt);

    const ActorNode& Root() const { return root_; }
    ActorNode& Root() { return root_; }
    SharedArray<ActorNode, 8>& Nodes() { return nodes_; }
    const SharedArray<ActorNode, 8>& Nodes() const { return nodes_; }
    bool Turning() const { return turning_ != 0; }
    bool SpineTracking() const { return spineTracking_ != 0; }
    bool SpineResetPending() const { return spineResetPending_ != 0; }
    const Vec3& TurnTarget() const { return turnTarget_; }
    const Vec3& SpineTarget() const { return spineTarget_; }

private:
    // Returns true when the body settled (no goal changed, the body arrived).
    bool TurnBody(float dt);
    bool ShareSpine();
    void MoveNodes(TrackedBody& body, float dt);
    bool AnyNodeMoving() const;

    ActorNode root_;
    SharedArray<ActorNode, 8> nodes_;
    // Each node's share of the wanted spine angle on the axis being worked.
    FloatArray parts_;
    Vec3 restRootSpeed_;
    Vec3 turnTarget_;
    uint8_t turning_ = 0;
    Vec3 spineTarget_;
    uint8_t spineTracking_ = 0;
    uint8_t spineResetPending_ = 0;
    Vec3 spineLeftover_;
};
