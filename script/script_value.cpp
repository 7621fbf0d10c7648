/*
 * Stores script values as INTEGER, FLOAT or ATOM and converts them from database views, to views,
 * and to and from an archive. References are not kept as pointers: they become the atom of the
 * record's printed handle. Lists are archived as a count followed by their values, and reading
 * must mirror writing field by field.
 */
#include "script/script_value.h"

#include <cstring>

#include "database/archive.h"
#include "database/db_root.h"
#include "database/object_handle.h"

ScriptValue ScriptValue::Integer(int32_t value) {
    ScriptValue v;
    v.type = kTypeInteger;
    v.integer = value;
    return v;
}

ScriptValue ScriptValue::Float(float value) {
    ScriptValue v;
    v.type = kTypeFloat;
    v.real = value;
    return v;
}

ScriptValue ScriptValue::FromAtom(Atom value) {
    ScriptValue v;
    v.type = kTypeAtom;
    v.atom = value;
    return v;
}

ScriptValue ScriptValue::FromRecord(const DbObject* record) {
    // A null record still gives an ATOM, holding a default Atom, and not an untyped value.
    if (!record) return FromAtom(Atom());
    return FromAtom(ObjectHandle::NameAtom(ObjectHandle(record->Id(), record->Number())));
}

ScriptValue ScriptValue::FromView(const TypedValue& view) {
    // A view without an address, or of a kind not listed below, becomes a default value, so the
    // result has no reference type to handle.
    if (!view.address) return ScriptValue();
    switch (view.kind) {
        case kTypeInteger:
            return Integer(*view.AsInteger());
        case kTypeFloat:
            return Float(*view.AsFloat());
        case kTypeAtom:
            return FromAtom(*view.AsAtom());
        case kTypeReference:
            return FromRecord(*view.AsReference());
        default:
            return ScriptValue();
    }
}

int32_t FindKeyword(const ScriptValueList& values, Atom keyword, int32_t needed) {
    // The bound makes values[i + needed] valid for every hit. With four values and needed 3 only
    // index 0 is tried; a keyword too close to the end is passed over. The first match wins, and
    // only ATOM values are compared.
    for (int32_t i = 0; i + needed < values.Count(); ++i) {
        if (values[i].type == kTypeAtom && values[i].atom == keyword) return i;
    }
    return -1;
}

// The view points at this value's own member, so it must not outlive the value, and writing
// through it would change the value.
TypedValue ScriptValue::View() {
    switch (type) {
        case kTypeInteger:
            return TypedValue(kTypeInteger, &integer);
        case kTypeFloat:
            return TypedValue(kTypeFloat, &real);
        case kTypeAtom:
            return TypedValue(kTypeAtom, &atom);
        default:
            return TypedValue();
    }
}

bool ScriptValue::Write(Archive& archive) const {
    // The type goes first because Read needs it to know which payload follows; other types have no
    // payload.
    if (!archive.WriteInt32(type)) return false;
    switch (type) {
        case kTypeInteger:
            return archive.WriteInt32(integer);
        case kTypeFloat: {
            int32_t bits = 0;
            // The float travels as its raw 32 bits, so it comes back exactly, without rounding
            // through text.
            std::memcpy(&bits, &real, sizeof bits);
            return archive.WriteInt32(bits);
        }
        case kTypeAtom:
            return archive.WriteAtom(atom);
        default:
            return true;
    }
}

bool ScriptValue::Read(Archive& archive) {
    // The type is overwritten before the payload is read, so after a failure the value may be half
    // filled and should be discarded.
    if (!archive.ReadInt32(type)) return false;
    switch (type) {
        case kTypeInteger:
            return archive.ReadInt32(integer);
        case kTypeFloat: {
            int32_t bits = 0;
            if (!archive.ReadInt32(bits)) return false;
            std::memcpy(&real, &bits, sizeof real);
            return true;
        }
        case kTypeAtom:
            return archive.ReadAtom(atom);
        default:
            return true;
    }
}

bool WriteScriptValueList(Archive& archive, const ScriptValueList& list) {
    if (!archive.WriteInt32(list.Count())) return false;
    for (const ScriptValue& value : list) {
        if (!value.Write(archive)) return false;
    }
    return true;
}

bool ReadScriptValueList(Archive& archive, ScriptValueList& list) {
    int32_t count = 0;
    if (!archive.ReadInt32(count)) return false;
    // Every stored value takes at least its four type bytes.
    if (count < 0 || count > archive.BytesLeft() / 4) return false;
    // Sized only after the count has been checked, so a damaged count cannot ask for a huge list:
    // with 20 bytes left, at most 5 values are accepted.
    list.ResetSize(count);
    for (int32_t i = 0; i < count; ++i) {
        // A failure here leaves the list at full size with only the earlier values read.
        if (!list[i].Read(archive)) return false;
    }
    return true;
}

ScriptValueList CopyScriptValueList(const ScriptValueList& list) {
    ScriptValueList copy(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        copy[i] = list[i];
    return copy;
}

ScriptValueList ScriptValuesFromViews(const TypedValueArray& views, int32_t start) {
    ScriptValueList values;
    // A start at or past the end gives an empty list. With five views and start 2, views 2 to 4
    // become values 0 to 2.
    if (start < 0 || start >= views.Count()) return values;
    values.ResetSize(views.Count() - start);
    for (int i = start; i < views.Count(); ++i)
        values[i - start] = ScriptValue::FromView(views[i]);
    return values;
}
