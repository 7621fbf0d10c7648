/*
 * Builds SavedField entries; a kind outside the known range gets way 0, the archive's own writes.
 */
#include "database/field_record_writer.h"

SavedField SavedField::Of(Atom name, int32_t kind, std::ptrdiff_t offset) {
    const int32_t way = kind > kTypeInvalid && kind < kTypeKindCount ? kind : 0;
    SavedField field{{}, name, kind, way, -1, offset};
    StoreInt32LE(field.header + 12, kind);
    return field;
}
