// CBitSink: a least-significant-bit-first bit writer that keeps its bytes in memory and,
// when given a file, streams the finished bytes to it in large pieces.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class CBitSink {
public:
    // With a file, FlushIfLarge and Finish move the finished bytes to it; without one the
    // bytes stay in Bytes().
    explicit CBitSink(FILE* file = nullptr) : file_(file) {}

    // The low n bits of v (n from 0 to 32), least significant bit first.
    void WriteBits(uint32_t v, uint32_t n);
    // The bit length w of v in 5 bits, then v in w bits (v below 2^31).
    void WriteVarUInt(uint32_t v);
    // The length as a varuint, then the bytes, 8 bits each.
    void WriteString(const char* text, uint32_t length);
    // The float's 32 IEEE-754 bits.
    void WriteFloat(float value);
    // Zero bits up to the next byte boundary.
    void PadToByte();

    // Bits written so far, flushed ones included.
    uint64_t BitPosition() const { return (flushed_ + bytes_.size()) * 8 + pending_; }
    // Writes the finished bytes to the file once a few MiB have gathered.
    bool FlushIfLarge();
    // Pads to a byte boundary and writes everything left. False when a write failed.
    bool Finish();
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    FILE* file_;
    std::vector<uint8_t> bytes_;
    uint64_t accumulator_ = 0;  // pending bits, lowest first
    uint32_t pending_ = 0;      // number of pending bits, below 8 between calls
    uint64_t flushed_ = 0;      // bytes already written to the file
    bool failed_ = false;
};

// The bit length of v: 0 for 0, otherwise 1 + the index of its highest set bit.
uint32_t BitLengthOf(uint32_t v);
