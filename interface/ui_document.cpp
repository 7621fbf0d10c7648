/*
 * Holds the values of one document in slots that are found by field name and written out by
 * position. A document is bound to a schema first; then Reset, or Assign from a document that has
 * slots, makes one slot per field, and until then the setters do nothing. Each setter turns its
 * name into an index through FloatIndex, IntIndex or StringIndex, while Write walks the same slots
 * in schema order. Assign and Equals take a second document and go through both slot by slot. The
 * schema pointer is borrowed from the registry and is not freed here.
 */
#include "interface/ui_document.h"

#include <cstring>
#include <utility>

#include "foundation/stream.h"
#include "interface/ui_schema.h"

namespace {

// Shifting the bytes out one at a time gives little-endian order whatever the byte order of the
// host, and the shifts work on an unsigned value, so the sign plays no part. The value 258 goes
// out as 02 01 00 00, and -1 as FF FF FF FF.
bool WriteInt32(Stream& stream, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return stream.Write(bytes, 4);
}

bool WriteFloat32(Stream& stream, float value) {
    uint32_t bits = 0;
    // Takes over the bit pattern, because a plain conversion to an integer would turn 0.5 into 0.
    // As written, 0.5 goes out as 00 00 00 3F.
    std::memcpy(&bits, &value, sizeof bits);
    return WriteInt32(stream, static_cast<int32_t>(bits));
}

// A string slot: L = the stored characters with the terminating zero, then
// those bytes; a slot without a string writes L = 0.
bool WriteString(Stream& stream, const SharedString& text) {
    const int32_t length = text.Count();
    if (!WriteInt32(stream, length)) return false;
    // A length of 0 is complete with its count and returns before any bytes are asked for; "HP"
    // writes 3 and then three bytes.
    return length == 0 || stream.Write(text.Data(), length);
}

int IndexIn(const AtomArray& names, Atom field, int listCount) {
    const int i = names.IndexOf(field);
    // The bound on listCount covers a document that is bound but has no slots yet: a name at
    // position 2 with a count of 0 gives -1, so a setter does not index a slot that is not there.
    return i >= 0 && i < listCount ? i : -1;
}

// A private copy of a string slot; a slot without a string stays without one.
SharedString CopyString(const SharedString& text) {
    if (text.IsNull()) return SharedString();
    SharedString copy = SharedString::ConstructSized(text.Count());
    copy.CopyIn(text.Data(), text.Count());
    return copy;
}

template <typename List>
List CopyList(const List& list) {
    if (list.IsNull()) return List();
    List copy;
    copy.ResetSize(list.Count());
    copy.CopyIn(list.Data(), list.Count());
    return copy;
}

// Equal counts and values; `a` and `b` are lists or number fields.
template <typename A, typename B>
bool SameValues(const A& a, const B& b) {
    const int n = a.Count();
    if (n != b.Count()) return false;
    const auto* x = a.Data();
    const auto* y = b.Data();
    for (int i = 0; i < n; ++i) {
        // Numbers are compared with ==, so 0.0 matches -0.0, while a NaN matches nothing, not even
        // itself.
        if (!(x[i] == y[i])) return false;
    }
    return true;
}

bool SameStrings(const SharedStringArray& mine, const SharedStringArray& other) {
    const int n = mine.Count();
    if (n != other.Count()) return false;
    for (int i = 0; i < n; ++i) {
        if (mine[i].IsNull()) return false;
        // The comparison ends at the first zero byte, so characters stored behind one do not
        // count.
        if (std::strcmp(mine[i].CStr(), other[i].CStr()) != 0) return false;
    }
    return true;
}

// The other's list (or number field) of a field; an empty one where it holds
// none.
template <typename Lists>
typename Lists::value_type ListAt(const Lists& lists, int i) {
    // The index runs over the slots of the document that compares, so it has to be checked against
    // the other's count before use.
    return i < lists.Count() ? lists[i] : typename Lists::value_type();
}

// A copy of number fields: values held in place stay in place, lists are
// copied into lists of their own.
template <typename Fields>
void CopyFields(Fields& to, const Fields& from) {
    // A null source leaves the target untouched, which is why Assign clears its own slots before
    // calling this.
    if (from.IsNull()) return;
    to.ResetSize(from.Count());
    for (int i = 0; i < from.Count(); ++i) {
        to[i].value = from[i].value;
        to[i].single = from[i].single;
        to[i].list = CopyList(from[i].list);
    }
}

// The lists of number fields, as FloatValues and IntValues answer them.
template <typename Lists, typename Fields>
Lists ListsOf(const Fields& fields) {
    Lists lists;
    if (fields.IsNull()) return lists;
    lists.ResetSize(fields.Count());
    for (int i = 0; i < fields.Count(); ++i) {
        if (fields[i].single) {
            typename Lists::value_type list(1);
            list[0] = fields[i].value;
            lists[i] = std::move(list);
        } else {
            lists[i] = fields[i].list;
        }
    }
    return lists;
}

}  // namespace

// The schema found now is kept, so one begun later under the same name does not change this
// document.
UiDocument::UiDocument(Atom schemaName) : schema_(UiSchema::Find(schemaName)) {}

UiDocument::~UiDocument() {
    Clear();
}

void UiDocument::SetSchema(Atom schemaName) {
    // The slots are laid out by the old schema; left in place, they would be taken for the fields
    // at the same positions in the new one.
    Clear();
    schema_ = UiSchema::Find(schemaName);
}

