#pragma once
// Shared arrays built from elements collected in a vector while a document is read.

#include <cstddef>
#include <utility>
#include <vector>

#include "foundation/shared_array.h"

namespace world {

// The collected elements moved into a shared array made in one allocation:
// appending one at a time would copy the array at every granule.
template <typename T, int G>
SharedArray<T, G> ToShared(std::vector<T>& items) {
    SharedArray<T, G> array(static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        array[static_cast<int>(i)] = std::move(items[i]);
    return array;
}

}  // namespace world
