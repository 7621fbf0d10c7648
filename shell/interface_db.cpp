/*
 * Keeps a table of interface entries, sorted by name, that connects the implementations of an
 * interface to the holders waiting for it. Registration works in either order: a holder takes the
 * current implementation when it arrives, and a later implementation is pushed to the holders
 * already listed. An entry can also list selectors, and the active one is consulted as
 * implementations come and go. Removals drop an entry once it is unused, and a merge feeds another
 * table's contents through the same add methods. The table frees its entries and their names, not
 * the registered objects.
 */
#include "shell/interface_db.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLess = 0;
constexpr int kEqual = 1;
constexpr int kGreater = 2;

// An entry needs its own copy because the source string may go away, as the names of a merged
// table do when that table is destroyed. The copy comes from malloc, so DeleteEntry must release
// it with free.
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

// The place where a new name keeps the list ascending (equal names stay together).
template <class NameOf>
uint32_t SortedPlace(const InterfacePtrList& list, const char* name, NameOf nameOf) {
    if (list.count == 0) return 0;
    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(list.count) - 1;
    // Each round tests both ends, moves them inward and then halves the rest. For "c" in a, b, d:
    // it is neither above d nor below a, so lo and hi both become 1; it is above b, so lo becomes
    // 2 and the loop ends with place 2. An equal middle moves neither bound, but the ends still
    // close in, so the loop finishes.
    do {
        if (CompareNames(name, nameOf(list.At(hi))) == kGreater)
            return static_cast<uint32_t>(hi + 1);
        --hi;
        if (CompareNames(name, nameOf(list.At(lo))) == kLess) return static_cast<uint32_t>(lo);
        ++lo;
        int32_t middle = (lo + hi) / 2;
        int compared = CompareNames(name, nameOf(list.At(middle)));
        if (compared == kLess) {
            hi = middle - 1;
        } else if (compared == kGreater) {
            lo = middle + 1;
        }
    } while (hi > lo - 1);
    return static_cast<uint32_t>(lo);
}

const char* EntryName(void* entry) {
    return static_cast<InterfaceEntry*>(entry)->name;
}

const char* ClassNameOf(void* implementation) {
    return static_cast<InterfaceImplementation*>(implementation)->GetClassName();
}

// The selector added last is the active one; when it is removed, the one before it takes over.
InterfaceSelector* ActiveSelector(const InterfaceEntry* entry) {
    if (entry->selectors.count == 0) return nullptr;
    return static_cast<InterfaceSelector*>(entry->selectors.At(entry->selectors.count - 1));
}

// Hands the implementation (null: clears) to every holder, from the last to the first.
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

// Makes the implementation current, telling the holders when it changes.
void SetCurrent(InterfaceEntry* entry, InterfaceImplementation* implementation) {
    // This check keeps holders from being told twice when AddImplementation has already announced
    // a first implementation.
    if (entry->current == implementation) return;
    entry->current = implementation;
    SetHolders(entry, implementation);
}

}  // namespace

// Equal is 1 here, so the result cannot be tested against zero like that of strcmp: "A" against
// "B" gives 0.
int CompareNames(const char* a, const char* b) {
    int compared = std::strcmp(a, b);
    return compared < 0 ? kLess : (compared == 0 ? kEqual : kGreater);
}

// ---- InterfaceTable ----

InterfaceTable::InterfaceTable() {
    entries_ = &list_;
}

InterfaceTable::~InterfaceTable() {
    for (uint32_t i = 0; i < list_.count; ++i)
        DeleteEntry(EntryAt(i));
    list_.count = 0;
}

void InterfaceTable::Destroy() {
    delete this;
}

InterfaceEntry* InterfaceTable::EntryAt(uint32_t index) const {
    return static_cast<InterfaceEntry*>(list_.At(index));
}

