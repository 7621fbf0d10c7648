/*
 * Implements tree nodes whose name, parent, local transform and ids are replicated between server
 * and clients. The constructor registers the fields; when one arrives, OnFieldChanged turns it
 * into an action on the tree, such as a move or a change of parent. UpdateWorld works the other
 * way, refreshing the replicated quaternion from the local matrix. New nodes come from MakeNode,
 * which creates them by class name through the plug-in registry, initialises them and then names
 * them.
 */
#include "shell/anode.h"

#include "foundation/log.h"
#include "foundation/plugin_mng.h"
#include "foundation/wstring.h"
#include "shell/distribution_mng.h"
#include "shell/game_info.h"

namespace {

// Automatic names "ANode<n>" count up over the whole module run.
int gAutoNameCounter = 0;

// Writes one row of the rotation part and zeroes its fourth column. Row 3 holds the translation
// and is not meant to be set through here.
void SetRow(Matrix4& m, int row, const Vec3& v) {
    m.At(row, 0) = v.x;
    m.At(row, 1) = v.y;
    m.At(row, 2) = v.z;
    m.At(row, 3) = 0.0f;
}

// Null both without a distribution manager and for an unknown id, so callers treat the two cases
// alike.
WDistributable* FindDistributed(int32_t id) {
    return TheDistributionMng != nullptr ? TheDistributionMng->FindObject(id) : nullptr;
}

}  // namespace

int ANode::FieldBase = -1;

int ANode::AutoNameCounter() {
    return gAutoNameCounter;
}

ANode::ANode() {
    // The order of these calls must match the kField offsets, because only the first index is
    // kept. With a base of 4, index 8 is offset 4, the rotation.
    FieldBase = RegisterField(kFieldSymbol, &NameField(), kDefaultRate);
    RegisterField(kFieldInt, &ParentIdField(), kDefaultRate);
    RegisterField(kFieldByte, &rootFlag_, kDefaultRate);
    // Points into the local matrix itself, so a received translation is already in place when
    // OnFieldChanged runs; a received rotation lands in the separate quaternion and has to be
    // converted.
    RegisterField(kFieldVector, &LocalField().m[12], kDefaultRate);
    RegisterField(kFieldRotation, &rotation_, kDefaultRate);
    RegisterField(kFieldInt, &ModelOwnerIdField(), kDefaultRate);
    SetFlags(kFlagCycle);
    SetRate(kDefaultRate);
}

ANode::~ANode() {
    WNode::Unlink();
}

int ANode::Initialize() {
    WNode::Initialize();
    if (TheDistributionMng != nullptr) TheDistributionMng->AddObject(this);
    return 0;
}

void ANode::SetParent(WNode* node) {
    WNode::SetParent(node);
    if (Parent() != nullptr) ParentIdField() = Parent()->ObjectId();
}

void ANode::UpdateWorld() {
    if (IsRoot()) return;
    WNode::UpdateWorld();
    rotation_ = LocalMatrix().ToQuaternion();
}

void ANode::SetNameOrAuto(const char* text) {
    if (text != nullptr) {
        NameField() = text;
        return;
    }
    // The counter is raised after use, so the first automatic name is ANode0.
    WString name;
    name.Format("ANode%d", gAutoNameCounter++);
    NameField() = name;
}

void ANode::SetName(const char* text) {
    NameField() = text;
}

