#include "database/record_body.h"

#include <algorithm>
#include <cstddef>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/db_root.h"
#include "foundation/log.h"

namespace {

// The view of the first field of that name and kind; {INVALID, null} when the
// first field of that name has another kind or there is none.
TypedValue FieldOfKind(DbRoot* record, Atom name, int32_t kind) {
    const TypedValue field = GetProperty(record, name);
    return field.kind == kind ? field : TypedValue();
}

template <typename Array>
int32_t ArraySize(const Array* array, int32_t granuleBytes) {
    if (!array || array->IsNull()) return 4;
    return 20 + array->Granules() * granuleBytes;
}

int32_t FieldSize(const TypedValue& field) {
    switch (field.kind) {
        case kTypeInteger:
        case kTypeFloat:
        case kTypeAtom:
        case kTypeReference:
            return 4;
        case kTypeIntegers:
            return ArraySize(field.AsIntegers(), 64);
        case kTypeFloats:
            return ArraySize(field.AsFloats(), 64);
        case kTypeAtoms:
            return ArraySize(field.AsAtoms(), 64);
        case kTypeReferences:
            return ArraySize(field.AsReferences(), 32);
        default:
            return 0;
    }
}

// Whether the record is one of the records the descent came through.
bool IsOnPath(const std::vector<DbRoot*>& path, const DbRoot* record) {
    return std::find(path.begin(), path.end(), record) != path.end();
}

// A dependents cycle written in the data ends at the record that closes it:
// that record is invalidated again (it is already marked) but not descended
// into. The module log hears of each record (by name) closing a cycle once.
void NoteCycle(const DbRoot* record) {
    static std::unordered_set<int32_t> noted;  // by id: the data names the cycle
    if (!noted.insert(record->Id().Value()).second) return;
    CurrentLog->Printf(
        "DbObject::InvalidateChildren(%s) warning: the record is its own dependent "
        "through other records; invalidation stops there.",
        record->Id().Text());
}

void InvalidateChildrenAt(DbRoot* record, int32_t depth, std::vector<DbRoot*>& path) {
    if (!record) return;
    if (depth >= kMaxInvalidateDepth) {
        CurrentLog->Printf(
            "DbObject::InvalidateChildren(%s) warning: dependents nest deeper "
            "than %d levels; the rest is not invalidated.",
            record->Id().Text(), kMaxInvalidateDepth);
        return;
    }
    // The count is read again at every step: an Invalidate may change the list.
    RecordArray& dependents = record->Dependents();
    for (int i = 0; i < dependents.Count(); ++i) {
        if (DbObject* dependent = dependents[i]) dependent->Invalidate();
    }
    path.push_back(record);
    for (int i = 0; i < dependents.Count(); ++i) {
        DbRoot* dependent = dependents[i];
        if (dependent && IsOnPath(path, dependent)) {
            NoteCycle(dependent);
            continue;
        }
        InvalidateChildrenAt(dependent, depth + 1, path);
    }
    path.pop_back();
}

}  // namespace

namespace {

// Where GetProperty found a name among the fields of a record class. The
// fields of a class are its schema's, the same for all its records, so the
// index found once serves every later look-up in records of that class
// instead of a walk over up to a hundred field names (the rules ask a
// character's "Location" of every character each frame). Per thread: the
// tools may read records on several threads.
struct FoundField {
    const std::type_info* type;
    int32_t name;
    bool operator==(const FoundField&) const = default;
};

struct FoundFieldHash {
    size_t operator()(const FoundField& key) const {
        return std::hash<const void*>()(key.type) ^
               static_cast<size_t>(static_cast<uint32_t>(key.name)) * 0x9E3779B97F4A7C15ull;
    }
};

// LoadSlot/50000: 11 % faster with the table than with the walk alone.
std::unordered_map<FoundField, int32_t, FoundFieldHash>& FoundFields() {
    thread_local std::unordered_map<FoundField, int32_t, FoundFieldHash> found;
    return found;
}

}  // namespace

