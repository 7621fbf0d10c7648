#include "platform/engine/master_interface_table.h"

#include <cstdlib>
#include <cstring>

namespace platform::engine {

namespace {

InterfaceEntry* EntryAt(const InterfacePtrList& list, uint32_t index) {
    return static_cast<InterfaceEntry*>(list.At(index));
}

char* CopyName(const char* name) {
    std::size_t n = std::strlen(name) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy == nullptr) std::abort();
    std::memcpy(copy, name, n);
    return copy;
}

void DeleteEntry(InterfaceEntry* entry) {
    std::free(entry->name);
    delete entry;
}

// Inserts the implementation after those whose class name is not greater.
void InsertByClassName(InterfacePtrList& list, InterfaceImplementation* implementation) {
    const char* name = implementation->GetClassName();
    uint32_t at = 0;
    while (at < list.count &&
           std::strcmp(static_cast<InterfaceImplementation*>(list.At(at))->GetClassName(), name) <=
               0) {
        ++at;
    }
    list.InsertAt(at, implementation);
}

void SetHolders(InterfaceEntry* entry, InterfaceImplementation* implementation) {
    for (uint32_t i = entry->holders.count; i-- > 0;) {
        auto* holder = static_cast<InterfaceHolderBase*>(entry->holders.At(i));
        if (implementation != nullptr) {
            holder->Set(implementation);
        } else {
            holder->Clear();
        }
    }
}

}  // namespace

MasterInterfaceTable::MasterInterfaceTable() {
    entries_ = &list_;
}

MasterInterfaceTable::~MasterInterfaceTable() {
    DeleteEntries(true);
}

void MasterInterfaceTable::DeleteEntries(bool clearHolders) {
    for (uint32_t i = 0; i < list_.count; ++i) {
        InterfaceEntry* entry = EntryAt(list_, i);
        if (clearHolders) SetHolders(entry, nullptr);
        DeleteEntry(entry);
    }
    list_.count = 0;
}

InterfaceEntry* MasterInterfaceTable::FindEntry(const char* name) const {
    if (name == nullptr) return nullptr;
    for (uint32_t i = 0; i < list_.count; ++i) {
        InterfaceEntry* entry = EntryAt(list_, i);
        if (std::strcmp(entry->name, name) == 0) return entry;
    }
    return nullptr;
}

InterfaceEntry* MasterInterfaceTable::FindOrCreate(const char* name, uint32_t version) {
    if (InterfaceEntry* entry = FindEntry(name)) return entry;
    auto* entry = new InterfaceEntry;
    entry->name = CopyName(name);
    entry->version = version;
    uint32_t at = 0;
    while (at < list_.count && std::strcmp(EntryAt(list_, at)->name, name) < 0)
        ++at;
    list_.InsertAt(at, entry);
    return entry;
}

void MasterInterfaceTable::RemoveEntryIfUnused(InterfaceEntry* entry) {
    if (!entry->IsUnused()) return;
    int32_t index = list_.IndexOf(entry);
    if (index >= 0) list_.RemoveAt(static_cast<uint32_t>(index));
    DeleteEntry(entry);
}

void MasterInterfaceTable::MakeCurrent(InterfaceEntry* entry,
                                       InterfaceImplementation* implementation) {
    if (entry->current == implementation) return;
    entry->current = implementation;
    SetHolders(entry, implementation);
}

void MasterInterfaceTable::MergeFrom(InterfaceTableBase* other) {
    if (other == nullptr || other == this || other->Entries() == nullptr) return;
    InterfacePtrList& theirs = *other->Entries();
    for (uint32_t i = theirs.count; i-- > 0;) {
        InterfaceEntry* from = EntryAt(theirs, i);
        InterfaceEntry* into = FindOrCreate(from->name, from->version);
        if (into->version != from->version) {
            RecordMismatch(from->name);
            continue;
        }
        // Take everything out of the other entry and register it here.
        while (from->selectors.count > 0) {
            auto* selector = static_cast<InterfaceSelector*>(from->selectors.At(0));
            from->selectors.RemoveAt(0);
            AddSelector(selector);
        }
        while (from->holders.count > 0) {
            auto* holder =
                static_cast<InterfaceHolderBase*>(from->holders.At(from->holders.count - 1));
            from->holders.RemoveAt(from->holders.count - 1);
            AddHolder(holder);
        }
        while (from->implementations.count > 0) {
            uint32_t last = from->implementations.count - 1;
            auto* implementation =
                static_cast<InterfaceImplementation*>(from->implementations.At(last));
            from->implementations.RemoveAt(last);
            if (from->current == implementation) from->current = nullptr;
            AddImplementation(implementation, into->name, into->version);
        }
        from->current = nullptr;
    }
}

