#include "database/text_document_binary.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A count read from the archive is usable when it is not negative and its
// elements, each taking at least `elementBytes` bytes, fit in what remains.
bool CountFits(Archive& archive, int32_t count, int32_t elementBytes) {
    return count >= 0 &&
           static_cast<int64_t>(count) * elementBytes <= static_cast<int64_t>(archive.BytesLeft());
}

bool WriteInts(Archive& archive, const int32_t* values, int32_t count) {
    if (!archive.WriteInt32(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!archive.WriteInt32(values[i])) return false;
    }
    return true;
}

// An int32 count and that many int32 values, appended to `values`; `range`
// becomes {first, count} of what was appended.
bool ReadRun(Archive& archive, std::vector<int32_t>& values, IntPair& range) {
    int32_t count = 0;
    if (!archive.ReadInt32(count) || !CountFits(archive, count, 4)) return false;
    const size_t first = values.size();
    range = IntPair(static_cast<int32_t>(first), count);
    if (count == 0) return true;
    values.resize(first + static_cast<size_t>(count));
    return archive.ReadInt32s(values.data() + first, count);
}

// The table becomes a copy of the values (the empty handle for none).
template <typename Table, typename T>
void TakeValues(Table& table, const std::vector<T>& values) {
    table.Release();
    if (values.empty()) return;
    table.ResetSizeForOverwrite(static_cast<int32_t>(values.size()));
    std::memcpy(table.Data(), values.data(), values.size() * sizeof(T));
}

// A stored value's kind is known and its slot lies in its pool.
bool ValidValue(uint8_t kind, int32_t slot, const int32_t* poolSizes) {
    return kind <= kTextValueInt && slot >= 0 && slot < poolSizes[kind];
}

}  // namespace

bool TextDocument::WriteBinary(Archive& archive) const {
    // The size of the form, so that the archive's body is sized once: every
    // table and list as an int32 count and its values, each string as an
    // int32 length and its characters with their NUL.
    const int32_t strings = StringCount();
    const int32_t entries = entryValues_.Count();
    int64_t bytes =
        4LL * (blockKinds_.Count() + blockNames_.Count() + entryTypes_.Count() +
               entryNames_.Count() + atomPool_.Count() + floatPool_.Count() + intPool_.Count()) +
        4 * 11;
    for (int32_t s = 0; s < strings; ++s) {
        const size_t length = std::strlen(StringAt(s));
        bytes += 4 + (length > 0 ? static_cast<int64_t>(length) + 1 : 0);
    }
    for (int32_t b = 0; b < blockEntries_.Count(); ++b)
        bytes += 4 + 4LL * BlockList(b).second;
    for (int32_t e = 0; e < entries; ++e)
        bytes += 8 + 5LL * ValueCount(e);
    archive.ReserveBody(bytes);

    if (!WriteAtomArray(archive, blockKinds_) || !WriteAtomArray(archive, blockNames_) ||
        !WriteAtomArray(archive, entryTypes_) || !WriteAtomArray(archive, entryNames_) ||
        !WriteAtomArray(archive, atomPool_)) {
        return false;
    }

    if (!archive.WriteInt32(floatPool_.Count())) return false;
    for (const float value : floatPool_) {
        int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        if (!archive.WriteInt32(bits)) return false;
    }
    if (!WriteInts(archive, intPool_.Data(), intPool_.Count())) return false;
    if (!archive.WriteInt32(strings)) return false;
    for (int32_t s = 0; s < strings; ++s) {
        if (!archive.WriteString(StringAt(s))) return false;
    }

    // One list per block, then a slot list and a kind list per entry.
    if (!archive.WriteInt32(blockEntries_.Count()) || !archive.WriteInt32(entries) ||
        !archive.WriteInt32(entries)) {
        return false;
    }
    for (int32_t b = 0; b < blockEntries_.Count(); ++b) {
        const IntPair list = BlockList(b);
        if (!WriteInts(archive, entryLists_.Data() + list.first, list.second)) return false;
    }
    for (int32_t e = 0; e < entries; ++e) {
        const int32_t n = ValueCount(e);
        if (!WriteInts(archive, n > 0 ? valueSlots_.Data() + entryValues_[e].first : nullptr, n)) {
            return false;
        }
    }
    for (int32_t e = 0; e < entries; ++e) {
        const int32_t n = ValueCount(e);
        if (!archive.WriteInt32(n)) return false;
        for (int32_t v = 0; v < n; ++v) {
            if (!archive.WriteByte(valueKinds_[entryValues_[e].first + v])) return false;
        }
    }
    return true;
}

