#pragma once
// SharedArray<T, G>: the game side's container. The handle is one pointer to a
// reference-counted block {refcount, count, granules, storage}; copying a handle
// shares the block. The container never detaches by itself: Resize, Clear,
// CopyIn and writes through Data act on the block every sharing handle sees. A
// holder that must not disturb other sharers calls MakeUnique first.
//
// Storage grows in whole granules of G elements. An exact allocation (the first
// storage of a block, ResetSize, construction with n elements, MakeUnique)
// allocates exactly n slots and records ceil(n/G) - 1 granules, so the next
// Resize that needs ceil(n/G) granules moves to whole granules.
//
// Every slot of the storage, including those beyond the count, is
// value-initialised when the storage is allocated (a granule reallocation moves
// the kept elements into their new slots instead) and destroyed exactly once
// when it is freed. New slots therefore hold the element type's default: -1 for
// Atom, null for pointers, the empty handle for handles, zero for plain numbers.
// Slots re-exposed by growing within the same granule count keep whatever they
// held before; callers that grow an array write the new slots before reading.
//
// Cost: a block made together with its first storage (construction with n
// elements, the first Resize or ResetSize of an empty handle, MakeUnique) is one
// allocation holding both; small blocks, and small storage allocated on its own
// (after a granule reallocation or a ResetSize), come from a per-thread pool. Appending
// one element at a time still reallocates at every granule (the rule above), so
// the cost of n single appends is O(n^2 / G): callers that build large arrays
// collect first and size the array once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/block_pool.h"

// A pair of words; {-1, 0} is the default of its arrays.
struct IntPair {
    int32_t first = -1;
    int32_t second = 0;

    constexpr IntPair() = default;
    constexpr IntPair(int32_t a, int32_t b) : first(a), second(b) {}
    friend constexpr bool operator==(const IntPair&, const IntPair&) = default;
};

template <typename T, int G>
class SharedArray {
    static_assert(G >= 1 && G <= 8096, "granule out of range");

public:
    using value_type = T;
    static constexpr int kGranule = G;

    // The empty handle (no block).
    SharedArray() = default;

    // ConstructSized: n > 0 elements in an exact allocation; n <= 0 stays empty.
    explicit SharedArray(int n) {
        if (n > 0) NewBlockWithStorage(n);
    }
    static SharedArray ConstructSized(int n) { return SharedArray(n); }

    // CopyConstruct: shares the other's block.
    SharedArray(const SharedArray& other) : block_(other.block_) {
        if (block_) ++block_->refcount;
    }
    SharedArray(SharedArray&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}

    SharedArray& operator=(const SharedArray& other) {
        Assign(other);
        return *this;
    }
    SharedArray& operator=(SharedArray&& other) noexcept {
        if (this != &other) {
            Release();
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }

    ~SharedArray() { Release(); }

    // Gives the handle a fresh empty block; a block already held is released.
    void InitEmpty() {
        Release();
        block_ = NewBlock();
    }

    // Shares the other's block (empty stays empty); nothing when both already
    // point at the same block.
    void Assign(const SharedArray& other) {
        if (block_ == other.block_) return;
        Block* keep = other.block_;
        if (keep) ++keep->refcount;
        Release();
        block_ = keep;
    }

    // Drops this handle's reference; the last reference frees the storage and
    // the block. The handle becomes null.
    void Release() {
        if (!block_) return;
        if (--block_->refcount < 1) {
            FreeStorage(block_);
            DeleteBlock(block_);
        }
        block_ = nullptr;
    }

    int Count() const { return block_ ? block_->count : 0; }
    bool IsNull() const { return block_ == nullptr; }

    // The element storage; null for the empty handle or a block without storage.
    T* Data() { return block_ ? block_->data : nullptr; }
    const T* Data() const { return block_ ? block_->data : nullptr; }
    T& operator[](int i) { return block_->data[i]; }
    const T& operator[](int i) const { return block_->data[i]; }
    T* begin() { return Data(); }
    T* end() { return Data() + Count(); }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + Count(); }

