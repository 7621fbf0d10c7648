#include "rules/magic_table.h"

#include "foundation/text_document.h"
#include "rules/rules_constants.h"

namespace {

Atom Intern(const char* text) {
    return AtomTable::Intern(text);
}

using EntryList = SharedArray<std::shared_ptr<const MagicTableEntry>, 8>;

EntryList& Entries() {
    static EntryList entries;
    return entries;
}

MagicTableEntry& Default() {
    static MagicTableEntry entry;
    return entry;
}

void SetUpDefault() {
    MagicTableEntry& entry = Default();
    entry.name = Intern("DEFAULT");
    entry.Branch = Intern("DEFAULT");
    entry.BranchSpawn = Intern("MAGIC");
    entry.Icon = Intern("dam");
    entry.IconOverride = Atom();
    entry.Duration = 15.0f;
}

bool ContainsAll(const AtomArray& list, const AtomArray& words) {
    for (Atom word : words) {
        if (list.IndexOf(word) < 0) return false;
    }
    return true;
}

}  // namespace

void MagicTable::Load(TextDocument* document) {
    SetUpDefault();
    Entries().Release();
    if (!document) return;
    const Atom magic = Intern("magic");
    document->Rewind();
    while (document->FindBlock(magic, Atom())) {
        const Atom blockName = document->GetBlockName();
        if (blockName.IsText("MAGIC")) continue;
        auto entry = std::make_shared<MagicTableEntry>();
        auto entryOf = [document](const char* key) { return document->FindEntry(Intern(key)); };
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
        if (!entry->BranchSpawn.IsValid()) entry->BranchSpawn = Intern("MAGIC");
        *Entries().AppendOne() = entry;
    }
}

const MagicTableEntry& MagicTable::FindByName(Atom name) {
    for (const auto& entry : Entries()) {
        if (entry && entry->name == name) return *entry;
    }
    return DefaultEntry();
}

const MagicTableEntry& MagicTable::FindMatch(const MagicEffectWords& words) {
    for (const auto& held : Entries()) {
        if (!held) continue;
        const MagicTableEntry& entry = *held;
        if (entry.FilterBranch.Count() == 0 && entry.FilterTarget.Count() == 0 &&
            entry.FilterEffect.Count() == 0 && entry.Filter.Count() == 0) {
            continue;
        }
        if (entry.FilterBranch.Count() > 0 && entry.FilterBranch.IndexOf(words.key) < 0) continue;
        if (entry.FilterTarget.Count() > 0 && entry.FilterTarget.IndexOf(words.delivery) < 0) {
            continue;
        }
        if (entry.FilterEffect.Count() > 0 && (entry.FilterEffect.IndexOf(words.effect) < 0 ||
                                               entry.FilterEffect.IndexOf(words.sign) < 0)) {
            continue;
        }
        if (entry.Filter.Count() > 0 && !ContainsAll(entry.Filter, words.targets)) continue;
        return entry;
    }
    return DefaultEntry();
}

int32_t MagicTable::EntryCount() {
    return Entries().Count();
}

const MagicTableEntry& MagicTable::EntryAt(int32_t index) {
    if (index < 0 || index >= Entries().Count() || !Entries()[index]) return DefaultEntry();
    return *Entries()[index];
}

const MagicTableEntry& MagicTable::DefaultEntry() {
    if (!Default().name.IsValid()) SetUpDefault();
    return Default();
}

std::shared_ptr<const MagicTableEntry> MagicTable::HoldEntry(int32_t index) {
    if (index < 0 || index >= Entries().Count()) return nullptr;
    return Entries()[index];
}
