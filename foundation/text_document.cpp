// TextDocument: the tables, the parser with its combine modes, and the block
// cursor.
//
// The parser (TextDocument::Builder) collects what a parse adds in growable
// buffers and grows each table once at the end, so a parse costs time linear in
// its input and the document: new blocks, entries and pool values wait in
// vectors; a block that a merge changes gets a working copy of its entry list
// (and, for OVERWRITE, an index of its entries by type and name); blocks are
// found by kind and name through a hash index. Atoms are interned in the order
// a line-by-line parse meets them: kinds and names at BEGIN, entry types and
// names at their lines, atom values when their entry is stored.

#include "foundation/text_document.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/text_document_source.h"

namespace {

struct CombineKeyword {
    const char* keyword;
    int32_t mode;
};

constexpr CombineKeyword kCombineKeywords[] = {
    {"APPEND", kCombineAppend}, {"OVERWRITE", kCombineOverwrite}, {"DUPLICATE", kCombineDuplicate},
    {"RESET", kCombineReset},   {"IGNORE", kCombineIgnore},
};

// Whether a token is exactly the keyword.
inline bool Is(const char* token, const char* keyword) {
    for (; *keyword != '\0'; ++token, ++keyword) {
        if (*token != *keyword) return false;
    }
    return *token == '\0';
}

uint64_t PairKey(Atom a, Atom b) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(a.Value())) << 32) |
           static_cast<uint32_t>(b.Value());
}

// Grows the table once by the collected items, copied in at its end. The
// items are plain values: a table that starts empty gets its storage without
// zero-filling it first.
template <typename Table, typename T>
void AppendToTable(Table& table, std::vector<T>& items) {
    static_assert(std::is_trivially_copyable_v<T>, "flat tables hold plain values");
    if (items.empty()) return;
    const int32_t at = table.Count();
    const int32_t n = static_cast<int32_t>(items.size());
    if (at == 0) {
        table.ResetSizeForOverwrite(n);
    } else {
        table.Resize(at + n);
    }
    std::memcpy(table.Data() + at, items.data(), items.size() * sizeof(T));
    items.clear();
}

}  // namespace

class TextDocument::Builder {
public:
    Builder(TextDocument& doc, int32_t mode)
        : doc_(doc),
          mode_(mode),
          oldBlocks_(doc.blockKinds_.Count()),
          oldLists_(doc.entryLists_.Count()),
          oldEntries_(doc.entryTypes_.Count()),
          oldValues_(doc.valueSlots_.Count()),
          oldStrings_(doc.stringStarts_.Count()),
          oldText_(doc.stringText_.Count()),
          oldAtoms_(doc.atomPool_.Count()),
          oldFloats_(doc.floatPool_.Count()),
          oldInts_(doc.intPool_.Count()) {}

    // One line, as its tokens.
    void Line(const char* const* tokens, int32_t n);
    // Puts everything collected into the document's tables; the cursor is -1.
    void Finish();

private:
    // A value of an entry of the open block, typed at its line. String and
    // atom values keep their text (in `arena_`) until the entry is stored.
    struct Value {
        uint8_t kind = kTextValueString;
        int32_t number = 0;  // int value, or offset of the text in `arena_`
        float real = 0.0f;
    };
    // An entry of the open block: its values are values_[first .. first + count).
    struct Entry {
        Atom type;
        Atom name;
        int32_t first = 0;
        int32_t count = 0;
    };
    // The entry list of a block that this parse changes, and for OVERWRITE the
    // first entry of each (type, name) in it.
    struct Working {
        std::vector<int32_t> list;
        std::unordered_map<uint64_t, int32_t> index;
        bool indexed = false;
    };

