// TextDocument: entries of the current block and the typed readers. Every
// reader converts the stored value by its kind, so an entry written as 3 reads
// as the int 3, the float 3.0, the text "3" or the atom "3".

#include <cstdlib>

#include "foundation/text_document.h"

// Gives the (first, count) range that block b occupies in entryLists_, or (0, 0) when b or the
// stored range is unusable, so callers can take `second` as a count without checking again. A
// stored (2, 3) against an entryLists_ of 4 elements ends at 5 and so counts as empty.
IntPair TextDocument::BlockList(int32_t b) const {
    if (b < 0 || b >= blockEntries_.Count()) return IntPair(0, 0);
    const IntPair list = blockEntries_[b];
    // The sum is taken in 64 bits because two large int32_t values could overflow and slip past
    // the bound.
    if (list.first < 0 || list.second <= 0 ||
        static_cast<int64_t>(list.first) + list.second > entryLists_.Count()) {
        return IntPair(0, 0);
    }
    return list;
}

// Turns a position within the current block into an index into the per-entry arrays, or -1 with no
// block or a bad position. The result is checked against entryTypes_ but also indexes entryNames_,
// so those arrays must stay parallel.
int32_t TextDocument::EntryAt(int32_t i) const {
    if (!HasBlock()) return -1;
    const IntPair list = BlockList(cursor_);
    if (i < 0 || i >= list.second) return -1;
    const int32_t e = entryLists_[list.first + i];
    return (e >= 0 && e < entryTypes_.Count()) ? e : -1;
}

// Accepts the -1 that EntryAt returns and answers 0 for it, which lets the readers treat a missing
// entry and an entry without values alike.
int32_t TextDocument::ValueCount(int32_t e) const {
    if (e < 0 || e >= entryValues_.Count()) return 0;
    const IntPair values = entryValues_[e];
    // The range must fit both valueSlots_ and valueKinds_, since ValueAt reads the two at the same
    // index.
    if (values.first < 0 || values.second <= 0 ||
        static_cast<int64_t>(values.first) + values.second > valueSlots_.Count() ||
        static_cast<int64_t>(values.first) + values.second > valueKinds_.Count()) {
        return 0;
    }
    return values.second;
}

// Checks nothing itself: v must be below a nonzero ValueCount(e). With a range starting at 5,
// value 2 is read from index 7 of both arrays.
void TextDocument::ValueAt(int32_t e, int32_t v, int32_t& slot, int32_t& kind) const {
    const int32_t at = entryValues_[e].first + v;
    slot = valueSlots_[at];
    kind = valueKinds_[at];
}

// The result points into stringText_ and is not a copy; the stored start is an offset into that
// shared character buffer.
const char* TextDocument::StringAt(int32_t slot) const {
    if (slot < 0 || slot >= stringStarts_.Count()) return "";
    const int32_t start = stringStarts_[slot];
    return start >= 0 && start < stringText_.Count() ? stringText_.Data() + start : "";
}

int32_t TextDocument::GetEntryCount() const {
    return HasBlock() ? BlockList(cursor_).second : 0;
}

Atom TextDocument::GetEntryName(int32_t i) const {
    const int32_t e = EntryAt(i);
    return e >= 0 ? entryNames_[e] : Atom();
}

Atom TextDocument::GetEntryType(int32_t i) const {
    const int32_t e = EntryAt(i);
    return e >= 0 ? entryTypes_[e] : Atom();
}

// Returns the position within the block, which is what the Get readers take, not the index EntryAt
// gives. With duplicate names the first wins. A result of -1 may go straight to a reader, which
// then yields its default or an empty list.
int32_t TextDocument::FindEntry(Atom name) const {
    const int32_t count = GetEntryCount();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t e = EntryAt(i);
        if (e >= 0 && entryNames_[e] == name) return i;
    }
    return -1;
}

