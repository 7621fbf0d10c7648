#include "database/generator_generate.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_schema.h"
#include "database/object_handle.h"
#include "database/record_body.h"
#include "database/schema_fields.h"
#include "foundation/log.h"

namespace {

// Instance 0 of the id, found or made; null when it can be neither (or when it
// waits in the destroy queue).
DbObject* Resolve(Atom id) {
    return DbFindOrCreate(ObjectHandle(id, 0));
}

int32_t Paired(int32_t a, int32_t b) {
    return a < b ? a : b;
}

// A count beyond kMaxGeneratorCount either way is a data error: it is logged
// and held at the limit.
int32_t CappedCount(const DbRoot& generator, const char* countField, int32_t count) {
    if (count >= -kMaxGeneratorCount && count <= kMaxGeneratorCount) return count;
    CurrentLog->Printf(
        "DbGenericGenerator::ApplyProperties(%s) error: %s holds the count %d, beyond %d; %d is "
        "used.",
        generator.Id().Text(), countField, count, kMaxGeneratorCount,
        count < 0 ? -kMaxGeneratorCount : kMaxGeneratorCount);
    return count < 0 ? -kMaxGeneratorCount : kMaxGeneratorCount;
}

// The fields of the record being generated, by name: the first field of each
// name, as GetProperty answers it, found through the class's field table (a
// template sets many fields of each record it makes). The table is asked for
// when the first name is.
class FieldsByName {
public:
    explicit FieldsByName(DbObject* record) : record_(record) {}

    // The storage of the first field of the name when that field has the
    // kind; null otherwise.
    template <typename T>
    T* OfKind(Atom name, int32_t kind) {
        if (!fields_) {
            fields_ = &SchemaFieldsOf(record_->FieldSchema());
            places_ = fields_->Places(record_);
        }
        const int32_t index = fields_->First(name);
        if (index < 0) return nullptr;
        const SchemaFields::Place& place = places_[index];
        if (place.kind != kind) return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<char*>(record_) + place.offset);
    }

private:
    DbObject* record_;
    const SchemaFields* fields_ = nullptr;
    const SchemaFields::Place* places_ = nullptr;
};

// A new list of `n` elements copied from `from`: one exact allocation (the
// block and its storage together); for none an empty block, not the empty
// handle. A new block rather than the old one emptied in place: the old block
// may be shared with another record's list.
template <typename Array>
Array FreshList(const typename Array::value_type* from, int32_t n) {
    Array fresh;
    if (n <= 0) {
        fresh.Resize(0);
        return fresh;
    }
    fresh.ResetSizeForOverwrite(n);
    std::copy_n(from, n, fresh.Data());
    return fresh;
}

// The element range a list entry takes: from `offset` (running over the
// elements) `count` of them, those that exist among `available`.
struct ElementRange {
    int64_t first;
    int64_t end;

    ElementRange(int64_t offset, int32_t count, int64_t available)
        : first(offset < 0 ? 0 : offset), end(offset + count) {
        if (end > available) end = available;
        if (end < first) end = first;
    }
    int32_t Count() const { return static_cast<int32_t>(end - first); }
};

// The entries of a template's list kind, in order: `names` paired with
// `counts`, the elements of each entry following those of the one before in
// a list of `available` values. `take(name, range)` is called for each entry
// that gives elements (its count capped), with the range of them that exist.
template <typename Take>
void ForEachListEntry(const DbRoot& generator, const char* countField, const AtomArray& names,
                      const IntArray& counts, int64_t available, Take take) {
    const int32_t n = Paired(names.Count(), counts.Count());
    int64_t offset = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t count = CappedCount(generator, countField, counts[i]);
        if (count != 0) take(names[i], ElementRange(offset, count, available));
        offset += count;
    }
}

// One list pass of a plain kind (atoms, floats, integers): nothing it does
// makes other records. `names`, `counts` and `values` are the template's lists.
template <typename Array>
void ApplyPlainListPass(const DbRoot& generator, const char* countField, const AtomArray& names,
                        const IntArray& counts, const Array& values, int32_t kind,
                        FieldsByName& fields) {
    ForEachListEntry(generator, countField, names, counts, values.Count(),
                     [&](Atom name, const ElementRange& range) {
                         if (Array* list = fields.OfKind<Array>(name, kind)) {
                             const int32_t taken = range.Count();
                             *list = FreshList<Array>(
                                 taken > 0 ? values.Data() + range.first : nullptr, taken);
                         }
                     });
}

