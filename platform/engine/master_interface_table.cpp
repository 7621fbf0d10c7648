/*
 * Ends the table's entries and answers lookups by name: both teardown paths run the same
 * DeleteEntries and differ only in its flag, and both lookups go through FindEntry.
 */
#include "platform/engine/master_interface_table.h"

namespace platform::engine {

MasterInterfaceTable::~MasterInterfaceTable() {
    DeleteEntries(true);
}

void MasterInterfaceTable::Destroy() {
    DeleteEntries(false);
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
