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
#include "database/db_ops.h"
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

// A REFERENCES value of `count` > 0 elements whose stored references (a
// number, and after a number of 0 or more its id's table index) are the
// `size` bytes at `elements`: taken when every one lies there whole, with
// each number -1 or more and each index in the table, and every record named
// is found or made. As TypedValue::Read reads it: a fresh array of the count
// replaces the target first, and each element is found or made in turn into
// its slot of the target, so that what the making of a record sees of this
// field is what it sees there. The bytes are checked whole before any record
// is asked for: a value that Read fails on its bytes asks for none here. Only
// a record that is not found or made fails after records were asked for;
// Read then asks again, finds those found before it and fails the same way.
inline bool TakeReferencesInPlace(const TypedValue& value, int32_t count, const uint8_t* elements,
                                  int32_t size, const Archive& archive) {
    // Read bounds the count by the words left in the record the same way.
    if (count < 0 || count > size / 4) return false;
    int32_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (size - at < 4) return false;
        const int32_t number = LoadInt32LE(elements + at);
        at += 4;
        if (number == -1) continue;
        if (number < 0 || size - at < 4) return false;
        Atom id;
        if (!archive.AtomAt(LoadInt32LE(elements + at), id)) return false;
        at += 4;
    }
    RecordArray& target = *static_cast<RecordArray*>(value.address);
    target = RecordArray(count);
    at = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The slot as Read takes it: before its record is asked for.
        DbObject*& slot = target[i];
        slot = nullptr;
        const int32_t number = LoadInt32LE(elements + at);
        at += 4;
        if (number == -1) continue;
        Atom id;
        archive.AtomAt(LoadInt32LE(elements + at), id);
        at += 4;
        slot = FindOrCreateStoredReference(id, number);
        if (!slot) return false;
    }
    return true;
}

// A record field's value in place: what TakeValueInPlace takes, a REFERENCE
// to a record (found or made, FindOrCreateStoredReference), an INTEGERS,
// FLOATS or ATOMS array of any count whose elements all lie in the record
// (each atom index in the table), stored as TypedValue::Read stores it: a
// fresh array of the elements, and a REFERENCES array as
// TakeReferencesInPlace takes it.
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
            DbObject* record = FindOrCreateStoredReference(id, word);
            if (!record) return false;
            *static_cast<DbObject**>(value.address) = record;
            return true;
        }
        case kTypeIntegers:
        case kTypeFloats:
        case kTypeAtoms:
            if (word != 0) return TakeArrayInPlace(value, word, contents + 4, size - 4, archive);
            break;
        case kTypeReferences:
            if (word != 0)
                return TakeReferencesInPlace(value, word, contents + 4, size - 4, archive);
            break;
        default:
            break;
    }
    return TakeValueInPlace(value, contents, size, archive);
}
