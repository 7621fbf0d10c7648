#include "interface/ui_document.h"

#include <cstring>

#include "foundation/stream.h"
#include "interface/ui_schema.h"

namespace {

bool WriteInt32(Stream& stream, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return stream.Write(bytes, 4);
}

bool WriteFloat32(Stream& stream, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return WriteInt32(stream, static_cast<int32_t>(bits));
}

// A string slot: L = the stored characters with the terminating zero, then
// those bytes; a slot without a string writes L = 0.
bool WriteString(Stream& stream, const SharedString& text) {
    const int32_t length = text.Count();
    if (!WriteInt32(stream, length)) return false;
    return length == 0 || stream.Write(text.Data(), length);
}

int IndexIn(const AtomArray& names, Atom field, int listCount) {
    const int i = names.IndexOf(field);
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

template <typename List>
bool SameValues(const List& a, const List& b) {
    const int n = a.Count();
    if (n != b.Count()) return false;
    for (int i = 0; i < n; ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

bool SameStrings(const SharedStringArray& mine, const SharedStringArray& other) {
    const int n = mine.Count();
    if (n != other.Count()) return false;
    for (int i = 0; i < n; ++i) {
        if (mine[i].IsNull()) return false;
        if (std::strcmp(mine[i].CStr(), other[i].CStr()) != 0) return false;
    }
    return true;
}

// The other's list of a field; an empty list where it holds none.
template <typename Lists>
typename Lists::value_type ListAt(const Lists& lists, int i) {
    return i < lists.Count() ? lists[i] : typename Lists::value_type();
}

}  // namespace

UiDocument::UiDocument(Atom schemaName) : schema_(UiSchema::Find(schemaName)) {}

UiDocument::~UiDocument() {
    Clear();
}

void UiDocument::SetSchema(Atom schemaName) {
    Clear();
    schema_ = UiSchema::Find(schemaName);
}

void UiDocument::Reset() {
    floats_.Release();
    ints_.Release();
    strings_.Release();
    filled_ = 0;
    if (!schema_) return;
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
    FloatArray list(1);
    list[0] = value;
    floats_[i] = std::move(list);
}

void UiDocument::SetInt(Atom field, int32_t value) {
    const int i = IntIndex(field);
    if (i < 0) return;
    IntArray list(1);
    list[0] = value;
    ints_[i] = std::move(list);
}

void UiDocument::SetString(Atom field, const char* text) {
    const int i = StringIndex(field);
    if (i < 0) return;
    SharedStringArray list(1);
    list[0] = SharedString(text ? text : "");
    strings_[i] = std::move(list);
}

void UiDocument::SetFloatList(Atom field, const FloatArray& values) {
    const int i = FloatIndex(field);
    if (i >= 0) floats_[i] = values;
}

void UiDocument::SetIntList(Atom field, const IntArray& values) {
    const int i = IntIndex(field);
    if (i >= 0) ints_[i] = values;
}

void UiDocument::SetStringList(Atom field, const SharedStringArray& values) {
    const int i = StringIndex(field);
    if (i >= 0) strings_[i] = values;
}

void UiDocument::Assign(const UiDocument& other) {
    if (&other == this) return;
    Clear();
    filled_ = other.filled_;
    schema_ = other.schema_;
    if (!other.floats_.IsNull()) {
        floats_.ResetSize(other.floats_.Count());
        for (int i = 0; i < other.floats_.Count(); ++i)
            floats_[i] = CopyList(other.floats_[i]);
    }
    if (!other.ints_.IsNull()) {
        ints_.ResetSize(other.ints_.Count());
        for (int i = 0; i < other.ints_.Count(); ++i)
            ints_[i] = CopyList(other.ints_[i]);
    }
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

bool UiDocument::Equals(const UiDocument& other) const {
    if (filled_ != other.filled_ || schema_ != other.schema_) return false;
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

bool UiDocument::Write(Stream& stream) const {
    if (!WriteInt32(stream, ints_.Count())) return false;
    for (const IntArray& list : ints_) {
        if (!WriteInt32(stream, list.Count())) return false;
        for (int32_t value : list) {
            if (!WriteInt32(stream, value)) return false;
        }
    }
    if (!WriteInt32(stream, floats_.Count())) return false;
    for (const FloatArray& list : floats_) {
        if (!WriteInt32(stream, list.Count())) return false;
        for (float value : list) {
            if (!WriteFloat32(stream, value)) return false;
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
