#pragma once
// Movers on node paths.
//
// A mover (AMover) carries its node along a path of marker nodes, each carrying an
// AMoverNode: the marker's position and rotation are a key of the path, and its
// properties give the travel time to the next key ("time"), a pause ("delay"), a
// stop, a direction change and a script sent to the client on arrival
// ("onnodescript", "file:command~"). Every frame the mover interpolates position
// (straight, or Catmull-Rom with "curve") and rotation (spherical) between the keys.
// It answers the verbs "onenter", "start", "stop" and "stoponnextnode" and two client
// packets (0: go to a named marker, 1: set the direction). Made through the class
// registry as ("AMoverNode", "MoverNodePlugin") and ("AMover", "MoverPlugin").
//
// A marker "time" of 0 or less makes the segment after it take no time: the mover
// arrives at the next key in the frame it leaves.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/matrix4.h"
#include "foundation/vec3.h"
#include "foundation/vec4.h"
#include "foundation/wstring.h"
#include "platform/engine/api/engine_types.h"
#include "shell/wnode_object.h"

class AMoverNode : public WNodeObject {
public:
    AMoverNode() = default;
    ~AMoverNode() override = default;

    // Reads "time", "stop", "delay", "direction" and "onnodescript" (each when
    // present, whatever the game mode) and takes the marker node's world rotation. 0.
    int Initialize() override;
    int GetTypeCode() const override;

    // Fraction of the segment to the next key per second; infinite for a time of 0
    // or less (see IsInstant).
    float Speed() const { return speed_; }
    // The segment after this key takes no time.
    bool IsInstant() const { return instant_ != 0; }
    // The rotation as a unit quaternion (x, y, z, w), w negated.
    const Vec4& Rotation() const { return rotation_; }
    int32_t Stop() const { return stop_; }
    float Delay() const { return delay_; }
    float Timer() const { return timer_; }
    void SetTimer(float seconds) { timer_ = seconds; }
    int32_t Direction() const { return direction_; }
    const WString& ScriptFile() const { return scriptFile_; }
    const WString& ScriptCommand() const { return scriptCommand_; }
    int32_t Unique() const { return unique_; }
    // The marker node's world position; the origin without a node.
    Vec3 NodePosition() const;

private:
    float speed_ = 1.0f;
    int32_t instant_ = 0;
    Vec4 rotation_{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t stop_ = 0;
    float delay_ = 0.0f;
    float timer_ = 0.0f;
    int32_t direction_ = 0;
    WString scriptFile_;
    WString scriptCommand_;
    int32_t unique_ = 0;
};

// The quaternion (x, y, z, w) of the rotation part of a framework matrix, w negated,
// and the rotation matrix built back from such a quaternion.
Vec4 MoverQuaternionOf(const Matrix4& m);
Matrix4 MoverRotationOf(const Vec4& q);

class AMover : public WNodeObject {
public:
    // Engine object of the mover: object type and flags.
    static constexpr uint16_t kEngineObjectType = 10;
    static constexpr uint32_t kEngineObjectFlags = 0x10200001;
    // Client packets.
    static constexpr int kPacketGoto = 0;
    static constexpr int kPacketReverse = 1;
    // Autonamed markers: suffixes 00 to 99; the search ends after this many names in a
    // row that match no node.
    static constexpr int kAutoNames = 100;
    static constexpr int kAutoNameMisses = 5;

    // Registers the engine object handle (kind 9) and joins the node manager's
    // per-frame list.
    AMover();
    // Removes the engine object (while the game runs), leaves the per-frame list.
    ~AMover() override;

    // Reads "autostart", "nodes", "loop" and "curve" (each when present); on the
    // server creates the engine object; registers for replication. 0.
    int Initialize() override;
    int GetTypeCode() const override;
    // Packet 0: a string, GotoNode; packet 1: an int32, Reverse. Ignored while the
    // game does not run, or when the packet ends early.
    void OnReceivePacket(int packetType, ANetMessage& message) override;
    // With the game running: the engine object takes the node's world matrix.
    void OnNodeMoved(int kind) override;
    // The per-frame step: Advance by the game timer's frame time (the argument is not
    // used).
    void Step(float frameTime) override;
    // "onenter" (starts a stopped mover), "start", "stop", "stoponnextnode".
    void ReceiveMessage(WMessage* message) override;

    // One frame of frameTime seconds.
    virtual void Advance(float frameTime);
    // Collects the keys from the named marker nodes or, when none is found, from the
    // autonamed markers "<base>00" to "<base>99".
    virtual void ReadNodes(const char* text);
    // Chooses the segment from the key at the index; 1 when it leads somewhere.
    virtual int PickNextNode();
    // Steps to the next key; 0 when the mover stops there.
    virtual int AdvanceNode();
    // Starts (1 when started) or stops (0).
    virtual int SetRunning(int run);
    // Travels to the key named by a whole name of the "nodes" text and stops there.
    virtual void GotoNode(const char* name);
    // 1 forward, anything else backward.
    virtual void Reverse(int direction);

    EngineHandle EngineObject() const { return engineObject_; }
    int KeyCount() const { return keys_.Count(); }
    AMoverNode* Key(int index) const;
    const WString& NodesText() const { return nodes_; }
    bool IsRunning() const { return running_ != 0; }
    bool IsMoving() const { return moving_ != 0; }
    bool Loops() const { return loop_ != 0; }
    bool Curved() const { return curve_ != 0; }
    int32_t Direction() const { return direction_; }
    bool DirectionForced() const { return forced_ != 0; }
    float T() const { return t_; }
    int32_t Index() const { return index_; }
    bool KeysFound() const { return keysFound_ != 0; }
    bool StopOnNext() const { return stopOnNext_ != 0; }
    int32_t GotoTarget() const { return gotoTarget_; }
    AMoverNode* From() const { return from_; }
    AMoverNode* To() const { return to_; }
    // The node's name ("" without a node).
    const char* NodeName() const;

private:
    // The index one key on in the direction: wraps with loop, else stays at the ends.
    int StepIndex(int index, int32_t direction) const;
    // Appends every AMoverNode of the node; true when there was one.
    bool CollectKeys(WNodeBase* node);

    EngineHandle engineObject_ = 0;
    DynArray<AMoverNode*> keys_;
    WString nodes_;
    int32_t running_ = 0;
    int32_t moving_ = 0;
    int32_t loop_ = 0;
    int32_t curve_ = 0;
    int32_t direction_ = 0;
    int32_t forced_ = 0;
    float t_ = 0.0f;
    AMoverNode* from_ = nullptr;
    AMoverNode* to_ = nullptr;
    int32_t index_ = 0;
    int32_t keysFound_ = 0;
    int32_t stopOnNext_ = 0;
    int32_t gotoTarget_ = -1;
};
