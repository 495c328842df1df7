// TArray: a growable array whose capacity runs 2, 3, 4, 6, 9, 13, ... (half again each
// step). Elements are moved, never copied bitwise, when the array grows.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "base/memory.h"

// The capacity the array growth rule gives for a request of n elements; 0 when the rule
// overflows (no such block exists).
uint64_t GrowCapacity(uint64_t n);

template <typename T>
class TArray {
public:
    TArray() = default;
    TArray(const TArray&) = delete;
    TArray& operator=(const TArray&) = delete;
    ~TArray() { Release(); }

    uint64_t Count() const { return count_; }
    uint64_t Capacity() const { return capacity_; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }
    T& operator[](uint64_t i) { return data_[i]; }
    const T& operator[](uint64_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

    // Room for n elements. False, array unchanged, when no block can be had.
    bool Reserve(uint64_t n)
    {
        if (n <= capacity_) {
            return true;
        }
        uint64_t capacity = GrowCapacity(n);
        if (capacity == 0 || capacity > SIZE_MAX / sizeof(T)) {
            return false;
        }
        T* block = static_cast<T*>(AllocateBlock(static_cast<size_t>(capacity * sizeof(T))));
        if (block == nullptr) {
            return false;
        }
        for (uint64_t i = 0; i < count_; ++i) {
            new (&block[i]) T(std::move(data_[i]));
            data_[i].~T();
        }
        FreeBlock(data_);
        data_ = block;
        capacity_ = capacity;
        return true;
    }

    // Appends a value-initialised element and returns it; null when the array cannot grow.
    T* Append()
    {
        if (!Reserve(count_ + 1)) {
            return nullptr;
        }
        T* element = new (&data_[count_]) T();
        ++count_;
        return element;
    }

    bool Append(T value)
    {
        if (!Reserve(count_ + 1)) {
            return false;
        }
        new (&data_[count_]) T(std::move(value));
        ++count_;
        return true;
    }

    // Makes the array hold exactly n elements: new ones value-initialised at the end,
    // surplus ones destroyed from the end. False, array unchanged, when it cannot grow.
    bool Resize(uint64_t n)
    {
        if (n > count_) {
            if (!Reserve(n)) {
                return false;
            }
            for (uint64_t i = count_; i < n; ++i) {
                new (&data_[i]) T();
            }
        } else {
            for (uint64_t i = count_; i > n; --i) {
                data_[i - 1].~T();
            }
        }
        count_ = n;
        return true;
    }

    // Destroys the elements; the storage stays.
    void Clear()
    {
        for (uint64_t i = count_; i > 0; --i) {
            data_[i - 1].~T();
        }
        count_ = 0;
    }

    void Release()
    {
        Clear();
        FreeBlock(data_);
        data_ = nullptr;
        capacity_ = 0;
    }

private:
    T* data_ = nullptr;
    uint64_t count_ = 0;
    uint64_t capacity_ = 0;
};