int ANode::OnFieldChanged(int index) {
    // Fields registered by a derived class, such as the follow flags of a joint node, give offsets
    // past the six known ones and end in the default case.
    const int field = index - FieldBase;
    if (IsRoot()) {
        // A replicated root names the other side's root; the server's own root is
        // its own and never takes another object's id.
        if (field != kFieldRootFlag || GlobalGameInfo().IsServer()) return 0;
        // The local root takes over the replicated root's object id, which is the id that children
        // of that root carry as their parent id.
        if (TheNodeMng != nullptr && TheNodeMng->GetRoot() != nullptr) {
            TheNodeMng->GetRoot()->SetObjectId(ObjectId());
        }
        SetName(kDistRootName);
        return 0;
    }
    switch (field) {
        case kFieldTranslation: {
            const Matrix4 local = LocalMatrix();
            SetMatrix(local, Parent());
            return 0;
        }
        case kFieldRotation: {
            // Expands the quaternion into the three rotation rows, assuming unit length, since
            // nothing divides by its squared length. With x = y = 0 and z = w = 0.7071 the rows
            // are (0, 1, 0), (-1, 0, 0) and (0, 0, 1). The translation row survives because local
            // starts as a copy.
            const float x = rotation_.x, y = rotation_.y, z = rotation_.z, w = rotation_.w;
            Matrix4 local = LocalMatrix();
            SetRow(local, 0,
                   Vec3(w * w + x * x - y * y - z * z, 2 * (x * y + z * w), 2 * (x * z - y * w)));
            SetRow(local, 1,
                   Vec3(2 * (x * y - z * w), w * w - x * x + y * y - z * z, 2 * (y * z + x * w)));
            SetRow(local, 2,
                   Vec3(2 * (x * z + y * w), 2 * (y * z - x * w), w * w - x * x - y * y + z * z));
            SetMatrix(local, Parent());
            return 0;
        }
        case kFieldParentId: {
            const int32_t id = ParentId();
            // A negative id names no parent, and the current parent needs no second hanging, so
            // neither asks for a resend.
            if (id < 0 || (Parent() != nullptr && Parent()->ObjectId() == id)) return 0;
            WDistributable* found = FindDistributed(id);
            if (found == nullptr) return 1;
            // An id that names something other than a node cannot become a parent;
            // asking for it again would not change that.
            WNode* parent = dynamic_cast<WNode*>(found);
            if (parent == nullptr) return 0;
            MainLog.Printf("Node [%d, %s] added to Node [%d, %s]\n", ObjectId(), NameText(),
                           parent->ObjectId(), parent->NameText());
            parent->AddChild(this);
            UpdateWorld();
            return 0;
        }
        case kFieldModelOwner: {
            const int32_t id = ModelOwnerId();
            if (id < 0) return 0;
            WDistributable* found = FindDistributed(id);
            // Unlike a parent, an owner that is found but not yet valid also answers 1, so the
            // hand-over is tried again.
            if (found == nullptr || !found->IsValid()) return 1;
            WNodeObject* owner = dynamic_cast<WNodeObject*>(found);
            if (owner == nullptr || owner->HasModelNode(NameText())) return 0;
            owner->AddModelNode(this);
            MainLog.Printf("Node[%d,%s] is a modelnode[%s]\n", ObjectId(), NameText(),
                           owner->Node() != nullptr ? owner->Node()->NameText() : "");
            return 0;
        }
        default:
            return 0;
    }
}

AJointNode::AJointNode() {
    RegisterField(kFieldInt, &followPosition_, kDefaultRate);
    RegisterField(kFieldInt, &followRotation_, kDefaultRate);
}

AJointNode::~AJointNode() = default;

int AJointNode::Initialize() {
    if (ANode::Initialize() != 0) return 1;
    if (GlobalGameInfo().IsServer()) {
        if (const PropertyValue* rotation = FindProperty("updaterot")) {
            followRotation_ = rotation->GetInt(1);
        }
        if (const PropertyValue* position = FindProperty("updatepos")) {
            followPosition_ = position->GetInt(1);
        }
    }
    return 0;
}

void AJointNode::UpdateWorld() {
    // A copy, because world below refers to the node's own matrix and its old rows are needed
    // after the assignment.
    const Matrix4 before = WorldMatrix();
    Matrix4& world = WorldField();
    world = Parent() != nullptr ? ComposeMatrices(LocalMatrix(), Parent()->WorldMatrix())
                                : LocalMatrix();
    if (followPosition_ == 0) {
        for (int c = 0; c < 4; ++c)
            world.At(3, c) = before.At(3, c);
    }
    if (followRotation_ == 0) {
        for (int row = 0; row < 3; ++row) {
            for (int c = 0; c < 4; ++c)
                world.At(row, c) = before.At(row, c);
        }
    }
    RotationField() = LocalMatrix().ToQuaternion();
    // Children go last: a joint child composes its matrix with this node's world matrix, which
    // must already have its held rows restored.
    for (int i = 0; i < GetChildCount(); ++i)
        GetChild(i)->UpdateWorld();
}

ANodeMng::ANodeMng() {
    // The root joins no node list and hangs under nothing, whichever manager is
    // published at the moment.
    WNodeMng* published = TheNodeMng;
    TheNodeMng = nullptr;
    ANode* root = MakeNode("$Root", nullptr);
    TheNodeMng = published;
    if (root != nullptr) {
        // Raised only after MakeNode has initialised the node; from here on UpdateWorld leaves it
        // alone.
        root->SetRootFlag(true);
        SetRoot(root);
    }
}

ANode* ANodeMng::CreateNode(const char* name, const char* className) {
    return MakeNode(name, className);
}

ANode* ANodeMng::MakeNode(const char* name, const char* className) {
    PluginObject* object =
        GlobalPluginMng().CreateByPlugin(className != nullptr ? className : "ANode", "NodePlugin");
    if (object == nullptr) return nullptr;
    // A registered class need not derive from ANode. Such an object is deleted here, as the caller
    // only gets null and could not free it.
    ANode* node = dynamic_cast<ANode*>(object);
    if (node == nullptr) {
        delete object;
        return nullptr;
    }
    node->Initialize();
    // Set after Initialize, so a given name replaces the one the node took there.
    if (name != nullptr) node->SetName(name);
    return node;
}
