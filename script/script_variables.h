#pragma once
// ScriptVariables: the variable store of a script host. Own variables are
// stored values with their names; bound variables are views of members of the
// world object or its record, bound under a name (the store never frees what a
// view points at); the saved names list the variables that go into save slots.
// A name is looked up among the own variables first, then among the bound
// views; the first equal atom wins.

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "script/script_value.h"

class Archive;

class ScriptVariables {
public:
    // The view of the own variable of that name, else of the bound view of that
    // name; {INVALID, null} when neither exists.
    TypedValue Find(Atom name);
    // Find, else the bound view when its kind is not INVALID, else a new own
    // variable: kind 1 -> INTEGER 0, 2 -> FLOAT 0.0, 3 and 4 -> ATOM -1 (a record
    // is stored by name), any other kind -> INTEGER 0. Answers its view.
    TypedValue FindOrCreate(Atom name, int32_t kind);
    // Removes the own variable of that name and then the name from the saved
    // names; a name that is not an own variable changes nothing.
    void Remove(Atom name);
    // Replaces the bound view of that name, or appends it; nothing for kind 0.
    // With `saved`, the name joins the saved names.
    void Bind(Atom name, const TypedValue& view, bool saved);
    // On: appends each name not yet saved; off: removes each name.
    void MarkSaved(const AtomArray& names, bool on);

    // One archive record {-1, 0, 0} holding, for every saved name whose
    // variable is found with a kind, a record {name, 0, kind} with the value.
    bool Save(Archive& archive);
    // Reads what Save wrote: each inner record creates or finds its variable
    // and reads the value into it. A missing outer record (the bytes end where
    // it would begin) is no failure; bytes that make no whole record are.
    bool Load(Archive& archive);

    // The own variables' storage (parallel arrays) and the bound views.
    ScriptValueList& Values() { return values_; }
    AtomArray& ValueNames() { return valueNames_; }
    TypedValueArray& Bound() { return bound_; }
    AtomArray& BoundNames() { return boundNames_; }
    AtomArray& SavedNames() { return savedNames_; }

private:
    ScriptValueList values_;
    AtomArray valueNames_;
    TypedValueArray bound_;
    AtomArray boundNames_;
    AtomArray savedNames_;
};