    // The number of handles sharing the block (0 for the empty handle).
    int RefCount() const { return block_ ? block_->refcount : 0; }
    // The recorded granule count and the allocated slot count of the storage.
    int Granules() const { return block_ ? block_->granules : 0; }
    int Capacity() const { return block_ ? block_->capacity : 0; }
    // True when both handles point at the same block.
    bool SharesWith(const SharedArray& other) const {
        return block_ != nullptr && block_ == other.block_;
    }
    // Frees the storage (destroying its elements); count and granules become 0.
    // The block stays, so sharing handles see an empty array.
    void Clear() {
        if (!block_) return;
        FreeStorage(block_);
        block_->count = 0;
        block_->granules = 0;
    }

    // Discards the contents and makes an exact allocation of n fresh elements.
    // A null handle first gets a block of its own.
    void ResetSize(int n) { Reset(n, true); }

    // ResetSize for a caller that writes every element before it reads any
    // (a buffer filled from a file): for trivial element types the fresh
    // storage is not value-initialised, so a large buffer is not zeroed just
    // to be overwritten. Other element types are value-initialised as usual.
    void ResetSizeForOverwrite(int n) { Reset(n, !std::is_trivial_v<T>); }

    // Sets the count, keeping the first elements (see the file comment).
    void Resize(int n) { ResizeKeeping(n, true); }

    // Resize for a caller that writes every new element before it reads it (a
    // byte buffer that grows as it is written): for trivial element types the
    // slots of a fresh storage are not value-initialised beyond the kept
    // elements, so growing a large buffer does not zero what is about to be
    // overwritten. Other element types are value-initialised as usual.
    void ResizeForOverwrite(int n) { ResizeKeeping(n, !std::is_trivial_v<T>); }

    // Resize(count + n); the first new slot (at the old count).
    T* AppendSlots(int n) {
        const int at = Count();
        Resize(at + n);
        return Data() + at;
    }
    T* AppendOne() { return AppendSlots(1); }

    // AppendOne for a list that grows one element at a time to thousands (a
    // definition's numbers of its live records): when the storage is full it
    // is reallocated to twice its whole granules instead of one granule more,
    // so the elements are moved a logarithmic number of times instead of once
    // every G appends. The count and the granule count are those AppendOne
    // leaves; only the storage behind them may be larger, which Resize
    // already allows for (it stays in place while the count fits the
    // storage and needs the same granules).
    T* AppendGrowing() {
        const int at = Count();
        if (at == 0 || at == std::numeric_limits<int32_t>::max()) return AppendOne();
        const int n = at + 1;
        if (n > block_->capacity) {
            // Doubled, but never past what a count can index.
            constexpr int64_t kMostGranules = std::numeric_limits<int32_t>::max() / G;
            const int64_t granules = std::max(
                GranulesFor(n), std::min(2 * GranulesFor(block_->capacity), kMostGranules));
            if (granules * G > std::numeric_limits<int32_t>::max()) return AppendOne();
            T* fresh = AllocateMoving(granules * G, block_->data, at);
            FreeStorage(block_);
            block_->data = fresh;
            block_->capacity = static_cast<int32_t>(granules * G);
        }
        block_->granules = static_cast<int32_t>(GranulesFor(n));
        block_->count = n;
        return block_->data + at;
    }

    // Index of the first element equal to the value; -1 when absent.
    int IndexOf(const T& value) const {
        const int n = Count();
        for (int i = 0; i < n; ++i) {
            if (block_->data[i] == value) return i;
        }
        return -1;
    }

    // Index of the first equal element, appending the value when absent.
    int AddUnique(const T& value) {
        const int found = IndexOf(value);
        if (found >= 0) return found;
        T copy = value;  // the value may live in the storage that Resize replaces
        const int at = Count();
        Resize(at + 1);
        block_->data[at] = std::move(copy);
        return at;
    }
    int FindOrAppend(const T& value) { return AddUnique(value); }

    // Appends the other's elements in order.
    void AppendAll(const SharedArray& other) {
        const int add = other.Count();
        if (add <= 0) return;
        const int at = Count();
        Resize(at + add);
        // When both share one block, the first `add` elements are the originals.
        const T* src = other.Data();
        for (int i = 0; i < add; ++i)
            block_->data[at + i] = src[i];
    }

