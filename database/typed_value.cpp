/*
 * Carries out the operations of a typed view, which pairs a kind with the address of a value held
 * elsewhere. The methods, AssignSameKind apart, check the address and then switch on the kind,
 * using the As accessors to reach the value. The conversions read a view as a single scalar or
 * record; Assign uses them for its scalar targets, while Read and Write move the value through an
 * archive in matching forms. The methods are const because they change the value behind the
 * address, not the view. Without an address, conversions give defaults, and changes and archive
 * calls do nothing.
 */
#include "database/typed_value.h"

#include "foundation/float_to_int.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "database/archive.h"
#include "database/db_ops.h"
#include "database/db_root.h"
#include "foundation/shared_string.h"

namespace {

// Indexed by kind, so the order must follow the kind constants.
const char* const kKindNames[kTypeKindCount] = {
    "INVALID", "INTEGER", "FLOAT", "ATOM", "REFERENCE", "INTEGERS", "FLOATS", "ATOMS", "REFERENCES",
};

// A private copy of the source's elements in the target (see TypedValue::Assign).
template <typename Array>
void AssignArray(Array& target, const Array& source) {
    if (target.SharesWith(source)) {
        // Copying a shared block onto itself would change nothing; the target has to be split off
        // so that later writes to it do not show in the source.
        target.MakeUnique();
        return;
    }
    if (source.IsNull()) {
        // A null source gives a null target, not an array of no elements, since ToBool asks
        // whether the handle is null.
        target.Release();
        return;
    }
    // Filled apart and moved in at the end, so other arrays sharing the target's old block keep
    // their elements.
    Array fresh;
    const int n = source.Count();
    fresh.Resize(n);
    for (int i = 0; i < n; ++i)
        fresh[i] = source[i];
    target = std::move(fresh);
}

bool WriteFloat(Archive& archive, float value) {
    int32_t word;
    // Copies the bits, not the number, so negative zero and NaN keep their exact form; 1.0f is
    // stored as 1065353216.
    std::memcpy(&word, &value, sizeof word);
    return archive.WriteInt32(word);
}

bool ReadFloat(Archive& archive, float& value) {
    int32_t word = 0;
    if (!archive.ReadInt32(word)) return false;
    std::memcpy(&value, &word, sizeof value);
    return true;
}

bool WriteReference(Archive& archive, const DbObject* record) {
    // Null is the single word -1; a record is its number followed by its id atom. ReadReference
    // takes them in that order, and neither side has an id after a negative number.
    if (!record) return archive.WriteInt32(-1);
    if (!archive.WriteInt32(record->Number())) return false;
    if (record->Number() < 0) return true;
    return archive.WriteAtom(record->Id());
}

bool ReadReference(Archive& archive, DbObject*& out) {
    out = nullptr;
    int32_t number = 0;
    if (!archive.ReadInt32(number)) return false;
    // -1 is the stored null reference; any other negative number is damage.
    if (number == -1) return true;
    if (number < 0) return false;
    Atom id;
    if (!archive.ReadAtom(id)) return false;
    out = FindOrCreateStoredReference(id, number);
    return out != nullptr;
}

// Every stored element takes at least four bytes, so a count is checked
// against what the record still holds before anything is allocated.
bool ReadCount(Archive& archive, int32_t& count) {
    count = 0;
    if (!archive.ReadInt32(count)) return false;
    if (count < 0) return false;
    // With 43 bytes left a count of 10 passes and 11 fails. The limit also keeps count * 4 within
    // the bytes left in the bulk reads.
    return count <= archive.BytesLeft() / 4;
}

// Reads an array's count and replaces the target by a fresh array of that
// many elements: a fresh block, so that arrays sharing the old one are not
// disturbed.
template <typename Array>
bool ReadFreshArray(Archive& archive, Array& target, int32_t& count) {
    if (!ReadCount(archive, count)) return false;
    // The target is replaced once the count is accepted, so a bad count leaves it as it was, while
    // a failure in the elements leaves the new array in place, perhaps partly filled.
    Array fresh(count);
    target = std::move(fresh);
    return true;
}

// Serves elements of uneven size: a null reference takes one word, others a number and an atom, so
// they cannot be read in one block.
template <typename Array, typename ReadOne>
bool ReadArray(Archive& archive, Array& target, ReadOne readOne) {
    int32_t count = 0;
    if (!ReadFreshArray(archive, target, count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!readOne(target[i])) return false;
    }
    return true;
}

// The three arrays of plain words read their elements in one step each (as
// reading them one at a time would).
bool ReadIntegers(Archive& archive, IntArray& target) {
    int32_t count = 0;
    if (!ReadFreshArray(archive, target, count)) return false;
    return archive.ReadInt32s(target.Data(), count);
}

bool ReadFloats(Archive& archive, FloatArray& target) {
    int32_t count = 0;
    if (!ReadFreshArray(archive, target, count)) return false;
    // The file holds each float's bits as a little-endian int32: on a
    // little-endian machine those are the floats' own bytes.
    static_assert(sizeof(float) == sizeof(int32_t));
    if constexpr (std::endian::native == std::endian::little) {
        return count == 0 ||
               archive.ReadBytes(reinterpret_cast<uint8_t*>(target.Data()), count * 4);
    }
    // Elsewhere through a small buffer of words.
    constexpr int32_t kChunk = 256;
    int32_t words[kChunk];
    // 600 floats go in steps of 256, 256 and 88.
    for (int32_t done = 0; done < count;) {
        const int32_t step = count - done < kChunk ? count - done : kChunk;
        if (!archive.ReadInt32s(words, step)) return false;
        std::memcpy(target.Data() + done, words, static_cast<size_t>(step) * sizeof(float));
        done += step;
    }
    return true;
}

bool ReadAtoms(Archive& archive, AtomArray& target) {
    int32_t count = 0;
    if (!ReadFreshArray(archive, target, count)) return false;
    return archive.ReadAtoms(target.Data(), count);
}

template <typename Array, typename WriteOne>
bool WriteArray(Archive& archive, const Array& source, WriteOne writeOne) {
    const int32_t count = source.Count();
    if (!archive.WriteInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!writeOne(source[i])) return false;
    }
    return true;
}

