#pragma once
// Removal helpers for the scene's lists of pointers.

#include "foundation/dynarray.h"

// Takes the entry off by moving the last one into its place; false when absent. The
// search starts at the end, where a list being emptied from the last keeps the entry it
// deletes, so emptying such a list costs time linear in its length.
template <class T>
bool RemoveSwap(DynArray<T*>& list, T* entry) {
    for (int index = list.Count() - 1; index >= 0; --index) {
        if (list[index] == entry) {
            list.RemoveSwapLast(index);
            return true;
        }
    }
    return false;
}
