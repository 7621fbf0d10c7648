#pragma once
// RoutineCall: one routine of one record to start, {record, routine key}.
// RoutineCallList: a shared array of them (granule 8). The logic records keep
// two such lists (routines to start when they turn true and when they turn
// false); StartAll starts every listed routine through the routine scheduler.

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"

class DbObject;

struct RoutineCall {
    DbObject* record = nullptr;
    Atom key;  // -1 in an empty entry

    constexpr RoutineCall() = default;
    constexpr RoutineCall(DbObject* r, Atom k) : record(r), key(k) {}
    friend bool operator==(const RoutineCall& a, const RoutineCall& b) {
        return a.record == b.record && a.key == b.key;
    }
};

class RoutineCallList : public SharedArray<RoutineCall, 8> {
public:
    // Starts the routine of every entry, in order (a running routine goes on
    // unchanged; an entry without a record is skipped).
    void StartAll() const;
    // Removes every entry of the record (used when the record goes).
    void RemoveRecord(DbObject* record);
};