    void FinishBlock();
    int32_t FindBlock(Atom kind, Atom name);
    void AddBlock();
    Working& Work(int32_t b);
    void Index(Working& work);
    int32_t NewEntry(const Entry& entry);
    void StoreValues(const Entry& entry, int32_t e);
    Atom EntryType(int32_t e) const {
        return e < oldEntries_ ? doc_.entryTypes_[e]
                               : newTypes_[static_cast<size_t>(e - oldEntries_)];
    }
    Atom EntryName(int32_t e) const {
        return e < oldEntries_ ? doc_.entryNames_[e]
                               : newNames_[static_cast<size_t>(e - oldEntries_)];
    }
    int32_t EntryCount() const { return oldEntries_ + static_cast<int32_t>(newTypes_.size()); }

    TextDocument& doc_;
    int32_t mode_;
    const int32_t oldBlocks_;
    const int32_t oldLists_;
    const int32_t oldEntries_;
    const int32_t oldValues_;
    const int32_t oldStrings_;
    const int32_t oldText_;
    const int32_t oldAtoms_;
    const int32_t oldFloats_;
    const int32_t oldInts_;

    // The open block.
    bool inside_ = false;
    Atom kind_;
    Atom name_;
    std::vector<Entry> entries_;
    std::vector<Value> values_;
    std::string arena_;

    // What this parse adds, in table order.
    std::vector<Atom> newKinds_;
    std::vector<Atom> newBlockNames_;
    std::vector<IntPair> newBlockLists_;
    std::vector<int32_t> newEntryLists_;
    std::vector<Atom> newTypes_;
    std::vector<Atom> newNames_;
    std::vector<IntPair> newEntryValues_;
    std::vector<int32_t> newValueSlots_;
    std::vector<uint8_t> newValueKinds_;
    std::vector<int32_t> newStringStarts_;
    std::vector<char> newText_;
    std::vector<Atom> newAtoms_;
    std::vector<float> newFloats_;
    std::vector<int32_t> newInts_;

    std::unordered_map<int32_t, Working> working_;  // by block index
    std::unordered_map<uint64_t, int32_t> blocks_;  // (kind, name) -> first block
    bool blocksIndexed_ = false;
};

void TextDocument::Builder::Line(const char* const* tokens, int32_t n) {
    if (n == 0) return;
    const char* first = tokens[0];

    if (!inside_) {
        if (Is(first, "PRAGMA")) {
            if (n >= 3 && Is(tokens[1], "combine")) {
                for (const CombineKeyword& row : kCombineKeywords) {
                    if (Is(tokens[2], row.keyword)) mode_ = row.mode;
                }
            }
        } else if (Is(first, "BEGIN")) {
            kind_ = n >= 2 ? AtomTable::Intern(tokens[1]) : Atom();
            // Block names are mostly distinct: they go to the atom table
            // directly, as keeping them would only grow the cache.
            name_ = n >= 3 ? AtomTable::Intern(tokens[2]) : Atom();
            entries_.clear();
            values_.clear();
            arena_.clear();
            inside_ = true;
        }
        return;
    }

    if (Is(first, "END")) {
        FinishBlock();
        kind_ = Atom();
        name_ = Atom();
        entries_.clear();
        values_.clear();
        arena_.clear();
        inside_ = false;
        return;
    }
    if (n < 3 || !Is(tokens[2], "=")) return;

    Entry entry;
    entry.type = AtomTable::Intern(tokens[0]);
    entry.name = AtomTable::Intern(tokens[1]);
    entry.first = static_cast<int32_t>(values_.size());
    entry.count = n - 3;
    const bool allStrings = Is(tokens[0], "STRING");
    for (int32_t v = 3; v < n; ++v) {
        const char* token = tokens[v];
        Value value;
        bool isFloat = false;
        if (allStrings || !IsNumberText(token, isFloat)) {
            value.kind = allStrings ? kTextValueString : kTextValueAtom;
            value.number = static_cast<int32_t>(arena_.size());
            arena_.append(token);
            arena_.push_back('\0');
        } else if (isFloat) {
            value.kind = kTextValueFloat;
            value.real = TextToFloat(token);
        } else {
            value.kind = kTextValueInt;
            value.number = TextToInt(token);
        }
        values_.push_back(value);
    }
    entries_.push_back(entry);
}

