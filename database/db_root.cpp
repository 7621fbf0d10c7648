#include "database/db_root.h"
#include "database/db_ops.h"
#include "database/text_table.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "database/archive.h"
#include "database/db_routine_call.h"
#include "database/db_schema.h"
#include "database/field_record_writer.h"
#include "database/record_lists.h"
#include "database/routine_entry.h"
#include "database/routine_scheduler.h"
#include "database/routine_thread.h"
#include "database/schema_fields.h"
#include "database/typed_value_in_place.h"

namespace {

// The atom a proxy is asked with for the record's icon.
Atom IconAtom() {
    return AtomOf<"icon">();
}

}  // namespace

// ---------------------------------------------------------------------------
// The seam's neutral answers.

RecordServices& GetRecordServices() {
    static RecordServices services;
    return services;
}

void RecordProxy::SetVarReference(Atom, DbObject*) {}
void RecordProxy::SetVarAtom(Atom, Atom) {}
TypedValue RecordProxy::FindVariable(Atom) {
    return TypedValue();
}
void RecordProxy::Update(int32_t) {}
void RecordProxy::SetShown(bool) {}
bool RecordProxy::IsHidden() {
    return false;
}
int32_t RecordProxy::GetRoutineListCount() {
    return 0;
}
RoutineCallList* RecordProxy::GetRoutineList(int32_t) {
    return nullptr;
}
Atom RecordProxy::GetRoutineListName(int32_t) {
    return Atom();
}
bool RecordProxy::RunCommand(Atom, Atom, TypedValueArray, int32_t) {
    return false;
}
bool RecordProxy::FireEvent(Atom, Atom, float) {
    return false;
}
Atom RecordProxy::GetIcon(Atom) {
    return Atom();
}
void RecordProxy::LeaveSpot() {}
void RecordProxy::TakeFreeSpot(Atom, Atom) {}
void RecordProxy::TakeSpot(Atom, Atom, int32_t) {}
void RecordProxy::ApplyPlacement() {}
void RecordProxy::Release() {
    delete this;
}

ScriptAnswerCells& GetScriptAnswerCells() {
    static ScriptAnswerCells cells;
    return cells;
}

// ---------------------------------------------------------------------------
// DbRoot

// The record's lists go with it; a list set kept for them must not be taken
// for the lists of a record made later in the same memory.
DbRoot::~DbRoot() {
    ForgetRecordListIndexes();
}

Atom DbRoot::GetKind() const {
    return Atom();
}
Atom DbRoot::GetFamily() const {
    return Atom();
}
bool DbRoot::IsTransient() const {
    return false;
}
bool DbRoot::IsGenerated() const {
    return generated_ != 0;
}
bool DbRoot::GetFlagB() const {
    return flagB_ != 0;
}
bool DbRoot::Invalidate() {
    return false;
}
void DbRoot::OnCreated() {}
int32_t DbRoot::BaseSize() const {
    return static_cast<int32_t>(sizeof(DbRoot));
}
void DbRoot::Reset() {}

void DbRoot::Destroy() {
    DbDestroyObject(id_, number_);
}

int32_t DbRoot::GetFieldCount() const {
    return 0;
}
TypedValue DbRoot::GetField(int32_t) {
    return TypedValue();
}
Atom DbRoot::GetFieldName(int32_t) const {
    return Atom();
}
bool DbRoot::IsDefinitionField(int32_t) const {
    return false;
}

const RecordSchema& DbRoot::Schema() {
    static const RecordSchema schema;
    return schema;
}

void DbRoot::RemoveDependent(DbObject* record) {
    const int at = dependents_.IndexOf(record);
    if (at >= 0) dependents_.RemoveRange(at, 1);
}

void DbRoot::ZeroNumberFields() {
    // Straight from the class's INTEGER and FLOAT rows: asking the record for
    // each of its fields by index walks its schema chain once per field. (A
    // new record needs none of this: its constructor zeroes them.)
    // (TypedValue::Reset of the two kinds: 0 and 0.0f, both all zero bits.)
    char* base = reinterpret_cast<char*>(this);
    for (const ptrdiff_t offset : SchemaFieldsOf(FieldSchema()).NumberOffsets(this))
        std::memset(base + offset, 0, 4);
}

