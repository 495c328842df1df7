// The recursive spin lock: a guard word protects owner and depth; waiters spin with a
// processor pause rather than sleep.
#include "base/recursive_lock.h"

#include <thread>

#include "platform/platform.h"

namespace {

inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

void CRecursiveLock::TakeGuard()
{
    uint32_t expected = 0;
    while (!guard_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
        expected = 0;
        Pause();
    }
}

void CRecursiveLock::Lock()
{
    uint32_t self = platform::CurrentThreadId();
    TakeGuard();
    if (owner_ == self && depth_.load() > 0) {
        depth_.fetch_add(1);
        ReleaseGuard();
        return;
    }
    ReleaseGuard();
    uint32_t expected = 0;
    while (!depth_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
        expected = 0;
        Pause();
    }
    TakeGuard();
    owner_ = self;
    ReleaseGuard();
}

void CRecursiveLock::Unlock()
{
    uint32_t self = platform::CurrentThreadId();
    TakeGuard();
    if (owner_ == self) {
        if (depth_.fetch_sub(1) == 1) {
            owner_ = 0;
        }
    }
    ReleaseGuard();
}