void TextDocument::Builder::FinishBlock() {
    if (!kind_.IsValid() || !name_.IsValid()) return;

    const int32_t found = mode_ == kCombineDuplicate ? -1 : FindBlock(kind_, name_);
    if (found < 0) {
        AddBlock();
        return;
    }

    switch (mode_) {
        case kCombineIgnore:
            return;
        case kCombineReset: {
            // The replaced entries stay in the entry tables, reached by no block.
            Working& work = Work(found);
            work.list.clear();
            work.index.clear();
            for (const Entry& entry : entries_)
                work.list.push_back(NewEntry(entry));
            if (work.indexed) {
                for (int32_t e : work.list)
                    work.index.emplace(PairKey(EntryType(e), EntryName(e)), e);
            }
            return;
        }
        case kCombineOverwrite: {
            // Each entry is matched against the list as it stands, so entries
            // appended by earlier steps of this merge are found too.
            Working& work = Work(found);
            Index(work);
            for (const Entry& entry : entries_) {
                const uint64_t key = PairKey(entry.type, entry.name);
                auto match = work.index.find(key);
                if (match != work.index.end()) {
                    StoreValues(entry, match->second);
                } else {
                    const int32_t e = NewEntry(entry);
                    work.list.push_back(e);
                    work.index.emplace(key, e);
                }
            }
            return;
        }
        default: {  // APPEND, and any mode number outside 0..4
            Working& work = Work(found);
            for (const Entry& entry : entries_) {
                const int32_t e = NewEntry(entry);
                work.list.push_back(e);
                if (work.indexed) work.index.emplace(PairKey(entry.type, entry.name), e);
            }
            return;
        }
    }
}

int32_t TextDocument::Builder::FindBlock(Atom kind, Atom name) {
    if (!blocksIndexed_) {
        // The first block of each kind and name, as a search from the first finds.
        for (int32_t b = 0; b < oldBlocks_; ++b)
            blocks_.emplace(PairKey(doc_.blockKinds_[b], doc_.blockNames_[b]), b);
        for (size_t i = 0; i < newKinds_.size(); ++i) {
            blocks_.emplace(PairKey(newKinds_[i], newBlockNames_[i]),
                            oldBlocks_ + static_cast<int32_t>(i));
        }
        blocksIndexed_ = true;
    }
    auto found = blocks_.find(PairKey(kind, name));
    return found == blocks_.end() ? -1 : found->second;
}

void TextDocument::Builder::AddBlock() {
    const int32_t b = oldBlocks_ + static_cast<int32_t>(newKinds_.size());
    newKinds_.push_back(kind_);
    newBlockNames_.push_back(name_);
    newBlockLists_.emplace_back(oldLists_ + static_cast<int32_t>(newEntryLists_.size()),
                                static_cast<int32_t>(entries_.size()));
    for (const Entry& entry : entries_)
        newEntryLists_.push_back(NewEntry(entry));
    if (blocksIndexed_) blocks_.emplace(PairKey(kind_, name_), b);
}

TextDocument::Builder::Working& TextDocument::Builder::Work(int32_t b) {
    auto found = working_.find(b);
    if (found != working_.end()) return found->second;
    Working& work = working_[b];
    if (b < oldBlocks_) {
        const IntPair list = doc_.BlockList(b);
        const int32_t* first = doc_.entryLists_.Data() + list.first;
        work.list.assign(first, first + list.second);
    } else {
        const IntPair list = newBlockLists_[static_cast<size_t>(b - oldBlocks_)];
        const auto first = newEntryLists_.begin() + (list.first - oldLists_);
        work.list.assign(first, first + list.second);
    }
    return work;
}