void UiDocument::Reset() {
    floats_.Release();
    ints_.Release();
    strings_.Release();
    filled_ = 0;
    if (!schema_) return;
    // The slot counts come from the schema: UFocus gives one float, one int and one string slot. A
    // field that is not set afterwards still has its slot, and Write gives it a value count of 0,
    // so the fields after it keep their positions.
    floats_.ResetSize(schema_->FloatFields().Count());
    ints_.ResetSize(schema_->IntFields().Count());
    strings_.ResetSize(schema_->StringFields().Count());
    filled_ = 1;
}

void UiDocument::Clear() {
    floats_.Release();
    ints_.Release();
    strings_.Release();
    filled_ = 0;
}

Atom UiDocument::GetSchemaName() const {
    return schema_ ? schema_->Name() : Atom();
}

int UiDocument::FloatIndex(Atom field) const {
    return schema_ ? IndexIn(schema_->FloatFields(), field, floats_.Count()) : -1;
}

int UiDocument::IntIndex(Atom field) const {
    return schema_ ? IndexIn(schema_->IntFields(), field, ints_.Count()) : -1;
}

int UiDocument::StringIndex(Atom field) const {
    return schema_ ? IndexIn(schema_->StringFields(), field, strings_.Count()) : -1;
}

void UiDocument::SetFloat(Atom field, float value) {
    const int i = FloatIndex(field);
    if (i < 0) return;
    // The field lets go of its list and stores the number beside it, so a list that came from
    // SetFloatList is not written to.
    floats_[i].SetValue(value);
}

void UiDocument::SetInt(Atom field, int32_t value) {
    const int i = IntIndex(field);
    if (i < 0) return;
    ints_[i].SetValue(value);
}

void UiDocument::SetString(Atom field, const char* text) {
    const int i = StringIndex(field);
    if (i < 0) return;
    // A new list is made rather than changing the present one, whose block may be shared with the
    // caller of SetStringList.
    SharedStringArray list(1);
    list[0] = SharedString(text ? text : "");
    strings_[i] = std::move(list);
}

void UiDocument::SetFloatList(Atom field, const FloatArray& values) {
    const int i = FloatIndex(field);
    if (i >= 0) floats_[i].SetList(values);
}

void UiDocument::SetIntList(Atom field, const IntArray& values) {
    const int i = IntIndex(field);
    if (i >= 0) ints_[i].SetList(values);
}

void UiDocument::SetStringList(Atom field, const SharedStringArray& values) {
    const int i = StringIndex(field);
    if (i >= 0) strings_[i] = values;
}

void UiDocument::Assign(const UiDocument& other) {
    // Without this test, Clear would empty the source before it is copied.
    if (&other == this) return;
    Clear();
    filled_ = other.filled_;
    schema_ = other.schema_;
    CopyFields(floats_, other.floats_);
    CopyFields(ints_, other.ints_);
    if (!other.strings_.IsNull()) {
        strings_.ResetSize(other.strings_.Count());
        for (int i = 0; i < other.strings_.Count(); ++i) {
            const SharedStringArray& source = other.strings_[i];
            if (source.IsNull()) continue;
            SharedStringArray copy;
            copy.ResetSize(source.Count());
            for (int k = 0; k < source.Count(); ++k)
                copy[k] = CopyString(source[k]);
            strings_[i] = std::move(copy);
        }
    }
}

UiDocument::FloatLists UiDocument::FloatValues() const {
    return ListsOf<FloatLists>(floats_);
}

UiDocument::IntLists UiDocument::IntValues() const {
    return ListsOf<IntLists>(ints_);
}

bool UiDocument::Equals(const UiDocument& other) const {
    if (filled_ != other.filled_ || schema_ != other.schema_) return false;
    // Two filled documents of one schema have the same slot counts, so walking the slots of this
    // one covers the other's as well.
    for (int i = 0; i < ints_.Count(); ++i) {
        if (!SameValues(ints_[i], ListAt(other.ints_, i))) return false;
    }
    for (int i = 0; i < floats_.Count(); ++i) {
        if (!SameValues(floats_[i], ListAt(other.floats_, i))) return false;
    }
    for (int i = 0; i < strings_.Count(); ++i) {
        if (!SameStrings(strings_[i], ListAt(other.strings_, i))) return false;
    }
    return true;
}

// The ints go first although the floats are the first member; the reader goes by position, so this
// order is part of the format. A UFocus document with Type 2, Health 0.5 and Name "Rat" goes out
// as 1 1 2, then 1 1 0.5, then 1 1 4 and the four bytes of the text, 40 bytes in all. A document
// without slots writes three zero counts, 12 bytes. A failed write ends the walk at once, so the
// stream may hold part of a document.
bool UiDocument::Write(Stream& stream) const {
    if (!WriteInt32(stream, ints_.Count())) return false;
    for (const auto& field : ints_) {
        const int n = field.Count();
        if (!WriteInt32(stream, n)) return false;
        const int32_t* values = field.Data();
        for (int k = 0; k < n; ++k) {
            if (!WriteInt32(stream, values[k])) return false;
        }
    }
    if (!WriteInt32(stream, floats_.Count())) return false;
    for (const auto& field : floats_) {
        const int n = field.Count();
        if (!WriteInt32(stream, n)) return false;
        const float* values = field.Data();
        for (int k = 0; k < n; ++k) {
            if (!WriteFloat32(stream, values[k])) return false;
        }
    }
    if (!WriteInt32(stream, strings_.Count())) return false;
    for (const SharedStringArray& list : strings_) {
        if (!WriteInt32(stream, list.Count())) return false;
        for (const SharedString& text : list) {
            if (!WriteString(stream, text)) return false;
        }
    }
    return true;
}
