#include "database/routine_entry.h"

#include <unordered_map>

namespace {

// The routine tables of records, with the name each record had when it got
// its table, so that a record made later at a freed address does not inherit
// it.
struct HeldTable {
    Atom id;
    int32_t number = 0;
    RoutineTable table;
};

std::unordered_map<const DbObject*, HeldTable>& Tables() {
    static std::unordered_map<const DbObject*, HeldTable> tables;
    return tables;
}

}  // namespace

void SetRoutineTable(DbObject* record, const RoutineTable& table) {
    if (!record) return;
    if (table.Count() == 0) {
        DropRoutineTable(record);
        return;
    }
    HeldTable& held = Tables()[record];
    held.id = record->Id();
    held.number = record->Number();
    held.table = table;
}

RoutineTable GetRoutineTable(const DbObject* record) {
    if (!record) return RoutineTable();
    const auto found = Tables().find(record);
    if (found == Tables().end()) return RoutineTable();
    const HeldTable& held = found->second;
    if (held.id != record->Id() || held.number != record->Number()) return RoutineTable();
    return held.table;
}

void DropRoutineTable(const DbObject* record) {
    Tables().erase(record);
}

void DropAllRoutineTables() {
    Tables().clear();
}
