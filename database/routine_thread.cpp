/*
 * Runs routines step by step on behalf of a scheduler that calls Advance with game ticks. Each
 * Step binds the program's operands to live storage, lets RunStep call a script method or read a
 * value, and hands the outcome to Apply, which writes the destination and takes the jump. A value
 * travels through one pending slot: it is applied either right after the step that produced it or,
 * when Resume delivers it later, at the start of the next Step. The destination and jump target
 * therefore stay set between steps until a value arrives or the next step replaces them.
 */
#include "database/routine_thread.h"

#include "database/archive.h"
#include "database/db_ops.h"
#include "database/db_registry.h"
#include "database/db_root.h"
#include "database/record_body.h"
#include "foundation/log.h"

namespace {

// The scopes an operand can name; any other atom names a record by its id.
enum class Scope { kRoutine, kGlobal, kThis, kLocal, kRecord, kOther };

Scope ScopeOf(Atom scope) {
    // An operand without a scope means the variable block of the routine itself.
    if (!scope.IsValid()) return Scope::kRoutine;
    struct ScopeRow {
        const char* text;
        Scope scope;
    };
    // "this" and "vars_this" differ: the first reaches the record's script methods and fields, the
    // second its variable block.
    static const ScopeRow kScopes[] = {
        {"vars_global", Scope::kGlobal},
        {"vars_this", Scope::kThis},
        {"vars_local", Scope::kLocal},
        {"this", Scope::kRecord},
    };
    for (const ScopeRow& row : kScopes) {
        if (scope.IsText(row.text)) return row.scope;
    }
    return Scope::kOther;
}

// True when the view's storage is one of the record's fields.
bool LiesInside(const TypedValue& view, DbObject* record) {
    // Only an equal start address counts as a match, so a null record or a view without storage is
    // never inside.
    if (!record || !view.address) return false;
    const int32_t n = record->GetFieldCount();
    for (int32_t i = 0; i < n; ++i) {
        if (record->GetField(i).address == view.address) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// RoutineThread

bool RoutineThread::Step() {
    return false;
}

void RoutineThread::Init(DbObject* record, Atom key) {
    wait_ = 0;
    budget_ = -1;
    key_ = key;
    record_ = record;
}

// A halted thread is not an ended one: Advance still answers true for it. Resume does not revive
// it either, since that clears the wait and leaves the budget at 0.
void RoutineThread::Halt() {
    wait_ = 0;
    budget_ = 0;
}

bool RoutineThread::Load(Archive& archive) {
    return archive.ReadInt32(wait_) && archive.ReadInt32(budget_);
}

bool RoutineThread::Save(Archive& archive) {
    return archive.WriteInt32(wait_) && archive.WriteInt32(budget_);
}

bool RoutineThread::Advance(int32_t ticks) {
    for (int32_t tick = 0; tick < ticks; ++tick) {
        // The tick that brings the wait to 0 also runs steps: with a wait of 3, two ticks pass
        // idle and the third runs.
        if (wait_ > 0) --wait_;
        if (wait_ != 0) continue;
        // The budget is read before every step: a step may halt the thread.
        int32_t run = 0;
        while (budget_ != 0) {
            // The budget is a limit for each tick and is not used up: with 5, up to five steps run
            // in every tick that is not spent waiting.
            const int32_t limit = budget_ < 0 ? kMaxRoutineStepsPerTick : budget_;
            if (run >= limit) {
                if (budget_ < 0) {
                    ScriptLog.Printf(
                        "RoutineThread::Advance(%s.%i, %s) warning: %i steps in one "
                        "tick without a wait; the routine goes on next tick.",
                        record_ ? record_->Id().Text() : "", record_ ? record_->Number() : -1,
                        key_.Text(), run);
                }
                break;
            }
            // Ticks still left in this call are dropped once the routine has ended.
            if (!Step()) return false;
            ++run;
            if (wait_ > 0) break;
        }
    }
    return true;
}

void RoutineThread::ForgetRecord(DbObject*) {}

void RoutineThread::Resume(int32_t) {
    wait_ = 0;
}

// ---------------------------------------------------------------------------
// ScriptRoutineThread

ScriptRoutineThread::ScriptRoutineThread(DbObject* record, const RoutineEntry& entry)
    : programKey_(entry.key),
      programWord_(entry.word),
      programBudget_(entry.budget),
      steps_(entry.steps),
      localVariables_(entry.localTemplate),
      routineVariables_(entry.routineVariables),
      recordVariables_(record ? &record->Variables() : nullptr) {
    // Every thread binds its own operands: a private copy of the steps.
    steps_.MakeUnique();
    localVariables_.Instantiate();
}

void ScriptRoutineThread::Init(DbObject* record, Atom key) {
    // The base must go first: it sets the budget to -1, which would otherwise overwrite the
    // entry's budget.
    RoutineThread::Init(record, key);
    // The routine entry's budget: steps per tick for the new thread.
    SetBudget(programBudget_);
    stepIndex_ = -1;
    jumpTarget_ = 0;
    destination_ = TypedValue();
}

bool ScriptRoutineThread::Load(Archive& archive) {
    return RoutineThread::Load(archive) && archive.ReadInt32(stepIndex_);
}

bool ScriptRoutineThread::Save(Archive& archive) {
    // The pending value, destination and jump target are not stored. Step raises the index before
    // it runs anything, so a thread loaded with index 4 goes on with step 5.
    return RoutineThread::Save(archive) && archive.WriteInt32(stepIndex_);
}

void ScriptRoutineThread::ForgetRecord(DbObject* record) {
    if (!record) return;
    // The record pointers left in the operands are not read again before the next Step binds them
    // anew.
    if (touched_.IndexOf(record) >= 0) touched_.Release();
    if (LiesInside(destination_, record)) destination_ = TypedValue();
}

void ScriptRoutineThread::SetResult(int32_t value) {
    resumeValue_ = value;
    // The view points at the member, not at a copy, so a second result set before the first is
    // taken replaces it.
    pending_ = TypedValue::BindInteger(&resumeValue_);
}

void ScriptRoutineThread::Resume(int32_t value) {
    SetResult(value);
    SetWait(0);
}

TypedValue ScriptRoutineThread::TakePending() {
    // Emptying the slot makes sure that one value is applied once.
    const TypedValue taken = pending_;
    pending_ = TypedValue();
    return taken;
}

void ScriptRoutineThread::Apply(const TypedValue& value) {
    // Without a value nothing is consumed: a step that waits keeps its destination and jump target
    // for the value Resume brings.
    if (value.kind == kTypeInvalid) return;
    if (destination_.kind != kTypeInvalid) {
        if (destination_.kind == value.kind) {
            destination_.AssignSameKind(value);
        } else {
            destination_.Reset();
        }
        // Only the view is dropped. If it stayed, the next Step would take the destination for one
        // that got no value and reset what was just written.
        destination_ = TypedValue();
    }
    // Target 0 stands for "no jump". The target is used up even when the value is false. For a
    // jump taken right after RunStep, the next Step raises the index first, so target 4 runs step
    // 5.
    if (jumpTarget_ != 0) {
        if (value.ToBool()) stepIndex_ = jumpTarget_;
        jumpTarget_ = 0;
    }
}

bool ScriptRoutineThread::Step() {
    ++stepIndex_;
    Apply(TakePending());
    // A jump that leads outside the program (data may hold any target) ends
    // the routine like running past its last step. (A jump to -1 starts the
    // program again: the index grows to 0 first.)
    if (stepIndex_ < 0 || stepIndex_ >= steps_.Count()) return false;
    // The previous step gave no value: its destination is cleared.
    if (destination_.kind != kTypeInvalid) destination_.Reset();
    // The whole program is bound again before each step, so no view or record pointer found for an
    // earlier step is used after its record may have gone.
    BindProgram();
    const bool answer = RunStep(steps_[stepIndex_]);
    // The value is applied before the answer is returned, so a step that ends the routine still
    // stores its result.
    Apply(TakePending());
    // A jump past the end finishes the routine at once. The last step itself does not, its index
    // being one below the count, so it can still wait and receive a result.
    if (stepIndex_ >= steps_.Count()) return false;
    return answer;
}

void ScriptRoutineThread::NoteTouched(DbObject* record) {
    if (record) touched_.AddUnique(record);
}

void ScriptRoutineThread::BindOperand(RoutineOperand& operand, bool methods) {
    // Cleared first, so that an operand whose record or name is no longer found ends up empty
    // instead of keeping its old binding.
    operand.view = TypedValue();
    operand.record = nullptr;
    operand.method = nullptr;
    DbObject* record = nullptr;
    switch (ScopeOf(operand.scope)) {
        case Scope::kRoutine:
            operand.view = routineVariables_.Find(operand.name);
            return;
        case Scope::kGlobal:
            operand.view = GetGlobalVars().Find(operand.name);
            return;
        case Scope::kThis:
            if (recordVariables_) operand.view = recordVariables_->Find(operand.name);
            return;
        case Scope::kLocal:
            operand.view = localVariables_.Find(operand.name);
            return;
        case Scope::kRecord:
            record = Record();
            break;
        case Scope::kOther:
            record = DbFindObject(operand.scope, 0);
            break;
    }
    if (!record) return;
    operand.record = record;
    NoteTouched(record);
    if (methods) {
        // A script method hides a field of the same name.
        if (ScriptMethod method = record->FindScriptMethod(operand.name)) {
            operand.method = method;
            return;
        }
    }
    operand.view = GetProperty(record, operand.name);
}

void ScriptRoutineThread::BindStep(RoutineStep& step) {
    BindOperand(step.source, true);
    // A destination that names a method gets no view, and RunStep then stores nothing for it.
    BindOperand(step.destination, true);
    // A fresh list every time: the steps' argument lists may still be shared
    // with the routine entry.
    const int32_t count = step.argumentNames.Count() / 2;
    TypedValueArray views(count);
    for (int32_t i = 0; i < count; ++i) {
        RoutineOperand argument;
        argument.scope = step.argumentNames[2 * i];
        argument.name = step.argumentNames[2 * i + 1];
        BindOperand(argument, false);
        views[i] = argument.view;
    }
    step.argumentViews = std::move(views);
}

void ScriptRoutineThread::BindProgram() {
    for (RoutineStep& step : steps_)
        BindStep(step);
}

bool ScriptRoutineThread::RunStep(RoutineStep& step) {
    jumpTarget_ = step.jumpTarget;
    destination_ = TypedValue();
    const RoutineOperand& to = step.destination;
    if (to.view.kind != kTypeInvalid) {
        if (to.member.IsValid()) {
            // With a member, the destination is a property of the record that the view refers to,
            // not the view itself.
            DbObject* holder = to.view.ToReference();
            if (holder) destination_ = GetProperty(holder, to.member);
        } else {
            destination_ = to.view;
        }
    }

    // The call holds its own reference to the argument list.
    const TypedValueArray arguments = step.argumentViews;
    const RoutineOperand& from = step.source;
    // The method gets this thread, through which it can set a result or a wait; its false ends the
    // routine.
    if (from.method) return from.method(this, from.record, arguments);
    // A step without a readable source is skipped, not an error: no value is pending, so its jump
    // is not taken.
    if (from.view.kind == kTypeInvalid) return true;
    if (!from.member.IsValid()) {
        pending_ = from.view;
        return true;
    }
    DbObject* holder = from.view.ToReference();
    if (!holder) return true;
    if (ScriptMethod method = holder->FindScriptMethod(from.member)) {
        return method(this, holder, arguments);
    }
    pending_ = GetProperty(holder, from.member);
    return true;
}

ScriptRoutineThread* MakeScriptRoutineThread(DbObject* record, Atom key) {
    if (!record) return nullptr;
    const RoutineTable table = GetRoutineTable(record);
    for (const RoutineEntry& entry : table) {
        // The caller owns the new thread, whose budget stays at the base's -1 until Init puts in
        // the entry's.
        if (entry.key == key) return new ScriptRoutineThread(record, entry);
    }
    return nullptr;
}
