#pragma once
// The interface database that the module and the engine host share. Each side keeps
// tables of named interfaces; an entry holds the implementations offered under one
// name ("ILTServer.Default"), the holders waiting for it and the selectors that pick
// among implementations. When the engine hands its master table to the module, the
// module's own table is merged into it and from then on both sides register there.
//
// This header fixes what both sides rely on: the ten table operations in their
// order, and the layout of tables, entries, pointer lists and tracked references,
// which the master's MergeFrom reads from the module's table.

#include <cstdint>
#include <cstdlib>
#include <cstring>

// An object offered under an interface name. Its first operation answers its class
// name; implementations of one name are kept sorted by it.
class InterfaceImplementation {
public:
    virtual const char* GetClassName() const = 0;

protected:
    ~InterfaceImplementation() = default;
};

// A static object of the module that receives one named interface into a variable.
class InterfaceHolderBase {
public:
    InterfaceHolderBase(const char* name, uint32_t version) : name_(name), version_(version) {}
    virtual ~InterfaceHolderBase() = default;
    InterfaceHolderBase(const InterfaceHolderBase&) = delete;
    InterfaceHolderBase& operator=(const InterfaceHolderBase&) = delete;

    // Receiving variable := null.
    virtual void Clear() = 0;
    // Receiving variable := the implementation.
    virtual void Set(InterfaceImplementation* implementation) = 0;
    virtual InterfaceImplementation* Get() const = 0;

    const char* Name() const { return name_; }
    uint32_t Version() const { return version_; }

private:
    const char* name_;
    uint32_t version_;
};

struct InterfaceEntry;

// Picks among the implementations of an entry; only arrives from another table.
class InterfaceSelector {
public:
    InterfaceSelector(const char* name, uint32_t version) : name_(name), version_(version) {}
    virtual ~InterfaceSelector() = default;

    // An implementation was added to / removed from the entry.
    virtual void Choose(InterfaceImplementation* implementation, InterfaceEntry* entry) = 0;
    virtual void Forget(InterfaceImplementation* implementation, InterfaceEntry* entry) = 0;
    // The selector was added, or a reselection was asked for.
    virtual int32_t Attach(InterfaceEntry* entry) = 0;

    const char* Name() const { return name_; }
    uint32_t Version() const { return version_; }

private:
    const char* name_;
    uint32_t version_;
};

// A list of pointers: a new list has room for one; a full list doubles its room.
struct InterfacePtrList {
    uint32_t count = 0;
    uint32_t capacity = 0;
    void** data = nullptr;

    InterfacePtrList() { Reserve(1); }
    ~InterfacePtrList() { std::free(data); }
    InterfacePtrList(const InterfacePtrList&) = delete;
    InterfacePtrList& operator=(const InterfacePtrList&) = delete;

    void* At(uint32_t index) const { return data[index]; }
    void InsertAt(uint32_t index, void* pointer) {
        if (count == capacity) Reserve(capacity == 0 ? 1 : capacity * 2);
        std::memmove(data + index + 1, data + index, (count - index) * sizeof(void*));
        data[index] = pointer;
        ++count;
    }
    void Append(void* pointer) { InsertAt(count, pointer); }
    // Removes the element; the later elements move down.
    void RemoveAt(uint32_t index) {
        std::memmove(data + index, data + index + 1, (count - index - 1) * sizeof(void*));
        --count;
    }
    // Index of the pointer, or -1.
    int32_t IndexOf(const void* pointer) const {
        for (uint32_t i = 0; i < count; ++i) {
            if (data[i] == pointer) return static_cast<int32_t>(i);
        }
        return -1;
    }

private:
    void Reserve(uint32_t newCapacity) {
        void** grown = static_cast<void**>(std::malloc(newCapacity * sizeof(void*)));
        if (grown == nullptr) std::abort();
        if (count > 0) std::memcpy(grown, data, count * sizeof(void*));
        std::free(data);
        data = grown;
        capacity = newCapacity;
    }
};