TypedValue GetProperty(DbRoot* record, Atom name) {
    if (!record) return TypedValue();
    const int32_t n = record->GetFieldCount();
    const FoundField key{&typeid(*record), name.Value()};
    auto& found = FoundFields();
    if (const auto at = found.find(key); at != found.end()) {
        // The found field is checked again; a class whose names differ from
        // record to record falls back to the walk.
        const int32_t i = at->second;
        if (i < n && record->GetFieldName(i) == name) return record->GetField(i);
    }
    for (int32_t i = 0; i < n; ++i) {
        if (record->GetFieldName(i) == name) {
            found[key] = i;
            return record->GetField(i);
        }
    }
    return TypedValue();
}

int32_t GetIntProperty(DbRoot* record, Atom name) {
    const int32_t* value = FieldOfKind(record, name, kTypeInteger).AsInteger();
    return value ? *value : 0;
}

float GetFloatProperty(DbRoot* record, Atom name) {
    const float* value = FieldOfKind(record, name, kTypeFloat).AsFloat();
    return value ? *value : 0.0f;
}

DbObject* GetReferenceProperty(DbRoot* record, Atom name) {
    DbObject** value = FieldOfKind(record, name, kTypeReference).AsReference();
    return value ? *value : nullptr;
}

bool SetIntProperty(DbRoot* record, Atom name, int32_t value) {
    int32_t* field = FieldOfKind(record, name, kTypeInteger).AsInteger();
    if (!field) return false;
    *field = value;
    return true;
}

bool SetFloatProperty(DbRoot* record, Atom name, float value) {
    float* field = FieldOfKind(record, name, kTypeFloat).AsFloat();
    if (!field) return false;
    *field = value;
    return true;
}

bool SetAtomProperty(DbRoot* record, Atom name, Atom value) {
    Atom* field = FieldOfKind(record, name, kTypeAtom).AsAtom();
    if (!field) return false;
    *field = value;
    return true;
}

bool SetReferenceProperty(DbRoot* record, Atom name, DbObject* value) {
    DbObject** field = FieldOfKind(record, name, kTypeReference).AsReference();
    if (!field) return false;
    *field = value;
    return true;
}

bool CopyPropertyFrom(DbRoot* record, Atom name, DbRoot* other) {
    const TypedValue to = GetProperty(record, name);
    const TypedValue from = GetProperty(other, name);
    if (!to.IsValid() || !from.IsValid() || to.kind != from.kind) return false;
    to.AssignSameKind(from);
    return true;
}

bool RefersTo(DbRoot* record, const DbRoot* target, bool atoms) {
    if (!record) return false;
    // The target's id is only asked for when atoms count: a record on its way
    // out may be compared by address after it is gone.
    const Atom targetId = atoms && target ? target->Id() : Atom();
    const int32_t n = record->GetFieldCount();
    for (int32_t i = 0; i < n; ++i) {
        const TypedValue field = record->GetField(i);
        if (DbObject** held = field.AsReference()) {
            if (*held == target) return true;
        } else if (const RecordArray* list = field.AsReferences()) {
            for (const DbObject* element : *list) {
                if (element == target) return true;
            }
        } else if (!atoms) {
            continue;
        } else if (const Atom* atom = field.AsAtom()) {
            if (*atom == targetId) return true;
        } else if (const AtomArray* list = field.AsAtoms()) {
            if (list->IndexOf(targetId) >= 0) return true;
        }
    }
    return false;
}

void InvalidateTree(DbRoot* record) {
    if (!record) return;
    record->Invalidate();
    std::vector<DbRoot*> path;
    InvalidateChildrenAt(record, 0, path);
}

void InvalidateChildren(DbRoot* record) {
    std::vector<DbRoot*> path;
    InvalidateChildrenAt(record, 0, path);
}

int32_t MemorySize(DbRoot* record) {
    if (!record) return 0;
    int32_t size = record->BaseSize();
    const int32_t n = record->GetFieldCount();
    for (int32_t i = 0; i < n; ++i)
        size += FieldSize(record->GetField(i));
    return size;
}
