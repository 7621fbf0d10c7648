#pragma once
// RoutineScheduler: the one list of running routine threads, advanced by whole
// game ticks (the game record advances it once per tick). It owns the threads.
// RoutineRef: a persistent reference to one routine of one record, through
// which a caller that was asked for something (an action, a dialog) hands the
// routine its result when it is done.

#include <cstdint>

#include "foundation/atom.h"
#include "foundation/shared_array.h"

class DbObject;
class RoutineThread;

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // The first thread of this record and key; null when none.
    RoutineThread* Find(DbObject* record, Atom key) const;
    // The running thread of this record and key; else a new one for the
    // record's routine of that key (appended), or null when the record has no
    // such routine.
    RoutineThread* Start(DbObject* record, Atom key);
    // Deletes the first thread of this record and key.
    void Stop(DbObject* record, Atom key);
    // Deletes every thread of the record (from the last to the first); the
    // threads of other records stay.
    void StopRecord(DbObject* record);
    // Every thread drops what it holds of a record that goes.
    void ForgetRecord(DbObject* record);
    // `rounds` times: every thread, from the last to the first, advances by
    // `ticks`; a thread whose routine ended is deleted. Threads started
    // meanwhile wait for the next round; when a thread stops others, the
    // round goes on with the thread below the one that ran.
    void Advance(int32_t rounds, int32_t ticks);
    // Deletes every thread and releases the list.
    void Clear();

    int32_t Count() const { return threads_.Count(); }
    RoutineThread* At(int32_t index) const {
        return index >= 0 && index < threads_.Count() ? threads_[index] : nullptr;
    }

private:
    // Deletes the thread at the index and takes it out of the list. The thread
    // that is running at the moment is only halted and marked; Advance takes
    // it out once its step has returned.
    void Delete(int32_t index);

    SharedArray<RoutineThread*, 8> threads_;
    RoutineThread* running_ = nullptr;
    bool runningStopped_ = false;
};

// The process-wide scheduler, empty when the library loads.
RoutineScheduler& GetRoutineScheduler();

// A routine of a record by name: {record id, record number, routine key}.
class RoutineRef {
public:
    // The null reference {-1, -1, -1}.
    RoutineRef() = default;
    // The thread's record and key; null for a null thread.
    explicit RoutineRef(const RoutineThread* thread);

    void Clear();
    void Set(Atom id, int32_t number, Atom key);
    bool IsSet() const { return key_.IsValid(); }

    // False for the null reference. Otherwise the reference is cleared, and
    // when the record (id, number) is alive and still runs the routine, the
    // routine's wait ends and its next step sees the INTEGER value as the
    // previous step's value: true. Else false.
    bool Resume(int32_t value);

    Atom Id() const { return id_; }
    int32_t Number() const { return number_; }
    Atom Key() const { return key_; }

private:
    Atom id_;
    int32_t number_ = -1;
    Atom key_;
};
