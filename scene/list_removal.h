#pragma once
// Removal helpers for the scene's lists of pointers.

#include <algorithm>
#include <unordered_map>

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

// A list of distinct pointers that knows where each entry stands, so that finding,
// appending and taking off an entry cost constant time however long the list is (a
// manager's list of thousands of instances or colliders is searched on every add
// and removal otherwise). The order is the plain list's: appends go last, and a
// removal moves the last entry into the freed place.
// lists_bench ModelInstances/10000: 66 ns an entry against 2,973 ns searched.
template <class T>
class PositionedList {
public:
    PositionedList() = default;
    PositionedList(const PositionedList&) = delete;
    PositionedList& operator=(const PositionedList&) = delete;

    int Count() const { return list_.Count(); }
    bool IsEmpty() const { return list_.IsEmpty(); }
    T* operator[](int index) const { return list_[index]; }
    T* Last() const { return list_.Last(); }
    T* const* begin() const { return list_.begin(); }
    T* const* end() const { return list_.end(); }

    // The entry's index; -1 when it is not listed.
    int IndexOf(const T* entry) const {
        const auto found = positions_.find(entry);
        return found != positions_.end() ? found->second : -1;
    }
    // Appends the entry unless it is listed; its index.
    int Add(T* entry) {
        const auto [at, added] = positions_.emplace(entry, list_.Count());
        if (added) list_.Add(entry);
        return at->second;
    }
    // Takes the entry at the index off; the last entry moves into its place.
    void RemoveSwapLast(int index) {
        positions_.erase(list_[index]);
        const int last = list_.Count() - 1;
        if (index != last) positions_[list_[last]] = index;
        list_.RemoveSwapLast(index);
    }
    // Takes the entry off as RemoveSwapLast does; false when it is not listed.
    bool RemoveSwap(const T* entry) {
        const int index = IndexOf(entry);
        if (index < 0) return false;
        RemoveSwapLast(index);
        return true;
    }
    // Empties the list and frees its storage.
    void Release() {
        list_.Release();
        positions_.clear();
    }

private:
    DynArray<T*> list_;
    std::unordered_map<const T*, int> positions_;
};
