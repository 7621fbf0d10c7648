#pragma once
// WNodeMng: the node manager. It owns the root of the node tree (the whole tree goes
// with it), keeps a flat list of every initialised node, and a list of the placed
// objects that want a per-frame step (movers, light groups), which add and remove
// themselves. ANodeMng (anode.h) is the manager that is made; while it exists it is
// published in TheNodeMng (and, for the lookups of the replicated objects, in
// TheNodeDirectory).

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"
#include "shell/wnode.h"

class WMessage;
class WNodeObject;

class WNodeMng : public WNodeDirectory {
public:
    WNodeMng() = default;
    // Resets, then deletes the root with the whole tree.
    virtual ~WNodeMng();
    WNodeMng(const WNodeMng&) = delete;
    WNodeMng& operator=(const WNodeMng&) = delete;

    virtual WNode* GetRoot() const { return root_; }
    virtual int GetNodeCount() const { return nodes_.Count(); }
    // Null for an index outside the list.
    virtual WNode* GetNode(int index) const;
    // Appends the node to the list (a node already listed stays listed once).
    virtual void Add(WNode* node);
    // Deletes the node's children (each with its subtree), takes it off its parent and
    // off the list, and deletes it when asked.
    virtual void RemoveNode(WNode* node, bool deleteNode);
    // The node of that name, searched from the root; null when none.
    WNode* FindNodeByName(const char* name) override;
    // The first listed node whose distribution object id is id; null when none.
    WNode* FindNodeById(int32_t id) override;
    // Empties the update list and deletes every child of the root (with its subtree)
    // whose name does not begin with '$'; unnamed children stay.
    virtual void Reset();
    // A new node (named like the source unless a name is given) with clones of the
    // source's children at the same local places and copies of its objects.
    virtual WNode* CloneTree(WNode* source, const char* name);
    // The per-frame list: adds once (answers the index), removes (the last entry takes
    // the place).
    virtual int AddToUpdate(WNodeObject* object);
    virtual void RemoveFromUpdate(WNodeObject* object);
    virtual void ClearUpdate();
    virtual int GetUpdateCount() const { return update_.Count(); }
    // Null for an index outside the list.
    virtual WNodeObject* GetUpdateObject(int index) const;
    // The per-class step of every object of the update list, in list order; then the
    // root step hook when it is enabled.
    virtual void Step(float frameTime);
    // The node's objects receive the message; nothing for a null node.
    virtual void DeliverMessage(WNode* node, WMessage* message);
    virtual void DeliverMessageByName(const Symbol& name, WMessage* message);
    // A new, initialised node of the class (the default node class for null), named
    // when a name is given; null when it cannot be made.
    virtual WNode* CreateNode(const char* name, const char* className) = 0;
    // Run by Step for the root while enabled; nothing here.
    virtual void RootStep(WNode* root, int value);
    virtual void SetValue(int32_t value) { value_ = value; }
    virtual int32_t GetValue() const { return value_; }
    virtual void EnableRootStep() { rootStep_ = 1; }
    virtual void DisableRootStep() { rootStep_ = 0; }
    virtual bool IsRootStepEnabled() const { return rootStep_ != 0; }

protected:
    void SetRoot(WNode* root) { root_ = root; }

private:
    DynArray<WNode*> nodes_;
    DynArray<WNodeObject*> update_;
    WNode* root_ = nullptr;
    int32_t value_ = -1;
    int32_t rootStep_ = 0;
};

// The node manager while the framework systems exist; null otherwise.
extern WNodeMng* TheNodeMng;
