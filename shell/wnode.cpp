/*
 * Keeps a tree of transforms in which a node stores its local matrix and derives its world matrix
 * from its parent's. A transform setter takes its value in a reference node's frame, converts it
 * to the parent's frame, stores it as the local matrix and ends in Refresh, which recomputes the
 * subtree before telling its objects. The setters change nothing on a node without a parent, so a
 * node must be hung in the tree before it is placed. The parent pointer and the parent's child
 * list are separate records that AddChild sets together and DetachFromTree clears together.
 */
#include "shell/wnode.h"

#include <cmath>

#include "shell/wnode_mng.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

Vec3 Row(const Matrix4& m, int row) {
    return Vec3(m.At(row, 0), m.At(row, 1), m.At(row, 2));
}

void SetRow(Matrix4& m, int row, const Vec3& v, float w) {
    m.At(row, 0) = v.x;
    m.At(row, 1) = v.y;
    m.At(row, 2) = v.z;
    m.At(row, 3) = w;
}

Vec3 Translation(const Matrix4& m) {
    return Row(m, 3);
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    Vec4 c = Vec4::Cross(Vec4(a.x, a.y, a.z, 0.0f), Vec4(b.x, b.y, b.z, 0.0f));
    return Vec3(c.x, c.y, c.z);
}

float Component(const Vec3& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

void SetComponent(Vec3& v, int i, float value) {
    if (i == 0) {
        v.x = value;
    } else if (i == 1) {
        v.y = value;
    } else {
        v.z = value;
    }
}

// The direction with its smallest and its largest component swapped: a vector that is
// never parallel to it (for a non-zero direction), from which the cross products of
// AlignAxis build the two other axes.
Vec3 SwapExtremes(const Vec3& d) {
    int smallest = 0;
    if (d.y < Component(d, smallest)) smallest = 1;
    if (d.z < Component(d, smallest)) smallest = 2;
    int largest = 0;
    if (d.y > Component(d, largest)) largest = 1;
    if (d.z > Component(d, largest)) largest = 2;
    Vec3 aux = d;
    SetComponent(aux, smallest, Component(d, largest));
    SetComponent(aux, largest, Component(d, smallest));
    return aux;
}

}  // namespace

Matrix4 IdentityMatrix() {
    Matrix4 m;
    m.SetScaledIdentity(1.0f);
    return m;
}

Matrix4 ComposeMatrices(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.At(i, j) =
                a.At(i, 0) * b.At(0, j) + a.At(i, 1) * b.At(1, j) + a.At(i, 2) * b.At(2, j);
        }
    }
    // Row 3 is a point, so b's translation is added, while rows 0 to 2 are directions and take b's
    // rotation alone. With b unrotated at (4, 0, 0), a translation of (1, 0, 0) in a becomes (5,
    // 0, 0).
    for (int j = 0; j < 3; ++j) {
        r.At(3, j) = a.At(3, 0) * b.At(0, j) + a.At(3, 1) * b.At(1, j) + a.At(3, 2) * b.At(2, j) +
                     b.At(3, j);
    }
    r.At(3, 3) = 1.0f;
    return r;
}

// The rows of a rigid b are perpendicular unit vectors, so dot products with them undo its
// rotation without a general inverse; a scale in b would not be divided out. With a at (5, 0, 0)
// and b at (2, 0, 0) turned by SetYaw(90), b's row 2 is (1, 0, 0) and the translation comes out as
// (0, 0, 3).
Matrix4 RelativeMatrix(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.At(i, j) = Row(a, i).Dot(Row(b, j));
    }
    const Vec3 at = Translation(a);
    const Vec3 bt = Translation(b);
    for (int j = 0; j < 3; ++j)
        r.At(3, j) = at.Dot(Row(b, j)) - bt.Dot(Row(b, j));
    r.At(3, 3) = 1.0f;
    return r;
}

WNode::WNode() : world_(IdentityMatrix()), local_(IdentityMatrix()) {}

WNode::~WNode() = default;

// The node is named and listed before AddChild, which already notifies it and shows it under a
// shown root. Without a manager or a root it stays at the top of a tree of its own.
int WNode::Initialize() {
    SetNameOrAuto(nullptr);
    if (TheNodeMng != nullptr) {
        TheNodeMng->Add(this);
        if (WNode* root = TheNodeMng->GetRoot()) root->AddChild(this);
    }
    return 0;
}

void WNode::SetParent(WNode* node) {
    if (parent_ != nullptr) parent_->RemoveChild(this);
    parent_ = node;
}

