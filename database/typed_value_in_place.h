#pragma once
// A value read from a record's contents seen in place (`size` bytes at
// `contents`, of a reading archive: Archive::ReadRecordsInPlace) when they
// begin with the whole value: an INTEGER, a FLOAT, an ATOM of the table, the
// none REFERENCE (-1) or an empty array (count 0); stored as TypedValue::Read
// stores it from that record (the bytes after the value are left, as
// EndRecord skips them). False, nothing changed, for anything else: the
// record is then read the general way (which also fails the way a damaged
// value fails). Inline: a load takes most of its million fields this way.
// TakeFieldInPlace also takes a record's reference and the arrays of plain words
// and atoms whole.

#include <cstdint>
#include <cstring>
#include <utility>

#include "database/archive.h"
#include "database/record_services.h"
#include "database/typed_value.h"
#include "foundation/little_endian.h"

namespace typed_value_in_place {

// A fresh array of `count` elements, each filled by `fill(slot, i)` (false:
// the array is dropped and nothing changed), that replaces the target.
template <typename Array, typename Fill>
bool TakeFreshArray(void* address, int32_t count, Fill fill) {
    Array fresh;
    fresh.ResetSizeForOverwrite(count);
    auto* slots = fresh.Data();
    for (int32_t i = 0; i < count; ++i) {
        if (!fill(slots[i], i)) return false;
    }
    *static_cast<Array*>(address) = std::move(fresh);
    return true;
}

}  // namespace typed_value_in_place

// An INTEGERS, FLOATS or ATOMS value of `count` > 0 elements whose words are
// the `size` bytes at `elements`: taken when they hold every element (and,
// for atoms, each index lies in the table), as TypedValue::Read reads it.
inline bool TakeArrayInPlace(const TypedValue& value, int32_t count, const uint8_t* elements,
                             int32_t size, const Archive& archive) {
    // Read bounds the count by the words left in the record the same way.
    if (count < 0 || count > size / 4) return false;
    using typed_value_in_place::TakeFreshArray;
    switch (value.kind) {
        case kTypeIntegers:
            return TakeFreshArray<IntArray>(value.address, count, [&](int32_t& slot, int32_t i) {
                slot = LoadInt32LE(elements + 4 * i);
                return true;
            });
        case kTypeFloats:
            return TakeFreshArray<FloatArray>(value.address, count, [&](float& slot, int32_t i) {
                const int32_t word = LoadInt32LE(elements + 4 * i);
                std::memcpy(&slot, &word, sizeof word);
                return true;
            });
        case kTypeAtoms:
            return TakeFreshArray<AtomArray>(value.address, count, [&](Atom& slot, int32_t i) {
                return archive.AtomAt(LoadInt32LE(elements + 4 * i), slot);
            });
        default:
            return false;
    }
}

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

// A record field's value in place: what TakeValueInPlace takes, a REFERENCE
// to a record (found or made through the record services), and an INTEGERS,
// FLOATS or ATOMS array of any count whose elements all lie in the record
// (each atom index in the table), stored as TypedValue::Read stores it: a
// fresh array of the elements.
inline bool TakeFieldInPlace(const TypedValue& value, const uint8_t* contents, int32_t size,
                             const Archive& archive) {
    if (size < 4 || value.address == nullptr) return false;
    const int32_t word = LoadInt32LE(contents);
    switch (value.kind) {
        case kTypeReference: {
            // A record's number and id: found or made as TypedValue::Read finds
            // or makes it. None found fails there; here the record is left to
            // that read (which asks again and fails the same way).
            if (word < 0 || size < 8) break;
            Atom id;
            if (!archive.AtomAt(LoadInt32LE(contents + 4), id)) return false;
            const auto& findOrCreate = GetRecordServices().findOrCreate;
            DbObject* record = findOrCreate ? findOrCreate(id, word) : nullptr;
            if (!record) return false;
            *static_cast<DbObject**>(value.address) = record;
            return true;
        }
        case kTypeIntegers:
        case kTypeFloats:
        case kTypeAtoms:
            if (word != 0) return TakeArrayInPlace(value, word, contents + 4, size - 4, archive);
            break;
        default:
            break;
    }
    return TakeValueInPlace(value, contents, size, archive);
}
