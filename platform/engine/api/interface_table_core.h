#pragma once
// The rules of an interface table, shared by the module's own table and the
// stand-in engine's master table. Both sides derive from InterfaceTableCore and
// add only what they do with the table object itself (Destroy and destruction).
// Everything here is inline, so each side compiles its own copy of the rules and
// neither links the other.
//
// Rules: entries are kept sorted by name (found by bisection, placed where they
// keep the list ascending); an entry takes the version of the registration that
// created it, and a holder, implementation or selector of another version is
// dropped and the first such name recorded. Implementations are kept sorted by
// class name; without a selector the latest one is current, with selectors the
// active (last) one chooses. When the current implementation is removed the one
// with the lowest class name follows, and the holders are cleared when none is
// left. An entry left without implementation, holder and selector is removed.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/engine/api/interface_table.h"

class InterfaceTableCore : public InterfaceTableBase {
public:
    // Compares two names byte by byte: kLess, kEqual or kGreater.
    static constexpr int kLess = 0;
    static constexpr int kEqual = 1;
    static constexpr int kGreater = 2;
    static int CompareNames(const char* a, const char* b) {
        const int compared = std::strcmp(a, b);
        return compared < 0 ? kLess : (compared == 0 ? kEqual : kGreater);
    }

    // Moves every entry's contents of the other table here, from its last entry to
    // its first: selectors from the first, holders and implementations from the last.
    void MergeFrom(InterfaceTableBase* other) override;
    void AddSelector(InterfaceSelector* selector) override;
    void AddHolder(InterfaceHolderBase* holder) override;
    void AddImplementation(InterfaceImplementation* implementation, const char* name,
                           uint32_t version) override;
    void RemoveSelector(InterfaceSelector* selector) override;
    void RemoveHolder(InterfaceHolderBase* holder) override;
    void RemoveImplementation(InterfaceImplementation* implementation, const char* name) override;
    // 2 no entry of the selector's name, 3 the entry has no selector, 4 the selector
    // is not the active one, else the selector's answer.
    int32_t Reselect(InterfaceSelector* selector) override;
    bool IsEmpty() override { return list_.count == 0; }

    // Index of the entry named so, or -1.
    int32_t FindIndex(const char* name) const;
    InterfaceEntry* FindEntry(const char* name) const {
        const int32_t index = FindIndex(name);
        return index >= 0 ? EntryAt(static_cast<uint32_t>(index)) : nullptr;
    }
    uint32_t EntryCount() const { return list_.count; }
    InterfaceEntry* EntryAt(uint32_t index) const {
        return static_cast<InterfaceEntry*>(list_.At(index));
    }

protected:
    InterfaceTableCore() { entries_ = &list_; }
    ~InterfaceTableCore() { DeleteEntries(false); }

    // Deletes every entry; with clearHolders its holders are cleared first.
    void DeleteEntries(bool clearHolders);

private:
    InterfaceEntry* FindOrCreate(const char* name, uint32_t version);
    void RemoveIfUnused(InterfaceEntry* entry);

    static void DeleteEntry(InterfaceEntry* entry) {
        std::free(entry->name);
        delete entry;
    }
    static const char* EntryName(void* entry) { return static_cast<InterfaceEntry*>(entry)->name; }
    static const char* ClassNameOf(void* implementation) {
        return static_cast<InterfaceImplementation*>(implementation)->GetClassName();
    }
    // The place where a new name keeps the list ascending (equal names stay together).
    template <class NameOf>
    static uint32_t SortedPlace(const InterfacePtrList& list, const char* name, NameOf nameOf);
    static InterfaceSelector* ActiveSelector(const InterfaceEntry* entry) {
        if (entry->selectors.count == 0) return nullptr;
        return static_cast<InterfaceSelector*>(entry->selectors.At(entry->selectors.count - 1));
    }
    // Hands the implementation (null: clears) to every holder, from the last to the first.
    static void SetHolders(InterfaceEntry* entry, InterfaceImplementation* implementation);
    // Makes the implementation current, telling the holders when it changes.
    static void SetCurrent(InterfaceEntry* entry, InterfaceImplementation* implementation) {
        if (entry->current == implementation) return;
        entry->current = implementation;
        SetHolders(entry, implementation);
    }

