// CByteBuffer: the growable, zero-filled byte block that holds whole file images and the
// bit streams written into them.
#pragma once

#include <cstdint>

class CByteBuffer {
public:
    explicit CByteBuffer(uint64_t granularity = 8192) : granularity_(granularity ? granularity : 8192) {}
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;
    ~CByteBuffer() { Release(); }

    // Makes the capacity at least n bytes: n rounded up to the granularity, and at least
    // half as much again as an existing block once the buffer must move. New bytes are
    // zero. False (buffer unchanged) when no block can be had. Does not change used.
    bool Grow(uint64_t n);
    // Frees the block; used, capacity and data become 0.
    void Release();
    // Zeroes every byte of the capacity and sets used to 0.
    void ZeroAll();

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    uint64_t Used() const { return used_; }
    uint64_t Capacity() const { return capacity_; }
    uint64_t Granularity() const { return granularity_; }
    // The caller guarantees used <= capacity.
    void SetUsed(uint64_t used) { used_ = used; }

private:
    uint64_t used_ = 0;
    uint64_t capacity_ = 0;
    uint8_t* data_ = nullptr;
    uint64_t granularity_;
};
