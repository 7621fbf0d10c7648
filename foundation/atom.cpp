#include "foundation/atom.h"

#include <algorithm>
#include <cstring>

#include "foundation/hash.h"
#include "foundation/stream.h"

namespace {

constexpr int kBucketCount = 4096;
constexpr uint32_t kBucketMask = kBucketCount - 1;

// One interned text in a bucket: its atom, the full hash of its characters
// (each bucket is kept ordered by it, so a lookup in a long bucket is a binary
// search and compares texts only where the hashes agree) and its characters,
// which live in the text table's string and never move (string blocks are not
// reallocated once built).
struct AtomEntry {
    Atom atom;
    uint32_t hash = 0;
    const char* text = nullptr;
};

struct Table {
    SharedArray<AtomEntry, 128> buckets[kBucketCount];
    SharedArray<SharedString, 4096> texts;  // indexed by atom
};

// Built on first use, so statics of other files may intern while the module
// loads; released when the module unloads.
Table& TheTable() {
    static Table table;
    return table;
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
    Table& table = TheTable();
    const uint32_t hash = HashBytes(text, static_cast<int>(length));
    auto& bucket = table.buckets[hash & kBucketMask];
    // The bucket is ordered by hash: a binary search finds the run of equal
    // hashes, and only its texts are compared.
    const int count = bucket.Count();
    const AtomEntry* entries = bucket.Data();
    const int at = static_cast<int>(std::lower_bound(entries, entries + count, hash,
                                                     [](const AtomEntry& entry, uint32_t value) {
                                                         return entry.hash < value;
                                                     }) -
                                    entries);
    for (int i = at; i < count && entries[i].hash == hash; ++i) {
        if (std::strcmp(entries[i].text, text) == 0) return entries[i].atom;
    }
    const int32_t atom = table.texts.Count();
    SharedString* slot = table.texts.AppendOne();
    *slot = SharedString(text);
    bucket.Resize(count + 1);
    AtomEntry* data = bucket.Data();
    for (int i = count; i > at; --i)
        data[i] = data[i - 1];
    data[at].atom = atom;
    data[at].hash = hash;
    data[at].text = slot->CStr();
    return atom;
}

Atom AtomTable::InternString(const SharedString& text) {
    return Intern(text.CStr());
}

const char* AtomTable::Text(Atom atom) {
    const Table& table = TheTable();
    if (atom < 0 || atom >= table.texts.Count()) return "";
    return table.texts[atom].CStr();
}

int AtomTable::Count() {
    return TheTable().texts.Count();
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