void TextDocument::Builder::Index(Working& work) {
    if (work.indexed) return;
    const int32_t entries = EntryCount();
    for (const int32_t e : work.list) {
        if (e >= 0 && e < entries) work.index.emplace(PairKey(EntryType(e), EntryName(e)), e);
    }
    work.indexed = true;
}

int32_t TextDocument::Builder::NewEntry(const Entry& entry) {
    const int32_t e = EntryCount();
    newTypes_.emplace_back();
    newNames_.emplace_back();
    newEntryValues_.emplace_back();
    StoreValues(entry, e);
    return e;
}

void TextDocument::Builder::StoreValues(const Entry& entry, int32_t e) {
    const int32_t n = entry.count;
    const IntPair range(oldValues_ + static_cast<int32_t>(newValueSlots_.size()), n);
    for (int32_t v = 0; v < n; ++v) {
        const Value& value = values_[static_cast<size_t>(entry.first + v)];
        int32_t slot = 0;
        switch (value.kind) {
            case kTextValueString: {
                slot = oldStrings_ + static_cast<int32_t>(newStringStarts_.size());
                newStringStarts_.push_back(oldText_ + static_cast<int32_t>(newText_.size()));
                const char* text = arena_.data() + value.number;
                newText_.insert(newText_.end(), text, text + std::strlen(text) + 1);
                break;
            }
            case kTextValueAtom:
                slot = oldAtoms_ + static_cast<int32_t>(newAtoms_.size());
                newAtoms_.push_back(AtomTable::Intern(arena_.data() + value.number));
                break;
            case kTextValueFloat:
                slot = oldFloats_ + static_cast<int32_t>(newFloats_.size());
                newFloats_.push_back(value.real);
                break;
            default:
                slot = oldInts_ + static_cast<int32_t>(newInts_.size());
                newInts_.push_back(value.number);
                break;
        }
        newValueSlots_.push_back(slot);
        newValueKinds_.push_back(value.kind);
    }
    if (e < oldEntries_) {
        doc_.entryTypes_[e] = entry.type;
        doc_.entryNames_[e] = entry.name;
        doc_.entryValues_[e] = range;
    } else {
        const size_t i = static_cast<size_t>(e - oldEntries_);
        newTypes_[i] = entry.type;
        newNames_[i] = entry.name;
        newEntryValues_[i] = range;
    }
}

void TextDocument::Builder::Finish() {
    // A block whose "END" never came is dropped.
    AppendToTable(doc_.blockKinds_, newKinds_);
    AppendToTable(doc_.blockNames_, newBlockNames_);
    AppendToTable(doc_.blockEntries_, newBlockLists_);
    // A changed block's list goes after the new blocks' lists; its old list
    // stays, reached by no block.
    for (auto& [b, work] : working_) {
        doc_.blockEntries_[b] = IntPair(oldLists_ + static_cast<int32_t>(newEntryLists_.size()),
                                        static_cast<int32_t>(work.list.size()));
        newEntryLists_.insert(newEntryLists_.end(), work.list.begin(), work.list.end());
    }
    working_.clear();
    AppendToTable(doc_.entryLists_, newEntryLists_);
    AppendToTable(doc_.entryTypes_, newTypes_);
    AppendToTable(doc_.entryNames_, newNames_);
    AppendToTable(doc_.entryValues_, newEntryValues_);
    AppendToTable(doc_.valueSlots_, newValueSlots_);
    AppendToTable(doc_.valueKinds_, newValueKinds_);
    AppendToTable(doc_.stringStarts_, newStringStarts_);
    AppendToTable(doc_.stringText_, newText_);
    AppendToTable(doc_.atomPool_, newAtoms_);
    AppendToTable(doc_.floatPool_, newFloats_);
    AppendToTable(doc_.intPool_, newInts_);
    doc_.cursor_ = -1;
}

void TextDocument::Clear() {
    *this = TextDocument();
}

