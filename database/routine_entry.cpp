/*
 * Hands a record's routine table in and out, accepting a null record.
 */
#include "database/routine_entry.h"

void SetRoutineTable(DbObject* record, const RoutineTable& table) {
    if (record) record->Routines() = table;
}

RoutineTable GetRoutineTable(const DbObject* record) {
    return record ? record->Routines() : RoutineTable();
}
