#pragma once
// The per-thread block pool under the game side's containers, records and world
// objects: blocks of up to 4 KiB carved out of 2 MiB slabs and kept for reuse, the
// global allocator for larger ones and in sanitizer builds. SharedArray takes its
// blocks here; POOL_ALLOCATED_OBJECT gives a class the pool as its operator new and
// delete; PoolAllocator serves the standard containers.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/win/system.h"

namespace block_pool {

// Blocks (with their inline storage) of up to kPooledBytes bytes come from
// per-thread pools, carved out of slabs (below) that are kept for reuse; larger
// ones from the global allocator. A freed block's address goes onto its size
// class's stack (an array, so that taking one back reads no freed memory), and
// the next block of that class reuses it. Sanitizer builds use the global
// allocator for every block, so that their checks see each block; the pool's
// own functions are built there too, so that its tests run in every build.
// The limit takes in the grown arrays and indexes of a world object's script
// variables (a character's run to a kilobyte or two) and the records and world
// objects themselves (a character's world object is two): a world holds tens
// of thousands of them, and giving each back to the global allocator one
// at a time is most of what tearing the world down costs.
// LoadSlot/50000: 34 % faster than with the global allocator, TickIdle/1000: 24 %.
inline constexpr size_t kPooledBytes = 4096;
inline constexpr size_t kPoolClass = 16;
inline constexpr size_t kPoolClasses = kPooledBytes / kPoolClass + 1;
// Slabs are 2 MiB, on boundaries of 2 MiB, and asked to be backed by large
// pages where the system offers them: a world's records, world objects and
// their blocks (some 100 MB) then lie on a few dozen pages, so a walk over
// them (a save, the teardown of a world, a load) finds their addresses in the
// processor's translation caches instead of walking the page tables for
// nearly every object it touches, as it did with pages of 4 KiB.
// LoadSlot/50000: 12 % faster than 64 KiB slabs of small pages, SaveSlot/50000: 26 %.
inline constexpr size_t kPoolSlab = size_t{2} << 20;

inline void* NewPoolSlab() {
    void* slab = std::aligned_alloc(kPoolSlab, kPoolSlab);
    if (slab == nullptr) throw std::bad_alloc();
    platform::win::AdviseLargePages(slab, kPoolSlab);
    return slab;
}

struct Pool {
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    // Gives the slabs back (the per-thread pools are never destroyed).
    ~Pool() {
        for (void* slab : slabs)
            std::free(slab);
    }

    std::vector<void*> free[kPoolClasses];
    std::vector<void*> slabs;
    char* slab = nullptr;
    size_t slabLeft = 0;
};

// Made on first use and never destroyed: blocks of statics are freed after the
// thread's own objects are gone, at the very end of the program.
inline thread_local Pool* threadPool = nullptr;

inline Pool& ThreadPool() {
    Pool* pool = threadPool;
    if (pool == nullptr) [[unlikely]] {
        pool = new Pool();
        threadPool = pool;
    }
    return *pool;
}

// A block of `bytes` from the pool: the last freed block of its size class, or
// fresh room in the current slab. Larger blocks come from the global allocator.
inline void* PoolAllocate(Pool& pool, size_t bytes) {
    if (bytes > kPooledBytes) return ::operator new(bytes);
    const size_t cls = (bytes + kPoolClass - 1) / kPoolClass;
    std::vector<void*>& stack = pool.free[cls];
    if (!stack.empty()) {
        void* p = stack.back();
        stack.pop_back();
        return p;
    }
    const size_t size = cls * kPoolClass;
    if (pool.slabLeft < size) {
        // Slabs are kept until the pool goes: their blocks are reused by it.
        // Room for the new slab's entry is made first (doubling), so that
        // the entry cannot fail to go in once the slab is taken.
        if (pool.slabs.size() == pool.slabs.capacity()) {
            pool.slabs.reserve(std::max<size_t>(16, 2 * pool.slabs.size()));
        }
        pool.slab = static_cast<char*>(NewPoolSlab());
        pool.slabs.push_back(pool.slab);
        pool.slabLeft = kPoolSlab;
    }
    void* p = pool.slab;
    pool.slab += size;
    pool.slabLeft -= size;
    return p;
}

// Gives back a block that PoolAllocate gave for the same `bytes`.
inline void PoolFree(Pool& pool, void* p, size_t bytes) {
    if (bytes > kPooledBytes) {
        ::operator delete(p);
        return;
    }
    pool.free[(bytes + kPoolClass - 1) / kPoolClass].push_back(p);
}

#if defined(__SANITIZE_ADDRESS__)
inline void* AllocateBlock(size_t bytes) {
    return ::operator new(bytes);
}
inline void FreeBlock(void* p, size_t) {
    ::operator delete(p);
}
#else
inline void* AllocateBlock(size_t bytes) {
    return PoolAllocate(ThreadPool(), bytes);
}
inline void FreeBlock(void* p, size_t bytes) {
    PoolFree(ThreadPool(), p, bytes);
}
#endif

}  // namespace block_pool

// Objects of a class that declares these as its operator new and delete come
// from the same per-thread pool (the global allocator in sanitizer builds):
// the records and world objects of a world, made and dropped by the ten
// thousand. Deleting through a virtual destructor hands the object's own size
// to the sized delete, as the pool needs.
#define POOL_ALLOCATED_OBJECT()                                               \
    static void* operator new(size_t bytes) {                                 \
        return block_pool::AllocateBlock(bytes);                              \
    }                                                                         \
    static void* operator new(size_t bytes, const std::nothrow_t&) noexcept { \
        try {                                                                 \
            return block_pool::AllocateBlock(bytes);                          \
        } catch (...) {                                                       \
            return nullptr;                                                   \
        }                                                                     \
    }                                                                         \
    static void operator delete(void* p, size_t bytes) noexcept {             \
        block_pool::FreeBlock(p, bytes);                                      \
    }

// A standard allocator on the same per-thread pool (the global allocator in
// sanitizer builds), for the containers of objects that are made and dropped
// by the ten thousand: their storage is given back without a call to the
// global allocator.
template <typename T>
struct PoolAllocator {
    using value_type = T;

    PoolAllocator() = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)

    T* allocate(size_t n) {
        static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned elements");
        return static_cast<T*>(block_pool::AllocateBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { block_pool::FreeBlock(p, n * sizeof(T)); }

    template <typename U>
    friend bool operator==(const PoolAllocator&, const PoolAllocator<U>&) noexcept {
        return true;
    }
};
