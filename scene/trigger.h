#pragma once
// Trigger volumes and trigger messages.
//
// A trigger (ATrigger over the engine-independent WTrigger) is an invisible box on
// its node: size holds the half extents along the node's local axes. The trigger
// manager (ATriggerMng over WTriggerMng, the global TheTriggerMng) tests a moving
// object's segment against every shown trigger (TestSegment); a trigger that the
// segment touches lets the object in ("onenter" once, then "oninside"), one that it
// misses lets it out ("onexit"), and every such event posts a WTriggerMessage to
// each target node. Made through the class registry as ("ATrigger",
// "TriggerPlugin") and ("WTriggerMessage", "MessagePlugin").
//
// The inside sets hold the objects as full-width integers and never dereference
// them; an object that is destroyed leaves every trigger's set first
// (ATriggerMng::ForgetObject, called for every dying node object through the
// scene hooks), so a later object at the same address is not taken for it.

#include <cstdint>

#include "foundation/dynarray.h"
#include "foundation/symbol.h"
#include "foundation/vec3.h"
#include "foundation/vec4.h"
#include "foundation/wstring.h"
#include "shell/wmessage.h"
#include "shell/wnode_object.h"

class WNode;
class ATrigger;

// Ascending values without duplicates, found by binary search.
template <class T>
class SortedSet {
public:
    SortedSet() = default;
    SortedSet(const SortedSet&) = delete;
    SortedSet& operator=(const SortedSet&) = delete;
    ~SortedSet() { values_.Release(); }

    // The index of the first value not below the value.
    int LowerBound(T value) const {
        int lo = 0;
        int hi = values_.Count();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (values_[mid] < value) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return lo;
    }
    bool Contains(T value) const {
        const int at = LowerBound(value);
        return at < values_.Count() && values_[at] == value;
    }
    // False when the value was there already.
    bool Insert(T value) {
        const int at = LowerBound(value);
        if (at < values_.Count() && values_[at] == value) return false;
        values_.Insert(at, value);
        return true;
    }
    // False when the value was not there. The order stays.
    bool Remove(T value) {
        const int at = LowerBound(value);
        if (at >= values_.Count() || !(values_[at] == value)) return false;
        values_.RemoveAt(at);
        return true;
    }
    void Clear() { values_.Clear(); }
    int Count() const { return values_.Count(); }
    bool IsEmpty() const { return values_.IsEmpty(); }
    T At(int index) const { return values_[index]; }

private:
    DynArray<T> values_;
};

// The comma-separated list parsers shared by triggers and brush triggers. Both
// clear their output, trim blanks around the text and around every name; an empty
// text gives nothing.
// Ids: each part read as the C library's atoi reads it (a non-number is 0).
void ParseTriggerIds(const char* text, SortedSet<int32_t>& ids);
// Targets: each name looked up in the node manager; names that match no node are
// skipped, repeated names stay repeated.
void ResolveTargetNodes(const char* text, DynArray<WNode*>& targets);

// The segment p0 -> p1 against the box min .. max (points on a face are inside).
// True on a hit, with the point: p0 when it is inside, else p1 when it is inside,
// else the first entry point through a face that p0 lies outside of (x, y, z faces in
// that order).
bool SegmentHitsBox(const Vec3& boxMin, const Vec3& boxMax, const Vec3& p0, const Vec3& p1,
                    Vec3* hit);

// The message that triggers and brush triggers post: the sending trigger, the object
// that caused it and the trigger's node (none of them owned).
class WTriggerMessage : public WMessage {
public:
    ATrigger* trigger = nullptr;
    WNodeObject* object = nullptr;
    WNodeBase* senderNode = nullptr;
};

// A dying object is no longer named by the trigger messages still queued in the
// message manager: their object (or trigger) becomes null.
void ForgetInTriggerMessages(const WNodeObject* object);

// The engine-independent trigger: in the trigger manager's list from its
// initialisation to its destruction.
class WTrigger : public WNodeObject {
public:
    WTrigger() = default;
    ~WTrigger() override;
    // Joins the trigger manager's list (once).
    int Initialize() override;
};

class ATrigger : public WTrigger {
public:
    // Message kinds of PostTriggerMessage.
    static constexpr int kEnter = 0;
    static constexpr int kInside = 1;
    static constexpr int kExit = 2;

    // Registers target, msgname, msgtype, shown, size, radius, useray and triggerid;
    // flag 2 beside the node object's flag.
    ATrigger();
    ~ATrigger() override;

    // Save and load keep nothing.
    int Save(WFileBase& file) override;
    int Load(WFileBase& file) override;
    // Joins the manager's list; on the server reads "msgname", "msgtype", "useray",
    // "target", "triggerid" and, when "sizex" is given, the size; registers for
    // replication and becomes valid. 0.
    int Initialize() override;
    // Resolves the trigger ids and the targets.
    void Start() override;
    int GetTypeCode() const override;
    void OnShow() override;
    void OnHide() override;
    // Triggers ignore messages.
    void ReceiveMessage(WMessage* message) override;

