/*
 * Keeps a replicated object and its tree node in step. An arriving node id goes through
 * OnFieldChanged, which looks the node up in TheNodeDirectory and asks it to attach the object;
 * the node answers through SetNode, which stores the pointer and copies the node's ids back.
 * Transform calls pass straight to that node, and the remaining virtuals are empty defaults for
 * derived classes.
 */
#include "shell/wnode_object.h"

#include "foundation/log.h"
#include "shell/scene_hooks.h"

WNodeDirectory* TheNodeDirectory = nullptr;
int WNodeObject::NodeFieldIndex = 1;

WNodeObject::WNodeObject() {
    SetFlags(kFlagCycle);
    // Registration order fixes the field indices, so the node id has to be registered before the
    // second id. Each constructor writes the same index to the shared static again.
    NodeFieldIndex = RegisterField(kFieldInt, &nodeId_, -1);
    RegisterField(kFieldInt, &secondId_, -1);
}

WNodeObject::~WNodeObject() {
    GetSceneHooks().nodeObjectDestroyed(this);
    // The node still lists this object, so it has to let go before the memory is freed.
    if (node_ != nullptr) node_->DetachObject(this);
}

int WNodeObject::Save(WFileBase& file) {
    (void)file;
    return 0;
}

int WNodeObject::Load(WFileBase& file) {
    (void)file;
    return 0;
}

int WNodeObject::OnFieldChanged(int index) {
    if (index != NodeFieldIndex) return 0;
    // Already on the right node, for instance when nodeId_ is 7 and node_ has object id 7, so
    // attaching again is skipped.
    if (node_ != nullptr && node_->ObjectId() == nodeId_) return 0;
    WNodeBase* node =
        TheNodeDirectory != nullptr ? TheNodeDirectory->FindNodeById(nodeId_) : nullptr;
    if (node == nullptr) return 1;
    node->AttachObject(this);
    MainLog.Printf("Object [%d, %s] added to Node [%d, %s]\n", ObjectId(), ClassNameText(),
                   node->ObjectId(), node->NameText());
    return 0;
}

void WNodeObject::SetNode(WNodeBase* node) {
    node_ = node;
    // A null node clears only the pointer: nodeId_ and the link id keep their last values.
    if (node == nullptr) return;
    nodeId_ = node->ObjectId();
    SetLinkId(node->LinkId());
}

int WNodeObject::GetTypeCode() const {
    return 0;
}

void WNodeObject::OnNodeMoved(int kind) {
    (void)kind;
}

WNodeObject* WNodeObject::CopyForNode(WNodeBase* node) {
    (void)node;
    return nullptr;
}

Vec4 WNodeObject::GetPosition(WNodeBase* relTo) {
    return node_ != nullptr ? node_->GetPosition(relTo) : Vec4(0.0f, 0.0f, 0.0f, 1.0f);
}

void WNodeObject::SetPosition(const Vec4& position, WNodeBase* relTo) {
    if (node_ != nullptr) node_->SetPosition(position, relTo);
}

Matrix4 WNodeObject::GetMatrix(WNodeBase* relTo) {
    return node_ != nullptr ? node_->GetMatrix(relTo) : Matrix4();
}

void WNodeObject::SetMatrix(const Matrix4& matrix, WNodeBase* relTo) {
    if (node_ != nullptr) node_->SetMatrix(matrix, relTo);
}

void WNodeObject::AlignAxis(int axis, const Vec4& direction, WNodeBase* relTo) {
    if (node_ != nullptr) node_->AlignAxis(axis, direction, relTo);
}

void WNodeObject::SetOrientation(const Vec3& forward, const Vec3& up, WNodeBase* relTo) {
    if (node_ != nullptr) node_->SetOrientation(forward, up, relTo);
}

void WNodeObject::SetOrientationAngles(float a, float b, float c, WNodeBase* relTo) {
    if (node_ != nullptr) node_->SetOrientationAngles(a, b, c, relTo);
}

void WNodeObject::SetYaw(float angle, WNodeBase* relTo) {
    if (node_ != nullptr) node_->SetYaw(angle, relTo);
}

void WNodeObject::Step(float frameTime) {
    (void)frameTime;
}

void WNodeObject::OnHide() {}

void WNodeObject::OnShow() {}

void WNodeObject::ReceiveMessage(WMessage* message) {
    (void)message;
}

bool WNodeObject::HasModelNode(const char* name) {
    (void)name;
    return false;
}

void WNodeObject::AddModelNode(WNodeBase* node) {
    (void)node;
}