void DbRoot::ForgetRecord(DbObject* record) {
    RemoveDependent(record);
    const int32_t n = GetFieldCount();
    for (int32_t i = 0; i < n; ++i) {
        const TypedValue field = GetField(i);
        if (DbObject** held = field.AsReference()) {
            if (*held == record) *held = nullptr;
        } else if (RecordArray* list = field.AsReferences()) {
            for (int at = list->IndexOf(record); at >= 0; at = list->IndexOf(record)) {
                list->RemoveRange(at, 1);
            }
        }
    }
}

void RemoveRecordsIn(RecordArray& list, const RecordSet& going) {
    const int n = list.Count();
    // Nothing is written before the first element that goes: most lists keep
    // every element, and rewriting them would dirty their blocks for nothing.
    int i = 0;
    while (i < n && going.count(list[i]) == 0)
        ++i;
    if (i == n) return;
    int kept = i;
    for (++i; i < n; ++i) {
        if (going.count(list[i]) == 0) list[kept++] = list[i];
    }
    list.Resize(kept);
}

namespace {

// RemoveRecordsIn for a list that holds something: most of the lists a walk
// over every live record meets are empty, and a call for each would cost the
// walk more than the lists that hold records.
inline void RemoveRecordsInAny(RecordArray& list, const RecordSet& going) {
    if (list.Count() > 0) RemoveRecordsIn(list, going);
}

}  // namespace

void DbRoot::ForgetRecords(const RecordSet& going) {
    if (going.empty()) return;
    RemoveRecordsInAny(dependents_, going);
    char* base = reinterpret_cast<char*>(this);
    // The reference fields' places, known per class (forgetting walks every
    // live record; asking each row for its field's address costs a call per
    // field of every record).
    for (const SchemaFields::Place& place : SchemaFieldsOf(FieldSchema()).ReferencePlaces(this)) {
        if (place.kind == kTypeReferences) {
            RemoveRecordsInAny(*reinterpret_cast<RecordArray*>(base + place.offset), going);
        } else {
            DbObject*& held = *reinterpret_cast<DbObject**>(base + place.offset);
            if (held && going.count(held) != 0) held = nullptr;
        }
    }
}

const RecordSchema& DbRoot::FieldSchema() const {
    return Schema();
}

namespace {

// The fields of the schema's rows and of its bases' before them, in field
// order (the order GetField counts them in), each as a record {name, 0, kind}
// holding the value: BeginRecord, TypedValue::Write and EndRecord for each.
// (DbRoot::Save on a reading archive, where these do what they do there.)
bool SaveSchemaFields(DbRoot* record, const RecordSchema& schema, Archive& archive,
                      bool withDefinition) {
    if (schema.Base() && !SaveSchemaFields(record, *schema.Base(), archive, withDefinition)) {
        return false;
    }
    const FieldRow* rows = schema.Rows();
    for (int32_t r = 0; r < schema.RowCount(); ++r) {
        const FieldRow& row = rows[r];
        if (row.definition && !withDefinition) continue;
        const TypedValue field(row.kind, row.address(record));
        if (field.kind == kTypeInvalid) continue;
        ArchiveRecord header;
        header.id = row.Name();
        header.number = 0;
        header.extra = field.kind;
        if (!archive.BeginRecord(header)) return false;
        if (!field.Write(archive)) return false;
        if (!archive.EndRecord(header)) return false;
    }
    return true;
}

// A class's saved fields in field order, made once per schema from the first
// record saved with it: every field (a full save, a generated record), and
// the state fields alone.
struct SaveTable {
    std::vector<SavedField> all;
    std::vector<SavedField> state;
    // The archive (WriteSerial) the names' indices belong to.
    uint64_t serial = 0;

