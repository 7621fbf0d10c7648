#pragma once
// ObjectHandle: the persistent name of a record {definition id, instance
// number} that survives saving and loading. ObjectPtr: the one-word,
// non-owning holder of a live record pointer, with the questions every caller
// asks of it answered null-safely. The registry owns every record.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_string.h"

class DbObject;
class DbRoot;

struct ObjectHandle {
    Atom id;              // the definition's id; -1 for none
    int32_t number = -1;  // 0 for the first instance of a definition

    // The null handle {-1, -1}.
    constexpr ObjectHandle() = default;
    constexpr ObjectHandle(Atom i, int32_t n) : id(i), number(n) {}
    // {record id, record number}; {-1, -1} for a null record.
    explicit ObjectHandle(const DbRoot* record);
    // The same, but a null record gives {-1, 0} (a proxy without a record).
    static ObjectHandle FromRecord(const DbRoot* record);

    // For a null record: true when the id is negative. Otherwise true when id
    // and number both equal the record's.
    bool Refers(const DbRoot* record) const;

    // The printed form: the name alone for number 0, else "name.number"; the
    // empty text for the id -1.
    static SharedString Format(Atom name, int32_t number);
    // The name itself for number 0, else the atom of the printed form.
    static Atom NameAtom(const ObjectHandle& handle);

    friend bool operator==(const ObjectHandle& a, const ObjectHandle& b) {
        return a.id == b.id && a.number == b.number;
    }
};

class ObjectPtr {
public:
    constexpr ObjectPtr() = default;
    constexpr ObjectPtr(DbObject* record)
        : record_(record) {}  // NOLINT(google-explicit-constructor)
    // The live record through the registry's find-or-create; null when it is
    // dead or can be neither found nor made.
    ObjectPtr(Atom id, int32_t number);
    static ObjectPtr FromHandle(const ObjectHandle& handle) {
        return ObjectPtr(handle.id, handle.number);
    }

    DbObject* Get() const { return record_; }
    DbObject* operator->() const { return record_; }
    bool IsSet() const { return record_ != nullptr; }
    explicit operator bool() const { return record_ != nullptr; }

    // The record's id, number, kind and family; -1 for null.
    Atom Id() const;
    int32_t Number() const;
    Atom Kind() const;
    Atom Family() const;
    // Id(), Kind() or Family() equals the atom (null matches -1 only).
    bool IdIs(Atom atom) const { return Id() == atom; }
    bool IsKind(Atom atom) const { return Kind() == atom; }
    bool IsFamily(Atom atom) const { return Family() == atom; }

    // Asks the record to destroy itself (it queues itself) and clears the
    // pointer; nothing for null.
    void Destroy();
    // Deletes the record at once and clears the pointer (the registry only).
    void Delete();

    friend bool operator==(const ObjectPtr& a, const ObjectPtr& b) {
        return a.record_ == b.record_;
    }

private:
    DbObject* record_ = nullptr;
};
