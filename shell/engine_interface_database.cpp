/*
 * Keeps the module's one interface database and routes registrations to its current table. That is
 * a table of its own, created on first need, until a master is joined; then the own entries are
 * merged into the master, which becomes current. AddRef or JoinMasterDatabase must have run first,
 * because the register and unregister functions do nothing while no database exists.
 */
#include "shell/engine_interface_database.h"

#include "shell/startup_order.h"

// The module's interface database and the registration functions over it.

namespace {

// Both variables are constant-initialized, so constructors in any startup phase can already use
// them.
InterfaceDatabase* Singleton = nullptr;
int32_t UserCountValue = 0;

// Frees the database at unload when no user is left (the holders are gone by then).
struct DatabaseTerminator {
    // Covers a database created by JoinMasterDatabase, which counts no user, so that no Release
    // may ever come to delete it.
    ~DatabaseTerminator() {
        if (UserCountValue < 1) {
            delete Singleton;
            Singleton = nullptr;
        }
    }
};
STARTUP_ORDER(STARTUP_INTERFACE_DATABASE) DatabaseTerminator Terminator;

}  // namespace

InterfaceDatabase* InterfaceDatabase::Instance() {
    return Singleton;
}

InterfaceDatabase* InterfaceDatabase::GetOrCreate() {
    if (Singleton == nullptr) Singleton = new InterfaceDatabase;
    return Singleton;
}

void InterfaceDatabase::AddRef() {
    ++UserCountValue;
    GetOrCreate();
}

void InterfaceDatabase::Release() {
    // With two users the first Release leaves 1 and keeps the database; the second leaves 0 and
    // deletes it. A later AddRef creates a new, empty one.
    --UserCountValue;
    if (UserCountValue < 1 && Singleton != nullptr) {
        delete Singleton;  // its references leave their rings
        Singleton = nullptr;
    }
}

int32_t InterfaceDatabase::UserCount() {
    return UserCountValue;
}

InterfaceTableBase* InterfaceDatabase::CurrentOrOwn() {
    if (current_.target == nullptr) {
        own_.Attach(new InterfaceTable);
        current_.Attach(own_.target);
    }
    return current_.target;
}

void InterfaceDatabase::JoinMaster(InterfaceTableBase* master) {
    // Only the first master is accepted; joining again changes nothing.
    if (master == nullptr || master == own_.target || master_.target != nullptr) return;
    master_.Attach(master);
    if (InterfaceTableBase* own = own_.target) {
        // The merge must come before Destroy, while the own table still has its entries.
        master->MergeFrom(own);
        own->Destroy();  // clears the own and current references
    }
    // Attached last, since destroying the own table clears this reference.
    current_.Attach(master);
}

// ---- registration ----

void RegisterInterfaceImplementation(InterfaceImplementation* implementation, const char* name,
                                     uint32_t version) {
    InterfaceDatabase* database = InterfaceDatabase::Instance();
    if (implementation == nullptr || database == nullptr) return;
    database->CurrentOrOwn()->AddImplementation(implementation, name, version);
}

void UnregisterInterfaceImplementation(InterfaceImplementation* implementation, const char* name) {
    InterfaceDatabase* database = InterfaceDatabase::Instance();
    if (implementation == nullptr || database == nullptr) return;
    InterfaceTableBase* table = database->CurrentTable();
    if (table == nullptr) return;
    table->RemoveImplementation(implementation, name);
    // The current table goes with its last entry; CurrentOrOwn makes a new one if a registration
    // follows.
    if (table->IsEmpty()) table->Destroy();
}

void RegisterInterfaceHolder(InterfaceHolderBase* holder) {
    InterfaceDatabase* database = InterfaceDatabase::Instance();
    if (holder == nullptr || database == nullptr) return;
    database->CurrentOrOwn()->AddHolder(holder);
}

void UnregisterInterfaceHolder(InterfaceHolderBase* holder) {
    InterfaceDatabase* database = InterfaceDatabase::Instance();
    if (holder == nullptr || database == nullptr) return;
    InterfaceTableBase* table = database->CurrentTable();
    if (table == nullptr) return;
    table->RemoveHolder(holder);
    if (table->IsEmpty()) table->Destroy();
}

void RegisterInterfaceSelector(InterfaceSelector* selector) {
    InterfaceDatabase* database = InterfaceDatabase::Instance();
    if (selector == nullptr || database == nullptr) return;
    database->CurrentOrOwn()->AddSelector(selector);
}

void JoinMasterDatabase(InterfaceTableBase* master) {
    if (master == nullptr) return;
    InterfaceDatabase::GetOrCreate()->JoinMaster(master);
}
