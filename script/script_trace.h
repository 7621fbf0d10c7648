#pragma once
// ScriptTrace: the debugging trace of script events. The objects whose record
// names stand in the "DebugList" entry of the server settings get one line per
// event fired at them, appended to "Debug/<object>.hxm" (the folder is not
// created; without it the lines are dropped). Only record names that are plain
// file names are traced (see SetDebugList):
//
//      " %8i | %s\n"   frame counter, then one of
//      ">> ev param ($ = value) IN 1.500000 [node]"   queued with a delay
//      "XX ev param ($ = value)"                      no handler found
//      "   ev param ($ = value) [node]"               handler runs now

#include <cstdint>

#include "foundation/atom.h"

class ScriptTrace {
public:
    // Replaces the traced names by the "DebugList" entry of the first block of
    // the user settings document (an empty list when absent) and switches
    // tracing on exactly when the list is not empty.
    static void LoadDebugList();
    // Replaces the traced names by the list. A name that is no plain file
    // name (letters, digits, '_', '.', '-', without "..") is left out with a
    // line in the script log: it would name a trace file elsewhere.
    static void SetDebugList(const AtomArray& names);
    // True while some name is traced.
    static bool IsOn();
    // True when the record name is traced (every instance number counts).
    static bool IsTraced(Atom name);
    static const AtomArray& TracedNames();

    // The text of one trace line (without the frame column): delay > 0 gives
    // the queued form, delay < 0 the no-handler form, 0 the form that runs now;
    // `node` (-1: none) is appended in brackets.
    static SharedString FormatText(Atom event, Atom param, Atom dollar, float delay, Atom node);
    // Appends the line to the object's trace file ("Debug/" + the printed
    // handle {name, number} + ".hxm").
    static void WriteLine(Atom name, int32_t number, Atom event, Atom param, Atom dollar,
                          float delay, Atom node);
};
