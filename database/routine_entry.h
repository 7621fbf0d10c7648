#pragma once
// The routines a record may own: small step programs, each named by a routine
// key, that run as cooperative threads (database/routine_thread.h) advanced by
// the one routine scheduler (database/routine_scheduler.h).
//
// A routine is a list of steps. Each step evaluates or calls its source
// operand, stores the value it gives into its destination operand at the
// start of the next step, and jumps when that value is true. An operand names
// a variable or a record by {scope, name} and may pick a member of the record
// that the bound view refers to:
//
//   scope          binds to
//   none (-1)      a variable of the routine's own block
//   "vars_global"  a variable of the global block
//   "vars_this"    a variable of the thread's record
//   "vars_local"   a variable of the thread's own block
//   "this"         the thread's record (a script method or field of that name)
//   any other id   the live record (id, 0) (a script method or field)
//
// Nothing in the game's data fills routine tables yet: whoever loads routine
// definitions builds RoutineEntry values and hands them to SetRoutineTable.

#include <cstdint>

#include "database/db_root.h"
#include "database/typed_value.h"
#include "database/var_block.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"

// What a step reads, calls or writes. A new operand names nothing.
struct RoutineOperand {
    Atom scope;   // -1: the routine's own block
    Atom name;    // variable, field or script method name
    Atom member;  // -1: none; else the field or method of the record the view refers to
    // Set by binding, before every step.
    TypedValue view;
    DbObject* record = nullptr;
    ScriptMethod method = nullptr;
};

struct RoutineStep {
    // When the step's value is true the step index becomes this value, so the
    // step after it runs next; 0 = no jump.
    int32_t jumpTarget = 0;
    RoutineOperand source;
    RoutineOperand destination;
    // Pairs {scope, name}, one pair per argument.
    AtomArray argumentNames;
    // The bound arguments, one per pair (rebuilt by every binding).
    TypedValueArray argumentViews;
};

using RoutineStepArray = SharedArray<RoutineStep, 8>;

struct RoutineEntry {
    Atom key;
    int32_t word = 0;  // not read by routine threads
    // Steps per tick for a new thread; -1 = until it waits or ends.
    int32_t budget = -1;
    RoutineStepArray steps;
    int32_t flag = 0;  // not read by routine threads
    // Names and kinds of the thread's "vars_local" (each thread gets fresh ones).
    VarBlock localTemplate;
    // The variables addressed without a scope; shared by every run of the
    // routine on its record, so they persist from run to run.
    VarBlock routineVariables;
};

using RoutineTable = SharedArray<RoutineEntry, 8>;

// A record's routine table, held by the record itself and released with it.
void SetRoutineTable(DbObject* record, const RoutineTable& table);
// The record's table (shared); the empty handle when it has none.
RoutineTable GetRoutineTable(const DbObject* record);
