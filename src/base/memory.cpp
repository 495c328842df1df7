// Heap blocks: malloc gives 16-byte alignment on every 64-bit target the tool builds for.
// Large blocks (file images, the generated text) are offered to the system for large
// pages, which cuts the page faults of filling them.
#include "base/memory.h"

#include <cstdlib>

#include "platform/platform.h"

namespace {

// Blocks from this size on are advised for large pages.
constexpr size_t kLargeBlockSize = size_t{32} << 20;

void* AdviseIfLarge(void* block, size_t size)
{
    if (block != nullptr && size >= kLargeBlockSize) {
        platform::AdviseLargeBlock(block, size);
    }
    return block;
}

void Die()
{
    platform::WriteError("Out of memory.\n");
    std::exit(1);
}

}  // namespace

void* AllocateBlock(size_t size)
{
    return AdviseIfLarge(std::malloc(size == 0 ? 1 : size), size);
}

void* AllocateZeroedBlock(size_t size)
{
    return AdviseIfLarge(std::calloc(size == 0 ? 1 : size, 1), size);
}

void* ReallocateOrDie(void* block, size_t size)
{
    void* moved = std::realloc(block, size == 0 ? 1 : size);
    if (moved == nullptr) {
        Die();
    }
    return AdviseIfLarge(moved, size);
}

void FreeBlock(void* block)
{
    std::free(block);
}

void* AllocateOrDie(size_t size)
{
    void* block = AllocateBlock(size);
    if (block == nullptr) {
        Die();
    }
    return block;
}
