// Heap blocks for the containers and buffers. No allocation ends the process: every
// container reports a block it could not have, and the command that needed it prints
// its failure line.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of size bytes, aligned to at least 8; null when the heap has none.
void* AllocateBlock(size_t size);
// The same, every byte zero. The heap hands large blocks out as fresh pages that are zero
// already, so a big reservation costs no memory until it is written.
void* AllocateZeroedBlock(size_t size);
void FreeBlock(void* block);
// The block resized to size bytes, its first bytes kept (up to the smaller size); the
// heap moves a large block by remapping its pages rather than copying them. Null when
// the heap has no such block: the old block then stays as it was.
void* ReallocateBlock(void* block, size_t size);

// For tests of the failure paths: the next `allowed` blocks are handed out as usual and
// every request after them fails, as with the heap exhausted. kNoAllocationLimit lifts the
// limit. Blocks already held are kept.
constexpr uint64_t kNoAllocationLimit = UINT64_MAX;
void SetAllocationLimit(uint64_t allowed);

// The limit for the life of the object, lifted at its end.
class CAllocationLimitScope {
public:
    explicit CAllocationLimitScope(uint64_t allowed) { SetAllocationLimit(allowed); }
    ~CAllocationLimitScope() { SetAllocationLimit(kNoAllocationLimit); }
    CAllocationLimitScope(const CAllocationLimitScope&) = delete;
    CAllocationLimitScope& operator=(const CAllocationLimitScope&) = delete;
};
