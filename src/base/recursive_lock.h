// CRecursiveLock: a spin lock that its owner thread may take again; it guards the pools.
#pragma once

#include <atomic>
#include <cstdint>

class CRecursiveLock {
public:
    void Lock();
    void Unlock();
    bool IsFree() const { return depth_.load() == 0; }

private:
    void TakeGuard();
    void ReleaseGuard() { guard_.store(0, std::memory_order_release); }

    std::atomic<uint32_t> guard_{0};
    uint32_t owner_ = 0;
    std::atomic<uint32_t> depth_{0};
};
