#include "world/world_proxy.h"

#include "database/db_ops.h"
#include "database/db_root.h"
#include "database/object_handle.h"

WorldProxy::~WorldProxy() = default;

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
    if (list[0].IsText("branch")) {
        FireEvent(list[1], list[2], 0.0f);
        return;
    }
    // The views point into a private copy that lives through the call.
    AtomArray words = list;
    words.MakeUnique();
    TypedValueArray views(words.Count() - 2);
    for (int i = 2; i < words.Count(); ++i)
        views[i - 2] = TypedValue::BindAtom(&words[i]);
    RunCommand(words[0], words[1], views, -1);
}

bool WorldProxy::RunCommandWithAtom(Atom word, Atom subWord, Atom value) {
    Atom copy = value;
    TypedValueArray views(1);
    views[0] = TypedValue::BindAtom(&copy);
    return RunCommand(word, subWord, views, -1);
}

void WorldProxy::FireVisualEvent(Atom param) {
    FireEvent(AtomTable::Intern("VISUAL"), param, 0.0f);
}

void WorldProxy::FireVisualFromVariable(Atom variable) {
    const Atom param = FindVariable(variable).ToAtom();
    if (param >= 0) FireVisualEvent(param);
}

Atom WorldProxy::ComponentName(Component component) {
    static const char* const kNames[] = {"THBVisual", "tModel", "TLTOModel", "TLTXProxy"};
    return AtomTable::Intern(kNames[component]);
}

PlacedProxy* FindVisualComponent(WorldProxy* proxy) {
    if (!proxy) return nullptr;
    return static_cast<PlacedProxy*>(
        proxy->QueryComponent(WorldProxy::ComponentName(WorldProxy::kVisual)));
}

ScriptHost* FindScriptHost(WorldProxy* proxy) {
    if (!proxy) return nullptr;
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
    DbObject* record = DbFindOrCreate(handle);
    if (!ObjectPtr(record).IsFamily(AtomOf<"location">())) return nullptr;
    return ProxyOfRecord(record);
}
