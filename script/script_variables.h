#pragma once
// ScriptVariables: the variable store of a script host. Own variables are
// stored values with their names; bound variables are views of members of the
// world object or its record, bound under a name (the store never frees what a
// view points at); the saved names list the variables that go into save slots.
// A name is looked up among the own variables first, then among the bound
// views; the first equal atom wins.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"
#include "script/script_value.h"

class Archive;

// A name and the view bound under it: a row of a world object's table of
// the properties it binds.
struct ScriptVariableRow {
    Atom name;
    TypedValue view;
};

// One step of a batch of variables given to a store at once
// (ScriptVariables::Apply): a view bound as Bind binds it, or a variable set
// to a value as ScriptHost::SetVarInteger / SetVarFloat / SetVarAtom set it
// (found or created with the value's kind, then assigned the value).
struct ScriptVariableStep {
    enum Op : int32_t { kBind, kBindSaved, kSet };
    Atom name;
    Op op = kBind;
    // kBind and kBindSaved.
    TypedValue view;
    // kSet: an INTEGER, FLOAT or ATOM value.
    ScriptValue value;

    // The name, the operation and the kind (the view's or the value's) in
    // one word: the steps of two batches that differ in nothing else have
    // the same words.
    static uint64_t KeyOf(Atom name, Op op, int32_t kind) {
        const auto code = static_cast<uint32_t>(static_cast<int32_t>(op) | (kind << 2));
        return (static_cast<uint64_t>(static_cast<uint32_t>(name.Value())) << 32) | code;
    }
    uint64_t Key() const { return KeyOf(name, op, op == kSet ? value.type : view.kind); }
    // The keys of a bind (saved or not) and of a set.
    static uint64_t BindKey(Atom name, int32_t kind, bool saved = false) {
        return KeyOf(name, saved ? kBindSaved : kBind, kind);
    }
    static uint64_t SetKey(Atom name, int32_t type) { return KeyOf(name, kSet, type); }

    // A step as its key and one word: the view's address, or the 32 bits of
    // an INTEGER, FLOAT or ATOM value (the only values a word holds). A batch
    // keeps its steps this way: two stores each instead of a whole step.
    static uint64_t WordOfAddress(const void* address) {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
    }
    static uint64_t WordOfInteger(int32_t value) {
        return static_cast<uint64_t>(static_cast<uint32_t>(value));
    }
    static uint64_t WordOfFloat(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }
    static uint64_t WordOfAtom(Atom value) { return WordOfInteger(value.Value()); }
    // The step a key and a word stand for.
    static ScriptVariableStep FromWord(uint64_t key, uint64_t word);
    // The name, operation and kind a key holds.
    static Atom NameOfKey(uint64_t key) { return Atom(static_cast<int32_t>(key >> 32)); }
    static Op OpOfKey(uint64_t key) { return static_cast<Op>(static_cast<uint32_t>(key) & 3u); }
    static int32_t KindOfKey(uint64_t key) {
        return static_cast<int32_t>(static_cast<uint32_t>(key)) >> 2;
    }
    // The value of a kSet step's word.
    static ScriptValue ValueOfWord(int32_t type, uint64_t word);
};

class ScriptVariables {
public:
    ScriptVariables() = default;
    // Not copied: a copy would share the lists' blocks and own the index twice.
    ScriptVariables(const ScriptVariables&) = delete;
    ScriptVariables& operator=(const ScriptVariables&) = delete;
    ~ScriptVariables() { FreeIndex(); }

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
    // Bind(name, view, false) for each row in order, with room for all of
    // them made first.
    void BindAll(const ScriptVariableRow* rows, int32_t count);
    // The steps, given as keys and words (ScriptVariableStep::Key, WordOf...,
    // as a batch keeps them), in order, with the same result as making each
    // step's call one after another. A fresh store (nothing bound, set or
    // saved yet, lists not handed out) given a sequence of names, operations
    // and kinds it was given before takes the variables in one go: the names,
    // the index and the saved names are shared with the store that sequence
    // made the first time (each becomes the store's own copy when the store
    // first changes it), and only the views and the values are written.
    void Apply(const uint64_t* keys, const uint64_t* words, int32_t count);
    // On: appends each name not yet saved; off: removes each name.
    void MarkSaved(const AtomArray& names, bool on);
    // Makes room for `own` more own variables and `bound` more bound views
    // than there are now, and for their names in the index, so that a world
    // object binding its properties one after another allocates once instead
    // of at every few names. Changes nothing a lookup or a save sees; nothing
    // once the lists were handed out.
    void Reserve(int32_t own, int32_t bound);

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

    // The value assigned to the variable's view as ScriptHost's SetVar*
    // assign it: a view of the value's own kind takes it as it is, any other
    // through conversion. Values of other types change nothing.
    static void AssignValue(const TypedValue& view, const ScriptValue& value);