    // Removes n elements from start, moving the rest down; always true.
    bool RemoveRange(int start, int n) {
        const int count = Count();
        if (start < 0 || n <= 0) return true;
        if (static_cast<int64_t>(start) + n >= count) {
            if (start < count) Resize(start);
            return true;
        }
        for (int i = start + n; i < count; ++i)
            block_->data[i - n] = std::move(block_->data[i]);
        Resize(count - n);
        return true;
    }

    // Writes n elements (n < 0: the whole count) from a buffer from index start,
    // clipped at the count; never resizes.
    void CopyIn(const T* buffer, int n, int start = 0) {
        const int room = Count() - start;
        if (start < 0 || room <= 0 || !buffer) return;
        if (n < 0 || n > room) n = room;
        for (int i = 0; i < n; ++i)
            block_->data[start + i] = buffer[i];
    }

    // Reads n elements (n < 0: the whole count) from index start into a buffer,
    // clipped at the count.
    void CopyOut(T* buffer, int n, int start = 0) const {
        const int room = Count() - start;
        if (start < 0 || room <= 0 || !buffer) return;
        if (n < 0 || n > room) n = room;
        for (int i = 0; i < n; ++i)
            buffer[i] = block_->data[start + i];
    }

    // Copies the other's elements over the first min(other, this) elements.
    void CopyFrom(const SharedArray& other) {
        if (block_ == other.block_ || other.Count() == 0) return;
        int n = Count();
        if (other.Count() < n) n = other.Count();
        for (int i = 0; i < n; ++i)
            block_->data[i] = other.block_->data[i];
    }

    // Gives this handle a private block when the block is shared. A shared
    // block without elements leaves the handle empty.
    void MakeUnique() {
        if (!block_ || block_->refcount <= 1) return;
        const int n = block_->count;
        if (n <= 0) {
            Release();
            return;
        }
        Block* shared = block_;
        NewBlockWithStorage(n);
        for (int i = 0; i < n; ++i)
            block_->data[i] = shared->data[i];
        --shared->refcount;  // still referenced by the other sharers
    }

    // Assigns n elements from a source range to a destination range in order.
    static void CopyRange(T* destination, const T* source, int n) {
        for (int i = 0; i < n; ++i)
            destination[i] = source[i];
    }

private:
    struct Block {
        int32_t refcount = 1;
        int32_t count = 0;
        int32_t granules = 0;
        int32_t capacity = 0;  // slots constructed in `data`
        T* data = nullptr;
        size_t bytes = 0;  // the size of the block's own allocation
    };

    // A block made together with its first storage holds that storage right
    // behind itself, in the same allocation: one allocation instead of two for
    // every array and string built at its size. Later storage (a granule
    // reallocation, ResetSize on a block) is allocated on its own; the inline
    // slots are then destroyed and left unused until the block goes.
    static constexpr size_t InlineOffset() {
        static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned elements");
        return (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);
    }

    static T* InlineSlots(Block* b) {
        return reinterpret_cast<T*>(reinterpret_cast<char*>(b) + InlineOffset());
    }

    static Block* NewBlock(int64_t inlineSlots = 0) {
        const size_t bytes = InlineOffset() + static_cast<size_t>(inlineSlots) * sizeof(T);
        Block* b = new (block_pool::AllocateBlock(bytes)) Block();
        b->bytes = bytes;
        return b;
    }

    static void DeleteBlock(Block* b) {
        const size_t bytes = b->bytes;
        b->~Block();
        block_pool::FreeBlock(b, bytes);
    }

    // Resize: `initialise` false leaves the new trivial slots as allocated.
    void ResizeKeeping(int n, bool initialise) {
        // Nothing to keep: an exact allocation, as ResetSize makes.
        if (!block_ || n <= 0 || block_->count == 0) {
            Reset(n, initialise);
            return;
        }
        const int64_t need = GranulesFor(n);
        if (need != block_->granules || n > block_->capacity) {
            // A granule reallocation: whole granules, the kept elements moved
            // over (the old storage is freed at once, so a move leaves the same
            // state as assigning each element would, without a reference-count
            // change per handle), every other slot defaulted.
            const int64_t slots = need * G;
            const int keep = n < block_->count ? n : block_->count;
            T* fresh = AllocateMoving(slots, block_->data, keep, initialise);
            FreeStorage(block_);
            block_->data = fresh;
            block_->capacity = static_cast<int32_t>(slots);
            block_->granules = static_cast<int32_t>(need);
        }
        block_->count = n;
    }

