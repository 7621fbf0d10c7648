/*
 * Reads, writes and looks up texts stored under key atoms. One body reader hands entries in file
 * order to a callback: ReadTextTableFile collects them unchanged, while TextTable::Load expands
 * their marks and appends them to hash buckets. Loading adds to what the table already holds and
 * lookup takes the first match in a bucket, so the order of loads decides which text of a repeated
 * key is shown. TextTableEntriesFromSource builds the same kind of entries from a document.
 */
#include "database/text_table.h"

#include <utility>
#include <vector>

#include "database/scramble_stream.h"
#include "foundation/text_document.h"

namespace {

// Every stored string takes at least its int32 length.
constexpr int32_t kMinStringBytes = 4;

// Reads a text table body (the entry count, then the entries as stored) and
// hands every entry to `take` in file order. False at the first failing read.
template <typename Take>
bool ReadTextTableBody(Archive& archive, Take take) {
    int32_t count = 0;
    if (!archive.ReadInt32(count)) return false;
    // A count below 1 runs no step and succeeds as an empty table. Nothing is allocated from the
    // count, so one that is too large ends at the first read that fails.
    for (int32_t i = 0; i < count; ++i) {
        TextTableEntry entry;
        if (!ReadTextTableEntry(archive, entry)) return false;
        take(entry);
    }
    return true;
}

void ExpandMarks(SharedString& text) {
    // Replaces byte for byte, so the length stays the same: "a~b@c" becomes "a b", a line feed and
    // "c".
    char* p = text.Data();
    for (int i = 0, n = text.Count(); i < n; ++i) {
        if (p[i] == '@')
            p[i] = '\n';
        else if (p[i] == '~')
            p[i] = ' ';
    }
}

}  // namespace

bool ReadTextTableEntry(Archive& archive, TextTableEntry& entry) {
    bool flag = false;
    int32_t count = 0;
    if (!archive.ReadAtom(entry.key) || !archive.ReadBool(flag) || !archive.ReadInt32(count)) {
        return false;
    }
    entry.flag = flag ? 1 : 0;
    // Checked before the array is sized: with 43 bytes left at most 10 texts can follow, so a
    // damaged count cannot ask for a huge block.
    if (count < 0 || count > archive.BytesLeft() / kMinStringBytes) return false;
    entry.texts.Release();
    if (count == 0) return true;
    entry.texts.ResetSize(count);
    for (int32_t i = 0; i < count; ++i) {
        if (!archive.ReadString(entry.texts[i])) return false;
    }
    return true;
}

bool WriteTextTableEntry(Archive& archive, const TextTableEntry& entry) {
    const int32_t count = entry.texts.Count();
    if (!archive.WriteAtom(entry.key) || !archive.WriteInt32(entry.flag ? 1 : 0) ||
        !archive.WriteInt32(count)) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!archive.WriteString(entry.texts[i])) return false;
    }
    return true;
}

bool WriteTextTableBody(Archive& archive, const TextTableEntryArray& entries) {
    if (!archive.WriteInt32(entries.Count())) return false;
    for (const TextTableEntry& entry : entries) {
        if (!WriteTextTableEntry(archive, entry)) return false;
    }
    return true;
}

bool WriteTextTableFile(const char* path, const TextTableEntryArray& entries) {
    if (!path || !*path) return false;
    ScrambledFile file(path, true);
    Archive archive;
    archive.BeginWrite(file.Scrambled());
    const bool written = WriteTextTableBody(archive, entries) && archive.FinishWrite();
    // Close stands first so that it runs even when writing failed, and it is told the outcome.
    return file.Close(written) && written;
}

void AppendTextTableEntries(TextTableEntryArray& entries, std::vector<TextTableEntry>& collected) {
    if (collected.empty()) return;
    TextTableEntry* slots = entries.AppendSlots(static_cast<int>(collected.size()));
    std::move(collected.begin(), collected.end(), slots);
    collected.clear();
}

bool ReadTextTableFile(const char* path, TextTableEntryArray& entries, BaseFileFault* fault) {
    entries.Release();
    return ReadCheckedBaseFile(
        path,
        [&entries](Archive& archive) {
            // Collected first and sized once: every entry needs a successful
            // read, so the array never grows beyond what the file holds.
            std::vector<TextTableEntry> read;
            const bool ok = ReadTextTableBody(
                archive, [&](TextTableEntry& entry) { read.push_back(std::move(entry)); });
            // Runs whether or not the body read to its end, so entries before a failed read reach
            // the caller.
            AppendTextTableEntries(entries, read);
            return ok;
        },
        fault);
}

