#include "database/db_routine_call.h"

#include "database/record_services.h"

void RoutineCallList::StartAll() const {
    auto start = GetRecordServices().startRoutine;
    if (!start) return;
    // A started routine may change the lists of records; work on a shared copy
    // of the handle and re-read the count on every step.
    const RoutineCallList calls = *this;
    for (int i = 0; i < calls.Count(); ++i) {
        const RoutineCall call = calls[i];
        if (call.record) start(call.record, call.key);
    }
}

void RoutineCallList::RemoveRecord(DbObject* record) {
    for (int i = Count() - 1; i >= 0; --i) {
        if ((*this)[i].record == record) RemoveRange(i, 1);
    }
}