    // A fresh store's variables for one sequence of steps (script_variables.cpp).
    struct Layout;

private:
    // Save on a reading archive: the records through the archive's own calls.
    bool SaveRecords(Archive& archive);
    // The view Find answers for a saved name.
    TypedValue SavedView(Atom name);

    // Where a name stands: the first own variable and the first bound view of
    // that name (-1 for none). A free slot has the name Atom::kNone; its other
    // fields are written when a name takes it.
    struct Slot {
        int32_t name;
        int32_t own;
        int32_t bound;
        // The name is among the saved names.
        bool saved;
    };

    // The own variables and the bound views there are. Until the lists are
    // handed out, the arrays hold spare slots past these counts (so that an
    // append is a store, not a resize of two shared arrays); from then on
    // the arrays are exact and their counts are the lists' counts.
    int32_t OwnCount() const { return handedOut_ ? valueNames_.Count() : ownCount_; }
    int32_t BoundCount() const { return handedOut_ ? boundNames_.Count() : boundCount_; }
    // Appends an own variable / a bound view; answers where it went.
    int32_t AppendOwn(Atom name, const ScriptValue& value);
    int32_t AppendBound(Atom name, const TypedValue& view);
    // The same into the spare slots, before the lists are handed out.
    int32_t AppendSpareOwn(Atom name, const ScriptValue& value);
    int32_t AppendSpareBound(Atom name, const TypedValue& view);
    // Grows the spare slots of the own / bound arrays to at least `room`.
    void GrowOwn(int32_t room);
    void GrowBound(int32_t room);

    // The slot of the name in the index, made when missing; null without an
    // index.
    Slot* Locate(Atom name, bool make);
    // The index made when there is none and with room for one more name,
    // then the slot of the name, made when missing: one probe for a
    // find-or-insert. Not for the empty name, nor once the lists were handed
    // out.
    Slot* LocateForInsert(Atom name);
    // The first own variable and the first bound view of the name (-1 for
    // none).
    void FirstOf(Atom name, int32_t& own, int32_t& bound);
    // The index of every name, made from the arrays when there is none; it is
    // kept up to date as variables are appended and dropped when they are
    // removed or the arrays are handed out. `extra` names more are to come.
    void EnsureIndex(int32_t extra = 0);
    void DropIndex() { indexed_ = false; }
    // Makes the index bigger, for `names` names, keeping its slots.
    void GrowIndex(int32_t names);
    // A fresh index of `size` free slots (the old storage is freed).
    void AllocateIndex(int32_t size);
    void FreeIndex();
    // Whether the index is a layout's, shared with the other stores that
    // took it (ApplyLayout).
    bool IndexShared() const { return !layoutIndex_.IsNull(); }
    // Makes a shared index the store's own: a copy of the same slots.
    void OwnIndex();
    // The slot, in the store's own index, for a write (the same slot when
    // the index is the store's own already).
    Slot* Writable(Slot* slot) {
        if (IndexShared()) [[unlikely]] {
            const ptrdiff_t at = slot - index_;
            OwnIndex();
            return index_ + at;
        }
        return slot;
    }
    // The number of slots an index for `names` names has: at most half of
    // them used, with room for one more.
    static int32_t IndexSizeFor(int32_t names);
    void HandOut();
    void NoteIndexed();
    // Nothing bound, set or saved yet, no index, lists not handed out.
    bool IsFresh() const;
    // The fresh store takes the layout's variables, then the steps' views
    // and values.
    void ApplyLayout(const Layout& layout, const uint64_t* words);
    // The layout of the keys, made and kept when new; null when the keys are
    // not a sequence a layout takes.
    static const Layout* FindLayout(const uint64_t* keys, int32_t count);
    // One step by the calls it stands for.
    void ApplyStep(const ScriptVariableStep& step);
    // A name appended at `at` to the own variables (`own`) or the bound views
    // on the way that checks the lists (the empty name, or the lists were
    // handed out).
    void IndexAppended(Atom name, int32_t at, bool own);
    // Whether the name is among the saved names.
    bool IsSaved(Atom name);
    // Appends the name to the saved names unless it is there.
    void AddSaved(Atom name);
    // Whether a name can go into the index at once: the index is there, has
    // room for one more name and is not checked against the lists, and the
    // name is not the empty one.
    bool InsertReady(Atom name) const;
    // Binds a view under a name that is not the empty one into an index
    // with room for it and bound arrays with a spare slot.
    void BindReady(Atom name, const TypedValue& view);
    // Bind and FindOrCreate when that is not so, or the arrays have no spare
    // slot, or the name is saved: the index and the arrays are made or grown.
    void BindGrowing(Atom name, const TypedValue& view, bool saved);
    TypedValue FindOrCreateGrowing(Atom name, int32_t kind);
    // Bind and FindOrCreate on the way that checks the lists.
    void BindChecked(Atom name, const TypedValue& view, bool saved);
    TypedValue FindOrCreateChecked(Atom name, int32_t kind);

