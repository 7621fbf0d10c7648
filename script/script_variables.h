#pragma once
// ScriptVariables: the variable store of a script host. Own variables are
// stored values with their names; bound variables are views of members of the
// world object or its record, bound under a name (the store never frees what a
// view points at); the saved names list the variables that go into save slots.
// A name is looked up among the own variables first, then among the bound
// views; the first equal atom wins.

#include <cstdint>
#include <vector>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"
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

    // The own variables' storage (parallel arrays) and the bound views. The
    // names' index is made again after any of these is asked for, and from
    // then on every lookup checks the lists it was made for, as the caller may
    // keep the list and change it.
    ScriptValueList& Values() {
        HandOut();
        return values_;
    }
    AtomArray& ValueNames() {
        HandOut();
        return valueNames_;
    }
    TypedValueArray& Bound() {
        HandOut();
        return bound_;
    }
    AtomArray& BoundNames() {
        HandOut();
        return boundNames_;
    }
    // The saved names in the order they were first saved (each once).
    const AtomArray& SavedNames() const { return savedNames_; }

private:
    // Where a name stands: the first own variable and the first bound view of
    // that name (-1 for none).
    struct Slot {
        int32_t name = Atom::kNone;
        int32_t own = -1;
        int32_t bound = -1;
        // The name is among the saved names.
        bool saved = false;
    };
    // The slot of the name in the index, made when missing; null without an
    // index.
    Slot* Locate(Atom name, bool make);
    // The first own variable and the first bound view of the name (-1 for
    // none).
    void FirstOf(Atom name, int32_t& own, int32_t& bound);
    // The index of every name, made from the arrays when there is none; it is
    // kept up to date as variables are appended and dropped when they are
    // removed or the arrays are handed out.
    void EnsureIndex();
    void DropIndex() { indexed_ = false; }
    // Whether the name is among the remembered missing names.
    bool IsKnownAbsent(Atom name) const;
    // Forgets the name as missing (it got a variable).
    void ForgetAbsent(Atom name);
    void HandOut() {
        DropIndex();
        handedOut_ = true;
    }
    void NoteIndexed();
    // A name appended at `at` to the own variables (`own`) or the bound views.
    void IndexAppended(Atom name, int32_t at, bool own);
    // The bit of the name in `present_`.
    static uint64_t PresenceBit(Atom name);
    // Whether the name is among the saved names.
    bool IsSaved(Atom name);
    // Appends the name to the saved names unless it is there.
    void AddSaved(Atom name);

    ScriptValueList values_;
    AtomArray valueNames_;
    TypedValueArray bound_;
    AtomArray boundNames_;
    AtomArray savedNames_;
    // The names' index: open addressing on the atom's value, a power of two of
    // slots, at most half of them used, so that a lookup (found or not) takes a
    // probe or two instead of a walk over both name lists.
    // The index also marks the saved names (a saved name without a variable
    // has a slot of its own).
    // Its storage comes from the array pool: hosts are made and dropped by the
    // ten thousand with a world.
    std::vector<Slot, PoolAllocator<Slot>> index_;
    int32_t indexUsed_ = 0;
    bool indexed_ = false;
    // Set once the lists were handed out (Values() ...): from then on the index
    // is checked against the lists at every lookup.
    bool handedOut_ = false;
    // One bit for each indexed own or bound name (PresenceBit): a name whose
    // bit is clear has no variable, answered without a probe of the index.
    // The brains ask every tick for hook variables most objects do not have.
    uint64_t present_ = 0;
    // Names looked up and not found since the index was made (Atom::kNone
    // for an unused entry), the oldest replaced first. The presence bits of an
    // object with many variables are mostly set, and the hook variables asked
    // for every tick are mostly missing: a repeated miss is answered here,
    // beside the bits, without a probe of the index. A name that gets a
    // variable is forgotten; the whole set goes when the index is made again.
    // Not used once the lists were handed out.
    static constexpr int32_t kAbsentCount = 8;
    int32_t absent_[kAbsentCount] = {Atom::kNone, Atom::kNone, Atom::kNone, Atom::kNone,
                                     Atom::kNone, Atom::kNone, Atom::kNone, Atom::kNone};
    int32_t absentNext_ = 0;
    // The name lists the index was made for (a list changed behind its back
    // has another count or storage, and the index is made again).
    const Atom* indexedOwn_ = nullptr;
    const Atom* indexedBound_ = nullptr;
    int32_t indexedOwnCount_ = 0;
    int32_t indexedBoundCount_ = 0;
};
