// Fixed-size slots carved N at a time out of aligned blocks, for the nodes and types that
// every load and parse makes by the thousand. Each thread takes slots from a free list of
// its own and gives them back to it, with no lock and no atomic operation; the blocks come
// from a reserve shared by all threads, which returns every block to the heap at program
// end. A slot may be given back on another thread than the one that took it: it joins
// that thread's list. The slots left on a thread's list when it ends are not used again
// (the threads that take slots live as long as the conversion or the run).
#pragma once

#include <atomic>
#include <cstddef>

// The size of a slot for a T: a multiple of 8, at least one pointer.
template <typename T>
constexpr size_t kPoolSlotSize = sizeof(T) < sizeof(void*) ? sizeof(void*) : ((sizeof(T) + 7) & ~size_t(7));

// The blocks of one kind of slot, shared by every thread.
class CBlockReserve {
public:
    constexpr CBlockReserve(size_t slotSize, int slotsPerBlock) : slotSize_(slotSize), slotsPerBlock_(slotsPerBlock)
    {
    }
    CBlockReserve(const CBlockReserve&) = delete;
    CBlockReserve& operator=(const CBlockReserve&) = delete;
    // Every block goes back to the heap.
    ~CBlockReserve();

    // A new block's slots as a free list, each slot's first word chaining it to the next;
    // null when no block can be had.
    void* TakeBlock();

private:
    const size_t slotSize_;
    const int slotsPerBlock_;
    // Every block, chained through its first word; pushed without a lock.
    std::atomic<void*> blocks_{nullptr};
};

// One thread's free slots of a reserve: declared constinit thread_local beside it (it has
// nothing to destroy, so reaching it costs no more than reaching the thread's storage).
// Freed slots are handed out again last-released first.
class CFreeSlots {
public:
    // An uninitialised slot, or null when no block can be had.
    void* Allocate(CBlockReserve& reserve)
    {
        if (free_ == nullptr) {
            free_ = reserve.TakeBlock();
            if (free_ == nullptr) {
                return nullptr;
            }
        }
        void* slot = free_;
        free_ = *static_cast<void**>(slot);
        return slot;
    }

    // Takes back a slot of the reserve, from whichever thread it came, whose object the
    // caller has destroyed.
    void Release(void* slot)
    {
        *static_cast<void**>(slot) = free_;
        free_ = slot;
    }

private:
    void* free_ = nullptr;
};