bool TextDocument::LoadFile(const char* path, int32_t mode) {
    return LoadFile(path, mode, TextLoadOptions());
}

bool TextDocument::LoadFile(const char* path, int32_t mode, const TextLoadOptions& options) {
    Clear();
    if (path == nullptr || *path == '\0') return true;

    class Sink final : public TextLineSink {
    public:
        explicit Sink(Builder& builder) : builder_(builder) {}
        void Line(const TextLine& line) override {
            int32_t count = 0;
            const char* const* tokens = tokens_.Of(line, count);
            builder_.Line(tokens, count);
        }

    private:
        Builder& builder_;
        TextLineTokens tokens_;
    };

    TextSource source(options);
    Builder builder(*this, mode);
    Sink sink(builder);
    if (!source.Walk(path, sink)) {
        // Nothing of a refused document is kept.
        return false;
    }
    builder.Finish();
    return true;
}

void TextDocument::Parse(SharedStringArray lines, int32_t mode) {
    Builder builder(*this, mode);
    std::string text;
    std::vector<size_t> offsets;
    std::vector<const char*> tokens;
    for (const SharedString& line : lines) {
        text.clear();
        offsets.clear();
        ScanTokens(line.CStr(), line.CStr() + std::strlen(line.CStr()),
                   [&](const char* start, size_t length) {
                       offsets.push_back(text.size());
                       text.append(start, length);
                       text.push_back('\0');
                   });
        tokens.resize(offsets.size());
        for (size_t i = 0; i < offsets.size(); ++i)
            tokens[i] = text.data() + offsets[i];
        builder.Line(tokens.data(), static_cast<int32_t>(tokens.size()));
    }
    builder.Finish();
}

int32_t TextDocument::AddEntry(Atom type, Atom name, const SharedStringArray& values) {
    const int32_t e = entryTypes_.Count();
    entryTypes_.Resize(e + 1);
    entryNames_.Resize(e + 1);
    entryValues_.Resize(e + 1);
    SetEntryValues(type, name, values, e);
    return e;
}

void TextDocument::SetEntryValues(Atom type, Atom name, const SharedStringArray& values,
                                  int32_t e) {
    if (e < 0 || e >= entryTypes_.Count()) return;
    entryTypes_[e] = type;
    entryNames_[e] = name;

    const int32_t n = values.Count();
    std::vector<uint8_t> kinds(static_cast<size_t>(n));
    const bool allStrings = type.IsText("STRING");
    // Typed first and counted, so that each pool grows once.
    int32_t added[4] = {0, 0, 0, 0};
    int32_t textBytes = 0;
    for (int32_t v = 0; v < n; ++v) {
        bool isFloat = false;
        uint8_t kind = kTextValueString;
        if (allStrings) {
            textBytes += values[v].Length() + 1;
        } else if (!IsNumberToken(values[v], isFloat)) {
            kind = kTextValueAtom;
        } else {
            kind = isFloat ? kTextValueFloat : kTextValueInt;
        }
        kinds[static_cast<size_t>(v)] = kind;
        ++added[kind];
    }
    int32_t next[4] = {stringStarts_.Count(), atomPool_.Count(), floatPool_.Count(),
                       intPool_.Count()};
    int32_t text = stringText_.Count();
    if (added[kTextValueString] > 0) {
        stringStarts_.Resize(next[0] + added[kTextValueString]);
        stringText_.Resize(text + textBytes);
    }
    if (added[kTextValueAtom] > 0) atomPool_.Resize(next[1] + added[kTextValueAtom]);
    if (added[kTextValueFloat] > 0) floatPool_.Resize(next[2] + added[kTextValueFloat]);
    if (added[kTextValueInt] > 0) intPool_.Resize(next[3] + added[kTextValueInt]);
    const int32_t first = valueSlots_.Count();
    if (n > 0) {
        valueSlots_.Resize(first + n);
        valueKinds_.Resize(first + n);
    }
    for (int32_t v = 0; v < n; ++v) {
        const SharedString& token = values[v];
        const uint8_t kind = kinds[static_cast<size_t>(v)];
        const int32_t slot = next[kind]++;
        valueSlots_[first + v] = slot;
        valueKinds_[first + v] = kind;
        switch (kind) {
            case kTextValueString: {
                const int32_t length = token.Length();
                stringStarts_[slot] = text;
                std::memcpy(stringText_.Data() + text, token.CStr(), static_cast<size_t>(length));
                stringText_[text + length] = '\0';
                text += length + 1;
                break;
            }
            case kTextValueAtom:
                atomPool_[slot] = AtomTable::InternString(token);
                break;
            case kTextValueFloat:
                floatPool_[slot] = TextToFloat(token.CStr());
                break;
            default:
                intPool_[slot] = TextToInt(token.CStr());
                break;
        }
    }
    entryValues_[e] = IntPair(first, n);
}