// The child's own parent pointer is left for the caller to change. The "not a child" answer is the
// count before the call: with three children, removing the last gives 2 and a stranger gives 3, so
// comparing the result with the count afterwards cannot tell them apart.
int WNode::RemoveChild(WNode* node) {
    const int index = children_.IndexOf(node);
    if (index < 0) return children_.Count();
    children_.RemoveAt(index);
    return index;
}

// The parent's world matrix must already be current; going from the top down ensures this for the
// whole subtree.
void WNode::UpdateWorld() {
    world_ = parent_ != nullptr ? ComposeMatrices(local_, parent_->world_) : local_;
    for (int i = 0; i < children_.Count(); ++i)
        children_[i]->UpdateWorld();
}

void WNode::DetachFromTree() {
    while (!children_.IsEmpty()) {
        WNode* child = children_[0];
        // Taking the child off first shortens the list on every turn, whatever the child's
        // destructor does about its parent.
        RemoveChild(child);
        delete child;
    }
    if (parent_ != nullptr) {
        parent_->RemoveChild(this);
        // A node that has left its parent no longer reads the parent's transform.
        parent_ = nullptr;
    }
}

void WNode::Unlink() {
    // Clearing the flags also clears kFlagDeleteWhenEmpty, so an object that detaches itself while
    // being destroyed cannot make DetachObject delete this node in the middle of Unlink.
    nodeFlags_ = 0;
    if (TheNodeMng != nullptr) {
        TheNodeMng->RemoveNode(this, false);
    } else {
        DetachFromTree();
    }
    // Each object is taken off the list before it goes, so an object whose
    // destruction does not detach itself cannot keep the loop turning.
    while (!objects_.IsEmpty()) {
        WNodeObject* object = objects_[0];
        objects_.RemoveAt(0);
        delete object;
    }
    objects_.Release();
}

void WNode::SetLinkId(int32_t value) {
    WDistributable::SetLinkId(value);
    for (WNodeObject* object : objects_)
        object->SetLinkId(value);
    // The qualified call bypasses the override, so the id stops at the direct children: their
    // objects and their own children keep theirs.
    for (WNode* child : children_)
        child->WDistributable::SetLinkId(value);
}

WNode* WNode::ResolveRelTo(WNodeBase* relTo) {
    // Every node of the framework is a WNode; WNodeBase is the part of it that the
    // placed objects see.
    if (relTo != nullptr) return static_cast<WNode*>(relTo);
    return TheNodeMng != nullptr ? TheNodeMng->GetRoot() : nullptr;
}

Matrix4 WNode::WorldOf(const WNode* node) {
    return node != nullptr ? node->world_ : IdentityMatrix();
}

bool WNode::IsSameNode(const WNode* a, const WNode* b) {
    if (a == nullptr || b == nullptr) return false;
    if (a == b) return true;
    // Unnamed nodes are told apart by identity alone: every unnamed node carries the
    // same empty symbol.
    return !a->name_.IsEmpty() && a->name_ == b->name_;
}

bool WNode::IsSelfOrAncestor(const WNode* node) const {
    for (const WNode* n = this; n != nullptr; n = n->parent_) {
        if (n == node) return true;
    }
    return false;
}

// The world matrices come first because objects may read them from within OnNodeMoved.
void WNode::Refresh(int kind) {
    UpdateWorld();
    NotifyMoved(kind);
}

Vec4 WNode::GetPosition(WNodeBase* relTo) {
    if (parent_ == nullptr) return Vec4(0.0f, 0.0f, 0.0f, 1.0f);
    return WorldOf(ResolveRelTo(relTo)).InverseTransformPoint(Translation(world_));
}

void WNode::SetPositionXYZ(float x, float y, float z, WNodeBase* relTo) {
    SetPosition(Vec4(x, y, z, 1.0f), relTo);
}

// Goes through world space and writes only row 3, so the rotation stays. With unrotated frames,
// relTo at (10, 0, 0) and the parent at (4, 0, 0), the position (1, 0, 0) is (11, 0, 0) in the
// world and (7, 0, 0) locally.
void WNode::SetPosition(const Vec4& position, WNodeBase* relTo) {
    if (parent_ == nullptr) return;
    const Vec4 world =
        WorldOf(ResolveRelTo(relTo)).ApplyToPoint(Vec3(position.x, position.y, position.z));
    const Vec4 local = parent_->world_.InverseTransformPoint(Vec3(world.x, world.y, world.z));
    SetRow(local_, 3, Vec3(local.x, local.y, local.z), 1.0f);
    Refresh(kMovedPosition);
}

