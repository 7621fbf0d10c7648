#include "database/db_routine_call.h"

#include "database/routine_scheduler.h"

void RoutineCallList::StartAll() const {
    RoutineScheduler& routines = GetRoutineScheduler();
    // A started routine may change the lists of records; work on a shared copy
    // of the handle and re-read the count on every step.
    const RoutineCallList calls = *this;
    for (int i = 0; i < calls.Count(); ++i) {
        const RoutineCall call = calls[i];
        if (call.record) routines.Start(call.record, call.key);
    }
}

void RoutineCallList::RemoveRecord(DbObject* record) {
    for (int i = Count() - 1; i >= 0; --i) {
        if ((*this)[i].record == record) RemoveRange(i, 1);
    }
}
