/*
 * Holds the root of the node tree, a flat list of nodes and a list of objects to step each frame.
 * Lookup by name walks the tree from the root, while lookup by id scans the flat list, so only the
 * latter finds a listed node outside the tree. Both lists fill a gap with their last entry, so
 * their order and indices do not last.
 */
#include "shell/wnode_mng.h"

WNodeMng* TheNodeMng = nullptr;

WNodeMng::~WNodeMng() {
    Reset();
    if (root_ != nullptr) {
        WNode* root = root_;
        // Cleared before the deletion, so that a lookup by name made while the tree comes down
        // finds no root.
        root_ = nullptr;
        RemoveNode(root, true);
    }
    update_.Release();
    nodes_.Release();
}

WNode* WNodeMng::GetNode(int index) const {
    return index >= 0 && index < nodes_.Count() ? nodes_[index] : nullptr;
}

void WNodeMng::Add(WNode* node) {
    // A node listed twice would leave a stale entry behind when it goes.
    if (node == nullptr || nodes_.IndexOf(node) >= 0) return;
    nodes_.Add(node);
}

void WNodeMng::RemoveNode(WNode* node, bool deleteNode) {
    if (node == nullptr) return;
    node->DetachFromTree();
    // Looked up only after the detach, because deleting the children can remove entries and move
    // this one.
    const int index = nodes_.IndexOf(node);
    if (index >= 0) nodes_.RemoveSwapLast(index);
    if (deleteNode) delete node;
}

WNode* WNodeMng::FindNodeByName(const char* name) {
    if (name == nullptr || root_ == nullptr) return nullptr;
    return root_->FindNode(Symbol(name));
}

WNode* WNodeMng::FindNodeById(int32_t id) {
    for (WNode* node : nodes_) {
        if (node->ObjectId() == id) return node;
    }
    return nullptr;
}

// Unnamed children and those whose name starts with '$' survive, but the update list is emptied
// for their objects too. The index advances only past a kept child: from "$a", "b", "c" it stays
// at 1 while "b" and "c" go.
void WNodeMng::Reset() {
    ClearUpdate();
    if (root_ == nullptr) return;
    int i = 0;
    while (i < root_->GetChildCount()) {
        WNode* child = root_->GetChild(i);
        const char* name = child->NameText();
        if (!child->Name().IsEmpty() && name[0] != '$') {
            root_->RemoveChild(child);
            delete child;
        } else {
            ++i;
        }
    }
}

WNode* WNodeMng::CloneTree(WNode* source, const char* name) {
    if (source == nullptr) return nullptr;
    // The new node hangs under the root when it is made; the source's children are
    // taken first so that cloning the root does not clone its own clone.
    DynArray<WNode*> children;
    for (int i = 0; i < source->GetChildCount(); ++i)
        children.Add(source->GetChild(i));
    DynArray<WNodeObject*> objects;
    for (int i = 0; i < source->GetObjectCount(); ++i)
        objects.Add(source->GetObject(i));

    WNode* node = CreateNode(name != nullptr ? name : source->NameText(), nullptr);
    if (node == nullptr) return nullptr;
    for (WNode* child : children) {
        WNode* clone = CloneTree(child, nullptr);
        if (clone == nullptr) continue;
        node->AddChild(clone);
        // Needs the parent set by AddChild; with node as the reference, the local matrix is copied
        // unchanged. The source's own matrix is not copied here.
        clone->SetMatrix(child->LocalMatrix(), node);
    }
    for (WNodeObject* object : objects) {
        if (WNodeObject* copy = object->CopyForNode(node)) node->AttachObject(copy);
    }
    return node;
}

int WNodeMng::AddToUpdate(WNodeObject* object) {
    const int index = update_.IndexOf(object);
    if (index >= 0) return index;
    update_.Add(object);
    return update_.Count() - 1;
}

void WNodeMng::RemoveFromUpdate(WNodeObject* object) {
    if (object == nullptr) return;
    const int index = update_.IndexOf(object);
    if (index >= 0) update_.RemoveSwapLast(index);
}

void WNodeMng::ClearUpdate() {
    update_.Release();
}

WNodeObject* WNodeMng::GetUpdateObject(int index) const {
    return index >= 0 && index < update_.Count() ? update_[index] : nullptr;
}

void WNodeMng::Step(float frameTime) {
    int i = 0;
    // The count is read on every turn, so an object appended during the pass is stepped in the
    // same frame.
    while (i < update_.Count()) {
        WNodeObject* object = update_[i];
        object->Step(frameTime);
        // An object that left the list during its step had the last entry moved into
        // its place; that entry has not had its step yet.
        if (i < update_.Count() && update_[i] == object) ++i;
    }
    if (rootStep_ != 0) RootStep(root_, 0);
}

void WNodeMng::DeliverMessage(WNode* node, WMessage* message) {
    if (node != nullptr) node->DeliverMessage(message);
}

void WNodeMng::DeliverMessageByName(const Symbol& name, WMessage* message) {
    // Goes through the text because the symbol may come from another table, such as the message
    // manager's.
    DeliverMessage(FindNodeByName(name.Text()), message);
}

void WNodeMng::RootStep(WNode* root, int value) {
    (void)root;
    (void)value;
}