Matrix4 WNode::GetMatrix(WNodeBase* relTo) {
    if (parent_ == nullptr) return Matrix4();
    const WNode* reference = ResolveRelTo(relTo);
    // Under the parent itself the stored matrix is returned as it is, free of the rounding of a
    // trip through world space.
    if (IsSameNode(reference, parent_)) return local_;
    return RelativeMatrix(world_, WorldOf(reference));
}

void WNode::SetMatrix(const Matrix4& matrix, WNodeBase* relTo) {
    if (parent_ == nullptr) return;
    const WNode* reference = ResolveRelTo(relTo);
    if (IsSameNode(reference, parent_)) {
        local_ = matrix;
    } else {
        local_ = RelativeMatrix(ComposeMatrices(matrix, WorldOf(reference)), parent_->world_);
    }
    Refresh(kMovedMatrix);
}

void WNode::AlignAxis(int axis, const Vec4& direction, WNodeBase* relTo) {
    const Vec3 d(direction.x, direction.y, direction.z);
    const Vec3 aux = SwapExtremes(d);
    Vec3 x;
    Vec3 y;
    Vec3 z;
    if (axis == 0) {
        x = d;
        y = Cross(aux, d);
        z = Cross(x, y);
    } else if (axis == 1) {
        y = d;
        x = Cross(d, aux);
        z = Cross(x, y);
    } else {
        z = d;
        x = Cross(aux, d);
        y = Cross(z, x);
    }
    // The cross products carry the lengths of their factors, so the axes are scaled to unit length
    // only once all three directions are known.
    x.SetLength(1.0f);
    y.SetLength(1.0f);
    z.SetLength(1.0f);
    Matrix4 m;
    SetRow(m, 0, x, 0.0f);
    SetRow(m, 1, y, 0.0f);
    SetRow(m, 2, z, 0.0f);
    // SetMatrix replaces the translation too, so the current position, read in the same frame, is
    // put into the matrix first.
    const Vec4 position = GetPosition(relTo);
    SetRow(m, 3, Vec3(position.x, position.y, position.z), 1.0f);
    SetMatrix(m, relTo);
}

void WNode::SetOrientation(const Vec3& forward, const Vec3& up, WNodeBase* relTo) {
    Matrix4 m;
    m.FromForwardUp(forward, up);
    const Vec4 position = GetPosition(relTo);
    SetRow(m, 3, Vec3(position.x, position.y, position.z), 1.0f);
    SetMatrix(m, relTo);
}

// Turns by a about x, then b about y, then c about z, worked out for the z and y axes only. All
// zeros give forward (0, 0, 1) and up (0, 1, 0); a = 90 alone gives forward (0, -1, 0) and up (0,
// 0, 1).
void WNode::SetOrientationAngles(float a, float b, float c, WNodeBase* relTo) {
    a *= kDegreesToRadians;
    b *= kDegreesToRadians;
    c *= kDegreesToRadians;
    const float sa = std::sin(a), ca = std::cos(a);
    const float sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    const Vec3 forward(sc * sa + cc * sb * ca, sc * sb * ca - cc * sa, cb * ca);
    const Vec3 up(cc * sb * sa - sc * ca, sc * sb * sa + cc * ca, cb * sa);
    SetOrientation(forward, up, relTo);
}

// Unlike SetOrientation, this does not carry the old position over. An angle of 90 gives the rows
// (0, 0, -1), (0, 1, 0) and (1, 0, 0).
void WNode::SetYaw(float angle, WNodeBase* relTo) {
    const float s = std::sin(angle * kDegreesToRadians);
    const float c = std::cos(angle * kDegreesToRadians);
    Matrix4 m;
    SetRow(m, 0, Vec3(c, 0.0f, -s), 0.0f);
    SetRow(m, 1, Vec3(0.0f, 1.0f, 0.0f), 0.0f);
    SetRow(m, 2, Vec3(s, 0.0f, c), 0.0f);
    SetRow(m, 3, Vec3(0.0f, 0.0f, 0.0f), 1.0f);
    SetMatrix(m, relTo);
}

