#include "database/schema_fields.h"

#include <cstdint>
#include <unordered_map>

const SchemaFields& SchemaFieldsOf(const RecordSchema& schema) {
    static std::unordered_map<const RecordSchema*, SchemaFields> bySchema;
    // The tables of the schemas asked for lately, each in the place of its
    // schema's address: records of a few classes come in turn (a location,
    // its characters, their items), and most asks are answered here without a
    // look-up in the map.
    struct Recent {
        const RecordSchema* schema;
        const SchemaFields* fields;
    };
    constexpr uintptr_t kRecentCount = 16;
    static Recent recent[kRecentCount] = {};
    const auto address = reinterpret_cast<uintptr_t>(&schema);
    Recent& place = recent[(address >> 4 ^ address >> 9) & (kRecentCount - 1)];
    if (place.schema == &schema) return *place.fields;
    const auto at = bySchema.try_emplace(&schema, schema).first;
    place = {&schema, &at->second};
    return at->second;
}
