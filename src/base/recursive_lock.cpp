// The recursive spin lock's contended path: waiters spin with a processor pause rather
// than sleep.
#include "base/recursive_lock.h"

#include <thread>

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

void CRecursiveLock::Acquire(uint32_t self)
{
    uint32_t expected = 0;
    while (!owner_.compare_exchange_weak(expected, self, std::memory_order_acquire)) {
        expected = 0;
        Pause();
    }
    depth_ = 1;
}