bool TextDocument::ReadBinary(Archive& archive) {
    // Like every read on a writing archive, reading does nothing there.
    if (archive.IsWriting()) return true;

    // Read into a fresh document and take it over only when everything is read
    // and consistent, so a damaged form never leaves a half-filled document.
    TextDocument read;
    if (!ReadAtomArray(archive, read.blockKinds_) || !ReadAtomArray(archive, read.blockNames_) ||
        !ReadAtomArray(archive, read.entryTypes_) || !ReadAtomArray(archive, read.entryNames_) ||
        !ReadAtomArray(archive, read.atomPool_)) {
        return false;
    }

    int32_t floatCount = 0;
    if (!archive.ReadInt32(floatCount) || !CountFits(archive, floatCount, 4)) return false;
    if (floatCount > 0) {
        read.floatPool_.ResetSize(floatCount);
        // The bit patterns in one step, each then taken as a float.
        std::vector<int32_t> bits(static_cast<size_t>(floatCount));
        if (!archive.ReadInt32s(bits.data(), floatCount)) return false;
        std::memcpy(read.floatPool_.Data(), bits.data(), bits.size() * sizeof(float));
    }
    std::vector<int32_t> ints;
    IntPair range;
    if (!ReadRun(archive, ints, range)) return false;
    TakeValues(read.intPool_, ints);

    // Every string's characters go into the one character table, each
    // followed by a NUL (added when the stored bytes do not end with one).
    int32_t stringCount = 0;
    if (!archive.ReadInt32(stringCount) || !CountFits(archive, stringCount, 4)) return false;
    std::vector<int32_t> starts(static_cast<size_t>(stringCount));
    std::vector<char> text;
    for (int32_t i = 0; i < stringCount; ++i) {
        int32_t n = 0;
        if (!archive.ReadInt32(n) || !CountFits(archive, n, 1)) return false;
        if (n == 0) {
            starts[static_cast<size_t>(i)] = -1;  // reads as ""
            continue;
        }
        const size_t at = text.size();
        starts[static_cast<size_t>(i)] = static_cast<int32_t>(at);
        text.resize(at + static_cast<size_t>(n));
        if (!archive.ReadBytes(reinterpret_cast<uint8_t*>(text.data() + at), n)) return false;
        if (text.back() != '\0') text.push_back('\0');
    }
    TakeValues(read.stringStarts_, starts);
    TakeValues(read.stringText_, text);

    // One list per block and two per entry, matching the tables read above.
    int32_t blocks = 0;
    int32_t slotLists = 0;
    int32_t kindLists = 0;
    if (!archive.ReadInt32(blocks) || !archive.ReadInt32(slotLists) ||
        !archive.ReadInt32(kindLists)) {
        return false;
    }
    const int32_t entries = read.entryTypes_.Count();
    if (blocks != read.blockKinds_.Count() || blocks != read.blockNames_.Count() ||
        slotLists != entries || kindLists != entries || read.entryNames_.Count() != entries ||
        static_cast<int64_t>(blocks + 2LL * entries) * 4 > archive.BytesLeft()) {
        return false;
    }

    std::vector<IntPair> ranges(static_cast<size_t>(blocks));
    std::vector<int32_t> lists;
    for (int32_t b = 0; b < blocks; ++b) {
        if (!ReadRun(archive, lists, ranges[static_cast<size_t>(b)])) return false;
    }
    for (const int32_t e : lists) {
        if (e < 0 || e >= entries) return false;
    }
    TakeValues(read.blockEntries_, ranges);
    TakeValues(read.entryLists_, lists);

    ranges.assign(static_cast<size_t>(entries), IntPair());
    std::vector<int32_t> slots;
    for (int32_t e = 0; e < entries; ++e) {
        if (!ReadRun(archive, slots, ranges[static_cast<size_t>(e)])) return false;
    }
    // The kind lists match the slot lists one for one, so they fill one
    // table of the same length.
    std::vector<uint8_t> kinds(slots.size());
    const int32_t poolSizes[] = {read.StringCount(), read.atomPool_.Count(),
                                 read.floatPool_.Count(), read.intPool_.Count()};
    for (int32_t e = 0; e < entries; ++e) {
        const IntPair values = ranges[static_cast<size_t>(e)];
        int32_t count = 0;
        if (!archive.ReadInt32(count) || count != values.second || !CountFits(archive, count, 1)) {
            return false;
        }
        if (count == 0) continue;
        uint8_t* stored = kinds.data() + values.first;
        if (!archive.ReadBytes(stored, count)) return false;
        for (int32_t v = 0; v < count; ++v) {
            if (!ValidValue(stored[v], slots[static_cast<size_t>(values.first + v)], poolSizes)) {
                return false;
            }
        }
    }
    TakeValues(read.entryValues_, ranges);
    TakeValues(read.valueSlots_, slots);
    TakeValues(read.valueKinds_, kinds);

    const int32_t cursor = cursor_;
    *this = read;
    cursor_ = cursor;
    return true;
}
