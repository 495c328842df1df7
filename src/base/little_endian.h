// Numbers stored little-endian (the first byte lowest), as the files keep them, read and
// written at any address whatever the machine's own byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Eight bytes as one number, the first byte lowest, and back.
inline uint64_t LoadLittleEndian64(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

inline void StoreLittleEndian64(uint8_t* bytes, uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    std::memcpy(bytes, &word, 8);
}

// Four bytes as one number, the first byte lowest, and back.
inline uint32_t LoadLittleEndian32(const uint8_t* bytes)
{
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap32(word);
    }
    return word;
}

inline void StoreLittleEndian32(uint8_t* bytes, uint32_t word)
{
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap32(word);
    }
    std::memcpy(bytes, &word, 4);
}
