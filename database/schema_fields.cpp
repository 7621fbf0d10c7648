#include "database/schema_fields.h"

#include <unordered_map>

const SchemaFields& SchemaFieldsOf(const RecordSchema& schema) {
    static std::unordered_map<const RecordSchema*, SchemaFields> bySchema;
    // Records of one class often come one after another.
    static const RecordSchema* lastSchema = nullptr;
    static const SchemaFields* lastFields = nullptr;
    if (&schema == lastSchema) return *lastFields;
    const auto at = bySchema.try_emplace(&schema, schema).first;
    lastSchema = &schema;
    lastFields = &at->second;
    return at->second;
}
