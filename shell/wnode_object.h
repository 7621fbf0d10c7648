#pragma once
// WNodeObject: the replicated object that hangs on a node of the framework's node
// tree; every placed scene class derives from it. It replicates the id of its node
// (field 1) and a second id (field 2) after the link id (field 0), forwards its
// transform operations to its node, and, when a node id arrives, hangs itself on
// that node.
//
// WNodeBase is the part of the framework node that placed objects and the object
// data transfer rely on; the node tree's WNode completes it. WNodeDirectory is the
// node manager's lookup, published in TheNodeDirectory while the manager exists.

#include <cstdint>

#include "foundation/matrix4.h"
#include "foundation/vec3.h"
#include "foundation/vec4.h"
#include "shell/wdistributable.h"

class WMessage;
class WNodeObject;

class WNodeBase : public WDistributable {
public:
    // relTo: the node the values are relative to; null means the node manager's root.
    virtual Vec4 GetPosition(WNodeBase* relTo) = 0;
    virtual void SetPosition(const Vec4& position, WNodeBase* relTo) = 0;
    virtual Matrix4 GetMatrix(WNodeBase* relTo) = 0;
    virtual void SetMatrix(const Matrix4& matrix, WNodeBase* relTo) = 0;
    virtual void AlignAxis(int axis, const Vec4& direction, WNodeBase* relTo) = 0;
    virtual void SetOrientation(const Vec3& forward, const Vec3& up, WNodeBase* relTo) = 0;
    virtual void SetOrientationAngles(float a, float b, float c, WNodeBase* relTo) = 0;
    virtual void SetYaw(float angle, WNodeBase* relTo) = 0;
    // Appends a child and makes this node its parent.
    virtual void AddChild(WNodeBase* node) = 0;
    // Hangs the object on this node (detaching it from another node first) and tells
    // it through WNodeObject::SetNode; DetachObject takes it off again.
    virtual void AttachObject(WNodeObject* object) = 0;
    virtual void DetachObject(WNodeObject* object) = 0;
    // The node's name ("" when it has none).
    virtual const char* NameText() const = 0;
};

class WNodeDirectory {
public:
    // The node of that name, searched from the root; null when none.
    virtual WNodeBase* FindNodeByName(const char* name) = 0;
    // The node whose distribution object id is id; null when none.
    virtual WNodeBase* FindNodeById(int32_t id) = 0;

protected:
    ~WNodeDirectory() = default;
};

// The node manager's lookup while the node manager exists; null otherwise.
extern WNodeDirectory* TheNodeDirectory;

class WNodeObject : public WDistributable {
public:
    // The field index of the node id, the same for every node object.
    static int NodeFieldIndex;

    // Flags 1 (sent by the manager's cycle); registers the node id and the second id,
    // both 4 raw bytes compared on every look.
    WNodeObject();
    // Leaves its node first.
    ~WNodeObject() override;

    int Save(WFileBase& file) override;
    int Load(WFileBase& file) override;
    // The node id arrived: hangs the object on that node; 1 (send it again) while no
    // node has that id. Other fields: 0.
    int OnFieldChanged(int index) override;

    // Keeps the node and takes over its object id (as the node id) and its link id.
    virtual void SetNode(WNodeBase* node);
    // The placed family's operations that the node tree calls; they do nothing here.
    // Type code: 2 model, 3 brush, 4 start position or camera, 10 area or trigger,
    // 12 effects, -1 mover.
    virtual int GetTypeCode() const;
    // kind: 0 attached, 1 matrix or rotation changed, 2 position changed.
    virtual void OnNodeMoved(int kind);
    // The object to hang on the node when a subtree is copied; null for none.
    virtual WNodeObject* CopyForNode(WNodeBase* node);
    // Transforms, forwarded to the node. Without a node GetPosition answers
    // (0, 0, 0, 1), GetMatrix sixteen zeros and the setters do nothing.
    virtual Vec4 GetPosition(WNodeBase* relTo);
    virtual void SetPosition(const Vec4& position, WNodeBase* relTo);
    virtual Matrix4 GetMatrix(WNodeBase* relTo);
    virtual void SetMatrix(const Matrix4& matrix, WNodeBase* relTo);
    virtual void AlignAxis(int axis, const Vec4& direction, WNodeBase* relTo);
    virtual void SetOrientation(const Vec3& forward, const Vec3& up, WNodeBase* relTo);
    virtual void SetOrientationAngles(float a, float b, float c, WNodeBase* relTo);
    virtual void SetYaw(float angle, WNodeBase* relTo);
    // The per-frame step of objects in the node manager's update list.
    virtual void Step(float frameTime);
    virtual void OnHide();
    virtual void OnShow();
    // A framework message handed on by the node (the class compares its name itself).
    virtual void ReceiveMessage(WMessage* message);
    // Model nodes: whether the object holds a node of that name, and taking one.
    virtual bool HasModelNode(const char* name);
    virtual void AddModelNode(WNodeBase* node);

    WNodeBase* Node() const { return node_; }
    int32_t NodeId() const { return nodeId_; }
    int32_t SecondId() const { return secondId_; }
    void SetSecondId(int32_t value) { secondId_ = value; }

private:
    int32_t secondId_ = 0;
    int32_t nodeId_ = -1;
    WNodeBase* node_ = nullptr;
};