int32_t InterfaceTable::FindIndex(const char* name) const {
    if (name == nullptr) return -1;
    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(list_.count) - 1;
    // Halving stops at six entries or fewer, which are then scanned in order. With 7 entries hi -
    // lo is 6, so one halving at index 3 leaves three entries on either side.
    while (hi - lo > 5) {
        int32_t middle = (lo + hi) / 2;
        int compared = CompareNames(name, EntryAt(static_cast<uint32_t>(middle))->name);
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

InterfaceEntry* InterfaceTable::FindEntry(const char* name) const {
    int32_t index = FindIndex(name);
    return index >= 0 ? EntryAt(static_cast<uint32_t>(index)) : nullptr;
}

// An existing entry comes back whatever its version, so callers must compare versions themselves
// before they add anything.
InterfaceEntry* InterfaceTable::FindOrCreate(const char* name, uint32_t version) {
    if (InterfaceEntry* entry = FindEntry(name)) return entry;
    auto* entry = new InterfaceEntry;
    entry->name = CopyName(name);
    entry->version = version;
    list_.InsertAt(SortedPlace(list_, entry->name, EntryName), entry);
    return entry;
}

void InterfaceTable::RemoveIfUnused(InterfaceEntry* entry) {
    if (!entry->IsUnused()) return;
    int32_t index = list_.IndexOf(entry);
    if (index >= 0) list_.RemoveAt(static_cast<uint32_t>(index));
    DeleteEntry(entry);
}

bool InterfaceTable::IsEmpty() {
    return list_.count == 0;
}

void InterfaceTable::AddHolder(InterfaceHolderBase* holder) {
    if (holder == nullptr || holder->Name() == nullptr) return;
    InterfaceEntry* entry = FindOrCreate(holder->Name(), holder->Version());
    if (entry->version != holder->Version()) {
        RecordMismatch(holder->Name());
        return;
    }
    if (entry->current != nullptr) holder->Set(entry->current);
    entry->holders.Append(holder);
}

void InterfaceTable::AddImplementation(InterfaceImplementation* implementation, const char* name,
                                       uint32_t version) {
    if (implementation == nullptr || name == nullptr) return;
    InterfaceEntry* entry = FindOrCreate(name, version);
    if (entry->version != version) {
        RecordMismatch(name);
        return;
    }
    // The first implementation becomes current before a selector is consulted, so the holders are
    // served even if the selector changes nothing.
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

void InterfaceTable::RemoveImplementation(InterfaceImplementation* implementation,
                                          const char* name) {
    if (implementation == nullptr) return;
    InterfaceEntry* entry = FindEntry(name);
    if (entry == nullptr) return;
    int32_t index = entry->implementations.IndexOf(implementation);
    if (index >= 0) {
        entry->implementations.RemoveAt(static_cast<uint32_t>(index));
        // The implementation is already off the list when the selector hears of it. If the
        // selector makes another one current, the fallback below is skipped.
        if (InterfaceSelector* selector = ActiveSelector(entry)) {
            selector->Forget(implementation, entry);
        }
        if (entry->current == implementation) {
            // The list is sorted by class name, so index 0 is the lowest. With A, B and C added in
            // that order and no selector, C is current, and removing it makes A current, not B.
            if (entry->implementations.count > 0) {
                entry->current =
                    static_cast<InterfaceImplementation*>(entry->implementations.At(0));
                SetHolders(entry, entry->current);
            } else {
                SetHolders(entry, nullptr);
                entry->current = nullptr;
            }
        }
    }
    RemoveIfUnused(entry);
}

void InterfaceTable::RemoveHolder(InterfaceHolderBase* holder) {
    if (holder == nullptr) return;
    InterfaceEntry* entry = FindEntry(holder->Name());
    if (entry == nullptr) return;
    int32_t index = entry->holders.IndexOf(holder);
    if (index >= 0) {
        // The last holder takes the removed one's place.
        entry->holders.data[index] = entry->holders.At(entry->holders.count - 1);
        --entry->holders.count;
    }
    RemoveIfUnused(entry);
}

void InterfaceTable::AddSelector(InterfaceSelector* selector) {
    if (selector == nullptr || selector->Name() == nullptr) return;
    InterfaceEntry* entry = FindOrCreate(selector->Name(), selector->Version());
    if (entry->version != selector->Version()) {
        RecordMismatch(selector->Name());
        return;
    }
    // Appending comes first, so the selector is already the active one when Attach runs.
    entry->selectors.Append(selector);
    selector->Attach(entry);
}

void InterfaceTable::RemoveSelector(InterfaceSelector* selector) {
    if (selector == nullptr) return;
    InterfaceEntry* entry = FindEntry(selector->Name());
    if (entry == nullptr) return;
    int32_t index = entry->selectors.IndexOf(selector);
    // The current implementation stays as it is, and the selector that becomes active is not
    // attached again here.
    if (index >= 0) entry->selectors.RemoveAt(static_cast<uint32_t>(index));
    RemoveIfUnused(entry);
}

int32_t InterfaceTable::Reselect(InterfaceSelector* selector) {
    if (selector == nullptr) return 2;
    InterfaceEntry* entry = FindEntry(selector->Name());
    if (entry == nullptr) return 2;
    if (entry->selectors.count == 0) return 3;
    if (ActiveSelector(entry) != selector) return 4;
    return selector->Attach(entry);
}

void InterfaceTable::MergeFrom(InterfaceTableBase* other) {
    // A merge with itself would never end, because each selector taken from an entry would be
    // appended to the same entry again.
    if (other == nullptr || other == this || other->Entries() == nullptr) return;
    InterfacePtrList& theirs = *other->Entries();
    for (uint32_t i = theirs.count; i-- > 0;) {
        auto* from = static_cast<InterfaceEntry*>(theirs.At(i));
        InterfaceEntry* into = FindOrCreate(from->name, from->version);
        // On a version mismatch the contents stay behind in the other table's entry.
        if (into->version != from->version) {
            RecordMismatch(from->name);
            continue;
        }
        // The other entry's contents move here: selectors from the first, holders
        // and implementations from the last.
        while (from->selectors.count > 0) {
            // Taking the first each time keeps the order, so the active selector stays last.
            // Selectors move before implementations so that they are consulted about each one.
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
        // The holders are in place by now and hear of each change. Without a selector the last one
        // added wins: A, B, C move as C, B, A, so A ends up current whichever was current before.
        while (from->implementations.count > 0) {
            auto* implementation = static_cast<InterfaceImplementation*>(
                from->implementations.At(from->implementations.count - 1));
            --from->implementations.count;
            AddImplementation(implementation, into->name, into->version);
        }
        from->current = nullptr;
    }
}
