#pragma once
// ScriptValue: the stored value of a script variable, list entry or parsed
// command argument: {type, atom word, number word}. Scripts know three kinds,
// INTEGER, FLOAT and ATOM (the TypedValue kind numbers 1, 2, 3); type 0 is a
// missing value. A record is never stored: it becomes the ATOM of its printed
// name and is resolved by path when used.

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"

class Archive;
class DbObject;

struct ScriptValue {
    int32_t type = 0;
    // The atom for ATOM values; -1 for the other types.
    Atom atom;
    // The number for INTEGER (integer) and FLOAT (real) values.
    union {
        int32_t integer;
        float real;
    };

    ScriptValue() : integer(0) {}

    static ScriptValue Integer(int32_t value);
    static ScriptValue Float(float value);
    static ScriptValue FromAtom(Atom value);
    // The ATOM of the record's printed handle ("name" or "name.number"); the
    // ATOM -1 for no record.
    static ScriptValue FromRecord(const DbObject* record);
    // A value made from an argument view: INTEGER, FLOAT and ATOM copied, a
    // REFERENCE as FromRecord, anything else a missing value (type 0, atom -1).
    static ScriptValue FromView(const TypedValue& view);

    // The view of the value: INTEGER and FLOAT point at the number word, ATOM
    // at the atom word; any other type {INVALID, null}.
    TypedValue View();

    // The archive form: int32 type, then an int32 for INTEGER, the float's 32
    // bits for FLOAT, an archive atom for ATOM, nothing for other types.
    bool Write(Archive& archive) const;
    bool Read(Archive& archive);
};

using ScriptValueList = SharedArray<ScriptValue, 8>;

// A private copy of the list: lists are values, never shared between holders.
ScriptValueList CopyScriptValueList(const ScriptValueList& list);
// The index of the keyword's first occurrence as an ATOM value that at least
// `needed` values follow; -1 when there is none.
int32_t FindKeyword(const ScriptValueList& values, Atom keyword, int32_t needed);
// One stored value per view from `start` on, in order (ScriptValue::FromView);
// empty when `start` lies outside the views.
ScriptValueList ScriptValuesFromViews(const TypedValueArray& views, int32_t start);

// Writes / reads an int32 count and the values. Reading checks the count
// against the bytes left in the record before it allocates.
bool WriteScriptValueList(Archive& archive, const ScriptValueList& list);
bool ReadScriptValueList(Archive& archive, ScriptValueList& list);
