#pragma once
// Walks over a location's lists whose visits may change the list being walked:
// a visit runs handlers that take entries out (a character leaving through an
// exit, a record destroyed) or add some (a successor crafted by an update, a
// character made by another's). Entries keep their order as others leave, and
// new ones go last.

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace world {

// Visits a list from its last entry to the first, reading the list as it is at
// every step: the walk never reads past the end and only visits current
// entries; the index only goes down, so the walk ends.
template <class List, class Visit>
void WalkBackward(List& list, Visit visit) {
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (i >= list.Count()) {
            i = list.Count() - 1;
            if (i < 0) break;
        }
        visit(list[i]);
    }
}

// Visits the entries a list held when the walk began, from the first on, each
// once while it is still listed: what leaves before its turn is not visited,
// the entries after one that left are not passed over, and what was added is
// first visited in the next pass. Pointers are only compared (one that left
// may be gone).
//
// The next entry is nearly always where the last one was found plus one, or
// one place before when the last one left. Otherwise the list is read back from
// there to the place the entry must hold, since the entries still listed keep
// the walk's order: every entry read on the way stood after that place before
// an entry ahead of it left, and the place only moves on, so a whole walk reads
// each entry about once plus once for every entry that left, whatever its
// visits take out.
template <class List, class Visit>
void WalkForward(List& list, Visit visit) {
    using Entry = std::remove_cvref_t<decltype(list[0])>;
    const int count = list.Count();
    if (count == 0) return;
    const std::vector<Entry> start(list.begin(), list.end());
    // Each entry's place in `start`, made at the first entry that is not near
    // where it is looked for (most walks never need it).
    std::unordered_map<Entry, int> order;
    const auto startPlace = [&](const Entry& entry) {
        if (order.empty()) {
            order.reserve(start.size());
            // The first of equal entries: the walk visits each of them once.
            for (int k = static_cast<int>(start.size()) - 1; k >= 0; --k)
                order[start[static_cast<std::size_t>(k)]] = k;
        }
        const auto found = order.find(entry);
        // An entry added during the walk stands after every one of `start`.
        return found != order.end() ? found->second : count;
    };
    int at = 0;  // where the next entry is looked for first
    for (int i = 0; i < count; ++i) {
        const Entry& entry = start[static_cast<std::size_t>(i)];
        const int size = list.Count();
        at = std::min(at, size);
        int found = -1;
        if (at < size && list[at] == entry) {
            found = at;
        } else if (at > 0 && at - 1 < size && list[at - 1] == entry) {
            found = at - 1;
        } else {
            // Back from the place after the last one found: the entries of
            // `start` still listed before this one stand below it, so the first
            // of them read ends the search.
            int k = std::min(at, size - 1);
            for (; k >= 0; --k) {
                if (list[k] == entry) {
                    found = k;
                    break;
                }
                if (startPlace(list[k]) < i) break;
            }
            if (found < 0) {
                at = k + 1;  // where the entry after it is looked for
                continue;    // it left before its turn
            }
        }
        at = found + 1;
        visit(entry);
    }
}

}  // namespace world