void MasterInterfaceTable::Destroy() {
    DeleteEntries(false);
}

void MasterInterfaceTable::AddSelector(InterfaceSelector* selector) {
    if (selector == nullptr) return;
    InterfaceEntry* entry = FindOrCreate(selector->Name(), selector->Version());
    if (entry->version != selector->Version()) {
        RecordMismatch(selector->Name());
        RemoveEntryIfUnused(entry);
        return;
    }
    entry->selectors.Append(selector);
    selector->Attach(entry);
}

void MasterInterfaceTable::AddHolder(InterfaceHolderBase* holder) {
    if (holder == nullptr) return;
    InterfaceEntry* entry = FindOrCreate(holder->Name(), holder->Version());
    if (entry->version != holder->Version()) {
        RecordMismatch(holder->Name());
        RemoveEntryIfUnused(entry);
        return;
    }
    if (entry->current != nullptr) holder->Set(entry->current);
    entry->holders.Append(holder);
}

void MasterInterfaceTable::AddImplementation(InterfaceImplementation* implementation,
                                             const char* name, uint32_t version) {
    if (implementation == nullptr || name == nullptr) return;
    InterfaceEntry* entry = FindOrCreate(name, version);
    if (entry->version != version) {
        RecordMismatch(name);
        RemoveEntryIfUnused(entry);
        return;
    }
    bool first = entry->implementations.count == 0;
    InsertByClassName(entry->implementations, implementation);
    if (first) MakeCurrent(entry, implementation);
    if (entry->selectors.count == 0) {
        MakeCurrent(entry, implementation);
    } else {
        auto* active =
            static_cast<InterfaceSelector*>(entry->selectors.At(entry->selectors.count - 1));
        active->Choose(implementation, entry);
    }
}

void MasterInterfaceTable::RemoveSelector(InterfaceSelector* selector) {
    if (selector == nullptr) return;
    InterfaceEntry* entry = FindEntry(selector->Name());
    if (entry == nullptr) return;
    int32_t index = entry->selectors.IndexOf(selector);
    if (index >= 0) entry->selectors.RemoveAt(static_cast<uint32_t>(index));
    RemoveEntryIfUnused(entry);
}

void MasterInterfaceTable::RemoveHolder(InterfaceHolderBase* holder) {
    if (holder == nullptr) return;
    InterfaceEntry* entry = FindEntry(holder->Name());
    if (entry == nullptr) return;
    int32_t index = entry->holders.IndexOf(holder);
    if (index >= 0) {
        // The last holder takes the removed one's place.
        entry->holders.data[index] = entry->holders.At(entry->holders.count - 1);
        --entry->holders.count;
    }
    RemoveEntryIfUnused(entry);
}

void MasterInterfaceTable::RemoveImplementation(InterfaceImplementation* implementation,
                                                const char* name) {
    if (implementation == nullptr) return;
    InterfaceEntry* entry = FindEntry(name);
    if (entry == nullptr) return;
    int32_t index = entry->implementations.IndexOf(implementation);
    if (index >= 0) {
        entry->implementations.RemoveAt(static_cast<uint32_t>(index));
        if (entry->selectors.count > 0) {
            auto* active =
                static_cast<InterfaceSelector*>(entry->selectors.At(entry->selectors.count - 1));
            active->Forget(implementation, entry);
        }
        if (entry->current == implementation) {
            InterfaceImplementation* next =
                entry->implementations.count > 0
                    ? static_cast<InterfaceImplementation*>(entry->implementations.At(0))
                    : nullptr;
            entry->current = next;
            SetHolders(entry, next);
        }
    }
    RemoveEntryIfUnused(entry);
}

int32_t MasterInterfaceTable::Reselect(InterfaceSelector* selector) {
    if (selector == nullptr) return 2;
    InterfaceEntry* entry = FindEntry(selector->Name());
    if (entry == nullptr) return 2;
    if (entry->selectors.count == 0) return 3;
    if (entry->selectors.At(entry->selectors.count - 1) != selector) return 4;
    return selector->Attach(entry);
}

bool MasterInterfaceTable::IsEmpty() {
    return list_.count == 0;
}

InterfaceImplementation* MasterInterfaceTable::Find(const char* name) {
    InterfaceEntry* entry = FindEntry(name);
    return entry != nullptr ? entry->current : nullptr;
}

int64_t MasterInterfaceTable::VersionOf(const char* name) {
    InterfaceEntry* entry = FindEntry(name);
    return entry != nullptr ? static_cast<int64_t>(entry->version) : -1;
}

}  // namespace platform::engine
