#pragma once
// UiDocument: one UI document (a HUD panel, a panel reply, the location
// environment): a typed bag of value lists laid out by a UiSchema. Every field
// of the bound schema holds one list once the document is Reset, so a field
// may carry any number of values. Fields are addressed by name here and by
// position on the client; names never travel.
//
// Wire form (little-endian int32 and float32; no header, no names): the int
// section, the float section, the string section, each an int32 field count
// and per field an int32 value count and the values; a string is an int32
// length L counting its terminating zero and the L bytes (a slot that holds
// no string at all writes L = 0).
//
// The value lists are reference-counted blocks: the list setters share the
// caller's block, and Assign copies every value so that a kept copy never
// changes when the live document is refilled. The one-value setters of number
// fields keep the value in the field itself, beside its list handle: the int
// and the float fields of a document take one block each, however many hold a
// value (every location keeps a document of a dozen values, made and dropped
// with the world); the one-value string setter makes a one-element list. A
// document is not copyable; Assign makes a copy.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"

class Stream;
class UiSchema;

class UiDocument {
public:
    // From the array pool: every location's world object keeps one for its
    // environment, made and dropped with the world.
    POOL_ALLOCATED_OBJECT()

    using FloatLists = SharedArray<FloatArray, 8>;
    using IntLists = SharedArray<IntArray, 8>;
    using StringLists = SharedArray<SharedStringArray, 8>;

    // Unbound: no schema, no lists, not filled.
    UiDocument() = default;
    // Binds to the newest schema of the name (unbound when none or -1).
    explicit UiDocument(Atom schemaName);
    UiDocument(const UiDocument&) = delete;
    UiDocument& operator=(const UiDocument&) = delete;
    ~UiDocument();

    // Rebinds as the constructor does and drops all values; not filled.
    void SetSchema(Atom schemaName);
    // Drops all values; when bound, gives every field a fresh empty list and
    // marks the document filled; when unbound leaves it empty and unfilled.
    void Reset();
    // Drops all values and marks the document unfilled; keeps the schema.
    void Clear();

    // The schema's name atom, -1 when unbound.
    Atom GetSchemaName() const;
    bool SchemaIs(Atom name) const { return GetSchemaName() == name; }
    const UiSchema* Schema() const { return schema_; }
    bool IsFilled() const { return filled_ != 0; }

    // Replace the named field's list with a one-element list. SetString keeps
    // its own copy of the text (null stores ""). Nothing when the document is
    // unbound, the schema has no such field of that type, or the document
    // holds no list for it (it was never Reset).
    void SetFloat(Atom field, float value);
    void SetInt(Atom field, int32_t value);
    void SetString(Atom field, const char* text);
    // Replace the named field's list with the given list, sharing its block.
    void SetFloatList(Atom field, const FloatArray& values);
    void SetIntList(Atom field, const IntArray& values);
    void SetStringList(Atom field, const SharedStringArray& values);

    // This document becomes a copy of the other: same filled flag and schema,
    // the same field counts, every value copied into lists of its own.
    void Assign(const UiDocument& other);
    // True when nothing a HUD comparison looks at differs: equal filled flags,
    // the same schema record, and per field lists of equal count and values.
    // A string slot of the other that holds no string reads as ""; one of
    // this document that holds none differs from every string.
    bool Equals(const UiDocument& other) const;

    // Writes the wire form; false at the first failed write of the stream.
    bool Write(Stream& stream) const;

    // The lists held, in schema order (read access for callers and tests). The
    // number lists are built by the call: a field holding one value in place
    // answers a fresh one-element list, one set by a list setter the block it
    // shares.
    FloatLists FloatValues() const;
    IntLists IntValues() const;
    const StringLists& StringValues() const { return strings_; }

private:
    // One number field: the value a one-value setter stored in place, or the
    // list a list setter gave (null when the field holds no values).
    template <typename T, typename List>
    struct NumberField {
        List list;
        T value{};
        bool single = false;

        int Count() const { return single ? 1 : list.Count(); }
        const T* Data() const { return single ? &value : list.Data(); }
        void SetValue(T v) {
            list.Release();
            value = v;
            single = true;
        }
        void SetList(const List& values) {
            list = values;
            single = false;
        }
    };
    using FloatFields = SharedArray<NumberField<float, FloatArray>, 8>;
    using IntFields = SharedArray<NumberField<int32_t, IntArray>, 8>;

    // The index of the field in the schema's list of that type when the
    // document holds a list for it; -1 otherwise.
    int FloatIndex(Atom field) const;
    int IntIndex(Atom field) const;
    int StringIndex(Atom field) const;

    FloatFields floats_;
    IntFields ints_;
    StringLists strings_;
    uint8_t filled_ = 0;
    const UiSchema* schema_ = nullptr;
};
