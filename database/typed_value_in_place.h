#pragma once
// A value read from a record's contents seen in place (`size` bytes at
// `contents`, of a reading archive: Archive::ReadRecordsInPlace) when they
// begin with the whole value: an INTEGER, a FLOAT, an ATOM of the table, the
// none REFERENCE (-1) or an empty array (count 0); stored as TypedValue::Read
// stores it from that record (the bytes after the value are left, as
// EndRecord skips them). False, nothing changed, for anything else: the
// record is then read the general way (which also fails the way a damaged
// value fails). Inline: a load takes most of its million fields this way.

#include <cstdint>
#include <cstring>

#include "database/archive.h"
#include "database/typed_value.h"
#include "foundation/little_endian.h"

inline bool TakeValueInPlace(const TypedValue& value, const uint8_t* contents, int32_t size,
                             const Archive& archive) {
    void* const address = value.address;
    if (size < 4 || address == nullptr) return false;
    const int32_t word = LoadInt32LE(contents);
    switch (value.kind) {
        case kTypeInteger:
            *static_cast<int32_t*>(address) = word;
            return true;
        case kTypeFloat:
            std::memcpy(address, &word, sizeof word);
            return true;
        case kTypeAtom: {
            Atom atom;
            if (!archive.AtomAt(word, atom)) return false;
            *static_cast<Atom*>(address) = atom;
            return true;
        }
        case kTypeReference:
            if (word != -1) return false;
            *static_cast<DbObject**>(address) = nullptr;
            return true;
        default:
            break;
    }
    // An array: Read gives a fresh empty array for the count 0, the empty handle.
    if (word != 0) return false;
    switch (value.kind) {
        case kTypeIntegers:
            static_cast<IntArray*>(address)->Release();
            return true;
        case kTypeFloats:
            static_cast<FloatArray*>(address)->Release();
            return true;
        case kTypeAtoms:
            static_cast<AtomArray*>(address)->Release();
            return true;
        case kTypeReferences:
            static_cast<RecordArray*>(address)->Release();
            return true;
        default:
            return false;
    }
}
