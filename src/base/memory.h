// Heap blocks for the containers and buffers. Allocations that the design gives no
// failure path (string buffers, map tables, short strings) go through AllocateOrDie.
#pragma once

#include <cstddef>

// A block of size bytes, aligned to at least 8; null when the heap has none.
void* AllocateBlock(size_t size);
// The same, every byte zero. The heap hands large blocks out as fresh pages that are zero
// already, so a big reservation costs no memory until it is written.
void* AllocateZeroedBlock(size_t size);
void FreeBlock(void* block);
// The block resized to size bytes, its first bytes kept (up to the smaller size); the
// heap moves a large block by remapping its pages rather than copying them. A failure
// ends the process with a message on standard error.
void* ReallocateOrDie(void* block, size_t size);

// As AllocateBlock, but a failure ends the process with a message on standard error.
void* AllocateOrDie(size_t size);
