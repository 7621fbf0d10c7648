#include "script/script_host.h"

#include "database/archive.h"
#include "database/db_root.h"
#include "database/object_handle.h"
#include "database/record_services.h"
#include "script/script_model_part.h"

ScriptHostServices& GetScriptHostServices() {
    static ScriptHostServices services;
    return services;
}

FootprintServices& GetFootprintServices() {
    static FootprintServices services;
    return services;
}

namespace {

// The definition paths of the hosts made last. Hosts name one of a few fixed
// folders ("Props", "Cha", "Magic"), and a load makes characters, locations
// and exits in turn: a host with one of these paths shares that string's
// block instead of allocating (and, when it goes, freeing) a copy of its own.
// No host changes its path.
SharedString SharedDefinitionPath(const char* path) {
    constexpr int kKept = 4;
    static SharedString kept[kKept];
    static int next = 0;
    if (!path) return SharedString(path);
    for (const SharedString& each : kept) {
        if (!each.IsNull() && each.Equals(path)) return each;
    }
    SharedString& slot = kept[next];
    next = (next + 1) % kKept;
    slot = SharedString(path);
    return slot;
}

}  // namespace

ScriptHost::ScriptHost(ScriptModelPart* model, Atom kind, Atom name, const char* definitionPath,
                       const SharedString& ownerName)
    : model_(model),
      ownerName_(ownerName),
      kind_(kind),
      definitionName_(name),
      definitionPath_(SharedDefinitionPath(definitionPath)) {
    if (model_) {
        model_->SetHost(this);
        model_->ReadDefinition(kind, name, definitionPath);
        // The model definition chooses the first variant; without one the host
        // has no variant and builds no tables.
        variant_ = model_->SelectVariant(Atom());
    }
}

ScriptHost::~ScriptHost() {
    if (model_ && model_->Host() == this) model_->SetHost(nullptr);
}

// ---------------------------------------------------------------------------
// Variables

// A variable of the value's own kind takes the value as it is (what Assign
// would do with it, without the conversion's switch); any other is assigned
// through conversion.

void ScriptHost::SetVarInteger(Atom name, int32_t value) {
    ScriptVariables::AssignValue(variables_.FindOrCreate(name, kTypeInteger),
                                 ScriptValue::Integer(value));
}

void ScriptHost::SetVarFloat(Atom name, float value) {
    ScriptVariables::AssignValue(variables_.FindOrCreate(name, kTypeFloat),
                                 ScriptValue::Float(value));
}

void ScriptHost::SetVarAtom(Atom name, Atom value) {
    ScriptVariables::AssignValue(variables_.FindOrCreate(name, kTypeAtom),
                                 ScriptValue::FromAtom(value));
}

void ScriptHost::SetVarReference(Atom name, DbObject* record) {
    const TypedValue view = variables_.FindOrCreate(name, kTypeReference);
    if (Atom* atom = view.AsAtom()) {
        *atom = ScriptValue::FromRecord(record).atom;
        return;
    }
    DbObject* v = record;
    view.Assign(TypedValue::BindReference(&v));
}

Atom ScriptHost::GetVarAtom(Atom name) {
    return variables_.Find(name).ToAtom();
}

// ---------------------------------------------------------------------------
// Lists

ScriptValueList* ScriptHost::FindList(Atom name) {
    if (name < 0) return &defaultList_;
    const int at = listNames_.IndexOf(name);
    return at >= 0 ? &lists_[at] : nullptr;
}

ScriptValueList* ScriptHost::FindOrCreateList(Atom name) {
    if (ScriptValueList* list = FindList(name)) return list;
    const int at = lists_.Count();
    lists_.Resize(at + 1);
    lists_[at] = ScriptValueList();
    listNames_.Resize(at + 1);
    listNames_[at] = name;
    return &lists_[at];
}

TypedValueArray ScriptHost::GetListValues(Atom name) {
    TypedValueArray views;
    ScriptValueList* list = FindList(name);
    if (!list) return views;
    views.ResetSize(list->Count());
    for (int i = 0; i < list->Count(); ++i)
        views[i] = (*list)[i].View();
    return views;
}

// ---------------------------------------------------------------------------
// Showing and scripting

void ScriptHost::Activate(bool on) {
    if (on == (active_ != 0)) return;
    if (on) {
        ReleaseTables();
        location_ = GetScriptHostServices().findHostLocation(*this);
        if (model_) {
            variant_ = model_->SelectVariant(variant_);
            const AtomArray nodes = model_->CurrentScriptNodes();
            if (nodes.Count() > 0) BuildTables(nodes);
        }
        active_ = 1;
        FireEvent(AtomOf<"VISUAL">(), AtomOf<"Create">(), 0.0f, -1);
    } else {
        active_ = 0;
        ReleaseTables();
        pending_.Release();
    }
}

