#include "database/schema_fields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "database/db_root.h"
#include "foundation/shared_array.h"

const SchemaFields& schema_fields_detail::SchemaFieldsFromMap(const RecordSchema& schema) {
    static std::unordered_map<const RecordSchema*, SchemaFields> bySchema;
    const auto at = bySchema.try_emplace(&schema, schema).first;
    RecentPlaceOf(schema) = {&schema, &at->second};
    return at->second;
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

const SchemaFields& PrefetchRecordFields(DbRoot* record) {
    const SchemaFields& fields = SchemaFieldsOf(record->FieldSchema());
    PrefetchBytes(record, std::max(sizeof(DbRoot), fields.FieldsEnd(record)));
    return fields;
}

void PrefetchRecordArrays(DbRoot* record, const SchemaFields& fields) {
    // An array field is one pointer to its block (null when empty).
    static_assert(sizeof(RecordArray) == sizeof(void*) && sizeof(AtomArray) == sizeof(void*));
    const char* body = reinterpret_cast<const char*>(record);
    for (const ptrdiff_t offset : fields.ArrayOffsets(record)) {
        const void* block = nullptr;
        std::memcpy(&block, body + offset, sizeof block);
        if (block) __builtin_prefetch(block, 0);
    }
}