// One interface name of a table.
struct InterfaceEntry {
    // Heap copy of the name.
    char* name = nullptr;
    // Version of the first registration, which created the entry.
    uint32_t version = 0;
    // InterfaceImplementation*, sorted by class name.
    InterfacePtrList implementations;
    // InterfaceHolderBase*.
    InterfacePtrList holders;
    InterfaceImplementation* current = nullptr;
    // InterfaceSelector*; the last one is active.
    InterfacePtrList selectors;

    bool IsUnused() const {
        return implementations.count == 0 && holders.count == 0 && selectors.count == 0;
    }
};

class InterfaceTableBase;

// A reference to a table that the table knows about: all references to one table
// form a ring whose head the table keeps, and a table clears them all when it is
// destroyed, so no reference outlives its table.
struct TrackedRef {
    InterfaceTableBase* target = nullptr;
    TrackedRef* prev = nullptr;
    TrackedRef* next = nullptr;

    TrackedRef() = default;
    ~TrackedRef() { Detach(); }
    TrackedRef(const TrackedRef&) = delete;
    TrackedRef& operator=(const TrackedRef&) = delete;

    // Leaves the old ring and joins the tail of the new table's ring (null: none).
    inline void Attach(InterfaceTableBase* table);
    inline void Detach();
};

// The ten operations, in this order, that every table answers.
class InterfaceTableBase {
public:
    InterfaceTableBase() = default;
    InterfaceTableBase(const InterfaceTableBase&) = delete;
    InterfaceTableBase& operator=(const InterfaceTableBase&) = delete;

    virtual void MergeFrom(InterfaceTableBase* other) = 0;
    // Destroys and frees the table.
    virtual void Destroy() = 0;
    virtual void AddSelector(InterfaceSelector* selector) = 0;
    virtual void AddHolder(InterfaceHolderBase* holder) = 0;
    virtual void AddImplementation(InterfaceImplementation* implementation, const char* name,
                                   uint32_t version) = 0;
    virtual void RemoveSelector(InterfaceSelector* selector) = 0;
    virtual void RemoveHolder(InterfaceHolderBase* holder) = 0;
    virtual void RemoveImplementation(InterfaceImplementation* implementation,
                                      const char* name) = 0;
    virtual int32_t Reselect(InterfaceSelector* selector) = 0;
    virtual bool IsEmpty() = 0;

    // The entries (InterfaceEntry*), sorted by name; another table's MergeFrom reads
    // and empties them.
    InterfacePtrList* Entries() { return entries_; }
    bool HasMismatch() const { return mismatch_ != 0; }
    // The first interface name whose version did not match, or null.
    const char* MismatchName() const { return mismatchName_; }

protected:
    // Subclasses destroy their tables through Destroy; the destructor clears the
    // references and the mismatch name.
    ~InterfaceTableBase() {
        ClearTrackedRefs();
        std::free(mismatchName_);
    }

    void ClearTrackedRefs() {
        while (refs_ != nullptr)
            refs_->Detach();
    }
    // Records the first mismatching name only.
    void RecordMismatch(const char* name) {
        if (name == nullptr || mismatch_ != 0) return;
        mismatch_ = 1;
        std::size_t n = std::strlen(name) + 1;
        mismatchName_ = static_cast<char*>(std::malloc(n));
        if (mismatchName_ != nullptr) std::memcpy(mismatchName_, name, n);
    }

    InterfacePtrList* entries_ = nullptr;

private:
    friend struct TrackedRef;
    TrackedRef* refs_ = nullptr;
    uint8_t mismatch_ = 0;
    char* mismatchName_ = nullptr;
};

inline void TrackedRef::Detach() {
    if (target == nullptr) return;
    if (next == this) {
        target->refs_ = nullptr;
    } else {
        prev->next = next;
        next->prev = prev;
        if (target->refs_ == this) target->refs_ = next;
    }
    target = nullptr;
    prev = next = nullptr;
}

inline void TrackedRef::Attach(InterfaceTableBase* table) {
    Detach();
    if (table == nullptr) return;
    target = table;
    TrackedRef* head = table->refs_;
    if (head == nullptr) {
        prev = next = this;
        table->refs_ = this;
    } else {
        TrackedRef* tail = head->prev;
        prev = tail;
        next = head;
        tail->next = this;
        head->prev = this;
    }
}
