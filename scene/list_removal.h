#pragma once
// Removal helpers for the scene's lists of pointers.

#include <algorithm>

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

// Deletes every entry, first to last, in time linear in the list's length. The list is
// turned round once so that the entry being deleted is always the last one, where its
// destructor's removal (RemoveSwap) finds it at once; an entry whose destruction does
// not take it off is taken off here, so the loop always ends.
template <class T>
void DeleteFirstToLast(DynArray<T*>& list) {
    std::reverse(list.begin(), list.end());
    while (!list.IsEmpty()) {
        const int count = list.Count();
        delete list.Last();
        if (list.Count() == count) list.RemoveSwapLast(count - 1);
    }
}