    ScriptValueList values_;
    AtomArray valueNames_;
    TypedValueArray bound_;
    AtomArray boundNames_;
    AtomArray savedNames_;
    int32_t ownCount_ = 0;
    int32_t boundCount_ = 0;
    // The slots the own / bound arrays hold, spare ones included (their
    // counts, equal in both arrays of a pair until the lists are handed out).
    int32_t ownRoom_ = 0;
    int32_t boundRoom_ = 0;
    // The names' index: open addressing on the atom's value, a power of two of
    // slots, at most half of them used, so that a lookup (found or not) takes a
    // probe or two instead of a walk over both name lists. When it fills up
    // it grows in place. TickIdle/1000: 22 % faster than the walk, TickCombat/1000: 14 %;
    // TickCombat/1000: 27 % faster than a std::unordered_map (TickIdle/1000: 7 %).
    // The index also marks the saved names (a saved name without a variable
    // has a slot of its own).
    // Its storage comes from the array pool: hosts are made and dropped by the
    // ten thousand with a world.
    // A store that took a layout (ApplyLayout) reads the layout's slots, held
    // by `layoutIndex_`, until its first write to the index makes a copy of
    // its own (OwnIndex): most world objects never change their variables'
    // names, and building and dropping them then writes and frees no index.
    Slot* index_ = nullptr;
    SharedArray<Slot, 16> layoutIndex_;
    int32_t indexSize_ = 0;
    int32_t indexUsed_ = 0;
    bool indexed_ = false;
    // Set once the lists were handed out (Values() ...): from then on the index
    // is checked against the lists at every lookup.
    bool handedOut_ = false;
    // The name lists the index was made for (a list changed behind its back
    // has another count or storage, and the index is made again).
    const Atom* indexedOwn_ = nullptr;
    const Atom* indexedBound_ = nullptr;
    int32_t indexedOwnCount_ = 0;
    int32_t indexedBoundCount_ = 0;
};

// Steps gathered for one ScriptVariables::Apply: a world object gives its
// properties this way, so that a fresh host takes them in one go. A full
// batch is applied and starts again (with the same result); whatever is left
// is applied by Apply or when the batch goes.
class ScriptVariableBatch {
public:
    explicit ScriptVariableBatch(ScriptVariables& store) : store_(store) {}
    ScriptVariableBatch(const ScriptVariableBatch&) = delete;
    ScriptVariableBatch& operator=(const ScriptVariableBatch&) = delete;
    ~ScriptVariableBatch() { Apply(); }

    // As ScriptVariables::Bind.
    void Bind(Atom name, const TypedValue& view, bool saved = false) {
        Push(ScriptVariableStep::BindKey(name, view.kind, saved),
             ScriptVariableStep::WordOfAddress(view.address));
    }
    // As ScriptHost::SetVarInteger / SetVarFloat / SetVarAtom.
    void SetInteger(Atom name, int32_t value) {
        Push(ScriptVariableStep::SetKey(name, kTypeInteger),
             ScriptVariableStep::WordOfInteger(value));
    }
    void SetFloat(Atom name, float value) {
        Push(ScriptVariableStep::SetKey(name, kTypeFloat), ScriptVariableStep::WordOfFloat(value));
    }
    void SetAtom(Atom name, Atom value) {
        Push(ScriptVariableStep::SetKey(name, kTypeAtom), ScriptVariableStep::WordOfAtom(value));
    }

    // Steps whose names, operations and kinds are the same for every object
    // (a table of their keys, made once): the keys are copied, and the
    // answer is where the steps' words go, `count` of them, which the caller
    // writes before the batch is applied. At most kCapacity steps.
    uint64_t* AppendKeys(const uint64_t* keys, int32_t count) {
        if (count_ + count > kCapacity) Apply();
        std::memcpy(keys_ + count_, keys, static_cast<size_t>(count) * sizeof(uint64_t));
        uint64_t* words = words_ + count_;
        count_ += count;
        return words;
    }
    // The same for a whole table, its size told by its type.
    template <size_t N>
    uint64_t* AppendKeys(const uint64_t (&keys)[N]) {
        static_assert(N <= kCapacity);
        return AppendKeys(keys, static_cast<int32_t>(N));
    }

    // Gives the steps gathered so far to the store and empties the batch.
    void Apply() {
        if (count_ > 0) store_.Apply(keys_, words_, count_);
        count_ = 0;
    }

    static constexpr int32_t kCapacity = 96;

private:
    void Push(uint64_t key, uint64_t word) {
        if (count_ == kCapacity) Apply();
        keys_[count_] = key;
        words_[count_] = word;
        ++count_;
    }

    ScriptVariables& store_;
    int32_t count_ = 0;
    // The steps as keys and words; a batch is made per world object, and its
    // unused entries are never written.
    uint64_t keys_[kCapacity];
    uint64_t words_[kCapacity];
};
