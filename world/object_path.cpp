#include "world/object_path.h"

#include "script/script_host.h"
#include "world/world_proxy.h"

namespace {

RecordProxy* ResolveHostPath(ScriptHost& host, Atom text) {
    if (!text.IsValid()) return nullptr;
    const ObjectPath path(text.Text());
    if (!path.relative) return FindProxyByPath(path);
    // Every proxy the game gives a host's model part is a world object.
    auto* own = static_cast<WorldProxy*>(host.GetProxy());
    return own ? own->FindProxyByPath(path) : nullptr;
}

// The record a complete walk reaches; relative paths start at `record` when
// there is one.
DbObject* Resolve(DbObject* record, const ObjectPath& path, RecordLookup lookup) {
    DbObject* start = path.relative ? record : nullptr;
    return ResolveRecordPath(start, path.parts, lookup);
}

}  // namespace

void ObjectPath::Parse(const char* text) {
    relative = text && text[0] == '@' ? 1 : 0;
    // ParseRecordPath drops every "@", the leading one included.
    parts = ParseRecordPath(text);
}

DbObject* FindRecordByPath(const ObjectPath& path) {
    return ResolveRecordPath(nullptr, path.parts);
}

WorldProxy* FindProxyByPath(const ObjectPath& path) {
    return ProxyOfRecord(FindRecordByPath(path));
}

WorldProxy* FindProxyByPathWithLinks(const ObjectPath& path, Atom& group, ObjectHandle& link) {
    return ProxyOfRecord(ResolveRecordPathPartial(nullptr, path.parts, group, link));
}

DbObject* ResolvePath(DbObject* record, const ObjectPath& path) {
    return Resolve(record, path, RecordLookup::kFindOrCreate);
}

DbObject* ResolveRecordPathAtom(Atom atom, DbObject* record) {
    if (!atom.IsValid()) return nullptr;
    return ResolvePath(record, ObjectPath(atom.Text()));
}

DbObject* LookupRecordByPath(DbObject* record, const ObjectPath& path) {
    return Resolve(record, path, RecordLookup::kFindOnly);
}

WorldProxy* WorldProxy::FindProxyByPath(const ObjectPath& path) {
    if (!path.relative) return ::FindProxyByPath(path);
    DbObject* record = GetRecord();
    if (!record) return nullptr;
    return ProxyOfRecord(ResolveRecordPath(record, path.parts));
}

WorldProxy* WorldProxy::FindProxyByPathWithLinks(const ObjectPath& path, Atom& group,
                                                 ObjectHandle& link) {
    if (!path.relative) return ::FindProxyByPathWithLinks(path, group, link);
    if (DbObject* record = GetRecord())
        return ProxyOfRecord(ResolveRecordPathPartial(record, path.parts, group, link));
    // Without a record (a magic object) the path never leaves the object: its
    // parts are an anchor on the object itself.
    group = Atom();
    link = ObjectHandle(Atom(), 0);
    if (path.Count() >= 2) {
        group = path.parts[0].id;
        link = path.parts[1];
    } else if (path.Count() == 1) {
        link = path.parts[0];
    }
    return this;
}

void InstallObjectPathServices() {
    GetScriptHostServices().resolveObjectPath = &ResolveHostPath;
}