    InterfacePtrList list_;
};

template <class NameOf>
uint32_t InterfaceTableCore::SortedPlace(const InterfacePtrList& list, const char* name,
                                         NameOf nameOf) {
    if (list.count == 0) return 0;
    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(list.count) - 1;
    do {
        if (CompareNames(name, nameOf(list.At(hi))) == kGreater) {
            return static_cast<uint32_t>(hi + 1);
        }
        --hi;
        if (CompareNames(name, nameOf(list.At(lo))) == kLess) return static_cast<uint32_t>(lo);
        ++lo;
        const int32_t middle = (lo + hi) / 2;
        const int compared = CompareNames(name, nameOf(list.At(middle)));
        if (compared == kLess) {
            hi = middle - 1;
        } else if (compared == kGreater) {
            lo = middle + 1;
        }
    } while (hi > lo - 1);
    return static_cast<uint32_t>(lo);
}

inline void InterfaceTableCore::SetHolders(InterfaceEntry* entry,
                                           InterfaceImplementation* implementation) {
    for (uint32_t i = entry->holders.count; i-- > 0;) {
        auto* holder = static_cast<InterfaceHolderBase*>(entry->holders.At(i));
        if (implementation != nullptr) {
            holder->Set(implementation);
        } else {
            holder->Clear();
        }
    }
}

inline void InterfaceTableCore::DeleteEntries(bool clearHolders) {
    for (uint32_t i = 0; i < list_.count; ++i) {
        InterfaceEntry* entry = EntryAt(i);
        if (clearHolders) SetHolders(entry, nullptr);
        DeleteEntry(entry);
    }
    list_.count = 0;
}

inline int32_t InterfaceTableCore::FindIndex(const char* name) const {
    if (name == nullptr) return -1;
    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(list_.count) - 1;
    while (hi - lo > 5) {
        const int32_t middle = (lo + hi) / 2;
        const int compared = CompareNames(name, EntryAt(static_cast<uint32_t>(middle))->name);
        if (compared == kLess) {
            hi = middle - 1;
        } else if (compared == kGreater) {
            lo = middle + 1;
        } else {
            return middle;
        }
    }
    for (int32_t i = lo; i <= hi; ++i) {
        if (CompareNames(name, EntryAt(static_cast<uint32_t>(i))->name) == kEqual) return i;
    }
    return -1;
}

inline InterfaceEntry* InterfaceTableCore::FindOrCreate(const char* name, uint32_t version) {
    if (InterfaceEntry* entry = FindEntry(name)) return entry;
    const std::size_t size = std::strlen(name) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy == nullptr) std::abort();
    std::memcpy(copy, name, size);
    auto* entry = new InterfaceEntry;
    entry->name = copy;
    entry->version = version;
    list_.InsertAt(SortedPlace(list_, entry->name, EntryName), entry);
    return entry;
}

inline void InterfaceTableCore::RemoveIfUnused(InterfaceEntry* entry) {
    if (!entry->IsUnused()) return;
    const int32_t index = list_.IndexOf(entry);
    if (index >= 0) list_.RemoveAt(static_cast<uint32_t>(index));
    DeleteEntry(entry);
}

inline void InterfaceTableCore::AddHolder(InterfaceHolderBase* holder) {
    if (holder == nullptr || holder->Name() == nullptr) return;
    InterfaceEntry* entry = FindOrCreate(holder->Name(), holder->Version());
    if (entry->version != holder->Version()) {
        RecordMismatch(holder->Name());
        return;
    }
    if (entry->current != nullptr) holder->Set(entry->current);
    entry->holders.Append(holder);
}

inline void InterfaceTableCore::AddImplementation(InterfaceImplementation* implementation,
                                                  const char* name, uint32_t version) {
    if (implementation == nullptr || name == nullptr) return;
    InterfaceEntry* entry = FindOrCreate(name, version);
    if (entry->version != version) {
        RecordMismatch(name);
        return;
    }
    if (entry->implementations.count == 0 && entry->current != implementation) {
        entry->current = implementation;
        SetHolders(entry, implementation);
    }
    entry->implementations.InsertAt(
        SortedPlace(entry->implementations, implementation->GetClassName(), ClassNameOf),
        implementation);
    if (InterfaceSelector* selector = ActiveSelector(entry)) {
        selector->Choose(implementation, entry);
    } else {
        SetCurrent(entry, implementation);
    }
}

