// The LIST command family, value lists built from command arguments, the VAR
// and VAR$ assignments and objects found by name.

#include "database/record_services.h"
#include "script/script_expression.h"
#include "script/script_host.h"
#include "script/script_vectors.h"

// ---------------------------------------------------------------------------
// Objects by name

RecordProxy* ScriptHost::ResolveObject(Atom path) {
    if (path < 0) return nullptr;
    return GetScriptHostServices().resolveObjectPath(*this, path);
}

RecordProxy* ScriptHost::ResolveDollarObject() {
    // The variable called "$" holds the target's path and is read anew on each call, so assigning
    // it redirects the next LIST$ or VAR$ command.
    return ResolveObject(GetVarAtom(AtomOf<"$">()));
}

ScriptHost* ScriptHost::DollarHost() {
    RecordProxy* object = ResolveDollarObject();
    return object ? GetScriptHostServices().hostOfProxy(object) : nullptr;
}

// ---------------------------------------------------------------------------
// Value lists

ScriptValueList ScriptHost::BuildValueList(const TypedValueArray& arguments, int32_t start) {
    const int32_t count = arguments.Count();
    if (start >= 0 && start < count) {
        // The words LIST and LIST$ count only in the start position: LIST a b gives the values of
        // list a and ignores b, while 1 LIST a is passed on as plain values.
        const TypedValue& first = arguments[start];
        const Atom* word = first.AsAtom();
        if (word && (*word == AtomOf<"LIST">() || *word == AtomOf<"LIST$">())) {
            ScriptHost* owner = *word == AtomOf<"LIST">() ? this : DollarHost();
            Atom name;
            if (start + 1 < count) {
                name = arguments[start + 1].ToAtom();
                // A name argument that reads as no atom names no list.
                if (name < 0) return ScriptValueList();
            }
            const ScriptValueList* list = owner ? owner->FindList(name) : nullptr;
            // A copy is handed out because callers may extend the result, as Prepend does, and the
            // stored list must keep its values.
            return list ? CopyScriptValueList(*list) : ScriptValueList();
        }
    }
    return ScriptValuesFromViews(arguments, start);
}

void ScriptHost::RunListCommand(Atom subWord, const TypedValueArray& arguments) {
    const int32_t count = arguments.Count();
    if (subWord == AtomOf<"Set">()) {
        defaultList_ = BuildValueList(arguments, 0);
    } else if (subWord == AtomOf<"Prepend">()) {
        // The stored values go behind the new ones: with 3 4 stored, Prepend 1 2 leaves 1 2 3 4.
        ScriptValueList built = BuildValueList(arguments, 0);
        built.AppendAll(defaultList_);
        defaultList_ = built;
    } else if (subWord == AtomOf<"Append">()) {
        const ScriptValueList built = BuildValueList(arguments, 0);
        ScriptValueList joined = CopyScriptValueList(defaultList_);
        joined.AppendAll(built);
        defaultList_ = joined;
    } else if (subWord == AtomOf<"Load">()) {
        if (count < 1) return;
        const Atom name = arguments[0].ToAtom();
        if (name < 0) return;
        // An unknown name leaves the default list as it was, whereas Set with LIST and that name
        // empties it.
        if (const ScriptValueList* list = FindList(name)) defaultList_ = CopyScriptValueList(*list);
    } else if (subWord == AtomOf<"Save">()) {
        if (count < 1) return;
        const Atom name = arguments[0].ToAtom();
        if (name < 0) return;
        if (defaultList_.Count() > 0) {
            *FindOrCreateList(name) = CopyScriptValueList(defaultList_);
        } else {
            // Saving an empty list removes the named one. listNames_ and lists_ are matched by
            // index, so both must lose the same position or later names would point at the wrong
            // lists.
            const int at = listNames_.IndexOf(name);
            if (at >= 0) {
                lists_.RemoveRange(at, 1);
                listNames_.RemoveRange(at, 1);
            }
        }
    } else if (subWord == AtomOf<"Vector">()) {
        RunVectorFunction(arguments, *this);
    } else if (subWord == AtomOf<"Delete">()) {
        ScriptValueList positions = BuildValueList(arguments, 0);
        ScriptValueList kept = CopyScriptValueList(defaultList_);
        // Positions count from 1 and apply in turn to the list as already shortened: from a b c d,
        // Delete 1 2 removes a, then c, and leaves b d. A position outside the current length is
        // skipped.
        for (ScriptValue& value : positions) {
            const int32_t p = value.View().ToInt();
            if (p >= 1 && p <= kept.Count()) kept.RemoveRange(p - 1, 1);
        }
        defaultList_ = kept;
    } else if (subWord == AtomOf<"Index">()) {
        if (count < 2) return;
        const int32_t p = arguments[0].ToInt();
        // With three values stored, position 4 changes nothing rather than appending.
        if (p < 1 || p > defaultList_.Count()) return;
        ScriptValueList changed = CopyScriptValueList(defaultList_);
        changed[p - 1] = ScriptValue::FromView(arguments[1]);
        defaultList_ = changed;
    }
}

// ---------------------------------------------------------------------------
// Assignments

void ScriptHost::RunVarCommand(Atom name, const TypedValueArray& arguments) {
    ScriptValue result;
    // Evaluated before the variable is touched, so the expression can still read the value it is
    // about to replace.
    EvaluateExpression(result, arguments, 0, this);
    TypedValue value = result.View();
    if (value.kind != kTypeInvalid) {
        variables_.FindOrCreate(name, value.kind).Assign(value);
    } else {
        variables_.Find(name).Reset();
    }
}

void ScriptHost::RunVarDollarCommand(Atom name, const TypedValueArray& arguments) {
    RecordProxy* target = ResolveDollarObject();
    if (!target) return;
    ScriptValue result;
    // The expression is evaluated on this object, not on the target, whose VAR command receives
    // just the finished value as its single argument.
    EvaluateExpression(result, arguments, 0, this);
    TypedValueArray value(1);
    value[0] = result.View();
    target->RunCommand(AtomOf<"VAR">(), name, value, -1);
}
