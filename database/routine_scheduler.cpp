/*
 * Keeps the live routine threads in one list, steps them in turn and deletes them when they end or
 * are stopped. A step can stop threads, its own included, while Advance is walking the list, so
 * running_ and runningStopped_ let Delete and Advance agree on who frees the running one. A
 * RoutineRef holds a record's id, number and a key instead of a pointer, and finds the thread
 * again when it is resumed.
 */
#include "database/routine_scheduler.h"

#include "database/db_ops.h"
#include "database/db_root.h"
#include "database/routine_thread.h"

// ---------------------------------------------------------------------------
// RoutineScheduler

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

RoutineThread* RoutineScheduler::Find(DbObject* record, Atom key) const {
    for (RoutineThread* thread : threads_) {
        if (thread->Record() == record && thread->Key() == key) return thread;
    }
    return nullptr;
}

// A record has at most one listed thread per key: starting a routine that is already listed
// returns the existing thread and does not restart it.
RoutineThread* RoutineScheduler::Start(DbObject* record, Atom key) {
    if (RoutineThread* running = Find(record, key)) return running;
    ScriptRoutineThread* thread = DbStartRoutine(record, key);
    if (!thread) return nullptr;
    *threads_.AppendOne() = thread;
    return thread;
}

void RoutineScheduler::Delete(int32_t index) {
    RoutineThread* thread = threads_[index];
    threads_.RemoveRange(index, 1);
    if (thread == running_) {
        // Its step is still on the stack: it runs no further and Advance
        // deletes it when the step returns.
        thread->Halt();
        runningStopped_ = true;
        return;
    }
    delete thread;
}

void RoutineScheduler::Stop(DbObject* record, Atom key) {
    for (int32_t i = 0; i < threads_.Count(); ++i) {
        if (threads_[i]->Record() == record && threads_[i]->Key() == key) {
            Delete(i);
            return;
        }
    }
}

void RoutineScheduler::StopRecord(DbObject* record) {
    // Going down keeps the indexes still to be visited valid after a removal, and the count is
    // read again in case more than one entry went.
    for (int32_t i = threads_.Count() - 1; i >= 0; --i) {
        if (i < threads_.Count() && threads_[i]->Record() == record) Delete(i);
    }
}

void RoutineScheduler::ForgetRecord(DbObject* record) {
    for (RoutineThread* thread : threads_)
        thread->ForgetRecord(record);
    // A running thread that was stopped is out of the list but still finishes
    // its step.
    if (running_ && runningStopped_) running_->ForgetRecord(record);
}

void RoutineScheduler::Advance(int32_t rounds, int32_t ticks) {
    for (int32_t round = 0; round < rounds; ++round) {
        int32_t i = threads_.Count() - 1;
        while (i >= 0) {
            // The previous step may have shortened the list by several entries, so the index is
            // brought back into range first.
            if (i >= threads_.Count()) i = threads_.Count() - 1;
            if (i < 0) break;
            RoutineThread* thread = threads_[i];
            running_ = thread;
            runningStopped_ = false;
            const bool goesOn = thread->Advance(ticks);
            const bool stopped = runningStopped_;
            running_ = nullptr;
            runningStopped_ = false;
            // The thread may have moved: threads below it may have been stopped.
            const int32_t at = threads_.IndexOf(thread);
            // Delete has already taken a stopped thread off the list, so at is -1 here and just
            // the object is left to free.
            if (stopped) {
                delete thread;
            } else if (!goesOn) {
                threads_.RemoveRange(at, 1);
                delete thread;
            }
            // If C in A, B, C stops A, C moves from index 2 to 1 and the next index is 0, which is
            // B; counting down from the old 2 would run C again.
            i = (at >= 0 ? at : i) - 1;
        }
    }
}

void RoutineScheduler::Clear() {
    for (int32_t i = threads_.Count() - 1; i >= 0; --i) {
        if (i < threads_.Count()) Delete(i);
    }
    threads_.Release();
}

RoutineScheduler& GetRoutineScheduler() {
    static RoutineScheduler scheduler;
    return scheduler;
}

// ---------------------------------------------------------------------------
// RoutineRef

RoutineRef::RoutineRef(const RoutineThread* thread) {
    if (!thread || !thread->Record()) return;
    Set(thread->Record()->Id(), thread->Record()->Number(), thread->Key());
}

void RoutineRef::Clear() {
    Set(Atom(), -1, Atom());
}

void RoutineRef::Set(Atom id, int32_t number, Atom key) {
    id_ = id;
    number_ = number;
    key_ = key;
}

bool RoutineRef::Resume(int32_t value) {
    if (!key_.IsValid()) return false;
    const Atom id = id_;
    const int32_t number = number_;
    const Atom key = key_;
    // Emptied before the thread is resumed, so one reference resumes at most once, even when the
    // record or thread is gone, and a value set during the resume is not wiped afterwards.
    Clear();
    DbObject* record = DbFindObject(id, number);
    RoutineThread* thread = record ? GetRoutineScheduler().Find(record, key) : nullptr;
    if (!thread) return false;
    thread->Resume(value);
    return true;
}
