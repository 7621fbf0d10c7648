#include "script/script_branch.h"

#include "script/script_host.h"

namespace {

// The branches named by the first argument: the entries of a default list for
// "LIST" (this host) and "LIST$" (the "$" object's host), else the argument
// itself read as an atom; none for an atom -1.
AtomArray BranchesOf(const TypedValue& first, ScriptHost& host) {
    AtomArray branches;
    const Atom* word = first.AsAtom();
    if (word && (*word == AtomOf<"LIST">() || *word == AtomOf<"LIST$">())) {
        ScriptHost* owner = *word == AtomOf<"LIST">() ? &host : host.DollarHost();
        if (!owner) return branches;
        for (ScriptValue& entry : owner->DefaultList())
            *branches.AppendOne() = entry.View().ToAtom();
        return branches;
    }
    const Atom branch = first.ToAtom();
    if (branch >= 0) *branches.AppendOne() = branch;
    return branches;
}

bool IsWord(const TypedValue& value, Atom word) {
    const Atom* atom = value.AsAtom();
    return atom && *atom == word;
}

// Fires every branch on the objects named by the targets, each target's "$"
// holding the sender's name while its handlers run.
void SendToObjects(Atom event, const AtomArray& branches, float delay,
                   const ScriptValueList& targets, ScriptHost& host) {
    const Atom dollar = AtomOf<"$">();
    const Atom sender = host.GetVarAtom(AtomOf<"VISUAL">());
    for (const ScriptValue& target : targets) {
        if (target.type != kTypeAtom || target.atom < 0) continue;
        RecordProxy* object = host.ResolveObject(target.atom);
        ScriptHost* other = object ? GetScriptHostServices().hostOfProxy(object) : nullptr;
        if (!other) continue;
        const Atom remembered = other->GetVarAtom(dollar);
        for (Atom branch : branches) {
            other->SetVarAtom(dollar, sender);
            other->FireEvent(event, branch, delay, -1);
        }
        other->SetVarAtom(dollar, remembered);
    }
}

}  // namespace

void RunBranchCommand(Atom event, const TypedValueArray& arguments, ScriptHost& host,
                      int32_t tableIndex) {
    const int32_t count = arguments.Count();
    if (count == 0) return;
    const AtomArray branches = BranchesOf(arguments[0], host);
    if (branches.Count() == 0) return;

    int32_t at = 1;
    while (at < count &&
           (IsWord(arguments[at], AtomOf<"IF">()) || IsWord(arguments[at], AtomOf<"IFN">()))) {
        // A condition word with no value after it counts as satisfied.
        if (at + 1 < count) {
            const bool inverted = IsWord(arguments[at], AtomOf<"IFN">());
            if (arguments[at + 1].ToBool() == inverted) return;
        }
        at += 2;
    }

    float delay = 0.0f;
    if (at < count && IsWord(arguments[at], AtomOf<"IN">())) {
        if (at + 1 < count) delay = arguments[at + 1].ToFloat();
        at += 2;
    }

    if (at < count && IsWord(arguments[at], AtomOf<"$">())) {
        ScriptValueList targets;
        if (at + 1 < count) {
            targets = host.BuildValueList(arguments, at + 1);
        } else {
            // A reply to the sender of the running event.
            *targets.AppendOne() = ScriptValue::FromView(host.FindVariable(AtomOf<"$">()));
        }
        SendToObjects(event, branches, delay, targets, host);
        return;
    }

    if (at < count && IsWord(arguments[at], AtomOf<"+">())) {
        // Only handlers in the script tables after the running one answer; the
        // fired handlers leave "BRANCH" as they set it.
        for (Atom branch : branches)
            host.FireEvent(event, branch, delay, tableIndex + 1);
        return;
    }

    const Atom branchName = AtomOf<"BRANCH">();
    const Atom remembered = host.GetVarAtom(branchName);
    for (Atom branch : branches)
        host.FireEvent(event, branch, delay, -1);
    host.SetVarAtom(branchName, remembered);
}
