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

bool WriteInts(Archive& archive, const IntArray& values) {
    if (!archive.WriteInt32(values.Count())) return false;
    for (const int32_t value : values) {
        if (!archive.WriteInt32(value)) return false;
    }
    return true;
}

bool ReadInts(Archive& archive, IntArray& values) {
    int32_t count = 0;
    if (!archive.ReadInt32(count) || !CountFits(archive, count, 4)) return false;
    if (count > 0) {
        values.ResetSize(count);
    } else {
        values.Release();
    }
    return count == 0 || archive.ReadInt32s(values.Data(), count);
}

// A stored value's kind is known and its slot lies in its pool.
bool ValidValue(uint8_t kind, int32_t slot, const int32_t* poolSizes) {
    return kind <= kTextValueInt && slot >= 0 && slot < poolSizes[kind];
}

// Indices that must lie in [0, limit).
bool ReadIndices(Archive& archive, IntArray& values, int32_t limit) {
    if (!ReadInts(archive, values)) return false;
    for (const int32_t value : values) {
        if (value < 0 || value >= limit) return false;
    }
    return true;
}

}  // namespace

bool TextDocument::WriteBinary(Archive& archive) const {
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
    if (!WriteInts(archive, intPool_)) return false;
    if (!archive.WriteInt32(stringPool_.Count())) return false;
    for (const SharedString& text : stringPool_) {
        if (!archive.WriteString(text)) return false;
    }

    if (!archive.WriteInt32(blockEntries_.Count()) ||
        !archive.WriteInt32(entryValueSlots_.Count()) ||
        !archive.WriteInt32(entryValueKinds_.Count())) {
        return false;
    }
    for (const IntArray& list : blockEntries_) {
        if (!WriteInts(archive, list)) return false;
    }
    for (const IntArray& slots : entryValueSlots_) {
        if (!WriteInts(archive, slots)) return false;
    }
    for (const TextValueKindArray& kinds : entryValueKinds_) {
        if (!archive.WriteInt32(kinds.Count())) return false;
        for (const uint8_t kind : kinds) {
            if (!archive.WriteByte(kind)) return false;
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
    if (!ReadInts(archive, read.intPool_)) return false;
    int32_t stringCount = 0;
    if (!archive.ReadInt32(stringCount) || !CountFits(archive, stringCount, 4)) return false;
    read.stringPool_.ResetSize(stringCount);
    for (int32_t i = 0; i < stringCount; ++i) {
        if (!archive.ReadString(read.stringPool_[i])) return false;
    }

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

    read.blockEntries_.ResetSize(blocks);
    for (int32_t b = 0; b < blocks; ++b) {
        if (!ReadIndices(archive, read.blockEntries_[b], entries)) return false;
    }
    read.entryValueSlots_.ResetSize(entries);
    for (int32_t e = 0; e < entries; ++e) {
        if (!ReadInts(archive, read.entryValueSlots_[e])) return false;
    }
    read.entryValueKinds_.ResetSize(entries);
    const int32_t poolSizes[] = {read.stringPool_.Count(), read.atomPool_.Count(),
                                 read.floatPool_.Count(), read.intPool_.Count()};
    // Short kind lists are shared between the entries that have the same one
    // (as the parser shares them): nothing writes into a stored kind list.
    SharedKinds shared;
    uint8_t kinds[kSharedKindsMax];
    for (int32_t e = 0; e < entries; ++e) {
        const IntArray& slots = read.entryValueSlots_[e];
        int32_t count = 0;
        if (!archive.ReadInt32(count) || count != slots.Count() || !CountFits(archive, count, 1)) {
            return false;
        }
        if (count == 0) continue;
        if (count > kSharedKindsMax) {
            TextValueKindArray& own = read.entryValueKinds_[e];
            own.ResetSize(count);
            if (!archive.ReadBytes(own.Data(), count)) return false;
            for (int32_t v = 0; v < count; ++v) {
                if (!ValidValue(own[v], slots[v], poolSizes)) return false;
            }
            continue;
        }
        if (!archive.ReadBytes(kinds, count)) return false;
        for (int32_t v = 0; v < count; ++v) {
            if (!ValidValue(kinds[v], slots[v], poolSizes)) return false;
        }
        read.entryValueKinds_[e] = shared.Get(kinds, count);
    }

    const int32_t cursor = cursor_;
    *this = read;
    cursor_ = cursor;
    return true;
}
