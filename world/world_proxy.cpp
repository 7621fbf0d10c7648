/*
 * Gives world objects their default answers and the shared machinery for deferred deletion,
 * commands and events, address texts and turning angles. The command helpers here open a
 * CommandScope, which raises one file-wide depth; Release reads that depth to choose between
 * deleting at once and queueing, and DeleteReleased empties the queue later. The lookups at the
 * end go from a handle through the database to the record's world object.
 */
#include "world/world_proxy.h"

#include <vector>

#include "database/db_ops.h"
#include "database/db_root.h"
#include "database/object_handle.h"
#include "foundation/angles.h"
#include "foundation/float_to_int.h"
#include "world/placed_proxy.h"

namespace {

// Counts open scopes across all objects, so a command on one object also defers the release of any
// other.
int32_t commandDepth = 0;

// Objects released while a command ran, waiting for the next tick.
std::vector<WorldProxy*>& Released() {
    static std::vector<WorldProxy*> released;
    return released;
}

float Truncated(float value) {
    return static_cast<float>(FloatToInt(value));
}

}  // namespace

WorldProxy::~WorldProxy() = default;

void WorldProxy::Release() {
    if (commandDepth > 0) {
        // The queue does not look for duplicates: releasing an object twice would delete it twice.
        Released().push_back(this);
        return;
    }
    delete this;
}

WorldProxy::CommandScope::CommandScope() {
    ++commandDepth;
}

WorldProxy::CommandScope::~CommandScope() {
    --commandDepth;
}

int32_t WorldProxy::CommandDepth() {
    return commandDepth;
}

// The depth is not checked here, so call this only when no command is running.
void WorldProxy::DeleteReleased() {
    // A destructor may release further objects; they are taken in turn.
    std::vector<WorldProxy*>& released = Released();
    while (!released.empty()) {
        std::vector<WorldProxy*> batch;
        // Swapping first keeps the loop valid: a destructor that queues another object grows the
        // emptied list, not the batch being walked.
        batch.swap(released);
        for (WorldProxy* proxy : batch)
            delete proxy;
    }
}

int32_t WorldProxy::ReleasedCount() {
    return static_cast<int32_t>(Released().size());
}

void WorldProxy::SetVarInteger(Atom, int32_t) {}
void WorldProxy::SetVarFloat(Atom, float) {}
void WorldProxy::BindVariable(Atom, const TypedValue&, bool) {}

void* WorldProxy::QueryComponent(Atom) {
    return nullptr;
}

bool WorldProxy::Save(Archive&) {
    return true;
}

bool WorldProxy::Load(Archive&) {
    return true;
}

Atom WorldProxy::KindName() {
    return Atom();
}

DbObject* WorldProxy::GetRecord() {
    return nullptr;
}

bool WorldProxy::IsEventPending(Atom, Atom) {
    return false;
}

float WorldProxy::GetShapeValue(Atom) {
    return 0.0f;
}

Vec3 WorldProxy::GetVectorValue(Atom) {
    return Vec3();
}

// A group without a name is dropped; with group g and name n the text ends in "@g@" and the
// printed handle of n.
SharedString WorldProxy::GetNodeAddress(Atom group, Atom name, int32_t number) {
    const ObjectHandle self = ObjectHandle::FromRecord(GetRecord());
    SharedString text = ObjectHandle::Format(self.id, self.number);
    if (text.IsNull()) text = "";
    if (name.IsValid()) {
        if (group.IsValid()) {
            text.Append("@");
            text.Append(group.Text());
        }
        text.Append("@");
        text.Append(ObjectHandle::Format(name, number).CStr());
    }
    return text;
}

SharedString WorldProxy::GetSocketAddress(Atom group, Atom name, int32_t number) {
    return GetNodeAddress(group, name, number);
}

void WorldProxy::RunCommandList(const AtomArray& list) {
    if (list.Count() < 3) return;
    CommandScope scope;
    if (list[0].IsText("branch")) {
        FireEvent(list[1], list[2], 0.0f);
        return;
    }
    // The views point into a private copy that lives through the call.
    AtomArray words = list;
    // Must precede the binding below: the views hold element addresses, which have to lie in this
    // copy's own storage.
    words.MakeUnique();
    // Five atoms give three views: words 2, 3 and 4 become views 0, 1 and 2.
    TypedValueArray views(words.Count() - 2);
    for (int i = 2; i < words.Count(); ++i)
        views[i - 2] = TypedValue::BindAtom(&words[i]);
    RunCommand(words[0], words[1], views, -1);
}

bool WorldProxy::RunCommandWithAtom(Atom word, Atom subWord, Atom value) {
    CommandScope scope;
    Atom copy = value;
    TypedValueArray views(1);
    views[0] = TypedValue::BindAtom(&copy);
    return RunCommand(word, subWord, views, -1);
}

void WorldProxy::FireVisualEvent(Atom param) {
    CommandScope scope;
    FireEvent(AtomOf<"VISUAL">(), param, 0.0f);
}

void WorldProxy::FireVisualFromVariable(Atom variable) {
    const Atom param = FindVariable(variable).ToAtom();
    // A negative atom means the variable names no event parameter, so nothing fires.
    if (param >= 0) FireVisualEvent(param);
}

int32_t WorldProxy::YawTo(const Vec3& point) {
    Vec3 from;
    if (PlacedProxy* visual = FindVisualComponent(this)) from = visual->position;
    const Vec3 a(Truncated(from.x), Truncated(from.y), Truncated(from.z));
    const Vec3 b(Truncated(point.x), Truncated(point.y), Truncated(point.z));
    return FloatToInt(DirectionToAngles(a, b).y);
}

// With a yaw of 170 to the point and an own yaw of -170, the difference of 340 comes back as -20.
float WorldProxy::TurnAngleTo(const Vec3& point) {
    float own = 0.0f;
    if (PlacedProxy* visual = FindVisualComponent(this)) own = Truncated(visual->orientation.y);
    return AngleDelta(static_cast<float>(YawTo(point)), own);
}

ScriptHost* FindScriptHost(WorldProxy* proxy) {
    if (!proxy) return nullptr;
    // The cast from void* holds only if the component was handed out as a ScriptHost pointer.
    return static_cast<ScriptHost*>(
        proxy->QueryComponent(WorldProxy::ComponentName(WorldProxy::kHost)));
}

WorldProxy* ProxyOfRecord(DbObject* record) {
    // Every proxy the game gives a record is a world object.
    return record ? static_cast<WorldProxy*>(record->GetProxy()) : nullptr;
}

WorldProxy* FindProxyByHandle(Atom id, int32_t number) {
    return ProxyOfRecord(DbFindOrCreate(ObjectHandle(id, number)));
}

WorldProxy* FindLocationProxy(const ObjectHandle& handle) {
    // The lookup may create the record even when the family test then answers null.
    DbObject* record = DbFindOrCreate(handle);
    if (!ObjectPtr(record).IsFamily(AtomOf<"location">())) return nullptr;
    return ProxyOfRecord(record);
}
