#pragma once
// TextDocument: a parsed .hxm text document.
//
// A document is a flat list of blocks; a block has a kind and a name (atoms) and
// an ordered list of entries; blocks do not nest. An entry has a type, a name and
// zero or more typed values. Everything lives in a fixed set of flat tables, so
// a document of any size is a handful of allocations: per block its kind, name
// and the range of its entry list in one list of entry indices; per entry its
// type, name and the range of its values in one list of value slots and kinds;
// one pool per value kind (the string pool keeps every string's characters in
// one character table). Lists and pools only grow: replacing an entry's values
// or a block's entry list appends new ones and leaves the old in place,
// unreferenced.
//
// Text form:
//
//     PRAGMA combine OVERWRITE          ; the combine mode for the rest of the input
//     @ more/sources.hxm                ; include another file here
//     BEGIN  database  base
//       STRING  Source = database
//       ATOM    Flags  = INSTALL EXPORT
//     END
//
// Readers go through a block cursor (Rewind, NextBlock, FindBlock) and entry
// positions inside the current block (FindEntry), and convert any stored value to
// the type asked for, with a default when the entry or its values are missing.
//
// Assigning one document to another shares the tables: a change made through one
// is seen through the other.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "foundation/shared_string.h"
#include "foundation/text_document_loader.h"
#include "foundation/text_document_tokenizer.h"
#include "foundation/vec3.h"
#include "foundation/vec4.h"

class Archive;

// How a finished block merges with an existing block of the same kind and name.
enum TextCombineMode : int32_t {
    kCombineAppend = 0,     // the new entries are appended to the existing block
    kCombineOverwrite = 1,  // entries with the same type and name are replaced in place
    kCombineDuplicate = 2,  // the new block is added as a further block
    kCombineReset = 3,      // the existing block's entries are replaced by the new ones
    kCombineIgnore = 4,     // the new block is dropped
};

// Kind of a stored value.
enum TextValueKind : uint8_t {
    kTextValueString = 0,
    kTextValueAtom = 1,
    kTextValueFloat = 2,
    kTextValueInt = 3,
};

// Per-entry value kinds.
using TextValueKindArray = SharedArray<uint8_t, 16>;

class TextDocument {
public:
    // All tables empty, no current block.
    TextDocument() = default;
    TextDocument(const TextDocument&) = default;
    // Shares the other document's tables and copies its cursor.
    TextDocument& operator=(const TextDocument&) = default;
    ~TextDocument() = default;

    // Replaces every table by an empty one; no current block.
    void Clear();

    // Empties the document, then loads and parses the file with its includes
    // (nothing for a null or empty path). A missing file leaves it empty. Each
    // file is read and tokenized once per load, however often it is included.
    // False when the document is refused (see text_document_loader.h: include
    // nesting or the per-load bounds exceeded, or the path is not a regular
    // file): it is then left empty, and the reason went out as an error line.
    bool LoadFile(const char* path, int32_t mode);
    bool LoadFile(const char* path, int32_t mode, const TextLoadOptions& options);
    // Parses .hxm lines into the document, merging with the blocks it holds;
    // `mode` is the combine mode until a PRAGMA line changes it. The cursor is -1
    // afterwards. The work is linear in the lines and the document: new blocks,
    // entries and values are collected first and each table grows once.
    void Parse(SharedStringArray lines, int32_t mode);

    // Appends an entry that belongs to no block yet; returns its index.
    int32_t AddEntry(Atom type, Atom name, const SharedStringArray& values);
    // Stores type, name and the typed values (value tokens) into entry e.
    void SetEntryValues(Atom type, Atom name, const SharedStringArray& values, int32_t e);
    // Sets the current block's first entry named `name` (any type) to the type and
    // the tokens of `text`, or appends a new entry. Without a current block a block
    // with no kind and no name is added first.
    void SetEntry(Atom type, Atom name, const char* text);

    // Block cursor.
    void Rewind() { cursor_ = -1; }
    bool NextBlock();
    bool NextBlockHeader(Atom& kind, Atom& name);
    // Searches forward from the block after the cursor; -1 matches any kind or
    // name. Not found: false, cursor unchanged.
    bool FindBlock(Atom kind, Atom name);
    // Appends an empty block and makes it current.
    bool AddBlock(Atom kind, Atom name);
    Atom GetBlockKind() const;
    Atom GetBlockName() const;
    int32_t GetBlockCount() const { return blockKinds_.Count(); }
    int32_t GetCursor() const { return cursor_; }

