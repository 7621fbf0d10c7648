#pragma once
// The BRANCH command: a running handler fires an event, with one or more
// branches, on its own object, on the later script tables of its own object
// ("+"), or on objects found by name ("$"), guarded by "IF" / "IFN"
// conditions and optionally delayed ("IN" seconds).
//
//   BRANCH <event> = <branch | LIST | LIST$> [IF v | IFN v]... [IN s] [+ | $ [objects...]]

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"

class ScriptHost;

// `event` is the command's sub-word, `arguments` its expanded arguments,
// `tableIndex` the index of the table whose handler is running.
void RunBranchCommand(Atom event, const TypedValueArray& arguments, ScriptHost& host,
                      int32_t tableIndex);
