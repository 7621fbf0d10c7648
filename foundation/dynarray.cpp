/*
 * Moves a block to fresh storage by malloc, memcpy and free, leaving the old block untouched when
 * the allocation throws.
 */
#include "foundation/dynarray.h"

#include <cstdlib>

void* MemRealloc(void* old, std::size_t oldSize, std::size_t newSize) {
    if (newSize == 0) {
        std::free(old);
        return nullptr;
    }
    void* fresh = std::malloc(newSize);
    if (fresh == nullptr) throw std::bad_alloc();
    if (old != nullptr) {
        std::memcpy(fresh, old, oldSize < newSize ? oldSize : newSize);
        std::free(old);
    }
    return fresh;
}
