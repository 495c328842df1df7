// The few pieces of the protobuf wire format the generator needs: varints, tags, fixed
// 32-bit words and length-delimited fields, appended to a byte vector.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

enum EWireType : uint32_t { kWireVarint = 0, kWireFixed32 = 5, kWireDelimited = 2 };

inline void PutVarint(std::vector<uint8_t>& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

inline void PutTag(std::vector<uint8_t>& out, uint32_t field, EWireType wire)
{
    PutVarint(out, (static_cast<uint64_t>(field) << 3) | wire);
}

inline void PutFixed32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// An int32 goes on the wire sign-extended to 64 bits (ten bytes when negative).
inline void PutInt32Field(std::vector<uint8_t>& out, uint32_t field, int32_t v)
{
    if (v != 0) {
        PutTag(out, field, kWireVarint);
        PutVarint(out, static_cast<uint64_t>(static_cast<int64_t>(v)));
    }
}

inline void PutUInt32Field(std::vector<uint8_t>& out, uint32_t field, uint32_t v)
{
    if (v != 0) {
        PutTag(out, field, kWireVarint);
        PutVarint(out, v);
    }
}

// proto3 leaves out scalar fields that hold their default; a float's default is +0.0.
inline void PutFloatField(std::vector<uint8_t>& out, uint32_t field, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    if (bits != 0) {
        PutTag(out, field, kWireFixed32);
        PutFixed32(out, bits);
    }
}

// A nested message or a byte string: the tag, the length, the bytes.
inline void PutDelimited(std::vector<uint8_t>& out, uint32_t field, const uint8_t* data, size_t size)
{
    PutTag(out, field, kWireDelimited);
    PutVarint(out, size);
    out.insert(out.end(), data, data + size);
}
