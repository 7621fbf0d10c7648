#include "foundation/atom.h"

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/hash.h"
#include "foundation/stream.h"

namespace {

constexpr int kBucketCount = 4096;
constexpr uint32_t kBucketMask = kBucketCount - 1;

// The characters of interned texts are carved from chunks of this size (a
// longer text gets a chunk of its own); they never move and are never freed
// while the table lives, so consecutive atoms' texts lie side by side.
constexpr size_t kTextChunk = 64 * 1024;

// One interned text in a bucket: its atom and its characters.
struct AtomSlot {
    int32_t atom = -1;
    const char* text = nullptr;
};

// One bucket: the full hashes of its texts in ascending order, in a short
// array of their own (a lookup is a binary search over a cache line or two
// and compares texts only where the hashes agree), followed in the same
// allocation by the texts' slots in the same order.
struct Bucket {
    int32_t count = 0;
    int32_t capacity = 0;  // even, so that the slots behind the hashes are aligned
    uint32_t* hashes = nullptr;

    AtomSlot* Slots() const { return reinterpret_cast<AtomSlot*>(hashes + capacity); }

    // The position of the first hash not below `hash`.
    int32_t LowerBound(uint32_t hash) const {
        int32_t low = 0;
        int32_t n = count;
        while (n > 0) {
            const int32_t half = n / 2;
            if (hashes[low + half] < hash) {
                low += half + 1;
                n -= half + 1;
            } else {
                n = half;
            }
        }
        return low;
    }

    // Inserts the text's slot at `at`, keeping the order.
    void Insert(int32_t at, uint32_t hash, AtomSlot slot) {
        if (count == capacity) {
            const int32_t grown = capacity < 4 ? 4 : capacity * 2;
            auto* fresh = static_cast<uint32_t*>(
                ::operator new(static_cast<size_t>(grown) * (sizeof(uint32_t) + sizeof(AtomSlot))));
            auto* freshSlots = reinterpret_cast<AtomSlot*>(fresh + grown);
            if (count > 0) {
                std::memcpy(fresh, hashes, static_cast<size_t>(count) * sizeof(uint32_t));
                std::memcpy(freshSlots, Slots(), static_cast<size_t>(count) * sizeof(AtomSlot));
            }
            ::operator delete(hashes);
            hashes = fresh;
            capacity = grown;
        }
        AtomSlot* slots = Slots();
        std::memmove(hashes + at + 1, hashes + at,
                     static_cast<size_t>(count - at) * sizeof(uint32_t));
        std::memmove(slots + at + 1, slots + at,
                     static_cast<size_t>(count - at) * sizeof(AtomSlot));
        hashes[at] = hash;
        slots[at] = slot;
        ++count;
    }
};

struct Table {
    Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table() {
        for (Bucket& bucket : buckets)
            ::operator delete(bucket.hashes);
    }

    // A copy of the `length` characters and a NUL, carved from the current
    // chunk (a long text gets a chunk of its own).
    const char* Keep(const char* text, size_t length) {
        char* kept = nullptr;
        if (length + 1 > kTextChunk / 4) {
            chunks.push_back(std::make_unique<char[]>(length + 1));
            kept = chunks.back().get();
        } else {
            if (length + 1 > chunkLeft) {
                chunks.push_back(std::make_unique<char[]>(kTextChunk));
                chunk = chunks.back().get();
                chunkLeft = kTextChunk;
            }
            kept = chunk;
            chunk += length + 1;
            chunkLeft -= length + 1;
        }
        std::memcpy(kept, text, length);
        kept[length] = '\0';
        return kept;
    }

    Bucket buckets[kBucketCount];
    std::vector<const char*> texts;  // indexed by atom
    std::vector<std::unique_ptr<char[]>> chunks;
    char* chunk = nullptr;
    size_t chunkLeft = 0;
};

// Built on first use, so statics of other files may intern while the module
// loads; released when the module unloads.
Table& TheTable() {
    static Table table;
    return table;
}

// The atom of `length` (> 0) characters with their hash, interned when new.
Atom InternHashed(Table& table, const char* text, size_t length, uint32_t hash) {
    Bucket& bucket = table.buckets[hash & kBucketMask];
    const int32_t at = bucket.LowerBound(hash);
    const AtomSlot* slots = bucket.Slots();
    for (int32_t i = at; i < bucket.count && bucket.hashes[i] == hash; ++i) {
        if (std::strncmp(slots[i].text, text, length) == 0 && slots[i].text[length] == '\0') {
            return slots[i].atom;
        }
    }
    const int32_t atom = static_cast<int32_t>(table.texts.size());
    const char* kept = table.Keep(text, length);
    table.texts.push_back(kept);
    bucket.Insert(at, hash, AtomSlot{atom, kept});
    return atom;
}

}  // namespace

