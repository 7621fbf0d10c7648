#include "database/generator_generate.h"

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

// One single-value pass: names and values paired by position, as far as both go.
// The lists are shared copies of the template's (see ApplyGeneratorProperties).
template <typename Values, typename Set>
void ApplyPairs(const AtomArray names, const Values values, Set set) {
    for (int32_t i = 0, n = Paired(names.Count(), values.Count()); i < n; ++i)
        set(names[i], values[i]);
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

// One list pass. `names`, `counts` and `values` are the template's lists
// (shared handles, so that the template's own arrays are only read); `field`
// answers the record's field of the pass's kind for a name (null when the
// record has none of that kind); `take` turns element k of `values` into an
// element of the new list and answers false to leave it out.
template <typename Array, typename Values, typename FieldOf, typename Take>
void ApplyListPass(const DbRoot& generator, const char* countField, const AtomArray names,
                   const IntArray counts, const Values values, FieldOf field, Take take) {
    const int32_t n = Paired(names.Count(), counts.Count());
    const int64_t available = values.Count();
    int64_t offset = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t count = CappedCount(generator, countField, counts[i]);
        if (count != 0) {
            if (Array* list = field(names[i])) {
                // A new block rather than emptying the old one in place: the
                // old block may be shared with another record's list.
                // Sized once for the values there are (the block and its
                // storage in one allocation), then cut to those taken; an
                // empty block when there are none.
                Array fresh;
                const int64_t first = offset < 0 ? 0 : offset;
                int64_t end = offset + count;
                if (end > available) end = available;
                if (end <= first) fresh.Resize(0);
                if (end > first) {
                    fresh.ResetSize(static_cast<int>(end - first));
                    int taken = 0;
                    for (int64_t k = first; k < end; ++k) {
                        typename Array::value_type element{};
                        if (take(values[static_cast<int>(k)], element)) fresh[taken++] = element;
                    }
                    fresh.Resize(taken);
                }
                *list = std::move(fresh);
            }
        }
        offset += count;
    }
}

// The fields of the record being generated, by name: the views of the first
// field of each name, as GetProperty answers them, found through the class's
// field table (a template sets many fields of each record it makes).
class FieldsByName {
public:
    explicit FieldsByName(DbObject* record) : record_(record) {}

    TypedValue Get(Atom name) {
        if (!fields_) fields_ = &SchemaFieldsOf(record_->FieldSchema());
        const int32_t index = fields_->First(name);
        if (index < 0) return TypedValue();
        const FieldRow& row = fields_->Row(index);
        return TypedValue(row.kind, row.address(record_));
    }

    // The field of the name when it has that kind ({INVALID, null} otherwise).
    TypedValue OfKind(Atom name, int32_t kind) {
        const TypedValue field = Get(name);
        return field.kind == kind ? field : TypedValue();
    }

private:
    DbObject* record_;
    const SchemaFields* fields_ = nullptr;
};

template <typename T>
bool Copy(const T& value, T& out) {
    out = value;
    return true;
}

}  // namespace

void ApplyGeneratorProperties(const DbGenericGenerator& generator, DbObject* record) {
    if (!record) return;
    FieldsByName fields(record);
    // Shared copies of the template's lists: generation may make other records
    // (references), and the lists must stay as they are while they are read.
    ApplyPairs(generator.IntegerPropertyName, generator.IntegerPropertyValue,
               [&fields](Atom name, int32_t value) {
                   if (int32_t* field = fields.OfKind(name, kTypeInteger).AsInteger()) {
                       *field = value;
                   }
               });
    ApplyPairs(generator.FloatPropertyName, generator.FloatPropertyValue,
               [&fields](Atom name, float value) {
                   if (float* field = fields.OfKind(name, kTypeFloat).AsFloat()) *field = value;
               });
    ApplyPairs(generator.AtomPropertyName, generator.AtomPropertyValue,
               [&fields](Atom name, Atom value) {
                   if (Atom* field = fields.OfKind(name, kTypeAtom).AsAtom()) *field = value;
               });
    ApplyPairs(generator.ReferencePropertyName, generator.ReferencePropertyValue,
               [&fields](Atom name, Atom id) {
                   if (DbObject* target = Resolve(id)) {
                       if (DbObject** field = fields.OfKind(name, kTypeReference).AsReference()) {
                           *field = target;
                       }
                   }
               });

    ApplyListPass<AtomArray>(
        generator, "LAtomPropertyCount", generator.LAtomPropertyName, generator.LAtomPropertyCount,
        generator.LAtomPropertyValues, [&fields](Atom name) { return fields.Get(name).AsAtoms(); },
        Copy<Atom>);
    ApplyListPass<FloatArray>(
        generator, "LFloatPropertyCount", generator.LFloatPropertyName,
        generator.LFloatPropertyCount, generator.LFloatPropertyValues,
        [&fields](Atom name) { return fields.Get(name).AsFloats(); }, Copy<float>);
    ApplyListPass<IntArray>(
        generator, "LIntegerPropertyCount", generator.LIntegerPropertyName,
        generator.LIntegerPropertyCount, generator.LIntegerPropertyValues,
        [&fields](Atom name) { return fields.Get(name).AsIntegers(); }, Copy<int32_t>);
    ApplyListPass<RecordArray>(
        generator, "LReferencePropertyCount", generator.LReferencePropertyName,
        generator.LReferencePropertyCount, generator.LReferencePropertyValues,
        [&fields](Atom name) { return fields.Get(name).AsReferences(); },
        [](Atom id, DbObject*& out) {
            out = Resolve(id);
            return out != nullptr;
        });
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
