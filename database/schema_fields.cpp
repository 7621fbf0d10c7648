#include "database/schema_fields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "database/db_root.h"
#include "foundation/shared_array.h"

const SchemaFields& SchemaFieldsOf(const RecordSchema& schema) {
    static std::unordered_map<const RecordSchema*, SchemaFields> bySchema;
    return bySchema.try_emplace(&schema, schema).first->second;
}

void SchemaFields::TellPlacesOnce(DbRoot* record) const {
    placed_ = true;
    places_.reserve(rows_.size() + 1);
    for (int32_t i = 0; i < Count(); ++i) {
        const FieldRow& row = Row(i);
        const ptrdiff_t offset =
            static_cast<char*>(row.address(record)) - reinterpret_cast<char*>(record);
        const Place place{row.Name(), row.kind, row.definition, First(row.Name()) == i, offset};
        places_.push_back(place);
        if (row.kind == kTypeInteger || row.kind == kTypeFloat) numberOffsets_.push_back(offset);
        if (IsArrayKind(row.kind)) arrayOffsets_.push_back(offset);
        fieldsEnd_ = std::max(fieldsEnd_, static_cast<size_t>(offset) + sizeof(void*));
        if (row.kind == kTypeReference || row.kind == kTypeReferences)
            referencePlaces_.push_back(place);
        const uint64_t key = place.firstOfName ? LoadKey(place.name, place.kind) : kNoLoadKey;
        fullLoadKeys_.push_back(key);
        stateLoadKeys_.push_back(place.definition ? kNoLoadKey : key);
    }
    places_.push_back({Atom(), kTypeInvalid, false, false, 0});
    fullLoadKeys_.push_back(kNoLoadKey);
    stateLoadKeys_.push_back(kNoLoadKey);
}

// The walk's second step: every line of the record's fields, which the third
// step and the save then read. SaveSlot/50000: the three steps together 15 %
// faster than a plain loop (86 / 97 ms; 14 % in a second run); without this
// step alone 6 % slower (ten pairs): the steps each fetch what the next reads.
const SchemaFields& FetchFields(DbRoot* record) {
    const SchemaFields& fields = SchemaFieldsOf(record->FieldSchema());
    constexpr uintptr_t kLine = 64;
    const auto first = reinterpret_cast<uintptr_t>(record) & ~(kLine - 1);
    const uintptr_t end =
        reinterpret_cast<uintptr_t>(record) + std::max(sizeof(DbRoot), fields.FieldsEnd(record));
    for (uintptr_t line = first; line < end; line += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
    return fields;
}

// The walk's third step: the first line of each list's block. SaveSlot/50000:
// the three steps together 15 % faster than a plain loop (above); without this
// step alone 3 % slower (ten pairs).
void FetchArrays(DbRoot* record, const SchemaFields& fields) {
    // An array field is one pointer to its block (null when empty).
    static_assert(sizeof(RecordArray) == sizeof(void*) && sizeof(AtomArray) == sizeof(void*));
    const char* body = reinterpret_cast<const char*>(record);
    for (const ptrdiff_t offset : fields.ArrayOffsets(record)) {
        const void* block = nullptr;
        std::memcpy(&block, body + offset, sizeof block);
        if (block) __builtin_prefetch(block, 0);
    }
}
