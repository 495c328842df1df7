// CByteBuffer growth: whole granules, zero-filled, geometric once a block exists.
#include "base/byte_buffer.h"

#include <cstring>

#include "base/memory.h"

namespace {

// n rounded up to a multiple of granularity; 0 when that does not fit 64 bits.
uint64_t RoundUp(uint64_t n, uint64_t granularity)
{
    if (n == 0) {
        return 0;
    }
    uint64_t granules = (n - 1) / granularity + 1;
    if (granules > UINT64_MAX / granularity) {
        return 0;
    }
    return granules * granularity;
}

}  // namespace

bool CByteBuffer::Grow(uint64_t n)
{
    if (n <= capacity_) {
        return true;
    }
    uint64_t capacity = RoundUp(n, granularity_);
    if (capacity == 0) {
        return false;
    }
    if (capacity_ > 0) {
        uint64_t geometric = RoundUp(capacity_ + capacity_ / 2, granularity_);
        if (geometric > capacity) {
            capacity = geometric;
        }
    }
    if (capacity > SIZE_MAX) {
        return false;
    }
    // Blocks are asked for zeroed: a large reservation (a 16 MiB image) or the part of a
    // grown block past the old bytes then stays untouched, and takes no memory, until it
    // is written.
    uint8_t* block = static_cast<uint8_t*>(AllocateZeroedBlock(static_cast<size_t>(capacity)));
    if (block == nullptr) {
        return false;
    }
    if (data_ != nullptr) {
        std::memcpy(block, data_, capacity_);
        FreeBlock(data_);
    }
    data_ = block;
    capacity_ = capacity;
    return true;
}

void CByteBuffer::Release()
{
    FreeBlock(data_);
    data_ = nullptr;
    used_ = 0;
    capacity_ = 0;
}

void CByteBuffer::ZeroAll()
{
    if (data_ != nullptr) {
        std::memset(data_, 0, capacity_);
    }
    used_ = 0;
}