    // ResetSize: `initialise` false leaves trivial slots as allocated.
    void Reset(int n, bool initialise) {
        if (!block_) {
            if (n > 0) {
                NewBlockWithStorage(n, initialise);
            } else {
                block_ = NewBlock();
            }
            return;
        }
        if (n > 0 && block_->data != nullptr && block_->capacity == n) {
            // Storage of exactly n slots already (a record or world object
            // set up again at its size): the exact allocation it would get
            // is made in place, its elements destroyed and made anew.
            std::destroy_n(block_->data, n);
            if (initialise)
                std::uninitialized_value_construct_n(block_->data, static_cast<size_t>(n));
            block_->count = n;
            block_->granules = static_cast<int32_t>(GranulesFor(n) - 1);
            return;
        }
        FreeStorage(block_);
        block_->count = 0;
        block_->granules = 0;
        if (n > 0) AllocateExact(n, initialise);
    }

    // The handle gets a new block holding an exact allocation of n > 0 slots,
    // value-initialised unless `initialise` is false.
    void NewBlockWithStorage(int n, bool initialise = true) {
        block_ = NewBlock(n);
        T* slots = InlineSlots(block_);
        if (initialise) std::uninitialized_value_construct_n(slots, static_cast<size_t>(n));
        block_->data = slots;
        block_->capacity = n;
        block_->count = n;
        block_->granules = static_cast<int32_t>(GranulesFor(n) - 1);
    }

    static int64_t GranulesFor(int n) { return (static_cast<int64_t>(n) + G - 1) / G; }

    // Storage of its own (not inline in a block) comes from the same pool as the
    // blocks: an array that grew past its first storage is freed, like its
    // block, without a call to the global allocator (a world of records holds
    // hundreds of thousands of grown arrays, and the global allocator's free
    // of each, coalescing its neighbours, is most of what tearing a world down
    // costs).
    static T* AllocateSlots(int64_t slots) {
        return static_cast<T*>(block_pool::AllocateBlock(static_cast<size_t>(slots) * sizeof(T)));
    }
    static void FreeSlots(T* p, int64_t slots) {
        block_pool::FreeBlock(p, static_cast<size_t>(slots) * sizeof(T));
    }

    static T* Allocate(int64_t slots, bool initialise = true) {
        T* p = AllocateSlots(slots);
        if (initialise) std::uninitialized_value_construct_n(p, static_cast<size_t>(slots));
        return p;
    }

    static void FreeStorage(Block* b) {
        if (b->data) {
            std::destroy_n(b->data, b->capacity);
            if (b->data != InlineSlots(b)) {
                FreeSlots(b->data, b->capacity);
            }
        }
        b->data = nullptr;
        b->capacity = 0;
    }

    // Storage of `slots` slots whose first `keep` slots take the elements moved
    // out of `from` and whose other slots are value-initialised (left as
    // allocated when `initialise` is false).
    static T* AllocateMoving(int64_t slots, T* from, int keep, bool initialise = true) {
        T* p = AllocateSlots(slots);
        std::uninitialized_move_n(from, keep, p);
        if (initialise) {
            std::uninitialized_value_construct_n(p + keep, static_cast<size_t>(slots - keep));
        }
        return p;
    }

    // Exact allocation of n > 0 slots on a block without storage.
    void AllocateExact(int n, bool initialise = true) {
        block_->data = Allocate(n, initialise);
        block_->capacity = n;
        block_->count = n;
        block_->granules = static_cast<int32_t>(GranulesFor(n) - 1);
    }

    Block* block_ = nullptr;
};

// The shared arrays of plain numbers that game code passes around.
using IntArray = SharedArray<int32_t, 16>;
using FloatArray = SharedArray<float, 16>;
using IntPairArray = SharedArray<IntPair, 8>;
// The memory stream's byte buffer, grown in pages of 8096 bytes.
using PageBuffer = SharedArray<uint8_t, 8096>;
