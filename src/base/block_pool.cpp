// The shared reserve of the block pools: new blocks, and all of them freed at the end.
#include "base/block_pool.h"

#include "base/memory.h"

namespace {

void*& NextOf(void* slot)
{
    return *static_cast<void**>(slot);
}

}  // namespace

CBlockReserve::~CBlockReserve()
{
    void* block = blocks_.load();
    while (block != nullptr) {
        void* previous = NextOf(block);
        FreeBlock(block);
        block = previous;
    }
    blocks_.store(nullptr);
}

void* CBlockReserve::TakeBlock()
{
    // A block is 8 bytes of chain, then the slots.
    char* block = static_cast<char*>(AllocateBlock(8 + static_cast<size_t>(slotsPerBlock_) * slotSize_));
    if (block == nullptr) {
        return nullptr;
    }
    char* first = block + 8;
    for (int k = 0; k < slotsPerBlock_; ++k) {
        char* slot = first + static_cast<size_t>(k) * slotSize_;
        NextOf(slot) = k + 1 < slotsPerBlock_ ? slot + slotSize_ : nullptr;
    }
    void* head = blocks_.load(std::memory_order_relaxed);
    do {
        NextOf(block) = head;
    } while (!blocks_.compare_exchange_weak(head, block, std::memory_order_release, std::memory_order_relaxed));
    return first;
}
