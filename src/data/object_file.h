// The object file's 8-byte header: four zero bytes and "v002". The type table follows at
// offset 8, the objects after the table.
#pragma once

#include <cstdint>
#include <cstring>

constexpr uint8_t kObjectFileHeader[8] = {0x00, 0x00, 0x00, 0x00, 'v', '0', '0', '2'};
constexpr uint64_t kObjectFileHeaderSize = sizeof(kObjectFileHeader);

// Whether the bytes start with the header.
inline bool HasObjectFileHeader(const uint8_t* data, uint64_t size)
{
    return size >= kObjectFileHeaderSize && std::memcmp(data, kObjectFileHeader, kObjectFileHeaderSize) == 0;
}
