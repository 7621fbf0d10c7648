#pragma once
// The framework side's growable array and the one reallocation routine through
// which it (and the framework string, the symbol table and others) change storage.
//
// A DynArray owns its storage outright; it is never shared and never copied
// implicitly (copies are made by the owner's code, for example with CopyFrom).
// Storage moves by byte copy (MemRealloc), so an element type must not hold
// pointers into itself; plain values, pointers, WString, Symbol and DynArray all
// qualify. The array owns its elements: the elements it drops (Clear, Release,
// shrinking) are destroyed, and the new elements of Resize are value-initialised
// (zero for plain values), so no element is ever read uninitialised.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Changes a block's size: with old storage and a new size, allocates the new size,
// copies the smaller of the two sizes, frees the old storage and answers the new one;
// with old storage and size 0, frees it and answers null; without old storage,
// allocates the new size (contents undefined) or answers null for size 0.
// Allocation failure throws std::bad_alloc.
void* MemRealloc(void* old, std::size_t oldSize, std::size_t newSize);

template <typename T>
class DynArray {
public:
    DynArray() = default;
    DynArray(const DynArray&) = delete;
    DynArray& operator=(const DynArray&) = delete;
    DynArray(DynArray&& other) noexcept
        : count_(std::exchange(other.count_, 0)),
          capacity_(std::exchange(other.capacity_, 0)),
          data_(std::exchange(other.data_, nullptr)) {}
    DynArray& operator=(DynArray&& other) noexcept {
        if (this != &other) {
            Release();
            count_ = std::exchange(other.count_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
            data_ = std::exchange(other.data_, nullptr);
        }
        return *this;
    }
    ~DynArray() { Release(); }

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    bool IsEmpty() const { return count_ == 0; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }

    T& operator[](int index) {
        assert(index >= 0 && index < count_);
        return data_[index];
    }
    const T& operator[](int index) const {
        assert(index >= 0 && index < count_);
        return data_[index];
    }
    T& Last() { return (*this)[count_ - 1]; }
    const T& Last() const { return (*this)[count_ - 1]; }

    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

    // Stores the value at the end; a full array grows to 2 x capacity + 1 elements
    // (1, 3, 7, 15 ...). Answers the new element.
    T* Add(const T& value) {
        if (count_ >= capacity_) {
            if (Aliases(value)) {
                T copy(value);
                return Add(copy);
            }
            Reallocate(2 * capacity_ + 1);
        }
        T* slot = ::new (static_cast<void*>(data_ + count_)) T(value);
        ++count_;
        return slot;
    }
    void Append(const T& value) { Add(value); }
    T* PushBack(const T& value) { return Add(value); }

    // Stores the value at index (0 <= index <= count), moving the later elements up
    // one place. Apart from the first element, the storage grows to exactly the
    // new count when it is full.
    void Insert(int index, const T& value) {
        assert(index >= 0 && index <= count_);
        if (count_ == 0 && index == 0) {
            Add(value);
            return;
        }
        if (count_ + 1 > capacity_) {
            if (Aliases(value)) {
                T copy(value);
                Insert(index, copy);
                return;
            }
            Reallocate(count_ + 1);
        }
        std::memmove(static_cast<void*>(data_ + index + 1), static_cast<const void*>(data_ + index),
                     sizeof(T) * static_cast<std::size_t>(count_ - index));
        ::new (static_cast<void*>(data_ + index)) T(value);
        ++count_;
    }

    // Sets the count to n (a negative n counts as 0); storage grows to exactly n
    // elements when n exceeds the capacity. New elements are value-initialised.
    void Resize(int n) {
        if (n < 0) n = 0;
        if (n == count_) return;
        if (n > capacity_) Reallocate(n);
        if (n > count_) {
            for (int i = count_; i < n; ++i)
                ::new (static_cast<void*>(data_ + i)) T();
        } else {
            std::destroy(data_ + n, data_ + count_);
        }
        count_ = n;
    }
    void SetCount(int n) { Resize(n); }

    // Reallocates to exactly n elements (a negative n counts as 0); elements past n
    // are dropped. SetCapacity(0) releases the storage.
    void SetCapacity(int n) { Reallocate(n); }
    void SetCapacityClamped(int n) { Reallocate(n); }
    void Reallocate(int n) {
        if (n < 0) n = 0;
        if (count_ > n) {
            std::destroy(data_ + n, data_ + count_);
            count_ = n;
        }
        data_ = static_cast<T*>(MemRealloc(data_, Bytes(capacity_), Bytes(n)));
        capacity_ = n;
    }

    // Drops every element; with release the storage goes too.
    void Clear(bool release = false) {
        std::destroy(data_, data_ + count_);
        count_ = 0;
        if (release) Reallocate(0);
    }
    void Release() { Clear(true); }

    // Removes the element at index; the later elements move down one place.
    void RemoveAt(int index) {
        assert(index >= 0 && index < count_);
        std::destroy_at(data_ + index);
        std::memmove(static_cast<void*>(data_ + index), static_cast<const void*>(data_ + index + 1),
                     sizeof(T) * static_cast<std::size_t>(count_ - index - 1));
        --count_;
    }

    // Removes the element at index by moving the last element into its place.
    void RemoveSwapLast(int index) {
        assert(index >= 0 && index < count_);
        std::destroy_at(data_ + index);
        if (index != count_ - 1) {
            std::memcpy(static_cast<void*>(data_ + index),
                        static_cast<const void*>(data_ + count_ - 1), sizeof(T));
        }
        --count_;
    }

    // Removes and answers the last element (the array must not be empty).
    T PopLast() {
        assert(count_ > 0);
        T value(std::move(data_[count_ - 1]));
        std::destroy_at(data_ + count_ - 1);
        --count_;
        return value;
    }

    // Index of the first element equal to value, -1 when none.
    int IndexOf(const T& value) const {
        for (int i = 0; i < count_; ++i) {
            if (data_[i] == value) return i;
        }
        return -1;
    }

    // Replaces the contents by copies of other's elements, with the capacity equal
    // to other's count.
    void CopyFrom(const DynArray& other) {
        if (this == &other) return;
        Clear(true);
        Reallocate(other.count_);
        for (int i = 0; i < other.count_; ++i)
            ::new (static_cast<void*>(data_ + i)) T(other.data_[i]);
        count_ = other.count_;
    }

private:
    static std::size_t Bytes(int n) { return sizeof(T) * static_cast<std::size_t>(n); }
    bool Aliases(const T& value) const {
        const auto p = reinterpret_cast<std::uintptr_t>(&value);
        return p >= reinterpret_cast<std::uintptr_t>(data_) &&
               p < reinterpret_cast<std::uintptr_t>(data_ + count_);
    }

    int count_ = 0;
    int capacity_ = 0;
    T* data_ = nullptr;
};
