// Heap blocks: malloc gives 16-byte alignment on every 64-bit target the tool builds for.
#include "base/memory.h"

#include <atomic>
#include <cstdlib>

namespace {

// How many more blocks may be handed out; kNoAllocationLimit outside failure tests.
std::atomic<uint64_t> gAllowedBlocks{kNoAllocationLimit};

// False when the test limit says this request fails; counts the request otherwise.
bool Allowed()
{
    uint64_t allowed = gAllowedBlocks.load(std::memory_order_relaxed);
    while (allowed != kNoAllocationLimit) {
        if (allowed == 0) {
            return false;
        }
        if (gAllowedBlocks.compare_exchange_weak(allowed, allowed - 1, std::memory_order_relaxed)) {
            return true;
        }
    }
    return true;
}

}  // namespace

void SetAllocationLimit(uint64_t allowed)
{
    gAllowedBlocks.store(allowed, std::memory_order_relaxed);
}

void* AllocateBlock(size_t size)
{
    return Allowed() ? std::malloc(size == 0 ? 1 : size) : nullptr;
}

void* AllocateZeroedBlock(size_t size)
{
    return Allowed() ? std::calloc(size == 0 ? 1 : size, 1) : nullptr;
}

void* ReallocateBlock(void* block, size_t size)
{
    return Allowed() ? std::realloc(block, size == 0 ? 1 : size) : nullptr;
}

void FreeBlock(void* block)
{
    std::free(block);
}
