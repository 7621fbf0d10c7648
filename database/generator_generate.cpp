#include "database/generator_generate.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/db_generator.h"
#include "database/db_ops.h"
#include "database/db_schema.h"
#include "database/object_handle.h"
#include "database/record_body.h"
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

// The fields of a record class by name: a template sets many fields of each
// record it makes, and looking each up by name would search the class's field
// names again every time. The names are read only as far as the names asked
// for need (a template mostly sets a few fields of a record of a hundred),
// into a small open-addressing table from a name to the first field of that
// name. Every record class answers its fields from its schema, so the table
// belongs to the schema and lasts: the records of a class made after the
// first find the names read for those before, and a record costs neither a
// table of its own nor a read of the names again.
class SchemaFieldNames {
public:
    explicit SchemaFieldNames(const RecordSchema& schema)
        : schema_(schema), count_(schema.Count() > 0 ? schema.Count() : 0) {
        size_t size = 16;
        while (size < 2 * static_cast<size_t>(count_))
            size *= 2;
        slots_.resize(size);
        mask_ = static_cast<uint32_t>(size - 1);
    }

    // The row of the first field of the name; null when the class has none.
    const FieldRow* Find(Atom name) {
        Slot* slot = SlotOf(name.Value());
        if (slot->row) return slot->row;
        // Not among the names read so far: read on until it comes.
        while (read_ < count_) {
            const FieldRow* row = schema_.Row(read_++);
            if (!row) continue;
            const int32_t field = row->Name().Value();
            Slot* at = SlotOf(field);
            if (at->row) continue;  // a later field of a name already read
            at->name = field;
            at->row = row;
            if (field == name.Value()) return row;
        }
        return nullptr;
    }

private:
    struct Slot {
        int32_t name = 0;
        const FieldRow* row = nullptr;
    };

    // The slot of the name, or the empty slot where it would go.
    Slot* SlotOf(int32_t name) {
        uint32_t at = (static_cast<uint32_t>(name) * 0x9E3779B1u >> 7) & mask_;
        while (slots_[at].row && slots_[at].name != name)
            at = (at + 1) & mask_;
        return &slots_[at];
    }

    const RecordSchema& schema_;
    int32_t count_;
    int32_t read_ = 0;
    uint32_t mask_ = 0;
    std::vector<Slot> slots_;
};

// The name table of the schema, made when it is first asked for. Schemas are
// static tables that live as long as the program.
SchemaFieldNames& NamesOf(const RecordSchema& schema) {
    static std::unordered_map<const RecordSchema*, std::unique_ptr<SchemaFieldNames>> bySchema;
    // Records of one class often come one after another.
    static const RecordSchema* lastSchema = nullptr;
    static SchemaFieldNames* lastNames = nullptr;
    if (&schema == lastSchema) return *lastNames;
    std::unique_ptr<SchemaFieldNames>& names = bySchema[&schema];
    if (!names) names = std::make_unique<SchemaFieldNames>(schema);
    lastSchema = &schema;
    lastNames = names.get();
    return *names;
}

// The fields of the record being generated, by name: the views of the first
// field of each name, as GetProperty answers them.
class FieldsByName {
public:
    explicit FieldsByName(DbObject* record) : record_(record) {}

    TypedValue Get(Atom name) {
        if (!names_) names_ = &NamesOf(record_->FieldSchema());
        const FieldRow* row = names_->Find(name);
        return row ? TypedValue(row->kind, row->address(record_)) : TypedValue();
    }

    // The field of the name when it has that kind ({INVALID, null} otherwise).
    TypedValue OfKind(Atom name, int32_t kind) {
        const TypedValue field = Get(name);
        return field.kind == kind ? field : TypedValue();
    }

private:
    DbObject* record_;
    SchemaFieldNames* names_ = nullptr;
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