void TextDocument::SetEntry(Atom type, Atom name, const char* text) {
    if (!HasBlock()) AddBlock(Atom(), Atom());
    const SharedStringArray tokens = TokenizeText(text);
    const int32_t position = FindEntry(name);
    if (position >= 0) {
        SetEntryValues(type, name, tokens, EntryAt(position));
        return;
    }
    const int32_t e = AddEntry(type, name, tokens);
    // The block's list grows in place when it is the last one in the entry
    // lists; otherwise it is copied to their end first.
    const IntPair list = BlockList(cursor_);
    const int32_t end = entryLists_.Count();
    if (list.second > 0 && list.first + list.second == end) {
        *entryLists_.AppendOne() = e;
        blockEntries_[cursor_] = IntPair(list.first, list.second + 1);
        return;
    }
    entryLists_.Resize(end + list.second + 1);
    for (int32_t i = 0; i < list.second; ++i)
        entryLists_[end + i] = entryLists_[list.first + i];
    entryLists_[end + list.second] = e;
    blockEntries_[cursor_] = IntPair(end, list.second + 1);
}

bool TextDocument::NextBlock() {
    const int32_t count = blockKinds_.Count();
    if (cursor_ < 0) {
        if (count == 0) return false;
        cursor_ = 0;
        return true;
    }
    if (cursor_ + 1 < count) {
        ++cursor_;
        return true;
    }
    cursor_ = -1;
    return false;
}

bool TextDocument::NextBlockHeader(Atom& kind, Atom& name) {
    if (!NextBlock()) return false;
    kind = blockKinds_[cursor_];
    name = blockNames_[cursor_];
    return true;
}

bool TextDocument::FindBlock(Atom kind, Atom name) {
    const int32_t count = blockKinds_.Count();
    for (int32_t b = cursor_ < 0 ? 0 : cursor_ + 1; b < count; ++b) {
        if ((IsNoneAtom(kind) || blockKinds_[b] == kind) &&
            (IsNoneAtom(name) || blockNames_[b] == name)) {
            cursor_ = b;
            return true;
        }
    }
    return false;
}

bool TextDocument::AddBlock(Atom kind, Atom name) {
    const int32_t b = blockKinds_.Count();
    blockKinds_.Resize(b + 1);
    blockNames_.Resize(b + 1);
    blockEntries_.Resize(b + 1);
    blockKinds_[b] = kind;
    blockNames_[b] = name;
    // Empty; a slot re-exposed within the same granule may still hold an old list.
    blockEntries_[b] = IntPair(entryLists_.Count(), 0);
    cursor_ = b;
    return true;
}

Atom TextDocument::GetBlockKind() const {
    return HasBlock() ? blockKinds_[cursor_] : Atom();
}

Atom TextDocument::GetBlockName() const {
    return HasBlock() ? blockNames_[cursor_] : Atom();
}
