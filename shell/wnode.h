#pragma once
// WNode: the framework's transform node. Every placed thing of a world hangs in one
// tree of nodes; a node has a parent, ordered children, the placed objects attached
// to it, a name and two transforms: the local one (relative to the parent, the
// stored truth) and the world one (local x the parent's world, recomputed by every
// set operation for the node and its subtree).
//
// Matrices are row-major with the translation in row 3 and points as row vectors
// (see foundation/matrix4.h). Operations that take a `relTo` node read and write
// values relative to that node's world transform; null means the node manager's
// root. Two nodes count as the same node when they carry the same name symbol.
//
// WNode has no naming of its own; ANode (anode.h) is the node class that is made.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/matrix4.h"
#include "foundation/symbol.h"
#include "foundation/vec3.h"
#include "foundation/vec4.h"
#include "shell/wnode_object.h"

class WMessage;
class WNodeMng;

// a x b for rigid transforms: the 3x3 parts multiplied, translation = a's translation
// x b's rotation + b's translation; elements 3, 7, 11 are 0 and 15 is 1.
Matrix4 ComposeMatrices(const Matrix4& a, const Matrix4& b);
// a relative to b (a x b^-1 for a rigid b): rotation (i, j) = row i of a . row j of b,
// translation j = (a's translation - b's translation) . row j of b.
Matrix4 RelativeMatrix(const Matrix4& a, const Matrix4& b);
// The identity matrix.
Matrix4 IdentityMatrix();

class WNode : public WNodeBase {
public:
    // Node flags.
    static constexpr int32_t kFlagShown = 1;
    // The node deletes itself once its last object is detached while it has no child.
    static constexpr int32_t kFlagDeleteWhenEmpty = 2;
    // Kinds of the node-moved notification.
    static constexpr int kMovedAttached = 0;
    static constexpr int kMovedMatrix = 1;
    static constexpr int kMovedPosition = 2;

    // Hidden, unnamed, without parent, identity matrices.
    WNode();
    // Releases the name and the lists; deletes nothing in them.
    ~WNode() override;

    // Takes an automatic name, joins the node manager's list and hangs under its root.
    int Initialize() override;

    // Leaves the current parent's children and keeps the new parent pointer (it does
    // not join the new parent's children: AddChild does both).
    virtual void SetParent(WNode* node);
    // Removes the child keeping the order; answers its former index, or the child
    // count when it is not a child.
    virtual int RemoveChild(WNode* node);
    // world = local x parent's world (local alone at the top), then every child's.
    virtual void UpdateWorld();
    // Takes the node out of the tree: its children are deleted, it leaves its parent
    // and the manager's list, and its attached objects are deleted.
    virtual void Unlink();
    // The name, or an automatic one for null.
    virtual void SetNameOrAuto(const char* text) = 0;
    // The value becomes the link id of this node, its objects and its direct children.
    virtual void SetLinkId(int32_t value);
    virtual int32_t GetLinkId() const { return LinkId(); }

    // Position relative to relTo (along relTo's axes); (0, 0, 0, 1) at the top.
    Vec4 GetPosition(WNodeBase* relTo) override;
    virtual void SetPositionXYZ(float x, float y, float z, WNodeBase* relTo);
    // Moves the node so that it lies at the position taken in relTo's frame.
    void SetPosition(const Vec4& position, WNodeBase* relTo) override;
    // Local matrix when relTo is the parent; else world relative to relTo. Sixteen
    // zeros at the top of the tree.
    Matrix4 GetMatrix(WNodeBase* relTo) override;
    // The inverse of GetMatrix; nothing at the top of the tree.
    void SetMatrix(const Matrix4& matrix, WNodeBase* relTo) override;
    // Turns one axis (0 x, 1 y, else z) along the direction; the position stays.
    void AlignAxis(int axis, const Vec4& direction, WNodeBase* relTo) override;
    void SetOrientation(const Vec3& forward, const Vec3& up, WNodeBase* relTo) override;
    // Orientation from three angles in degrees; the position stays.
    void SetOrientationAngles(float a, float b, float c, WNodeBase* relTo) override;
    // A pure turn about y by the angle in degrees, at relTo's origin.
    void SetYaw(float angle, WNodeBase* relTo) override;
    // Rotation from Euler angles in degrees (Matrix4::SetEulerDegrees) relative to
    // relTo; the node keeps its world position.
    virtual void SetRotationDegrees(const Vec3& angles, WNodeBase* relTo);
    // The Euler angles of the rotation relative to relTo; false (nothing written) at
    // the top of the tree.
    virtual bool GetRotationDegrees(WNodeBase* relTo, Vec3* out);