TextTableEntryArray TextTableEntriesFromSource(TextDocument& source) {
    const Atom kind = AtomOf<"text">();
    const Atom text = AtomOf<"Text">();
    const Atom flag = AtomOf<"Flag">();
    std::vector<TextTableEntry> read;
    // The search must begin at the first block wherever the caller's cursor stood; that position
    // is not restored, as the document is rewound again at the end.
    source.Rewind();
    while (source.FindBlock(kind, Atom())) {
        TextTableEntry& entry = read.emplace_back();
        entry.key = source.GetBlockName();
        entry.flag = source.GetInt(source.FindEntry(flag), 0) != 0 ? 1 : 0;
        const int32_t n = source.GetEntryCount();
        int32_t texts = 0;
        for (int32_t i = 0; i < n; ++i)
            texts += source.GetEntryName(i) == text ? 1 : 0;
        if (texts > 0) entry.texts.ResetSize(texts);
        // Only entries named Text move `at` on: for Text, Flag, Text the two texts land at 0 and
        // 1, matching the count taken above.
        for (int32_t i = 0, at = 0; i < n; ++i) {
            if (source.GetEntryName(i) == text) entry.texts[at++] = source.GetText(i);
        }
    }
    source.Rewind();
    // Sized once for every block of the source.
    TextTableEntryArray entries;
    AppendTextTableEntries(entries, read);
    return entries;
}

void TextTable::Clear() {
    for (TextTableEntryArray& bucket : buckets_)
        bucket.Release();
    count_ = 0;
}

void TextTable::Grow(int32_t entries) {
    constexpr size_t kLoad = 2;
    const size_t wanted = static_cast<size_t>(entries > 0 ? entries : 0);
    if (wanted <= kLoad * buckets_.size()) return;
    // Doubling from 1024 keeps the size a power of two, which the mask in Bucket needs. 2048
    // entries still fit 1024 buckets; the 2049th makes it 2048.
    size_t size = buckets_.size();
    while (wanted > kLoad * size)
        size *= 2;
    // The entries of one key lie in one bucket before and after, in the same
    // order, so the first entry of a key stays the one found.
    std::vector<TextTableEntryArray> old =
        std::exchange(buckets_, std::vector<TextTableEntryArray>(size));
    // Set before the entries move, because Bucket already has to use the new size.
    mask_ = static_cast<uint32_t>(size - 1);
    for (const TextTableEntryArray& bucket : old) {
        for (const TextTableEntry& entry : bucket)
            *buckets_[Bucket(entry.key)].AppendOne() = entry;
    }
}

bool TextTable::Load(Archive& archive) {
    return ReadTextTableBody(archive, [this](TextTableEntry& entry) {
        for (SharedString& text : entry.texts)
            ExpandMarks(text);
        // Grows for the entry about to be added, before its bucket is picked, as the mask may
        // change.
        Grow(count_ + 1);
        *buckets_[Bucket(entry.key)].AppendOne() = entry;
        ++count_;
    });
}

bool TextTable::LoadFile(const char* path, BaseFileFault* fault) {
    return ReadCheckedBaseFile(
        path, [this](Archive& archive) { return Load(archive); }, fault);
}

const TextTableEntry* TextTable::FindEntry(Atom key) const {
    for (const TextTableEntry& entry : buckets_[Bucket(key)]) {
        // Points into the bucket, so a later Load or Clear can leave it dangling.
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

const char* TextTable::Find(Atom key, int32_t index) const {
    const TextTableEntry* entry = FindEntry(key);
    if (!entry || index < 0 || index >= entry->texts.Count()) return nullptr;
    return entry->texts[index].CStr();
}

const char* TextTable::Lookup(Atom key, int32_t index) const {
    const TextTableEntry* entry = FindEntry(key);
    if (!entry || index < 0 || index >= entry->texts.Count()) return key.Text();
    const SharedString& text = entry->texts[index];
    // An empty text counts as untranslated here, whereas Find hands it out.
    if (text.Count() == 0) return key.Text();
    return text.CStr();
}

int32_t TextTable::EntryCount() const {
    return count_;
}

TextTable& TextTable::Global() {
    // Built at the first call, so it is ready even for static initialisers in other files.
    static TextTable table;
    return table;
}

bool LoadTextTable(const char* path, BaseFileFault* fault) {
    return TextTable::Global().LoadFile(path, fault);
}
