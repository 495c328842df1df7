// TBlockPool: fixed-size slots carved N at a time out of aligned blocks; freed slots go
// to a free list and are reused last-released first. Blocks go back to the heap only
// when the pool itself is destroyed, at program end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/memory.h"
#include "base/recursive_lock.h"

template <typename T, int N>
class TBlockPool {
public:
    static constexpr size_t kSlotSize = sizeof(T) < sizeof(void*) ? sizeof(void*) : ((sizeof(T) + 7) & ~size_t(7));
    static constexpr size_t kBlockSize = 8 + N * kSlotSize;

    TBlockPool() = default;
    TBlockPool(const TBlockPool&) = delete;
    TBlockPool& operator=(const TBlockPool&) = delete;
    ~TBlockPool()
    {
        while (blocks_ != nullptr) {
            void* previous = *static_cast<void**>(blocks_);
            FreeBlock(blocks_);
            blocks_ = previous;
        }
        free_ = nullptr;
    }

    // An uninitialised slot, or null when no block can be had.
    void* Allocate()
    {
        lock_.Lock();
        if (free_ == nullptr) {
            char* block = static_cast<char*>(AllocateBlock(kBlockSize));
            if (block != nullptr) {
                *reinterpret_cast<void**>(block) = blocks_;
                blocks_ = block;
                char* first = block + 8;
                for (int k = 0; k < N; ++k) {
                    char* slot = first + static_cast<size_t>(k) * kSlotSize;
                    *reinterpret_cast<void**>(slot) = k + 1 < N ? slot + kSlotSize : nullptr;
                }
                free_ = first;
            }
        }
        void* slot = free_;
        if (slot != nullptr) {
            free_ = *static_cast<void**>(slot);
        }
        lock_.Unlock();
        return slot;
    }

    // Takes the pool's lock for a run of Allocate and Release calls, which then take it
    // again without contention; each Hold needs one Unhold.
    void Hold() { lock_.Lock(); }
    void Unhold() { lock_.Unlock(); }

    // Takes back a slot whose object the caller has destroyed.
    void Release(void* slot)
    {
        lock_.Lock();
        *static_cast<void**>(slot) = free_;
        free_ = slot;
        lock_.Unlock();
    }

private:
    void* free_ = nullptr;
    void* blocks_ = nullptr;
    CRecursiveLock lock_;
};