void ScriptHost::Show(bool on) {
    if (on) {
        if (!model_ || model_->HasEngineObject()) return;
        Activate(false);
        autorunPending_ = 1;
        model_->CreateEngineObject(ownerName_);
        Activate(true);
    } else {
        location_ = nullptr;
        // The bound node goes with the engine side the model releases.
        boundNode_ = nullptr;
        if (model_) model_->ReleaseEngineObject();
        Activate(false);
        scaleChannel_.MakeIdle();
        orientationX_.MakeIdle();
        orientationY_.MakeIdle();
        orientationZ_.MakeIdle();
    }
}

bool ScriptHost::IsHidden() const {
    return !model_ || !model_->HasEngineObject();
}

// ---------------------------------------------------------------------------
// Handler tables

void ScriptHost::BuildTables(const AtomArray& nodeIds) {
    // The list built last: hosts of one kind of object build the same tables,
    // and a host whose tables are exactly those shares that list's block
    // instead of allocating (and, when it goes, freeing) a copy. No host
    // changes its list in place; it holds the tables themselves, so a table
    // in it is never freed and its address never taken by another.
    static ScriptTableList last;
    ScriptTableList kept(nodeIds.Count());
    int kept_count = 0;
    for (Atom id : nodeIds) {
        if (id < 0) continue;
        ScriptTableRef table = ScriptTableCache::FindOrParse(id);
        if (!table) continue;
        kept[kept_count++] = table;
    }
    kept.Resize(kept_count);
    bool same = !last.IsNull() && last.Count() == kept_count;
    for (int i = 0; same && i < kept_count; ++i)
        same = last[i] == kept[i];
    if (same) {
        tables_ = last;
        return;
    }
    last = kept;
    tables_ = kept;
}

void ScriptHost::ReleaseTables() {
    tables_.Release();
}

const ScriptHandler* ScriptHost::FindHandler(Atom event, Atom param, int32_t& tableIndex) const {
    for (int32_t t = tableIndex < 0 ? 0 : tableIndex; t < tables_.Count(); ++t) {
        const ScriptTableRef& table = tables_[t];
        if (!table) continue;
        for (const ScriptHandler& handler : table->handlers) {
            if (handler.Matches(event, param)) {
                tableIndex = t;
                return &handler;
            }
        }
    }
    return nullptr;
}

Atom ScriptHost::TableName(int32_t tableIndex) const {
    if (tableIndex < 0) return Atom();
    if (tableIndex >= tables_.Count() || !tables_[tableIndex]) return AtomOf<"OUT_OF_LIST">();
    return tables_[tableIndex]->nodeId;
}

// ---------------------------------------------------------------------------
// Identity

RecordProxy* ScriptHost::GetProxy() const {
    return model_ ? model_->Owner() : nullptr;
}

DbObject* ScriptHost::GetRecord() const {
    return model_ ? model_->OwnerRecord() : nullptr;
}

// ---------------------------------------------------------------------------
// Save slots

bool ScriptHost::Save(Archive& archive) {
    if (defaultList_.Count() == 0 && lists_.Count() == 0) {
        // Most objects hold no list: the two counts in one step.
        const int32_t counts[2] = {0, 0};
        return archive.WriteInt32s(counts, 2) && variables_.Save(archive);
    }
    if (!WriteScriptValueList(archive, defaultList_)) return false;
    if (!archive.WriteInt32(lists_.Count())) return false;
    for (int i = 0; i < lists_.Count(); ++i) {
        if (!archive.WriteAtom(listNames_[i])) return false;
        if (!WriteScriptValueList(archive, lists_[i])) return false;
    }
    return variables_.Save(archive);
}

bool ScriptHost::Load(Archive& archive) {
    defaultList_.Release();
    lists_.Release();
    listNames_.Release();
    // The default list as ReadScriptValueList reads it, but an empty one (most
    // objects hold none) stays the empty handle instead of getting a block of
    // its own: lists are read, copied and replaced whole, never shared, so
    // nothing tells the two apart.
    int32_t count = 0;
    if (!archive.ReadInt32(count)) return false;
    // Every stored value takes at least its four type bytes.
    if (count < 0 || count > archive.BytesLeft() / 4) return false;
    if (count > 0) {
        defaultList_.ResetSize(count);
        for (ScriptValue& value : defaultList_) {
            if (!value.Read(archive)) return false;
        }
    }
    if (!archive.ReadInt32(count)) return false;
    // A named list takes at least its name and its count.
    if (count < 0 || count > archive.BytesLeft() / 8) return false;
    if (count > 0) {
        lists_.ResetSize(count);
        listNames_.ResetSize(count);
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!archive.ReadAtom(listNames_[i])) return false;
        if (!ReadScriptValueList(archive, lists_[i])) return false;
    }
    if (!variables_.Load(archive)) return false;
    if (model_) model_->SelectAnchor(anchor_);
    return true;
}