    // Entries of the current block, by position in the block.
    int32_t GetEntryCount() const;
    Atom GetEntryName(int32_t i) const;
    Atom GetEntryType(int32_t i) const;
    // Position of the first entry with that name (any type); -1 when none.
    int32_t FindEntry(Atom name) const;
    // The stored kinds of the entry's values (empty when there is no entry).
    TextValueKindArray GetValueKinds(int32_t i) const;

    // Typed readers. A position of -1, no current block or an entry without values
    // gives the default, the empty text or the empty array.
    SharedString GetText(int32_t i, const char* defaultText = "") const;
    SharedStringArray GetStringList(int32_t i) const;
    Atom GetAtom(int32_t i, Atom defaultValue) const;
    AtomArray GetAtomList(int32_t i) const;
    int32_t GetInt(int32_t i, int32_t defaultValue) const;
    IntArray GetIntList(int32_t i) const;
    float GetFloat(int32_t i, float defaultValue) const;
    FloatArray GetFloatList(int32_t i) const;
    // Fewer values than components put the first value in every component.
    std::array<float, 2> GetVector2(int32_t i, float d0, float d1) const;
    Vec3 GetVector3(int32_t i, float d0, float d1, float d2) const;
    Vec4 GetVector4(int32_t i, float d0, float d1, float d2, float d3) const;

    // The text of one pooled value ("%f" for floats, "%i" for ints); the empty
    // handle for an unknown kind or a slot outside its pool.
    SharedString FormatValue(int32_t slot, int32_t kind) const;
    // The atom of one pooled value; -1 for an unknown kind or a bad slot.
    Atom ValueToAtom(int32_t slot, int32_t kind) const;

    // The current block as text lines in the writer's columns, headed with the
    // given kind and name; with no current block the header line and "END".
    SharedStringArray FormatBlock(Atom kind, Atom name) const;
    // Every block in order, each followed by one empty line. The cursor is -1
    // afterwards.
    SharedStringArray ToLines();
    // Writes the lines of ToLines to the file as they are made, each followed
    // by a line end, without holding them all. False when a write fails. The
    // cursor is -1 afterwards.
    bool WriteText(std::FILE* out);

    // The binary form inside an archive (written by the database library, which
    // owns Archive; see database/text_document_binary.h). WriteBinary is false at
    // the first failed write. ReadBinary replaces the tables with what it reads and
    // checks every count, index, slot and kind; on any failure it is false and the
    // document is left as it was. The cursor is not changed.
    bool WriteBinary(Archive& archive) const;
    bool ReadBinary(Archive& archive);

private:
    class Builder;

    // The lines of block b in the writer's layout, headed with the kind and
    // name, given one by one to `emit` (the line in `line`); false as soon as
    // `emit` is.
    template <typename Emit>
    bool EmitBlock(int32_t b, Atom kind, Atom name, std::string& line, Emit&& emit) const;
    // Appends the text of one pooled value (nothing for an unknown kind or slot).
    void AppendValue(std::string& line, int32_t slot, int32_t kind) const;

    // The entry index at position i of the current block; -1 when there is none.
    int32_t EntryAt(int32_t i) const;
    template <typename List, typename Convert>
    List ReadList(int32_t i, Convert convert) const;
    template <typename Value, typename Convert>
    Value ReadFirst(int32_t i, Value defaultValue, Convert convert) const;
    // Number of values entry e has (0 for a bad index).
    int32_t ValueCount(int32_t e) const;
    // The characters of string slot `slot` ("" outside the pool).
    const char* StringAt(int32_t slot) const;
    int32_t StringCount() const { return stringStarts_.Count(); }
    void ValueAt(int32_t e, int32_t v, int32_t& slot, int32_t& kind) const;
    int32_t ValueToInt(int32_t slot, int32_t kind) const;
    float ValueToFloat(int32_t slot, int32_t kind) const;
    bool HasBlock() const { return cursor_ >= 0 && cursor_ < blockKinds_.Count(); }

    // The entry list of block b, as {first, count} in entryLists_.
    IntPair BlockList(int32_t b) const;

    AtomArray blockKinds_;
    AtomArray blockNames_;
    IntPairArray blockEntries_;  // {first, count} in entryLists_
    IntArray entryLists_;        // entry indices, each block's run in order
    AtomArray entryTypes_;
    AtomArray entryNames_;
    IntPairArray entryValues_;  // {first, count} in valueSlots_ and valueKinds_
    IntArray valueSlots_;       // the pool slot of each value
    TextValueKindArray valueKinds_;
    // The string pool: string s is the NUL-terminated text at stringStarts_[s].
    IntArray stringStarts_;
    SharedArray<char, 4096> stringText_;
    AtomArray atomPool_;
    FloatArray floatPool_;
    IntArray intPool_;
    int32_t cursor_ = -1;
};