void WNode::SetRotationDegrees(const Vec3& angles, WNodeBase* relTo) {
    if (parent_ == nullptr) return;
    // Taken before local_ changes, since the new rotation is stored without regard to the
    // translation.
    const Vec3 kept = Translation(world_);
    Matrix4 rotation;
    rotation.SetEulerDegrees(angles);
    const WNode* reference = ResolveRelTo(relTo);
    if (IsSameNode(reference, parent_)) {
        for (int row = 0; row < 3; ++row)
            SetRow(local_, row, Row(rotation, row), 0.0f);
    } else {
        local_ = RelativeMatrix(ComposeMatrices(rotation, WorldOf(reference)), parent_->world_);
    }
    // The node stays where it is in the world: its kept world position, brought into
    // the parent's frame, becomes the local translation.
    const Vec4 local = parent_->world_.InverseTransformPoint(kept);
    SetRow(local_, 3, Vec3(local.x, local.y, local.z), 1.0f);
    Refresh(kMovedMatrix);
}

bool WNode::GetRotationDegrees(WNodeBase* relTo, Vec3* out) {
    if (parent_ == nullptr || out == nullptr) return false;
    const WNode* reference = ResolveRelTo(relTo);
    if (IsSameNode(reference, parent_)) {
        *out = local_.GetEulerDegrees();
    } else {
        *out = RelativeMatrix(world_, WorldOf(reference)).GetEulerDegrees();
    }
    return true;
}

void WNode::AddChild(WNodeBase* node) {
    WNode* child = static_cast<WNode*>(node);
    if (child == nullptr || IsSelfOrAncestor(child)) return;
    // Appending before SetParent lets a child that is already here move to the end: [A, B] becomes
    // [A, B, A], and SetParent then removes the first A, leaving [B, A].
    children_.Add(child);
    child->SetParent(this);
    child->NotifyMoved(kMovedMatrix);
    // A hidden node does not hide the child, which keeps its own state.
    if (!IsHidden()) child->Show();
}

WNode* WNode::GetChild(int index) const {
    return index >= 0 && index < children_.Count() ? children_[index] : nullptr;
}

void WNode::NotifyMoved(int kind) {
    for (int i = 0; i < objects_.Count(); ++i)
        objects_[i]->OnNodeMoved(kind);
    for (int i = 0; i < children_.Count(); ++i)
        children_[i]->NotifyMoved(kind);
}

WNode* WNode::FindNode(const Symbol& name) {
    if (!name.IsEmpty() && name == name_) return this;
    for (int i = 0; i < children_.Count(); ++i) {
        if (WNode* found = children_[i]->FindNode(name)) return found;
    }
    return nullptr;
}

void WNode::SetName(const char* text) {
    (void)text;
}

void WNode::AttachObject(WNodeObject* object) {
    if (object == nullptr || object->Node() == this || objects_.IndexOf(object) >= 0) return;
    // The former node may delete itself in this call, so it must not be used afterwards. The
    // object's node pointer is not cleared there; SetNode below replaces it.
    if (WNodeBase* other = object->Node()) other->DetachObject(object);
    objects_.Add(object);
    object->SetNode(this);
    object->OnNodeMoved(kMovedAttached);
}

void WNode::DetachObject(WNodeObject* object) {
    const int index = objects_.IndexOf(object);
    if (index < 0) return;
    objects_.RemoveAt(index);
    if ((nodeFlags_ & kFlagDeleteWhenEmpty) != 0 && objects_.IsEmpty() && children_.IsEmpty()) {
        // Nothing may touch the node after this, here or in the caller.
        delete this;
    }
}

WNodeObject* WNode::FindObjectByType(int code) const {
    for (WNodeObject* object : objects_) {
        if (object->GetTypeCode() == code) return object;
    }
    return nullptr;
}

WNodeObject* WNode::GetObject(int index) const {
    return index >= 0 && index < objects_.Count() ? objects_[index] : nullptr;
}

void WNode::Hide() {
    // Only the shown bit goes: flags of 3 become 2, so kFlagDeleteWhenEmpty survives.
    nodeFlags_ &= ~kFlagShown;
    for (int i = 0; i < objects_.Count(); ++i)
        objects_[i]->OnHide();
    for (int i = 0; i < children_.Count(); ++i)
        children_[i]->Hide();
}

// The whole subtree is shown, including children that had been hidden on their own.
void WNode::Show() {
    nodeFlags_ |= kFlagShown;
    for (int i = 0; i < objects_.Count(); ++i)
        objects_[i]->OnShow();
    for (int i = 0; i < children_.Count(); ++i)
        children_[i]->Show();
}

// The message stays at this node; children do not get it.
void WNode::DeliverMessage(WMessage* message) {
    for (int i = 0; i < objects_.Count(); ++i)
        objects_[i]->ReceiveMessage(message);
}
