#pragma once
// The node classes that are made: ANode, a WNode that names itself, replicates its
// name, parent, local transform and a few ids, keeps its rotation also as a
// quaternion and rebuilds its place in the tree when those fields arrive; AJointNode,
// an ANode that may refuse to follow its parent's position or rotation; and ANodeMng,
// the node manager whose root is the node "$Root".
//
// Registered with the class registry as ("ANode", "NodePlugin") and ("AJointNode",
// "NodePlugin").

#include <cstdint>

#include "foundation/vec4.h"
#include "shell/wnode.h"
#include "shell/wnode_mng.h"

class ANode : public WNode {
public:
    // Replicated fields, as offsets from FieldBase.
    static constexpr int kFieldName = 0;
    static constexpr int kFieldParentId = 1;
    static constexpr int kFieldRootFlag = 2;
    static constexpr int kFieldTranslation = 3;
    static constexpr int kFieldRotation = 4;
    static constexpr int kFieldModelOwner = 5;
    // The field index of the name, the same for every node.
    static int FieldBase;
    // The name the replicated root of the other side takes.
    static constexpr const char* kDistRootName = "$$DistRoot$$";

    // Registers the six replicated fields; flags 1 (sent by the manager's cycle) and
    // 20 sends per second.
    ANode();
    // Unlinks the node (children deleted, off its parent and the node list, attached
    // objects deleted).
    ~ANode() override;

    // Named, listed, hung under the root, and registered for replication.
    int Initialize() override;
    // A received field takes effect: a new translation or rotation moves the node, a
    // new parent id hangs it under that node, a model owner id hands it to its
    // object. 1 when the named object is not known yet (the sender sends it again).
    int OnFieldChanged(int index) override;
    // Also keeps the parent's object id in the replicated parent id.
    void SetParent(WNode* node) override;
    // Nothing for the root; else the world matrices, then the quaternion of the local
    // rotation.
    void UpdateWorld() override;
    // The text, or "ANode<n>" from a module-wide counter for null.
    void SetNameOrAuto(const char* text) override;
    void SetName(const char* text) override;

    bool IsRoot() const { return rootFlag_ != 0; }
    void SetRootFlag(bool root) { rootFlag_ = root ? 1 : 0; }
    // The local rotation as a quaternion (x, y, z, w), w negated as the engine has it.
    const Vec4& Rotation() const { return rotation_; }

    // The next value of the automatic-name counter (the number of automatic names
    // given so far).
    static int AutoNameCounter();

protected:
    Vec4& RotationField() { return rotation_; }

private:
    uint8_t rootFlag_ = 0;
    Vec4 rotation_{0.0f, 0.0f, 0.0f, 1.0f};
};

class AJointNode : public ANode {
public:
    // Registers the two follow flags after the node's fields.
    AJointNode();
    ~AJointNode() override;

    // ANode::Initialize; on the server the world properties "updaterot" and
    // "updatepos" (integers, 1 when absent) set the follow flags.
    int Initialize() override;
    // As a node, except that a flag of 0 keeps that part (translation or rotation) of
    // the world matrix where it was.
    void UpdateWorld() override;

    bool FollowsPosition() const { return followPosition_ != 0; }
    bool FollowsRotation() const { return followRotation_ != 0; }
    void SetFollowPosition(bool follow) { followPosition_ = follow ? 1 : 0; }
    void SetFollowRotation(bool follow) { followRotation_ = follow ? 1 : 0; }

private:
    int32_t followPosition_ = 1;
    int32_t followRotation_ = 1;
};

class ANodeMng : public WNodeMng {
public:
    // Builds the root "$Root". Make the manager before publishing it in TheNodeMng:
    // the root then joins no list and hangs under nothing.
    ANodeMng();
    ~ANodeMng() override = default;

    // A node of the class (plug-in "NodePlugin"; "ANode" for null), initialised and,
    // when a name is given, named; null when the registry cannot make a node of it.
    ANode* CreateNode(const char* name, const char* className) override;
    // The same without a manager object.
    static ANode* MakeNode(const char* name, const char* className);
};