// An INTEGERS or FLOATS array: its count, then its elements as 4-byte
// little-endian words in one step (the bytes element-by-element writes give).
template <typename Array>
bool WriteWordArray(Archive& archive, const Array& source) {
    static_assert(sizeof(source[0]) == 4);
    const int32_t count = source.Count();
    if (!archive.WriteInt32(count)) return false;
    if (count == 0) return true;
    // Past 2 GiB the body cannot hold it (the element writes would fail too).
    if (count > INT32_MAX / 4) return false;
    if constexpr (std::endian::native == std::endian::little) {
        return archive.WriteRaw(source.Data(), count * 4);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            int32_t word;
            std::memcpy(&word, &source[i], sizeof word);
            if (!archive.WriteInt32(word)) return false;
        }
        return true;
    }
}

}  // namespace

const char* TypedKindName(int32_t kind) {
    // A kind outside the table is named INVALID instead of indexing past either end.
    if (kind < 0 || kind >= kTypeKindCount) return kKindNames[kTypeInvalid];
    return kKindNames[kind];
}

void TypedValue::Reset() const {
    if (!address) return;
    switch (kind) {
        case kTypeInteger:
            *AsInteger() = 0;
            break;
        case kTypeFloat:
            *AsFloat() = 0.0f;
            break;
        case kTypeAtom:
            *AsAtom() = Atom();
            break;
        case kTypeReference:
            *AsReference() = nullptr;
            break;
        case kTypeIntegers:
            // Drops the handle instead of zeroing elements, so arrays sharing the block are
            // untouched and ToBool turns false.
            AsIntegers()->Release();
            break;
        case kTypeFloats:
            AsFloats()->Release();
            break;
        case kTypeAtoms:
            AsAtoms()->Release();
            break;
        case kTypeReferences:
            AsReferences()->Release();
            break;
        default:
            break;
    }
}

bool TypedValue::ToBool() const {
    if (!address) return false;
    switch (kind) {
        case kTypeInteger:
            return *AsInteger() != 0;
        case kTypeFloat: {
            const float v = *AsFloat();
            // False for both zeros and for NaN, which compares false either way; v != 0.0f would
            // be true for NaN.
            return v < 0.0f || v > 0.0f;
        }
        case kTypeAtom:
            return AsAtom()->IsValid();
        case kTypeReference:
            return *AsReference() != nullptr;
        case kTypeIntegers:
            // Tests the handle alone: an array holding nothing but zeros is still true.
            return !AsIntegers()->IsNull();
        case kTypeFloats:
            return !AsFloats()->IsNull();
        case kTypeAtoms:
            return !AsAtoms()->IsNull();
        case kTypeReferences:
            return !AsReferences()->IsNull();
        default:
            return false;
    }
}

float TypedValue::ToFloat() const {
    if (!address) return 0.0f;
    switch (kind) {
        case kTypeInteger:
            // Whole numbers beyond 16777216 may be rounded: 16777217 becomes 16777216.
            return static_cast<float>(*AsInteger());
        case kTypeFloat:
            return *AsFloat();
        case kTypeAtom:
            // Gives presence, not content: the atom "12" becomes 1, not 12. ToInt does the same.
            return AsAtom()->IsValid() ? 1.0f : 0.0f;
        case kTypeReference:
            return *AsReference() ? 1.0f : 0.0f;
        default:
            return 0.0f;
    }
}

int32_t TypedValue::ToInt() const {
    if (!address) return 0;
    switch (kind) {
        case kTypeInteger:
            return *AsInteger();
        case kTypeFloat:
            // In C++ a plain cast is undefined for NaN and for values outside int32, so the
            // conversion is left to the helper.
            return FloatToInt(*AsFloat());
        case kTypeAtom:
            return AsAtom()->IsValid() ? 1 : 0;
        case kTypeReference:
            return *AsReference() ? 1 : 0;
        default:
            return 0;
    }
}

