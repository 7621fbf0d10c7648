#pragma once
// The module's interface database: the tables through which the module and the
// engine exchange interface pointers by name and version, and the library-wide
// registration functions that static objects use.
//
// Until the engine hands over its master table (SetMasterDatabase), registrations go
// to a table of the module's own; then that table is merged into the master and
// destroyed, and every later registration and removal goes to the master.
//
// The rules of a table (versions, current implementation, removal of empty
// entries) are InterfaceTableCore's, which the stand-in engine's master table
// shares; the module's table only adds how it is destroyed.

#include <cstdint>

#include "platform/engine/api/interface_table.h"
#include "platform/engine/api/interface_table_core.h"

// Compares two names byte by byte: 0 less, 1 equal, 2 greater.
inline int CompareNames(const char* a, const char* b) {
    return InterfaceTableCore::CompareNames(a, b);
}

class InterfaceTable final : public InterfaceTableCore {
public:
    InterfaceTable() = default;

    // Destroys and frees the table (references to it are cleared).
    void Destroy() override { delete this; }

private:
    ~InterfaceTable() = default;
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