    // The fields' name indices start afresh for another archive.
    void UseWith(const Archive& archive) {
        if (serial == archive.WriteSerial()) return;
        serial = archive.WriteSerial();
        for (SavedField& field : all)
            field.nameIndex = -1;
        for (SavedField& field : state)
            field.nameIndex = -1;
    }
};

// The save table of a class, from its fields' places.
SaveTable MakeSaveTable(const SchemaFields& fields, DbRoot* record) {
    SaveTable table;
    const SchemaFields::Place* places = fields.Places(record);
    for (int32_t i = 0; i < fields.Count(); ++i) {
        const SchemaFields::Place& place = places[i];
        if (place.kind == kTypeInvalid) continue;
        const SavedField field = SavedField::Of(place.name, place.kind, place.offset);
        table.all.push_back(field);
        if (!place.definition) table.state.push_back(field);
    }
    return table;
}

// The save table of the record's schema, made when first asked for. Schemas
// are static tables that live as long as the program.
SaveTable& SaveTableOf(DbRoot* record, const RecordSchema& schema) {
    static std::unordered_map<const RecordSchema*, std::unique_ptr<SaveTable>> tables;
    std::unique_ptr<SaveTable>& table = tables[&schema];
    if (!table) table = std::make_unique<SaveTable>(MakeSaveTable(SchemaFieldsOf(schema), record));
    return *table;
}

}  // namespace

bool DbRoot::Save(Archive& archive, bool full) {
    const int32_t flags = (generated_ ? 1 : 0) | (flagB_ ? 2 : 0);
    if (!archive.WriteInt32(flags)) return false;
    const bool withDefinition = full || generated_;
    const RecordSchema& schema = FieldSchema();
    if (!archive.IsWriting()) return SaveSchemaFields(this, schema, archive, withDefinition);
    SaveTable& table = SaveTableOf(this, schema);
    table.UseWith(archive);
    return FieldRecordWriter(archive).Write(this, withDefinition ? table.all : table.state);
}

namespace {

// The field of the class that takes a stored field record: the first of the
// record's name and kind (a definition field only when those load); -1 when
// there is none. `next` is the field after the one the last record went to:
// a save stores the fields in order, so most records go to that one, which
// its load key (SchemaFields::LoadKeys) tells in one compare.
int32_t FieldToLoad(const SchemaFields& fields, const SchemaFields::Place* places,
                    const uint64_t* keys, const ArchiveRecord& header, bool withDefinition,
                    int32_t next) {
    // (`next` is at most the field count: the place after the last field.)
    // The first of its name: no field before it can take the record.
    if (keys[next] == SchemaFields::LoadKey(header.id, header.extra)) return next;
    for (int32_t i = fields.First(header.id); i >= 0; i = fields.Next(i)) {
        const SchemaFields::Place& place = places[i];
        if (!withDefinition && place.definition) continue;
        if (place.kind == header.extra) return i;
    }
    return -1;
}

}  // namespace

bool DbRoot::Load(Archive& archive, bool full) {
    DbResetForLoad(*this);
    return LoadAfterReset(archive, full);
}

bool DbRoot::LoadAfterReset(Archive& archive, bool full) {
    int32_t flags = 0;
    if (!archive.ReadInt32(flags)) return false;
    generated_ = (flags & 1) ? 1 : 0;
    flagB_ = (flags & 2) ? 1 : 0;
    const bool withDefinition = full || generated_;
    const SchemaFields& fields = SchemaFieldsOf(FieldSchema());
    const SchemaFields::Place* places = fields.Places(this);
    const uint64_t* keys = fields.LoadKeys(this, withDefinition);
    if (fields.Count() <= 0) {
        OnCreated();
        return true;
    }
    ArchiveRecord header;
    // The field the last record went to, and the one after it.
    const SchemaFields::Place* place = nullptr;
    int32_t next = 0;
    // The first field of that name and kind takes the stored value; a stored
    // field this class lacks (or holds as another kind) is skipped.
    const auto take = [&](const ArchiveRecord& field, const uint8_t* contents, int32_t size) {
        const int32_t at = FieldToLoad(fields, places, keys, field, withDefinition, next);
        if (at < 0) {
            place = nullptr;
            return true;
        }
        place = &places[at];
        next = at + 1;
        return TakeFieldInPlace(TypedValue(place->kind, place->In(this)), contents, size, archive);
    };
    const auto read = [&](ArchiveRecord&) {
        return TypedValue(place->kind, place->In(this)).Read(archive);
    };
    if (!archive.ReadRecordsInPlace(header, take, read)) return false;
    // The field loop also stops at a damaged field record (a header that does
    // not fit inside the body); bytes left unread mean the body did not load.
    if (archive.BytesLeft() > 0) return false;
    OnCreated();
    return true;
}

