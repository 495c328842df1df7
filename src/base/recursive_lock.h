// CRecursiveLock: a spin lock that its owner thread may take again; it guards the pools.
// Taking it again costs no atomic operation, so a caller that holds it across a long run
// of allocations makes each of them cheap.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

// The calling thread's id, asked of the system once per thread and then read from a
// thread-local word: the lock asks for it on every Lock and Unlock.
inline uint32_t LockingThreadId()
{
    thread_local uint32_t id = 0;
    if (id == 0) {
        id = platform::CurrentThreadId();
    }
    return id;
}

class CRecursiveLock {
public:
    void Lock()
    {
        uint32_t self = LockingThreadId();
        // Only this thread ever stores its own id, so seeing it means this thread owns it.
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        Acquire(self);
    }
    // Undoes one Lock of the owner; a thread that does not own the lock changes nothing.
    void Unlock()
    {
        if (owner_.load(std::memory_order_relaxed) != LockingThreadId()) {
            return;
        }
        if (--depth_ == 0) {
            owner_.store(0, std::memory_order_release);
        }
    }
    bool IsFree() const { return owner_.load() == 0; }

private:
    // Spins until the lock is free, then takes it for self at depth 1.
    void Acquire(uint32_t self);

    // The owner's thread id, 0 when free (no thread has id 0).
    std::atomic<uint32_t> owner_{0};
    // Touched only by the owner.
    uint32_t depth_ = 0;
};