TextValueKindArray TextDocument::GetValueKinds(int32_t i) const {
    const int32_t e = EntryAt(i);
    const int32_t n = ValueCount(e);
    TextValueKindArray kinds(n);
    // For a missing entry n is 0, so entryValues_ is never indexed with -1.
    for (int32_t v = 0; v < n; ++v)
        kinds[v] = valueKinds_[entryValues_[e].first + v];
    return kinds;
}

// The kind picks the pool that slot indexes, so the same slot number means a different value under
// each kind and is checked against that pool's own size.
SharedString TextDocument::FormatValue(int32_t slot, int32_t kind) const {
    switch (kind) {
        case kTextValueString:
            if (slot < 0 || slot >= StringCount()) return {};
            return SharedString(StringAt(slot));
        case kTextValueAtom:
            if (slot < 0 || slot >= atomPool_.Count()) return {};
            return SharedString(AtomTable::Text(atomPool_[slot]));
        case kTextValueFloat:
            if (slot < 0 || slot >= floatPool_.Count()) return {};
            return SharedString::FromFloat(floatPool_[slot]);
        case kTextValueInt:
            if (slot < 0 || slot >= intPool_.Count()) return {};
            return SharedString::FromInt(intPool_[slot]);
        default:
            return {};
    }
}

Atom TextDocument::ValueToAtom(int32_t slot, int32_t kind) const {
    if (kind == kTextValueAtom) {
        // An atom is returned as stored, without a trip through its text.
        return (slot >= 0 && slot < atomPool_.Count()) ? atomPool_[slot] : Atom();
    }
    // Strings, floats ("%f") and ints ("%i") intern their text.
    return AtomTable::InternString(FormatValue(slot, kind));
}

// A bad slot or unknown kind gives 0, not the caller's default, which ReadFirst applies only when
// the entry has no values at all.
int32_t TextDocument::ValueToInt(int32_t slot, int32_t kind) const {
    switch (kind) {
        case kTextValueString:
            return (slot >= 0 && slot < StringCount()) ? TextToInt(StringAt(slot)) : 0;
        case kTextValueAtom:
            return (slot >= 0 && slot < atomPool_.Count())
                       ? TextToInt(AtomTable::Text(atomPool_[slot]))
                       : 0;
        case kTextValueFloat:
            return (slot >= 0 && slot < floatPool_.Count()) ? FloatToInt(floatPool_[slot]) : 0;
        case kTextValueInt:
            return (slot >= 0 && slot < intPool_.Count()) ? intPool_[slot] : 0;
        default:
            return 0;
    }
}

float TextDocument::ValueToFloat(int32_t slot, int32_t kind) const {
    switch (kind) {
        case kTextValueString:
            return (slot >= 0 && slot < StringCount()) ? TextToFloat(StringAt(slot)) : 0.0f;
        case kTextValueAtom:
            return (slot >= 0 && slot < atomPool_.Count())
                       ? TextToFloat(AtomTable::Text(atomPool_[slot]))
                       : 0.0f;
        case kTextValueFloat:
            return (slot >= 0 && slot < floatPool_.Count()) ? floatPool_[slot] : 0.0f;
        case kTextValueInt:
            // Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.0f.
            return (slot >= 0 && slot < intPool_.Count()) ? static_cast<float>(intPool_[slot])
                                                          : 0.0f;
        default:
            return 0.0f;
    }
}

// Joins all values of the entry with single spaces: the string "a" followed by the int 3 reads as
// "a 3".
SharedString TextDocument::GetText(int32_t i, const char* defaultText) const {
    const int32_t e = EntryAt(i);
    const int32_t n = ValueCount(e);
    if (n == 0) return SharedString(defaultText);
    SharedString text("");
    for (int32_t v = 0; v < n; ++v) {
        int32_t slot = 0;
        int32_t kind = 0;
        ValueAt(e, v, slot, kind);
        if (v > 0) text.Append(" ");
        text.Append(FormatValue(slot, kind).CStr());
    }
    return text;
}