// The reference list pass: each element is an id resolved to its record (found
// or made, which may make further records), and an id that resolves to none
// takes no slot. The lists are shared copies of the template's, so that they
// stay as they are while other records are made.
void ApplyReferenceListPass(const DbRoot& generator, const AtomArray names, const IntArray counts,
                            const AtomArray values, FieldsByName& fields) {
    // The records an entry resolved to, before its list is made at their count.
    constexpr int32_t kFewTargets = 16;
    DbObject* few[kFewTargets];
    std::vector<DbObject*> many;
    ForEachListEntry(generator, "LReferencePropertyCount", names, counts, values.Count(),
                     [&](Atom name, const ElementRange& range) {
                         RecordArray* list = fields.OfKind<RecordArray>(name, kTypeReferences);
                         if (!list) return;
                         DbObject** targets = few;
                         if (range.Count() > kFewTargets) {
                             many.resize(static_cast<size_t>(range.Count()));
                             targets = many.data();
                         }
                         int32_t taken = 0;
                         for (int64_t k = range.first; k < range.end; ++k) {
                             if (DbObject* target = Resolve(values[static_cast<int>(k)])) {
                                 targets[taken++] = target;
                             }
                         }
                         *list = FreshList<RecordArray>(targets, taken);
                     });
}

}  // namespace

void ApplyGeneratorProperties(const DbGenericGenerator& generator, DbObject* record) {
    if (!record) return;
    FieldsByName fields(record);
    // The single values of the plain kinds make nothing else: the template's
    // lists are read where they are.
    {
        const AtomArray& names = generator.IntegerPropertyName;
        const IntArray& values = generator.IntegerPropertyValue;
        for (int32_t i = 0, n = Paired(names.Count(), values.Count()); i < n; ++i) {
            if (int32_t* field = fields.OfKind<int32_t>(names[i], kTypeInteger)) *field = values[i];
        }
    }
    {
        const AtomArray& names = generator.FloatPropertyName;
        const FloatArray& values = generator.FloatPropertyValue;
        for (int32_t i = 0, n = Paired(names.Count(), values.Count()); i < n; ++i) {
            if (float* field = fields.OfKind<float>(names[i], kTypeFloat)) *field = values[i];
        }
    }
    {
        const AtomArray& names = generator.AtomPropertyName;
        const AtomArray& values = generator.AtomPropertyValue;
        for (int32_t i = 0, n = Paired(names.Count(), values.Count()); i < n; ++i) {
            if (Atom* field = fields.OfKind<Atom>(names[i], kTypeAtom)) *field = values[i];
        }
    }
    // References make records: shared copies of the template's lists, which
    // must stay as they are while they are read. Every id is resolved, whether
    // or not the record has a field to take it.
    if (generator.ReferencePropertyName.Count() > 0) {
        const AtomArray names = generator.ReferencePropertyName;
        const AtomArray values = generator.ReferencePropertyValue;
        for (int32_t i = 0, n = Paired(names.Count(), values.Count()); i < n; ++i) {
            if (DbObject* target = Resolve(values[i])) {
                if (DbObject** field = fields.OfKind<DbObject*>(names[i], kTypeReference)) {
                    *field = target;
                }
            }
        }
    }

    // The plain list passes make nothing else either. (The record, a live
    // record, is never the template itself, whose lists they read.)
    if (generator.LAtomPropertyName.Count() > 0) {
        ApplyPlainListPass(generator, "LAtomPropertyCount", generator.LAtomPropertyName,
                           generator.LAtomPropertyCount, generator.LAtomPropertyValues, kTypeAtoms,
                           fields);
    }
    if (generator.LFloatPropertyName.Count() > 0) {
        ApplyPlainListPass(generator, "LFloatPropertyCount", generator.LFloatPropertyName,
                           generator.LFloatPropertyCount, generator.LFloatPropertyValues,
                           kTypeFloats, fields);
    }
    if (generator.LIntegerPropertyName.Count() > 0) {
        ApplyPlainListPass(generator, "LIntegerPropertyCount", generator.LIntegerPropertyName,
                           generator.LIntegerPropertyCount, generator.LIntegerPropertyValues,
                           kTypeIntegers, fields);
    }
    if (generator.LReferencePropertyName.Count() > 0) {
        ApplyReferenceListPass(generator, generator.LReferencePropertyName,
                               generator.LReferencePropertyCount,
                               generator.LReferencePropertyValues, fields);
    }
}

AtomArray TemplateReferenceList(const DbGenericGenerator& generator, Atom field) {
    const AtomArray& values = generator.LReferencePropertyValues;
    AtomArray list;
    ForEachListEntry(generator, "LReferencePropertyCount", generator.LReferencePropertyName,
                     generator.LReferencePropertyCount, values.Count(),
                     [&](Atom name, const ElementRange& range) {
                         if (name != field) return;
                         list = FreshList<AtomArray>(
                             range.Count() > 0 ? values.Data() + range.first : nullptr,
                             range.Count());
                     });
    return list;
}

void GenerateGeneric(const DbGenericGenerator& generator, DbObject* record, int32_t, int32_t) {
    if (record) ApplyGeneratorProperties(generator, record);
}

void GenerateFromDefinition(DbGenerator& definition, DbObject* record, int32_t a, int32_t b) {
    definition.Generate(record, a, b);
}

bool IsCrowdRecord(const DbRoot* record) {
    return record && record->GetFamily().IsText("crowd");
}
