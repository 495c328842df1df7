// How CBitSink packs bits into bytes and streams them out.
#include "bit_sink.h"

#include <cstring>

namespace {
// 4 MiB; FlushIfLarge writes nothing until this many finished bytes have gathered.
constexpr size_t kFlushThreshold = 4u << 20;
}

uint32_t BitLengthOf(uint32_t v)
{
    uint32_t length = 0;
    while (v != 0) {
        ++length;
        v >>= 1;
    }
    return length;
}

void CBitSink::WriteBits(uint32_t v, uint32_t n)
{
    if (n == 0) {
        return;
    }
    const uint64_t mask = (n == 32) ? 0xFFFFFFFFull : ((1ull << n) - 1);
    // pending_ is below 8 on entry, so even a 32-bit write ends below bit 40 and fits in the
    // 64-bit accumulator.
    accumulator_ |= (static_cast<uint64_t>(v) & mask) << pending_;
    pending_ += n;
    // Whole bytes leave lowest bits first, so at most 7 bits remain pending after the loop.
    while (pending_ >= 8) {
        bytes_.push_back(static_cast<uint8_t>(accumulator_));
        accumulator_ >>= 8;
        pending_ -= 8;
    }
}

void CBitSink::WriteVarUInt(uint32_t v)
{
    const uint32_t width = BitLengthOf(v);
    // For example, v = 5 has a bit length of 3, so this writes 3 in five bits, then 101 in three
    // bits. v = 0 writes five zero bits and nothing more.
    WriteBits(width, 5);
    WriteBits(v, width);
}

void CBitSink::WriteString(const char* text, uint32_t length)
{
    WriteVarUInt(length);
    for (uint32_t i = 0; i < length; ++i) {
        WriteBits(static_cast<uint8_t>(text[i]), 8);
    }
}

void CBitSink::WriteFloat(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    WriteBits(bits, 32);
}

void CBitSink::PadToByte()
{
    if (pending_ != 0) {
        WriteBits(0, 8 - pending_);
    }
}

bool CBitSink::FlushIfLarge()
{
    // Without a file the bytes keep accumulating in bytes_, and only the failure state is
    // reported.
    if (file_ == nullptr || bytes_.size() < kFlushThreshold) {
        return !failed_;
    }
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) {
        failed_ = true;
    }
    // flushed_ advances by the buffer size even when fwrite fell short, so BitPosition keeps
    // counting every bit written.
    flushed_ += bytes_.size();
    bytes_.clear();
    return !failed_;
}

bool CBitSink::Finish()
{
    PadToByte();
    if (file_ != nullptr && !bytes_.empty()) {
        if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) {
            failed_ = true;
        }
        flushed_ += bytes_.size();
        bytes_.clear();
    }
    return !failed_;
}
