#pragma once
// TypedValue: an untyped view {kind, address} of one stored value: a record
// field, a variable of a VarBlock, a script property bound by a world object.
// The view owns nothing and is copied by value; it knows how to reset, convert,
// assign, read and write the value it looks at. Conversions never fail: a kind
// without a sensible conversion gives the neutral value of the target
// (0, 0.0, -1, null).

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"

class Archive;
class DbObject;

// Arrays of record pointers (the storage of a REFERENCES value); new slots are null.
using RecordArray = SharedArray<DbObject*, 8>;

// The value kinds. Stored as int32 so that a bad kind read from data stays a
// kind the view answers neutrally instead of an out-of-range enumerator.
enum TypedKind : int32_t {
    kTypeInvalid = 0,
    kTypeInteger = 1,     // int32_t
    kTypeFloat = 2,       // float
    kTypeAtom = 3,        // Atom
    kTypeReference = 4,   // DbObject* (null = none)
    kTypeIntegers = 5,    // IntArray
    kTypeFloats = 6,      // FloatArray
    kTypeAtoms = 7,       // AtomArray
    kTypeReferences = 8,  // RecordArray
};
inline constexpr int32_t kTypeKindCount = 9;

// The storage type of each kind, for compile-time checks of field tables.
template <int32_t Kind>
struct TypedStorage;
template <>
struct TypedStorage<kTypeInteger> {
    using type = int32_t;
};
template <>
struct TypedStorage<kTypeFloat> {
    using type = float;
};
template <>
struct TypedStorage<kTypeAtom> {
    using type = Atom;
};
template <>
struct TypedStorage<kTypeReference> {
    using type = DbObject*;
};
template <>
struct TypedStorage<kTypeIntegers> {
    using type = IntArray;
};
template <>
struct TypedStorage<kTypeFloats> {
    using type = FloatArray;
};
template <>
struct TypedStorage<kTypeAtoms> {
    using type = AtomArray;
};
template <>
struct TypedStorage<kTypeReferences> {
    using type = RecordArray;
};

// True for the four array kinds.
constexpr bool IsArrayKind(int32_t kind) {
    return kind >= kTypeIntegers && kind <= kTypeReferences;
}

// The printed name of a kind: "INVALID", "INTEGER", "FLOAT", "ATOM", "REFERENCE",
// "INTEGERS", "FLOATS", "ATOMS", "REFERENCES"; "INVALID" for a kind outside 0..8.
const char* TypedKindName(int32_t kind);

struct TypedValue {
    int32_t kind = kTypeInvalid;
    void* address = nullptr;

    constexpr TypedValue() = default;
    constexpr TypedValue(int32_t k, void* a) : kind(k), address(a) {}

    // Views of a member (world objects bind their script properties this way).
    static TypedValue BindInteger(int32_t* value) { return {kTypeInteger, value}; }
    static TypedValue BindFloat(float* value) { return {kTypeFloat, value}; }
    static TypedValue BindAtom(Atom* value) { return {kTypeAtom, value}; }
    static TypedValue BindReference(DbObject** value) { return {kTypeReference, value}; }
    static TypedValue BindIntegers(IntArray* value) { return {kTypeIntegers, value}; }
    static TypedValue BindFloats(FloatArray* value) { return {kTypeFloats, value}; }
    static TypedValue BindAtoms(AtomArray* value) { return {kTypeAtoms, value}; }
    static TypedValue BindReferences(RecordArray* value) { return {kTypeReferences, value}; }

    // True when the view has a known kind (1..8) and an address.
    bool IsValid() const {
        return kind > kTypeInvalid && kind < kTypeKindCount && address != nullptr;
    }

    // Typed access; null when the view is of another kind (or has no address).
    int32_t* AsInteger() const { return As<int32_t>(kTypeInteger); }
    float* AsFloat() const { return As<float>(kTypeFloat); }
    Atom* AsAtom() const { return As<Atom>(kTypeAtom); }
    DbObject** AsReference() const { return As<DbObject*>(kTypeReference); }
    IntArray* AsIntegers() const { return As<IntArray>(kTypeIntegers); }
    FloatArray* AsFloats() const { return As<FloatArray>(kTypeFloats); }
    AtomArray* AsAtoms() const { return As<AtomArray>(kTypeAtoms); }
    RecordArray* AsReferences() const { return As<RecordArray>(kTypeReferences); }

    // INTEGER, FLOAT, REFERENCE become 0, 0.0, null; ATOM -1; the array kinds
    // the empty handle. Other kinds: nothing.
    void Reset() const;

    // INTEGER != 0; FLOAT < 0 or > 0 (NaN is false); ATOM >= 0; REFERENCE not
    // null; an array kind: the handle is not the empty handle (a block without
    // elements still counts). Other kinds: false.
    bool ToBool() const;
    // INTEGER converted; FLOAT itself; ATOM and REFERENCE 1.0 / 0.0; others 0.0.
    float ToFloat() const;
    // INTEGER itself; FLOAT truncated toward zero (saturated at the int32
    // range, NaN gives 0); ATOM and REFERENCE 1 / 0; others 0.
    int32_t ToInt() const;
    // INTEGER: the atom of "%i"; FLOAT: the atom of "%f"; ATOM itself;
    // REFERENCE: the record's id (-1 for null); others -1.
    Atom ToAtom() const;
    // ATOM: the live record (atom, 0); REFERENCE itself; ATOMS: the live record
    // of the first element; REFERENCES: the first element; others null.
    DbObject* ToReference() const;

    // Stores the source's value converted to this view's kind. An array kind
    // takes an array of the same kind only: the target gets a private copy of
    // the source's elements (only made unique when both already share one
    // block); a source of another kind leaves the target unchanged.
    void Assign(const TypedValue& source) const;
    // Assign when both views have the same kind; nothing otherwise.
    void AssignSameKind(const TypedValue& source) const;

    // The value's form in an archive body. True on success, false at the first
    // failed primitive. Reading an array bounds its stored count by the bytes
    // that remain in the record; a negative count fails. A reference is found
    // or made through the registry (id, number); reading fails when that gives
    // nothing or the atom index lies outside the file's atom table.
    bool Read(Archive& archive) const;
    bool Write(Archive& archive) const;

private:
    template <typename T>
    T* As(int32_t wanted) const {
        return kind == wanted ? static_cast<T*>(address) : nullptr;
    }
};

// An array of argument views (granule 8; new slots are {INVALID, null}).
using TypedValueArray = SharedArray<TypedValue, 8>;