// One entry's values converted one by one into a list of the reader's type.
template <typename List, typename Convert>
List TextDocument::ReadList(int32_t i, Convert convert) const {
    const int32_t e = EntryAt(i);
    const int32_t n = ValueCount(e);
    List list(n);
    for (int32_t v = 0; v < n; ++v) {
        int32_t slot = 0;
        int32_t kind = 0;
        ValueAt(e, v, slot, kind);
        // `convert` is a pointer to one of the member converters, so each value is converted by
        // its own kind even in a mixed list.
        list[v] = (this->*convert)(slot, kind);
    }
    return list;
}

// An entry's first value converted, or the default when it has none.
template <typename Value, typename Convert>
Value TextDocument::ReadFirst(int32_t i, Value defaultValue, Convert convert) const {
    const int32_t e = EntryAt(i);
    // This check must precede ValueAt, which would otherwise index with e = -1 or read a value
    // that is not there.
    if (ValueCount(e) == 0) return defaultValue;
    int32_t slot = 0;
    int32_t kind = 0;
    ValueAt(e, 0, slot, kind);
    return (this->*convert)(slot, kind);
}

// Keeps one string per value, where GetText would join them into one.
SharedStringArray TextDocument::GetStringList(int32_t i) const {
    return ReadList<SharedStringArray>(i, &TextDocument::FormatValue);
}

Atom TextDocument::GetAtom(int32_t i, Atom defaultValue) const {
    return ReadFirst(i, defaultValue, &TextDocument::ValueToAtom);
}

AtomArray TextDocument::GetAtomList(int32_t i) const {
    return ReadList<AtomArray>(i, &TextDocument::ValueToAtom);
}

// Later values are ignored: an entry holding 7 and 9 reads as 7.
int32_t TextDocument::GetInt(int32_t i, int32_t defaultValue) const {
    return ReadFirst(i, defaultValue, &TextDocument::ValueToInt);
}

IntArray TextDocument::GetIntList(int32_t i) const {
    return ReadList<IntArray>(i, &TextDocument::ValueToInt);
}

float TextDocument::GetFloat(int32_t i, float defaultValue) const {
    return ReadFirst(i, defaultValue, &TextDocument::ValueToFloat);
}

FloatArray TextDocument::GetFloatList(int32_t i) const {
    return ReadList<FloatArray>(i, &TextDocument::ValueToFloat);
}

namespace {

// Fills `out` from the float list: no values keeps the defaults already in
// `out`; fewer values than components puts the first value everywhere.
void FillComponents(const FloatArray& values, float* out, int32_t components) {
    const int32_t n = values.Count();
    // Returning before any write is what preserves the caller's defaults.
    if (n == 0) return;
    // For three components, the values 2 5 give 2, 2, 2, while 1 2 3 4 give 1, 2, 3 and the extra
    // value is dropped.
    for (int32_t c = 0; c < components; ++c)
        out[c] = n < components ? values[0] : values[c];
}

}  // namespace

std::array<float, 2> TextDocument::GetVector2(int32_t i, float d0, float d1) const {
    // The defaults go in first because FillComponents leaves them untouched for an entry without
    // values.
    std::array<float, 2> v{d0, d1};
    FillComponents(GetFloatList(i), v.data(), 2);
    return v;
}

Vec3 TextDocument::GetVector3(int32_t i, float d0, float d1, float d2) const {
    float v[3] = {d0, d1, d2};
    FillComponents(GetFloatList(i), v, 3);
    return Vec3(v[0], v[1], v[2]);
}

// Three values do not keep d3 for the last component: 1 2 3 gives (1, 1, 1, 1), as any list
// shorter than four repeats its first value.
Vec4 TextDocument::GetVector4(int32_t i, float d0, float d1, float d2, float d3) const {
    float v[4] = {d0, d1, d2, d3};
    FillComponents(GetFloatList(i), v, 4);
    return Vec4(v[0], v[1], v[2], v[3]);
}
