/*
 * Keeps the process-wide list of magic entries and answers lookups in it, by name or by filter
 * lists. A load reads the document's "magic" blocks into the list; both kinds of lookup then scan
 * it in document order and stop at the first hit. The index found becomes either a plain reference
 * or a shared hold, and a miss (-1) becomes the DEFAULT entry, which lives in its own static
 * outside the list.
 */
#include "rules/magic_table.h"

#include "foundation/text_document.h"
#include "rules/rules_constants.h"

namespace {

using EntryList = SharedArray<std::shared_ptr<const MagicTableEntry>, 8>;

EntryList& Entries() {
    static EntryList entries;
    return entries;
}

// Rewritten in place and never replaced, so its address stays the same and holds on it remain
// usable across loads.
MagicTableEntry& Default() {
    static MagicTableEntry entry;
    return entry;
}

void SetUpDefault() {
    MagicTableEntry& entry = Default();
    entry.name = AtomOf<"DEFAULT">();
    entry.Branch = AtomOf<"DEFAULT">();
    entry.BranchSpawn = AtomOf<"MAGIC">();
    entry.Icon = AtomOf<"dam">();
    entry.IconOverride = Atom();
    entry.Duration = 15.0f;
}

// True for an empty word list; a repeated word needs to be in the list just once.
bool ContainsAll(const AtomArray& list, const AtomArray& words) {
    for (Atom word : words) {
        if (list.IndexOf(word) < 0) return false;
    }
    return true;
}

}  // namespace

void MagicTable::Load(TextDocument* document) {
    SetUpDefault();
    // Comes before the null check, so a null document still empties the table.
    Entries().Release();
    if (!document) return;
    const Atom magic = AtomOf<"magic">();
    const Atom reserved = AtomOf<"MAGIC">();
    // The blocks are counted first, so that the list is sized once.
    int32_t count = 0;
    document->Rewind();
    while (document->FindBlock(magic, Atom())) {
        // "MAGIC" is the key word that asks for a filter match, so no block may claim it as an
        // entry name.
        if (document->GetBlockName() != reserved) ++count;
    }
    if (count == 0) return;
    EntryList& entries = Entries();
    entries.ResetSize(count);
    int32_t filled = 0;
    // The counting pass has run to the end of the blocks; without a second rewind this pass would
    // find none.
    document->Rewind();
    while (filled < count && document->FindBlock(magic, Atom())) {
        const Atom blockName = document->GetBlockName();
        if (blockName == reserved) continue;
        auto entry = std::make_shared<MagicTableEntry>();
        auto entryOf = [document](const char* key) {
            return document->FindEntry(AtomTable::Intern(key));
        };
        entry->name = blockName;
        entry->Branch = document->GetAtom(entryOf("Branch"), Atom());
        entry->BranchSpawn = document->GetAtom(entryOf("BranchSpawn"), Atom());
        entry->Filter = document->GetAtomList(entryOf("Filter"));
        entry->FilterEffect = document->GetAtomList(entryOf("FilterEffect"));
        entry->FilterTarget = document->GetAtomList(entryOf("FilterTarget"));
        entry->FilterBranch = document->GetAtomList(entryOf("FilterBranch"));
        entry->Icon = document->GetAtom(entryOf("Icon"), Atom());
        entry->IconOverride = document->GetAtom(entryOf("IconOverride"), Atom());
        entry->Duration = document->GetFloat(entryOf("Duration"), DefaultMagicDuration);
        if (!entry->Branch.IsValid()) entry->Branch = blockName;
        if (!entry->BranchSpawn.IsValid()) entry->BranchSpawn = AtomOf<"MAGIC">();
        // From here on the entry is shared as const, so every default has to be filled in above.
        entries[filled++] = entry;
    }
}

namespace {

// Index of the first entry of that name; -1 when none.
int32_t IndexByName(Atom name) {
    const EntryList& entries = Entries();
    for (int32_t i = 0; i < entries.Count(); ++i) {
        // With duplicate names the earlier block wins.
        if (entries[i] && entries[i]->name == name) return i;
    }
    return -1;
}

// An entry without any filter list never matches here and is reached by name only.
bool Passes(const MagicTableEntry& entry, const MagicEffectWords& words) {
    if (entry.FilterBranch.Count() == 0 && entry.FilterTarget.Count() == 0 &&
        entry.FilterEffect.Count() == 0 && entry.Filter.Count() == 0) {
        return false;
    }
    if (entry.FilterBranch.Count() > 0 && entry.FilterBranch.IndexOf(words.key) < 0) return false;
    if (entry.FilterTarget.Count() > 0 && entry.FilterTarget.IndexOf(words.delivery) < 0) {
        return false;
    }
    // Both the effect word and the sign must be listed: {damage, n} accepts damage of negative
    // strength, while {damage} alone accepts nothing.
    if (entry.FilterEffect.Count() > 0 && (entry.FilterEffect.IndexOf(words.effect) < 0 ||
                                           entry.FilterEffect.IndexOf(words.sign) < 0)) {
        return false;
    }
    // Every target word must be in Filter, not the reverse: {cold, fire} accepts the target fire
    // but refuses fire with wind. An effect without target words passes.
    return entry.Filter.Count() == 0 || ContainsAll(entry.Filter, words.targets);
}

// Index of the first entry whose filters pass; -1 when none.
int32_t IndexByMatch(const MagicEffectWords& words) {
    const EntryList& entries = Entries();
    for (int32_t i = 0; i < entries.Count(); ++i) {
        if (entries[i] && Passes(*entries[i], words)) return i;
    }
    return -1;
}

}  // namespace

const MagicTableEntry& MagicTable::FindByName(Atom name) {
    return EntryAt(IndexByName(name));
}

const MagicTableEntry& MagicTable::FindMatch(const MagicEffectWords& words) {
    return EntryAt(IndexByMatch(words));
}

MagicEntryHold MagicTable::HoldByName(Atom name) {
    const int32_t index = IndexByName(name);
    // HoldEntry would return null for -1, so the miss is caught here to keep the hold non-null.
    return index < 0 ? HoldDefault() : HoldEntry(index);
}

MagicEntryHold MagicTable::HoldMatch(const MagicEffectWords& words) {
    const int32_t index = IndexByMatch(words);
    return index < 0 ? HoldDefault() : HoldEntry(index);
}

int32_t MagicTable::EntryCount() {
    return Entries().Count();
}

const MagicTableEntry& MagicTable::EntryAt(int32_t index) {
    if (index < 0 || index >= Entries().Count() || !Entries()[index]) return DefaultEntry();
    return *Entries()[index];
}

const MagicTableEntry& MagicTable::DefaultEntry() {
    // An invalid name marks the entry as not yet set up, which lets lookups work before the first
    // load.
    if (!Default().name.IsValid()) SetUpDefault();
    return Default();
}

std::shared_ptr<const MagicTableEntry> MagicTable::HoldEntry(int32_t index) {
    if (index < 0 || index >= Entries().Count()) return nullptr;
    return Entries()[index];
}

MagicEntryHold MagicTable::HoldDefault() {
    // The DEFAULT entry is a static that every load sets up again in place;
    // its hold shares no ownership.
    return MagicEntryHold(MagicEntryHold(), &DefaultEntry());
}
