#include "database/var_block.h"

#include <utility>

namespace {

// Grows a pool by `add` elements in one step and answers the index of the
// first new one. A pool still shared with another block (a copy that was not
// instantiated) is made private first, so that growing it cannot move the
// storage that the other block's views point at.
template <typename Pool>
int32_t GrowPool(Pool& pool, int32_t add) {
    if (add <= 0) return pool.Count();
    pool.MakeUnique();
    const int32_t first = pool.Count();
    pool.Resize(first + add);
    return first;
}

// Memory estimate of one pool.
template <typename Pool>
int32_t PoolSize(const Pool& pool, int32_t bytesPerGranule) {
    if (pool.IsNull()) return 4;
    return 20 + pool.Granules() * bytesPerGranule;
}

}  // namespace

void VarBlock::Define(const AtomArray& names, const IntArray& kinds) {
    names_ = names;
    kinds_ = kinds;
    const int32_t n = names_.Count();
    const int32_t kindCount = kinds_.Count();
    auto kindOf = [&](int32_t i) {
        const int32_t k = i < kindCount ? kinds_[i] : kTypeInvalid;
        return (k > kTypeInvalid && k < kTypeKindCount) ? k : kTypeInvalid;
    };

    // Size every pool for all of its new variables before the first view is
    // taken, so no view of this definition is moved by a later one.
    int32_t add[kTypeKindCount] = {};
    for (int32_t i = 0; i < n; ++i)
        ++add[kindOf(i)];
    int32_t next[kTypeKindCount] = {};
    next[kTypeInteger] = GrowPool(integers_, add[kTypeInteger]);
    next[kTypeFloat] = GrowPool(floats_, add[kTypeFloat]);
    next[kTypeAtom] = GrowPool(atoms_, add[kTypeAtom]);
    next[kTypeReference] = GrowPool(references_, add[kTypeReference]);
    next[kTypeIntegers] = GrowPool(integerArrays_, add[kTypeIntegers]);
    next[kTypeFloats] = GrowPool(floatArrays_, add[kTypeFloats]);
    next[kTypeAtoms] = GrowPool(atomArrays_, add[kTypeAtoms]);
    next[kTypeReferences] = GrowPool(referenceArrays_, add[kTypeReferences]);

    // Slots re-exposed by growing within a granule keep old values, so each
    // new element is given its kind's default explicitly.
    TypedValueArray views;
    views.Resize(n);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = kindOf(i);
        void* address = nullptr;
        const int32_t at = next[k]++;
        switch (k) {
            case kTypeInteger:
                address = &(integers_[at] = 0);
                break;
            case kTypeFloat:
                address = &(floats_[at] = 0.0f);
                break;
            case kTypeAtom:
                address = &(atoms_[at] = Atom());
                break;
            case kTypeReference:
                address = &(references_[at] = nullptr);
                break;
            case kTypeIntegers:
                integerArrays_[at].Release(), address = &integerArrays_[at];
                break;
            case kTypeFloats:
                floatArrays_[at].Release(), address = &floatArrays_[at];
                break;
            case kTypeAtoms:
                atomArrays_[at].Release(), address = &atomArrays_[at];
                break;
            case kTypeReferences:
                referenceArrays_[at].Release(), address = &referenceArrays_[at];
                break;
            default:
                break;
        }
        views[i] = address ? TypedValue(k, address) : TypedValue();
    }
    views_ = std::move(views);
}

void VarBlock::Instantiate() {
    integers_.MakeUnique();
    floats_.MakeUnique();
    atoms_.MakeUnique();
    references_.MakeUnique();
    integerArrays_.MakeUnique();
    floatArrays_.MakeUnique();
    atomArrays_.MakeUnique();
    referenceArrays_.MakeUnique();
    const AtomArray names = names_;
    const IntArray kinds = kinds_;
    Define(names, kinds);
}

TypedValue VarBlock::Find(Atom name) const {
    const int32_t n = names_.Count() < views_.Count() ? names_.Count() : views_.Count();
    for (int32_t i = 0; i < n; ++i) {
        if (names_[i] == name) return views_[i];
    }
    return TypedValue();
}

int32_t VarBlock::MemorySize() const {
    return 44 + PoolSize(integers_, 64) + PoolSize(floats_, 64) + PoolSize(atoms_, 64) +
           PoolSize(references_, 32) + PoolSize(integerArrays_, 16) + PoolSize(floatArrays_, 16) +
           PoolSize(atomArrays_, 16) + PoolSize(referenceArrays_, 16);
}