const char* Atom::Text() const {
    return AtomTable::Text(*this);
}

bool Atom::IsText(const char* text) const {
    return std::strcmp(AtomTable::Text(*this), text ? text : "") == 0;
}

Atom AtomTable::Intern(const char* text) {
    if (!text || text[0] == '\0') return Atom();
    const size_t length = std::strlen(text);
    return InternHashed(TheTable(), text, length, HashBytes(text, static_cast<int>(length)));
}

void AtomTable::InternAll(const char* const* texts, const int32_t* lengths, int32_t n, Atom* out) {
    Table& table = TheTable();
    // The hashes first, so that the buckets of the texts a few places ahead
    // can be fetched while a text is looked up: the lookups' cache misses
    // overlap instead of following one another. The atoms are interned in
    // order, as one Intern after the other would.
    constexpr int32_t kAhead = 8;
    std::vector<uint32_t> hashes(static_cast<size_t>(n > 0 ? n : 0));
    std::vector<int32_t> sizes(hashes.size());
    for (int32_t i = 0; i < n; ++i) {
        const int32_t length = lengths[i] > 0 ? lengths[i] : 0;
        // Up to the first NUL, as the text reads.
        const void* nul =
            length > 0 ? std::memchr(texts[i], '\0', static_cast<size_t>(length)) : nullptr;
        const int32_t size =
            nul ? static_cast<int32_t>(static_cast<const char*>(nul) - texts[i]) : length;
        sizes[static_cast<size_t>(i)] = size;
        hashes[static_cast<size_t>(i)] = HashBytes(texts[i], size);
    }
    for (int32_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const Bucket& ahead =
                table.buckets[hashes[static_cast<size_t>(i + kAhead)] & kBucketMask];
            if (ahead.hashes) {
                __builtin_prefetch(ahead.hashes);
                __builtin_prefetch(ahead.hashes + ahead.count / 2);
            }
        }
        const int32_t size = sizes[static_cast<size_t>(i)];
        out[i] = size > 0 ? InternHashed(table, texts[i], static_cast<size_t>(size),
                                         hashes[static_cast<size_t>(i)])
                          : Atom();
    }
}

Atom AtomTable::InternString(const SharedString& text) {
    return Intern(text.CStr());
}

const char* AtomTable::Text(Atom atom) {
    const Table& table = TheTable();
    if (atom < 0 || static_cast<size_t>(atom.Value()) >= table.texts.size()) return "";
    return table.texts[static_cast<size_t>(atom.Value())];
}

int AtomTable::Count() {
    return static_cast<int>(TheTable().texts.size());
}

bool AtomTable::WriteAtom(Atom atom, Stream& stream) {
    const char* text = Text(atom);
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(kMaxAtomTextLength)) return false;
    if (!StreamWriteInt32(stream, static_cast<int32_t>(length))) return false;
    if (length == 0) return true;
    return stream.Write(text, static_cast<int32_t>(length));
}

bool AtomTable::ReadAtom(Atom& atom, Stream& stream) {
    atom = Atom();
    int32_t length = 0;
    if (!StreamReadInt32(stream, length)) return false;
    if (length > kMaxAtomTextLength) return false;
    if (length < 1) return true;
    char buffer[kMaxAtomTextLength + 1];
    if (!stream.Read(buffer, length)) return false;
    buffer[length] = '\0';
    atom = Intern(buffer);
    return true;
}

bool ReadAtoms(Stream& stream, Atom* first, int n) {
    for (int i = 0; i < n; ++i) {
        if (!AtomTable::ReadAtom(first[i], stream)) return false;
    }
    return true;
}
