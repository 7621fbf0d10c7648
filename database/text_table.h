#pragma once
// TextTable: the localized texts of the game, by key atom and index. Record
// display names and descriptions come from here. The table is loaded from the
// "duskwold.hxs" file of every database source, stored through ScrambleStream;
// the earliest source that defines a key wins, and a key no source translates
// shows its own text.
//
// Body of a text table archive: int32 entry count E (E < 1: empty), then per
// entry the key atom, an int32 flag (non-zero is set), an int32 text count T and
// T strings. In the stored texts '@' stands for a line feed and '~' for a blank.

#include <cstdint>
#include <vector>

#include "database/archive.h"
#include "database/scramble_stream.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"

// One key with its texts as stored.
struct TextTableEntry {
    Atom key;
    uint8_t flag = 0;  // stored and kept; nothing reads it
    SharedStringArray texts;
};

using TextTableEntryArray = SharedArray<TextTableEntry, 8>;

// Moves the collected entries onto the end of the array in one step (the
// array grows once) and empties `collected`.
void AppendTextTableEntries(TextTableEntryArray& entries, std::vector<TextTableEntry>& collected);

// One entry in the stored form, texts as they are stored ('@' and '~' kept).
// False at the first failing read; a text count beyond the bytes left fails.
bool ReadTextTableEntry(Archive& archive, TextTableEntry& entry);
bool WriteTextTableEntry(Archive& archive, const TextTableEntry& entry);

// A whole text table body: the entry count and the entries.
bool WriteTextTableBody(Archive& archive, const TextTableEntryArray& entries);

// Writes a text table file: an archive of the entries through a ScrambleStream
// from its starting state. False when the file cannot be written.
bool WriteTextTableFile(const char* path, const TextTableEntryArray& entries);
// Reads the entries of a text table file as stored, in file order. False,
// with `fault` saying why, when the file does not open or fails its check (no
// entries then) or a read fails; the entries read before stay.
bool ReadTextTableFile(const char* path, TextTableEntryArray& entries,
                       BaseFileFault* fault = nullptr);

// Text table sources loaded as documents (the data tool reads its sources
// itself, with their file and line). A source is a .hxm document whose blocks
// of the kind
// "text" each give one key (the block's name) and its texts, one per entry
// named "Text" in order (index 0, 1, ...); an entry "Flag" with a non-zero
// value sets the entry's flag. Other blocks and entries are ignored. Values
// are joined with single blanks, so a text keeps '~' for a blank that must
// stay and '@' for a line feed:
//
//     BEGIN  text  MSG_AutoSave
//       STRING  Text = Game~saved.
//       STRING  Text = First~line@second~line
//       INTEGER Flag = 1
//     END
class TextDocument;
TextTableEntryArray TextTableEntriesFromSource(TextDocument& source);

class TextTable {
public:
    // The first bucket count of the table's hash table, which doubles as it
    // fills (a large game holds tens of thousands of texts).
    static constexpr int kBucketCount = 1024;

    // Releases every bucket.
    void Clear();
    // Reads a text table body and appends its entries ('@' becomes a line feed,
    // '~' a blank). The first failing read ends the load with false; entries
    // read before stay.
    bool Load(Archive& archive);
    // Opens a text table file through a ScrambleStream, checks it whole
    // (ReadCheckedBaseFile) and loads it. False, with `fault` saying why, when the
    // file does not open, fails its check (nothing is loaded then) or does
    // not read.
    bool LoadFile(const char* path, BaseFileFault* fault = nullptr);

    // The index-th text of the first entry with the key; "" when that slot holds
    // no string; null when no entry has the key or the index is out of range.
    const char* Find(Atom key, int32_t index) const;
    // As Find, but never null: where Find gives null, and for a slot without a
    // string, the key's own text.
    const char* Lookup(Atom key, int32_t index) const;

    // Number of entries held.
    int32_t EntryCount() const;

    // The process-wide table the game reads.
    static TextTable& Global();

private:
    size_t Bucket(Atom key) const { return static_cast<uint32_t>(key.Value()) & mask_; }
    const TextTableEntry* FindEntry(Atom key) const;
    // Doubles the buckets while they would hold more than two entries each.
    void Grow(int32_t entries);

    std::vector<TextTableEntryArray> buckets_ = std::vector<TextTableEntryArray>(kBucketCount);
    uint32_t mask_ = kBucketCount - 1;
    int32_t count_ = 0;
};

// Loads a text table file into the global table.
bool LoadTextTable(const char* path, BaseFileFault* fault = nullptr);