    // Hooks for derived triggers: nonzero rejects the object.
    virtual int AcceptObject(WNodeObject* object);
    virtual void OnEnter(WNodeObject* object);
    virtual void OnExit(WNodeObject* object);
    virtual void OnInside(WNodeObject* object);
    // The int32 of an object that the trigger id set is tested against: the object's
    // second id.
    virtual int32_t TriggerIdOf(const WNodeObject* object) const;

    virtual void SetTriggerIds(const char* text);
    virtual void SetTargets(const char* text);
    // One message per target: kind 0 (msgname, msgtype), 1 ("oninside", "trigger"),
    // 2 ("onexit", "trigger"), another kind empty texts. The targets are resolved first
    // while the list is empty.
    virtual void PostTriggerMessage(int kind, WNodeObject* object);
    // The object's segment touches the box: 0 accepted (entered or still inside),
    // 1 rejected.
    virtual int OnObjectIn(WNodeObject* object);
    // The segment misses: 0 the object left, 1 it was not inside.
    virtual int OnObjectOut(WNodeObject* object);
    // Takes the object out of the inside set without a message; false when it was not
    // inside.
    bool ForgetObject(const WNodeObject* object);

    bool IsShown() const { return shown_ != 0; }
    bool IsInside(const WNodeObject* object) const;
    int InsideCount() const { return inside_.Count(); }
    const Symbol& Target() const { return target_; }
    const Symbol& MsgName() const { return msgName_; }
    const Symbol& MsgType() const { return msgType_; }
    int32_t UseRay() const { return useRay_; }
    const WString& TriggerIdText() const { return triggerIdText_; }
    const SortedSet<int32_t>& TriggerIds() const { return ids_; }
    const DynArray<WNode*>& Targets() const { return targets_; }
    float Radius() const { return radius_; }
    const Vec4& Size() const { return size_; }
    // The node's name ("" without a node).
    const char* NodeName() const;

private:
    Symbol target_;
    DynArray<WNode*> targets_;
    int32_t shown_ = 1;
    SortedSet<uintptr_t> inside_;
    Symbol msgName_{"onenter"};
    Symbol msgType_{"trigger"};
    int32_t useRay_ = 0;
    SortedSet<int32_t> ids_;
    WString triggerIdText_;
    float radius_ = 0.0f;
    Vec4 size_{0.0f, 0.0f, 0.0f, 1.0f};
};

// The list of triggers (growth 2n + 1; a removal moves the last one into its place).
class WTriggerMng {
public:
    WTriggerMng() = default;
    // Removes and deletes every trigger.
    virtual ~WTriggerMng();
    WTriggerMng(const WTriggerMng&) = delete;
    WTriggerMng& operator=(const WTriggerMng&) = delete;

    // The first trigger whose node carries the name (same table and id); null when none.
    virtual WTrigger* FindByName(const Symbol& name) const;
    // Takes the first trigger off and deletes it until none is left.
    virtual void RemoveAll();

    // Lists the trigger once; answers its index (-1 for null).
    int Add(WTrigger* trigger);
    // Takes it off the list; nothing when it is not listed.
    void Remove(WTrigger* trigger);
    int GetCount() const { return triggers_.Count(); }
    WTrigger* GetAt(int index) const;

protected:
    const DynArray<WTrigger*>& Triggers() const { return triggers_; }
    // How many triggers have left the list so far.
    uint32_t Removals() const { return removals_; }

private:
    DynArray<WTrigger*> triggers_;
    uint32_t removals_ = 0;
};

class ATriggerMng : public WTriggerMng {
public:
    static constexpr const char* kPluginName = "TriggerPlugin";

    ATriggerMng() = default;
    ~ATriggerMng() override = default;

    // The server shell's per-frame call; it does nothing.
    virtual void Update();
    // A trigger of the class made through the class registry, hung on the node and
    // listed; null when the registry makes no trigger of that name.
    virtual WTrigger* CreateTrigger(const char* className, WNodeBase* node);
    // The object went from `from` to `to` (world coordinates): every shown trigger
    // lets it in or out; the triggers that accepted it are appended to hits, nearest
    // first. Answers the count of hits afterwards.
    virtual int TestSegment(const Vec3& from, const Vec3& to, WNodeObject* object,
                            DynArray<ATrigger*>& hits);
    virtual void Enable() { enabled_ = 1; }
    virtual void Disable() { enabled_ = 0; }
    virtual bool IsEnabled() const { return enabled_ != 0; }

    // A dying object leaves the inside set of every listed trigger.
    void ForgetObject(const WNodeObject* object);

private:
    int32_t enabled_ = 0;
    int32_t spare_ = 0;
};
