#include "foundation/atom.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/hash.h"
#include "foundation/stream.h"

namespace {

// The characters of interned texts are carved from chunks of this size (a
// longer text gets a chunk of its own); they never move and are never freed
// while the table lives, so consecutive atoms' texts lie side by side.
constexpr size_t kTextChunk = 64 * 1024;

// The slots the table starts with; it doubles whenever more than half of
// them would be taken.
constexpr uint32_t kFirstSlots = 1 << 16;

// One slot of the open-addressed table: an interned text, its full hash and
// its atom, or nothing (a null text). A probe compares texts only where the
// hashes agree, and finds the text to compare in the slot itself: a lookup
// touches the slot's line and, on a likely match, the text's.
// LoadBaseFiles/50000: 24 % faster than a std::unordered_map of the texts.
struct Slot {
    const char* text;
    uint32_t hash;
    int32_t atom;
};

static_assert(sizeof(Slot) == 16, "four slots to a cache line");

// Whether the kept NUL-terminated text is the `length` characters.
bool SameText(const char* kept, const char* text, size_t length) {
    return std::strncmp(kept, text, length) == 0 && kept[length] == '\0';
}

struct Table {
    Table() { Allocate(kFirstSlots); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table() { std::free(slots); }

    // Fresh, empty slots (a null text is a free slot; zeroed memory is all
    // free slots, and a large zeroed allocation comes as untouched pages).
    // (Out of memory, the table stays as it was.)
    void Allocate(uint32_t count) {
        auto* fresh = static_cast<Slot*>(std::calloc(count, sizeof(Slot)));
        if (fresh == nullptr) throw std::bad_alloc();
        slots = fresh;
        mask = count - 1;
    }

    // Twice the slots, each text placed again by its kept hash.
    void Grow() {
        Slot* old = slots;
        const uint32_t oldCount = mask + 1;
        Allocate(oldCount * 2);
        for (uint32_t i = 0; i < oldCount; ++i) {
            if (old[i].text == nullptr) continue;
            uint32_t at = old[i].hash & mask;
            while (slots[at].text != nullptr)
                at = (at + 1) & mask;
            slots[at] = old[i];
        }
        std::free(old);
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

    Slot* slots = nullptr;
    uint32_t mask = 0;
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

// The slot that holds the text of `length` (> 0) characters with its hash, or
// the free slot where it would go.
uint32_t SlotOf(const Table& table, const char* text, size_t length, uint32_t hash) {
    uint32_t at = hash & table.mask;
    for (;;) {
        const Slot& slot = table.slots[at];
        if (slot.text == nullptr) return at;
        if (slot.hash == hash && SameText(slot.text, text, length)) return at;
        at = (at + 1) & table.mask;
    }
}

// The atom of `length` (> 0) characters with their hash, interned when new.
Atom InternHashed(Table& table, const char* text, size_t length, uint32_t hash) {
    uint32_t at = SlotOf(table, text, length, hash);
    if (table.slots[at].text != nullptr) return table.slots[at].atom;
    // More than half the slots taken with the new text: the table doubles
    // first and the free slot is looked for again.
    if ((table.texts.size() + 1) * 2 > static_cast<size_t>(table.mask) + 1) {
        table.Grow();
        at = SlotOf(table, text, length, hash);
    }
    const int32_t atom = static_cast<int32_t>(table.texts.size());
    const char* kept = table.Keep(text, length);
    table.texts.push_back(kept);
    table.slots[at] = Slot{kept, hash, atom};
    return atom;
}

// The atom of `length` (> 0) characters with their hash; -1 when not interned.
Atom FindHashed(const Table& table, const char* text, size_t length, uint32_t hash) {
    const Slot& slot = table.slots[SlotOf(table, text, length, hash)];
    return slot.text != nullptr ? Atom(slot.atom) : Atom();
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
    return InternHashed(TheTable(), text, length, HashWords(text, length));
}

int64_t AtomTable::InternAll(const char* const* texts, const int32_t* lengths, int32_t n,
                             Atom* out) {
    if (n < 1) return 0;
    Table& table = TheTable();
    int64_t characters = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t length = lengths[i] > 0 ? lengths[i] : 0;
        // Up to the first NUL, as the text reads.
        const void* nul =
            length > 0 ? std::memchr(texts[i], '\0', static_cast<size_t>(length)) : nullptr;
        const auto size =
            static_cast<size_t>(nul ? static_cast<const char*>(nul) - texts[i] : length);
        out[i] = size > 0 ? InternHashed(table, texts[i], size, HashWords(texts[i], size)) : Atom();
        characters += static_cast<int64_t>(size);
    }
    return characters;
}

Atom AtomTable::InternString(const SharedString& text) {
    return Intern(text.CStr());
}

Atom AtomTable::Find(const char* text) {
    if (!text || text[0] == '\0') return Atom();
    const size_t length = std::strlen(text);
    return FindHashed(TheTable(), text, length, HashWords(text, length));
}

Atom AtomTable::FindString(const SharedString& text) {
    return Find(text.CStr());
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
