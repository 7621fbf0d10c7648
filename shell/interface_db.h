#pragma once
// The module's interface database: the tables through which the module and the
// engine exchange interface pointers by name and version, and the library-wide
// registration functions that static objects use.
//
// Until the engine hands over its master table (SetMasterDatabase), registrations go
// to a table of the module's own; then that table is merged into the master and
// destroyed, and every later registration and removal goes to the master.
//
// Rules of a table: an entry takes the version of the registration that created it;
// a holder, implementation or selector of another version is dropped and the first
// such name is recorded (HasMismatch, MismatchName). Without a selector the latest
// implementation is current; when the current one is removed the one with the
// lowest class name follows, and the holders are cleared when none is left. An
// entry left without implementation, holder and selector is removed.

#include <cstdint>

#include "platform/engine/interface_table.h"

// Compares two names byte by byte: 0 less, 1 equal, 2 greater.
int CompareNames(const char* a, const char* b);

class InterfaceTable final : public InterfaceTableBase {
public:
    InterfaceTable();

    void MergeFrom(InterfaceTableBase* other) override;
    // Destroys and frees the table (references to it are cleared).
    void Destroy() override;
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
    bool IsEmpty() override;

    // Index of the entry named so, or -1.
    int32_t FindIndex(const char* name) const;
    InterfaceEntry* FindEntry(const char* name) const;
    uint32_t EntryCount() const { return list_.count; }
    InterfaceEntry* EntryAt(uint32_t index) const;

private:
    ~InterfaceTable();
    InterfaceEntry* FindOrCreate(const char* name, uint32_t version);
    void RemoveIfUnused(InterfaceEntry* entry);

    InterfacePtrList list_;
};

// The one database of the module, created on first use.
class InterfaceDatabase {
public:
    // The database, or null while none exists.
    static InterfaceDatabase* Instance();
    // The database, created when needed (without counting a user; when no user is
    // left at unload it is freed then).
    static InterfaceDatabase* GetOrCreate();
    // Counts a user, creating the database when needed.
    static void AddRef();
    // Drops a user; below one user the database is freed (its tables are not).
    static void Release();
    static int32_t UserCount();

    // The module's own table until the master is set.
    InterfaceTableBase* OwnTable() const { return own_.target; }
    InterfaceTableBase* MasterTable() const { return master_.target; }
    // Where registrations and removals go.
    InterfaceTableBase* CurrentTable() const { return current_.target; }

    // Joins the engine's master table (see SetMasterDatabase).
    void JoinMaster(InterfaceTableBase* master);
    // The current table, creating the own table when there is none.
    InterfaceTableBase* CurrentOrOwn();

private:
    TrackedRef own_;
    TrackedRef master_;
    TrackedRef current_;
};

// Registration through the current table. Null arguments, or no database, do nothing.
void RegisterInterfaceImplementation(InterfaceImplementation* implementation, const char* name,
                                     uint32_t version);
void UnregisterInterfaceImplementation(InterfaceImplementation* implementation, const char* name);
void RegisterInterfaceHolder(InterfaceHolderBase* holder);
void UnregisterInterfaceHolder(InterfaceHolderBase* holder);
void RegisterInterfaceSelector(InterfaceSelector* selector);

// Joins the engine's master table: a null master, the module's own table, or a second
// call are ignored. The own table is merged into the master and destroyed, and the
// master becomes the current table.
void JoinMasterDatabase(InterfaceTableBase* master);
