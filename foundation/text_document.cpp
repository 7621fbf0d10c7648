// TextDocument: the tables, the parser with its combine modes, and the block
// cursor.

#include "foundation/text_document.h"

#include <vector>

namespace {

struct CombineKeyword {
    const char* keyword;
    int32_t mode;
};

constexpr CombineKeyword kCombineKeywords[] = {
    {"APPEND", kCombineAppend}, {"OVERWRITE", kCombineOverwrite}, {"DUPLICATE", kCombineDuplicate},
    {"RESET", kCombineReset},   {"IGNORE", kCombineIgnore},
};

// The tokens of `tokens` from index `first` on.
SharedStringArray TokensFrom(const SharedStringArray& tokens, int32_t first) {
    SharedStringArray rest;
    const int32_t n = tokens.Count() - first;
    if (n <= 0) return rest;
    rest.ResetSize(n);
    for (int32_t i = 0; i < n; ++i)
        rest[i] = tokens[first + i];
    return rest;
}

}  // namespace

// An entry of the open block, collected until its "END".
struct TextDocument::PendingEntry {
    Atom type;
    Atom name;
    SharedStringArray values;
};

void TextDocument::Clear() {
    *this = TextDocument();
}

void TextDocument::LoadFile(const char* path, int32_t mode) {
    Clear();
    if (path == nullptr || *path == '\0') return;
    Parse(LoadTextLines(path), mode);
}

void TextDocument::Parse(SharedStringArray lines, int32_t mode) {
    bool inside = false;
    Atom kind;
    Atom name;
    std::vector<PendingEntry> pending;

    for (const SharedString& line : lines) {
        const SharedStringArray tokens = TokenizeLine(line);
        const int32_t n = tokens.Count();
        if (n == 0) continue;
        const SharedString& first = tokens[0];

        if (!inside) {
            if (first.Equals("PRAGMA")) {
                if (n >= 3 && tokens[1].Equals("combine")) {
                    for (const CombineKeyword& row : kCombineKeywords) {
                        if (tokens[2].Equals(row.keyword)) mode = row.mode;
                    }
                }
            } else if (first.Equals("BEGIN")) {
                kind = n >= 2 ? AtomTable::InternString(tokens[1]) : Atom();
                name = n >= 3 ? AtomTable::InternString(tokens[2]) : Atom();
                pending.clear();
                inside = true;
            }
            continue;
        }

        if (first.Equals("END")) {
            FinishBlock(kind, name, pending.data(), static_cast<int32_t>(pending.size()), mode);
            kind = Atom();
            name = Atom();
            pending.clear();
            inside = false;
        } else if (n >= 3 && tokens[2].Equals("=")) {
            pending.push_back({AtomTable::InternString(tokens[0]),
                               AtomTable::InternString(tokens[1]), TokensFrom(tokens, 3)});
        }
    }
    // A block whose "END" never came is dropped.
    cursor_ = -1;
}

void TextDocument::FinishBlock(Atom kind, Atom name, const PendingEntry* entries, int32_t count,
                               int32_t mode) {
    if (!kind.IsValid() || !name.IsValid()) return;

    int32_t found = -1;
    if (mode != kCombineDuplicate) {
        for (int32_t b = 0; b < blockKinds_.Count(); ++b) {
            if (blockKinds_[b] == kind && blockNames_[b] == name) {
                found = b;
                break;
            }
        }
    }
    if (found < 0) {
        AddBlock(kind, name);
        AppendEntries(blockKinds_.Count() - 1, entries, count);
        return;
    }

    switch (mode) {
        case kCombineIgnore:
            return;
        case kCombineReset:
            // The replaced entries stay in the entry tables, reached by no block.
            blockEntries_[found].Clear();
            AppendEntries(found, entries, count);
            return;
        case kCombineOverwrite:
            for (int32_t k = 0; k < count; ++k) {
                const PendingEntry& entry = entries[k];
                // Searched afresh for every entry, so entries appended by earlier
                // steps of this merge are found too.
                int32_t match = -1;
                const IntArray& list = blockEntries_[found];
                for (int32_t p = 0; p < list.Count(); ++p) {
                    const int32_t e = list[p];
                    if (e >= 0 && e < entryTypes_.Count() && entryTypes_[e] == entry.type &&
                        entryNames_[e] == entry.name) {
                        match = e;
                        break;
                    }
                }
                if (match >= 0) {
                    SetEntryValues(entry.type, entry.name, entry.values, match);
                } else {
                    AppendEntries(found, &entry, 1);
                }
            }
            return;
        default:  // APPEND, and any mode number outside 0..4
            AppendEntries(found, entries, count);
            return;
    }
}

void TextDocument::AppendEntries(int32_t b, const PendingEntry* entries, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
        const int32_t e = AddEntry(entries[k].type, entries[k].name, entries[k].values);
        // Written through the table element itself: a copy of an empty handle
        // would grow a block of its own.
        *blockEntries_[b].AppendOne() = e;
    }
}

int32_t TextDocument::AddEntry(Atom type, Atom name, const SharedStringArray& values) {
    const int32_t e = entryTypes_.Count();
    entryTypes_.Resize(e + 1);
    entryNames_.Resize(e + 1);
    entryValueSlots_.Resize(e + 1);
    entryValueKinds_.Resize(e + 1);
    SetEntryValues(type, name, values, e);
    return e;
}

void TextDocument::SetEntryValues(Atom type, Atom name, const SharedStringArray& values,
                                  int32_t e) {
    if (e < 0 || e >= entryTypes_.Count()) return;
    entryTypes_[e] = type;
    entryNames_[e] = name;

    const int32_t n = values.Count();
    IntArray slots(n);
    TextValueKindArray kinds(n);
    const bool allStrings = type.IsText("STRING");
    for (int32_t v = 0; v < n; ++v) {
        const SharedString& token = values[v];
        bool isFloat = false;
        if (allStrings) {
            kinds[v] = kTextValueString;
            slots[v] = stringPool_.Count();
            *stringPool_.AppendOne() = token;
        } else if (!IsNumberToken(token, isFloat)) {
            kinds[v] = kTextValueAtom;
            slots[v] = atomPool_.Count();
            *atomPool_.AppendOne() = AtomTable::InternString(token);
        } else if (isFloat) {
            kinds[v] = kTextValueFloat;
            slots[v] = floatPool_.Count();
            *floatPool_.AppendOne() = TextToFloat(token.CStr());
        } else {
            kinds[v] = kTextValueInt;
            slots[v] = intPool_.Count();
            *intPool_.AppendOne() = TextToInt(token.CStr());
        }
    }
    entryValueSlots_[e] = slots;
    entryValueKinds_[e] = kinds;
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
    *blockEntries_[cursor_].AppendOne() = e;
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
    // A slot re-exposed within the same granule may still hold an old list.
    blockEntries_[b] = IntArray();
    cursor_ = b;
    return true;
}

Atom TextDocument::GetBlockKind() const {
    return HasBlock() ? blockKinds_[cursor_] : Atom();
}

Atom TextDocument::GetBlockName() const {
    return HasBlock() ? blockNames_[cursor_] : Atom();
}