Atom TypedValue::ToAtom() const {
    if (!address) return Atom();
    switch (kind) {
        case kTypeInteger:
            // The decimal text becomes the atom, so 42 gives the atom "42".
            return AtomTable::InternString(SharedString::FromInt(*AsInteger()));
        case kTypeFloat:
            return AtomTable::InternString(SharedString::FromFloat(*AsFloat()));
        case kTypeAtom:
            return *AsAtom();
        case kTypeReference: {
            const DbObject* record = *AsReference();
            return record ? record->Id() : Atom();
        }
        default:
            return Atom();
    }
}

DbObject* TypedValue::ToReference() const {
    if (!address) return nullptr;
    switch (kind) {
        case kTypeAtom:
            return DbFindObject(*AsAtom(), 0);
        case kTypeReference:
            return *AsReference();
        case kTypeAtoms: {
            const AtomArray& atoms = *AsAtoms();
            // Only the first element counts, and an empty array gives null.
            return atoms.Count() > 0 ? DbFindObject(atoms[0], 0) : nullptr;
        }
        case kTypeReferences: {
            const RecordArray& records = *AsReferences();
            return records.Count() > 0 ? records[0] : nullptr;
        }
        default:
            return nullptr;
    }
}

void TypedValue::Assign(const TypedValue& source) const {
    if (!address) return;
    switch (kind) {
        // The target's kind decides which conversion runs: a FLOAT target takes 3 as 3.0, an ATOM
        // target takes a record's id. A source that cannot convert, or has no address, stores the
        // default, so the old value is lost.
        case kTypeInteger:
            *AsInteger() = source.ToInt();
            break;
        case kTypeFloat:
            *AsFloat() = source.ToFloat();
            break;
        case kTypeAtom:
            *AsAtom() = source.ToAtom();
            break;
        case kTypeReference:
            *AsReference() = source.ToReference();
            break;
        case kTypeIntegers:
            // Arrays are not converted: when the source yields no such array, the target keeps its
            // own.
            if (auto* from = source.AsIntegers()) AssignArray(*AsIntegers(), *from);
            break;
        case kTypeFloats:
            if (auto* from = source.AsFloats()) AssignArray(*AsFloats(), *from);
            break;
        case kTypeAtoms:
            if (auto* from = source.AsAtoms()) AssignArray(*AsAtoms(), *from);
            break;
        case kTypeReferences:
            if (auto* from = source.AsReferences()) AssignArray(*AsReferences(), *from);
            break;
        default:
            break;
    }
}

void TypedValue::AssignSameKind(const TypedValue& source) const {
    // Assign would overwrite a number, atom or reference with its default if the source had no
    // address; this check keeps the target as it is.
    if (kind == source.kind && source.address) Assign(source);
}

bool TypedValue::Read(Archive& archive) const {
    // A wrong direction counts as success, so code can call Read and Write one after the other on
    // one archive and just the fitting one acts.
    if (!address || archive.IsWriting()) return true;
    switch (kind) {
        case kTypeInteger:
            return archive.ReadInt32(*AsInteger());
        case kTypeFloat:
            return ReadFloat(archive, *AsFloat());
        case kTypeAtom:
            return archive.ReadAtom(*AsAtom());
        case kTypeReference:
            return ReadReference(archive, *AsReference());
        case kTypeIntegers:
            return ReadIntegers(archive, *AsIntegers());
        case kTypeFloats:
            return ReadFloats(archive, *AsFloats());
        case kTypeAtoms:
            return ReadAtoms(archive, *AsAtoms());
        case kTypeReferences:
            return ReadArray(archive, *AsReferences(),
                             [&](DbObject*& v) { return ReadReference(archive, v); });
        default:
            return true;
    }
}

bool TypedValue::Write(Archive& archive) const {
    if (!address || !archive.IsWriting()) return true;
    // The kind itself is not stored, so the view that reads the value back must have the same
    // kind, or the bytes are taken for something else.
    switch (kind) {
        case kTypeInteger:
            return archive.WriteInt32(*AsInteger());
        case kTypeFloat:
            return WriteFloat(archive, *AsFloat());
        case kTypeAtom:
            return archive.WriteAtom(*AsAtom());
        case kTypeReference:
            return WriteReference(archive, *AsReference());
        case kTypeIntegers:
            return WriteWordArray(archive, *AsIntegers());
        case kTypeFloats:
            return WriteWordArray(archive, *AsFloats());
        case kTypeAtoms:
            return WriteArray(archive, *AsAtoms(), [&](Atom v) { return archive.WriteAtom(v); });
        case kTypeReferences:
            return WriteArray(archive, *AsReferences(),
                              [&](const DbObject* v) { return WriteReference(archive, v); });
        default:
            // An INVALID view writes no bytes, just as Read takes none.
            return true;
    }
}