inline void InterfaceTableCore::RemoveImplementation(InterfaceImplementation* implementation,
                                                     const char* name) {
    if (implementation == nullptr) return;
    InterfaceEntry* entry = FindEntry(name);
    if (entry == nullptr) return;
    const int32_t index = entry->implementations.IndexOf(implementation);
    if (index >= 0) {
        entry->implementations.RemoveAt(static_cast<uint32_t>(index));
        if (InterfaceSelector* selector = ActiveSelector(entry)) {
            selector->Forget(implementation, entry);
        }
        if (entry->current == implementation) {
            // The lowest class name follows; none left clears the holders.
            entry->current =
                entry->implementations.count > 0
                    ? static_cast<InterfaceImplementation*>(entry->implementations.At(0))
                    : nullptr;
            SetHolders(entry, entry->current);
        }
    }
    RemoveIfUnused(entry);
}

inline void InterfaceTableCore::RemoveHolder(InterfaceHolderBase* holder) {
    if (holder == nullptr) return;
    InterfaceEntry* entry = FindEntry(holder->Name());
    if (entry == nullptr) return;
    const int32_t index = entry->holders.IndexOf(holder);
    if (index >= 0) {
        // The last holder takes the removed one's place.
        entry->holders.data[index] = entry->holders.At(entry->holders.count - 1);
        --entry->holders.count;
    }
    RemoveIfUnused(entry);
}

inline void InterfaceTableCore::AddSelector(InterfaceSelector* selector) {
    if (selector == nullptr || selector->Name() == nullptr) return;
    InterfaceEntry* entry = FindOrCreate(selector->Name(), selector->Version());
    if (entry->version != selector->Version()) {
        RecordMismatch(selector->Name());
        return;
    }
    entry->selectors.Append(selector);
    selector->Attach(entry);
}

inline void InterfaceTableCore::RemoveSelector(InterfaceSelector* selector) {
    if (selector == nullptr) return;
    InterfaceEntry* entry = FindEntry(selector->Name());
    if (entry == nullptr) return;
    const int32_t index = entry->selectors.IndexOf(selector);
    if (index >= 0) entry->selectors.RemoveAt(static_cast<uint32_t>(index));
    RemoveIfUnused(entry);
}

inline int32_t InterfaceTableCore::Reselect(InterfaceSelector* selector) {
    if (selector == nullptr) return 2;
    InterfaceEntry* entry = FindEntry(selector->Name());
    if (entry == nullptr) return 2;
    if (entry->selectors.count == 0) return 3;
    if (ActiveSelector(entry) != selector) return 4;
    return selector->Attach(entry);
}

inline void InterfaceTableCore::MergeFrom(InterfaceTableBase* other) {
    if (other == nullptr || other == this || other->Entries() == nullptr) return;
    InterfacePtrList& theirs = *other->Entries();
    for (uint32_t i = theirs.count; i-- > 0;) {
        auto* from = static_cast<InterfaceEntry*>(theirs.At(i));
        InterfaceEntry* into = FindOrCreate(from->name, from->version);
        if (into->version != from->version) {
            RecordMismatch(from->name);
            continue;
        }
        while (from->selectors.count > 0) {
            auto* selector = static_cast<InterfaceSelector*>(from->selectors.At(0));
            from->selectors.RemoveAt(0);
            AddSelector(selector);
        }
        while (from->holders.count > 0) {
            auto* holder =
                static_cast<InterfaceHolderBase*>(from->holders.At(from->holders.count - 1));
            --from->holders.count;
            AddHolder(holder);
        }
        while (from->implementations.count > 0) {
            auto* implementation = static_cast<InterfaceImplementation*>(
                from->implementations.At(from->implementations.count - 1));
            --from->implementations.count;
            AddImplementation(implementation, into->name, into->version);
        }
        from->current = nullptr;
    }
}
