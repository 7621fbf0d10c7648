#pragma once
// Routine threads: one running routine of one record, advanced by whole game
// ticks by the routine scheduler. Per tick a waiting thread counts its wait
// down; a thread that is not waiting runs steps until a step ends the routine,
// a step makes it wait, or its step budget for the tick is used up.
//
// RoutineThread is the base: it knows the wait, the budget, the routine key
// and the record. ScriptRoutineThread runs a record's routine entry
// (database/routine_entry.h) step by step.

#include <cstdint>

#include "database/routine_entry.h"
#include "database/typed_value.h"
#include "database/var_block.h"
#include "foundation/atom.h"

class Archive;
class DbObject;

// With a budget of -1 a thread runs until it waits or ends. A routine that
// does neither (a jump back without a wait) would hold the game in one tick
// for ever, so an unbudgeted thread runs at most this many steps per tick and
// goes on in the next tick.
inline constexpr int32_t kMaxRoutineStepsPerTick = 10000;

class RoutineThread {
public:
    RoutineThread() = default;
    RoutineThread(const RoutineThread&) = delete;
    RoutineThread& operator=(const RoutineThread&) = delete;

    // Runs one step; false when the routine has ended. The base has no steps.
    virtual bool Step();
    virtual ~RoutineThread() = default;
    // Wait 0, budget -1, key and record set.
    virtual void Init(DbObject* record, Atom key);
    // Wait 0, budget 0: the thread runs no further steps.
    virtual void Halt();
    // int32 wait, int32 budget.
    virtual bool Load(Archive& archive);
    virtual bool Save(Archive& archive);
    // Advances the thread by the ticks (see the file comment); false when the
    // routine ended.
    virtual bool Advance(int32_t ticks);
    // The record goes: the thread drops what it holds of it. Nothing here.
    virtual void ForgetRecord(DbObject* record);
    // An outside result for a waiting thread: the wait ends. The script thread
    // also hands the value to its next step.
    virtual void Resume(int32_t value);

    int32_t Wait() const { return wait_; }
    void SetWait(int32_t ticks) { wait_ = ticks; }
    int32_t Budget() const { return budget_; }
    void SetBudget(int32_t steps) { budget_ = steps; }
    Atom Key() const { return key_; }
    DbObject* Record() const { return record_; }

private:
    int32_t wait_ = 0;
    int32_t budget_ = -1;
    Atom key_;
    DbObject* record_ = nullptr;
};

class ScriptRoutineThread : public RoutineThread {
public:
    // A thread for the entry's routine on the record: the program copied from
    // the entry (its own copy of the steps, so that it binds its own operands),
    // fresh "vars_local" from the entry's template, the routine block shared
    // with the entry, "vars_this" = the record's own variables, and the
    // entry's budget. Init must still be called.
    ScriptRoutineThread(DbObject* record, const RoutineEntry& entry);

    bool Step() override;
    // The base's Init, then step index -1, no jump target, no destination, and
    // the per-tick budget of the routine entry.
    void Init(DbObject* record, Atom key) override;
    // The base's words and the int32 step index.
    bool Load(Archive& archive) override;
    bool Save(Archive& archive) override;
    // When the record is among the records the bindings looked up, that list
    // is dropped; a destination that lies inside the record is dropped too.
    void ForgetRecord(DbObject* record) override;
    // Resume value = value, the pending value its INTEGER view, wait 0.
    void Resume(int32_t value) override;
    // The same without touching the wait: a script method's INTEGER result,
    // which the step's destination and jump receive.
    void SetResult(int32_t value);

    int32_t StepIndex() const { return stepIndex_; }
    int32_t ResumeValue() const { return resumeValue_; }
    const RecordArray& TouchedRecords() const { return touched_; }
    VarBlock& LocalVariables() { return localVariables_; }
    VarBlock& RoutineVariables() { return routineVariables_; }

private:
    // Applies a step's value: it goes into the destination (same kind) or
    // resets it (another kind), and takes the jump when it is true.
    void Apply(const TypedValue& value);
    TypedValue TakePending();
    void BindProgram();
    void BindStep(RoutineStep& step);
    // Binds an operand; records give a script method when `methods` is set and
    // they have one of that name, else their field of that name.
    void BindOperand(RoutineOperand& operand, bool methods);
    bool RunStep(RoutineStep& step);
    void NoteTouched(DbObject* record);

    int32_t resumeValue_ = 0;
    TypedValue pending_;
    int32_t stepIndex_ = -1;
    int32_t jumpTarget_ = 0;
    TypedValue destination_;
    RecordArray touched_;
    // The program, from the routine entry.
    Atom programKey_;
    int32_t programWord_ = 0;
    int32_t programBudget_ = -1;
    RoutineStepArray steps_;
    VarBlock localVariables_;
    VarBlock routineVariables_;
    VarBlock* recordVariables_ = nullptr;
};

// A thread for the record's routine of this key (the first entry of its
// routine table with that key); null when the record has no such routine.
ScriptRoutineThread* MakeScriptRoutineThread(DbObject* record, Atom key);