void DbRoot::CopyFields(DbRoot& other, bool definitionFields, bool stateFields) {
    const int32_t n = GetFieldCount();
    for (int32_t i = 0; i < n; ++i) {
        const bool selected = IsDefinitionField(i) ? definitionFields : stateFields;
        if (selected) GetField(i).AssignSameKind(other.GetField(i));
    }
}

void DbRoot::CopyFieldsByName(DbRoot& other, bool definitionFields, bool stateFields) {
    const int32_t n = GetFieldCount();
    const int32_t otherCount = other.GetFieldCount();
    for (int32_t i = 0; i < n; ++i) {
        const bool selected = IsDefinitionField(i) ? definitionFields : stateFields;
        if (!selected) continue;
        const Atom name = GetFieldName(i);
        for (int32_t j = 0; j < otherCount; ++j) {
            if (other.GetFieldName(j) != name) continue;
            const TypedValue from = other.GetField(j);
            const TypedValue to = GetField(i);
            if (from.kind != kTypeInvalid && from.kind == to.kind) to.Assign(from);
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// DbObject

DbObject::DbObject() = default;

DbObject::~DbObject() {
    ReleaseProxy();
}

Atom DbObject::GetFamily() const {
    return AtomOf<"object">();
}

void DbObject::OnCreated() {
    OnInstantiated();
}

int32_t DbObject::BaseSize() const {
    // The routine table: 4 for the empty handle, else its block's header and granules.
    const int32_t routineTable =
        routines_.IsNull() ? 4
                           : 20 + routines_.Granules() * static_cast<int32_t>(sizeof(RoutineEntry));
    return static_cast<int32_t>(sizeof(DbObject)) + routineTable + variables_.MemorySize();
}

ScriptMethod DbObject::FindScriptMethod(Atom name) {
    struct MethodRow {
        const char* name;
        ScriptMethod method;
    };
    static const MethodRow kMethods[] = {
        {"run", &DbObject::ScriptRun},
        {"end", &DbObject::ScriptEnd},
        {"wait", &DbObject::ScriptWait},
        {"destroy", &DbObject::ScriptNothing},
        {"isType", &DbObject::ScriptNothing},
        {"isName", &DbObject::ScriptNothing},
        {"isInterface", &DbObject::ScriptNothing},
        {"is", &DbObject::ScriptNothing},
    };
    const char* text = name.Text();
    for (const MethodRow& row : kMethods) {
        if (std::strcmp(text, row.name) == 0) return row.method;
    }
    return nullptr;
}

int32_t DbObject::GetRoutineListCount() {
    return proxy_ ? proxy_->GetRoutineListCount() : 0;
}

RoutineCallList* DbObject::GetRoutineList(int32_t index) {
    return proxy_ ? proxy_->GetRoutineList(index) : nullptr;
}

Atom DbObject::GetRoutineListName(int32_t index) {
    return proxy_ ? proxy_->GetRoutineListName(index) : Atom();
}

void DbObject::OnClockTick() {}
void DbObject::OnPartOfDay() {}
void DbObject::OnNewDay() {}
void DbObject::OnFrame() {}
void DbObject::Use(DbObject*) {}
DbObject* DbObject::GetReservedRecord() {
    return nullptr;
}
Atom DbObject::GetDescriptionKey(int32_t) {
    return Atom();
}
Atom DbObject::GetNameKey() {
    return Id();
}
void DbObject::OnInstantiated() {}

void DbObject::RebuildProxy() {}

SharedString DbObject::GetDisplayName() {
    const char* text = TextTable::Global().Lookup(GetNameKey(), 0);
    return SharedString(text ? text : "");
}

TypedValue DbObject::ScriptQuery(Atom name, TypedValueArray, DbObject*) {
    if (!name.IsText("ICON")) return TypedValue();
    ScriptAnswerCells& cells = GetScriptAnswerCells();
    cells.atom = proxy_ ? proxy_->GetIcon(IconAtom()) : Atom();
    return TypedValue::BindAtom(&cells.atom);
}

bool DbObject::MatchesAnyKind(const AtomArray& kinds) {
    if (kinds.IndexOf(GetKind()) >= 0) return true;
    if (kinds.IndexOf(Id()) >= 0) return true;
    return kinds.IndexOf(GetFamily()) >= 0;
}

void DbObject::SetProxy(RecordProxy* proxy) {
    if (proxy == proxy_) return;
    ReleaseProxy();
    proxy_ = proxy;
}

void DbObject::ReleaseProxy() {
    if (!proxy_) return;
    RecordProxy* proxy = proxy_;
    proxy_ = nullptr;
    proxy->LeaveSpot();
    proxy->Release();
}

void DbObject::UnlinkRecord(DbObject* record) {
    ForgetRecord(record);
    const int32_t n = GetRoutineListCount();
    for (int32_t i = 0; i < n; ++i) {
        if (RoutineCallList* list = GetRoutineList(i)) list->RemoveRecord(record);
    }
}

void DbObject::UpdateProxy(int32_t phase) {
    if (proxy_) proxy_->Update(phase);
}

void DbObject::ShowProxy(bool shown) {
    if (proxy_) proxy_->SetShown(shown);
}

bool DbObject::IsProxyHidden() {
    return proxy_ ? proxy_->IsHidden() : false;
}

bool DbObject::FireEvent(Atom event, Atom param) {
    return proxy_ ? proxy_->FireEvent(event, param, 0.0f) : false;
}

bool DbObject::FireEventWith(Atom event, Atom param, DbObject* record) {
    if (!proxy_) return false;
    const Atom value = AtomOf<"$">();
    const Atom saved = proxy_->FindVariable(value).ToAtom();
    proxy_->SetVarReference(value, record);
    const bool fired = proxy_->FireEvent(event, param, 0.0f);
    // The event may have taken the record out of the world.
    if (proxy_) proxy_->SetVarAtom(value, saved);
    return fired;
}

bool DbObject::RunProxyCommand(Atom word, Atom subWord, TypedValueArray arguments) {
    if (!proxy_) return false;
    return proxy_->RunCommand(word, subWord, arguments, -1);
}

bool DbObject::RunProxyCommandAtom(Atom word, Atom subWord, Atom value) {
    if (!proxy_) return false;
    TypedValueArray arguments(1);
    arguments[0] = TypedValue::BindAtom(&value);
    return proxy_->RunCommand(word, subWord, arguments, -1);
}

void DbObject::LeaveSpot() {
    if (proxy_) proxy_->LeaveSpot();
}

void DbObject::TakeFreeSpot(Atom group, Atom name) {
    if (!proxy_) return;
    proxy_->TakeFreeSpot(group, name);
    proxy_->ApplyPlacement();
}

void DbObject::TakeSpot(Atom group, Atom name, int32_t index) {
    if (!proxy_) return;
    proxy_->TakeSpot(group, name, index);
    proxy_->ApplyPlacement();
}

bool DbObject::GetVarFloat(Atom name, float& out) {
    if (!proxy_) return false;
    const TypedValue value = proxy_->FindVariable(name);
    if (!value.address) return false;
    if (value.kind != kTypeFloat && value.kind != kTypeInteger) return false;
    out = value.ToFloat();
    return true;
}

bool DbObject::GetVarInt(Atom name, int32_t& out) {
    if (!proxy_) return false;
    const TypedValue value = proxy_->FindVariable(name);
    if (!value.address) return false;
    if (value.kind != kTypeFloat && value.kind != kTypeInteger) return false;
    out = value.ToInt();
    return true;
}

bool DbObject::GetVarAtom(Atom name, Atom& out) {
    if (!proxy_) return false;
    const TypedValue value = proxy_->FindVariable(name);
    const Atom* atom = value.AsAtom();
    if (!atom) return false;
    out = *atom;
    return true;
}

void DbObject::SetVarAtom(Atom name, Atom value) {
    if (proxy_) proxy_->SetVarAtom(name, value);
}

void DbObject::SetVarRecordName(Atom name, DbObject* record) {
    if (proxy_) proxy_->SetVarAtom(name, ObjectHandle::NameAtom(ObjectHandle(record)));
}

Atom DbObject::GetVarAtomOrIcon(Atom name) {
    if (!proxy_) return Atom();
    const TypedValue value = proxy_->FindVariable(name);
    if (const Atom* atom = value.AsAtom()) return *atom;
    return proxy_->GetIcon(IconAtom());
}

ScriptRoutineThread* DbObject::MakeRoutineThread(Atom key) {
    return MakeScriptRoutineThread(this, key);
}

bool DbObject::ScriptRun(ScriptRoutineThread*, DbObject* record, const TypedValueArray& arguments) {
    if (record && arguments.Count() > 0) GetRoutineScheduler().Start(record, arguments[0].ToAtom());
    return true;
}

bool DbObject::ScriptEnd(ScriptRoutineThread* thread, DbObject* record,
                         const TypedValueArray& arguments) {
    RoutineScheduler& routines = GetRoutineScheduler();
    DbObject* caller = thread ? thread->Record() : nullptr;
    const bool withKey = arguments.Count() > 0;
    const Atom key = withKey ? arguments[0].ToAtom() : Atom();
    if (caller != record) {
        if (!record) return true;
        if (withKey) {
            routines.Stop(record, key);
        } else {
            routines.StopRecord(record);
        }
        return true;
    }
    // On its own record: ending itself ends the calling routine (false).
    const Atom own = thread ? thread->Key() : Atom();
    if (!withKey || key == own) return false;
    routines.Stop(record, key);
    return true;
}

bool DbObject::ScriptWait(ScriptRoutineThread* thread, DbObject*,
                          const TypedValueArray& arguments) {
    if (!thread) return true;
    if (arguments.Count() == 0) {
        thread->SetWait(1);
        return true;
    }
    const int32_t ticks = arguments[0].ToInt();
    if (ticks != 0) thread->SetWait(ticks);
    return true;
}

bool DbObject::ScriptNothing(ScriptRoutineThread*, DbObject*, const TypedValueArray&) {
    return false;
}

// ---------------------------------------------------------------------------
// Kind tests

namespace {

// The kind and family words are interned once (AtomOf): the brains and the
// rules test records with these every tick.
bool FamilyIs(ObjectPtr record, Atom family) {
    return record.IsSet() && record.IsFamily(family);
}

bool KindIs(ObjectPtr record, Atom kind) {
    return record.IsSet() && record.IsKind(kind);
}

}  // namespace

bool IsCharacter(ObjectPtr record) {
    return FamilyIs(record, AtomOf<"character">());
}
bool IsItem(ObjectPtr record) {
    return FamilyIs(record, AtomOf<"item">());
}
bool IsTrigger(ObjectPtr record) {
    return FamilyIs(record, AtomOf<"trigger">());
}
bool IsDialog(ObjectPtr record) {
    return KindIs(record, AtomOf<"dialog">());
}
bool IsQuest(ObjectPtr record) {
    return KindIs(record, AtomOf<"quest">());
}
bool IsSkill(ObjectPtr record) {
    return KindIs(record, AtomOf<"skill">());
}
bool IsSpell(ObjectPtr record) {
    return KindIs(record, AtomOf<"spell">());
}
DbObject* AsStrike(ObjectPtr record) {
    return KindIs(record, AtomOf<"strike">()) ? record.Get() : nullptr;
}
bool IsInteraction(ObjectPtr record) {
    return KindIs(record, AtomOf<"interaction">());
}
bool IsWeapon(ObjectPtr record) {
    return KindIs(record, AtomOf<"weapon">());
}
bool IsGem(ObjectPtr record) {
    return KindIs(record, AtomOf<"gem">());
}
bool IsFocus(ObjectPtr record) {
    return KindIs(record, AtomOf<"focus">());
}
bool IsPotion(ObjectPtr record) {
    return KindIs(record, AtomOf<"potion">());
}
bool IsClothing(ObjectPtr record) {
    return KindIs(record, AtomOf<"clothing">());
}
bool IsReagent(ObjectPtr record) {
    return KindIs(record, AtomOf<"reagent">());
}
bool IsArrow(ObjectPtr record) {
    return KindIs(record, AtomOf<"arrow">());
}
bool IsNote(ObjectPtr record) {
    return KindIs(record, AtomOf<"note">());
}
bool IsUtility(ObjectPtr record) {
    return KindIs(record, AtomOf<"utility">());
}
bool IsTrinket(ObjectPtr record) {
    return KindIs(record, AtomOf<"trinket">());
}
bool IsQuestLog(ObjectPtr record) {
    return KindIs(record, AtomOf<"quest_log">());
}
DbObject* AsShop(ObjectPtr record) {
    return KindIs(record, AtomOf<"shop">()) ? record.Get() : nullptr;
}