    // Appends the child (taking it from its former parent) and notifies it with kind
    // 1; a shown node shows the child. The child keeps its local matrix; its world
    // matrix is brought up to date by its next set operation. Refused for null, for
    // the node itself and for one of its ancestors, which would close a loop.
    void AddChild(WNodeBase* node) override;
    virtual int GetChildCount() const { return children_.Count(); }
    // Null for an index outside the children.
    virtual WNode* GetChild(int index) const;
    // Every attached object hears OnNodeMoved(kind), then every child is told the same.
    virtual void NotifyMoved(int kind);
    // This node when it carries the name, else the first match depth-first.
    virtual WNode* FindNode(const Symbol& name);
    // The name without an automatic one; nothing here.
    virtual void SetName(const char* text);

    // Attaches the object (taking it off another node first) and tells it with
    // SetNode and OnNodeMoved(0); nothing for null or an object already here.
    void AttachObject(WNodeObject* object) override;
    // Removes the object keeping the order; a node with kFlagDeleteWhenEmpty that
    // is left without objects and children then deletes itself.
    void DetachObject(WNodeObject* object) override;
    virtual int GetObjectCount() const { return objects_.Count(); }
    // The first attached object of the type code; null when none.
    virtual WNodeObject* FindObjectByType(int code) const;
    // Null for an index outside the objects.
    virtual WNodeObject* GetObject(int index) const;
    virtual void Hide();
    virtual void Show();
    virtual bool IsHidden() const { return (nodeFlags_ & kFlagShown) == 0; }
    // Every attached object receives the message, in list order.
    virtual void DeliverMessage(WMessage* message);

    const char* NameText() const override { return name_.Text(); }
    const Symbol& Name() const { return name_; }
    WNode* Parent() const { return parent_; }
    int32_t ParentId() const { return parentId_; }
    int32_t ModelOwnerId() const { return modelOwnerId_; }
    void SetModelOwnerId(int32_t id) { modelOwnerId_ = id; }
    int32_t NodeFlags() const { return nodeFlags_; }
    void SetNodeFlags(int32_t flags) { nodeFlags_ = flags; }
    const Matrix4& LocalMatrix() const { return local_; }
    const Matrix4& WorldMatrix() const { return world_; }

    // True when both are the same node: the same object, or two named nodes with the
    // same name symbol.
    static bool IsSameNode(const WNode* a, const WNode* b);
    // True when `node` is this node or one of its ancestors.
    bool IsSelfOrAncestor(const WNode* node) const;

protected:
    // The node that relTo stands for: relTo itself, else the manager's root (null
    // when there is no manager).
    static WNode* ResolveRelTo(WNodeBase* relTo);
    // relTo's world matrix; the identity for null.
    static Matrix4 WorldOf(const WNode* node);

    Symbol& NameField() { return name_; }
    int32_t& ParentIdField() { return parentId_; }
    int32_t& ModelOwnerIdField() { return modelOwnerId_; }
    Matrix4& LocalField() { return local_; }
    Matrix4& WorldField() { return world_; }

private:
    friend class WNodeMng;

    // Recomputes the world matrices and tells the objects (kind 1 or 2).
    void Refresh(int kind);
    // The tree part of unlinking, for a node without manager.
    void DetachFromTree();

    int32_t parentId_ = -1;
    DynArray<WNode*> children_;
    DynArray<WNodeObject*> objects_;
    int32_t nodeFlags_ = 0;
    int32_t modelOwnerId_ = -1;
    Symbol name_;
    WNode* parent_ = nullptr;
    Matrix4 world_;
    Matrix4 local_;
};
