// The SCRIPT family: jumps within the running handler, variable copies and
// removals, vars sections and the firing or dropping of pending events.

#include <cstdint>

#include "foundation/log.h"
#include "script/script_host.h"

namespace {

// Carries out the SCRIPT commands of a handler. Jump turns its arguments into the index of the
// command to run next, with -1 ending the handler, and RunHandler continues its loop from there.
// RunScriptCommand takes the other sub-words, which change the host's variables or pending events
// and leave the command index alone; an unknown sub-word does nothing.
bool IsWord(const TypedValue& value, Atom word) {
    const Atom* atom = value.AsAtom();
    return atom && *atom == word;
}

}  // namespace

int32_t ScriptHost::Jump(const TypedValueArray& arguments, int32_t current) {
    const int32_t count = arguments.Count();
    // Pairs of condition word and value follow the target, and all must hold. They are checked
    // before the target, so a failed condition moves on to the next command even when the target
    // is unusable.
    for (int32_t at = 1; at + 1 < count; at += 2) {
        const bool holds = arguments[at + 1].ToBool();
        if (IsWord(arguments[at], AtomOf<"IF">()) && !holds) return current + 1;
        if (IsWord(arguments[at], AtomOf<"IFN">()) && holds) return current + 1;
    }
    if (count == 0) {
        ScriptLog.Printf("ScriptHost::Jump(%s) error: jump without a target, handler ended",
                         ownerName_.CStr());
        return -1;
    }
    if (const Atom* target = arguments[0].AsAtom()) {
        if (*target == AtomOf<"BEGIN">()) return 0;
        if (*target == AtomOf<"END">()) return -1;
        ScriptLog.Printf("ScriptHost::Jump(%s) error: jump to \"%s\", handler ended",
                         ownerName_.CStr(), target->Text());
        return -1;
    }
    const int32_t offset = arguments[0].ToInt();
    // An offset of 0 would land on this same jump again, so it ends the handler instead.
    if (offset == 0) return -1;
    // Far offsets end the handler as any index outside it does.
    const int64_t next = static_cast<int64_t>(current) + offset;
    // Offsets count from the jump itself and are summed in 64 bits to avoid overflow: from index
    // 2, -2 restarts at 0 and -3 ends the handler.
    return next < 0 || next > INT32_MAX ? -1 : static_cast<int32_t>(next);
}

void ScriptHost::RunScriptCommand(Atom subWord, const TypedValueArray& arguments) {
    const int32_t count = arguments.Count();
    if (subWord == AtomOf<"var">()) {
        if (count < 2) return;
        const Atom target = arguments[0].ToAtom();
        const TypedValue source = FindVariable(arguments[1].ToAtom());
        if (source.kind != kTypeInvalid) {
            // A copy: creating the target may move the variable the view points at.
            ScriptValue value = ScriptValue::FromView(source);
            variables_.FindOrCreate(target, source.kind).Assign(value.View());
        } else {
            // A missing source clears the target if it exists, but does not create it.
            const TypedValue existing = FindVariable(target);
            if (existing.kind != kTypeInvalid) existing.Reset();
        }
    } else if (subWord == AtomOf<"unvar">()) {
        for (const TypedValue& name : arguments)
            variables_.Remove(name.ToAtom());
    } else if (subWord == AtomOf<"run">() || subWord == AtomOf<"terminate">()) {
        // Both words select events in the same way; the flag decides whether the matches fire or
        // are dropped.
        FlushPendingSelection(arguments, subWord == AtomOf<"run">());
    } else if (subWord == AtomOf<"vars">()) {
        AtomArray names(count);
        for (int32_t i = 0; i < count; ++i)
            names[i] = arguments[i].ToAtom();
        CreateVarsFromRecord(names);
    }
}
