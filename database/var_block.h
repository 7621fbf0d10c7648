#pragma once
// VarBlock: a set of named, typed variables that record routines read and
// write through TypedValue views. The values of each kind live together in one
// pool per kind; variable i has name names[i], kind kinds[i] and view views[i]
// pointing at its own element of the pool of its kind. A view stays valid for
// as long as the block is not redefined: defining n variables sizes each pool
// for all of them before the first view is taken.
//
// Copying a block shares its eleven handles; Instantiate turns such a copy into
// a block with private pools and fresh variables.

#include <cstdint>

#include "database/typed_value.h"
#include "foundation/atom.h"
#include "foundation/shared_array.h"

class VarBlock {
public:
    VarBlock() = default;

    // Makes the block's variables from two parallel lists (both shared). Each
    // variable gets a new element holding its kind's default (0, 0.0, -1,
    // null, empty array) in the pool of its kind. A kind outside 1..8 (or a
    // name without a kind) gives the view {INVALID, null}.
    void Define(const AtomArray& names, const IntArray& kinds);

    // Gives a copied block private pools, then defines its own names and kinds
    // again, so that it holds fresh default values and shares no storage with
    // the block it was copied from.
    void Instantiate();

    // The view of the first variable of this name; {INVALID, null} when none.
    TypedValue Find(Atom name) const;

    // Memory estimate: 44 plus per pool 4 for an empty handle, else 20 + its
    // granules x 64 (integer, float, atom pools), x 32 (reference pool) or
    // x 16 (array pools). Names, kinds and views are not counted.
    int32_t MemorySize() const;

    // The number of variables and the three per-variable lists.
    int32_t Count() const { return views_.Count(); }
    const AtomArray& Names() const { return names_; }
    const IntArray& Kinds() const { return kinds_; }
    const TypedValueArray& Views() const { return views_; }

private:
    // Destroyed in reverse order: views first, the integer pool last.
    IntArray integers_;
    FloatArray floats_;
    AtomArray atoms_;
    RecordArray references_;
    SharedArray<IntArray, 4> integerArrays_;
    SharedArray<FloatArray, 4> floatArrays_;
    SharedArray<AtomArray, 4> atomArrays_;
    SharedArray<RecordArray, 4> referenceArrays_;
    AtomArray names_;
    IntArray kinds_;
    TypedValueArray views_;
};
