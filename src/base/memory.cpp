// Heap blocks: malloc gives 16-byte alignment on every 64-bit target the tool builds for.
#include "base/memory.h"

#include <cstdlib>

#include "platform/platform.h"

void* AllocateBlock(size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateZeroedBlock(size_t size)
{
    return std::calloc(size == 0 ? 1 : size, 1);
}

void FreeBlock(void* block)
{
    std::free(block);
}

void* AllocateOrDie(size_t size)
{
    void* block = AllocateBlock(size);
    if (block == nullptr) {
        platform::WriteError("Out of memory.\n");
        std::exit(1);
    }
    return block;
}
