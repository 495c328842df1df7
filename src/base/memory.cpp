// Heap blocks: malloc gives 16-byte alignment on every 64-bit target the tool builds for.
#include "base/memory.h"

#include <cstdlib>

#include "platform/platform.h"

namespace {

void Die()
{
    platform::WriteError("Out of memory.\n");
    std::exit(1);
}

}  // namespace

void* AllocateBlock(size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateZeroedBlock(size_t size)
{
    return std::calloc(size == 0 ? 1 : size, 1);
}

void* ReallocateOrDie(void* block, size_t size)
{
    void* moved = std::realloc(block, size == 0 ? 1 : size);
    if (moved == nullptr) {
        Die();
    }
    return moved;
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
