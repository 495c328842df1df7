// Name hashes of the engine type names that the tool's own code refers to, and of the
// three string storage types that have no name in the tool.
#pragma once

#include <cstdint>

constexpr uint32_t kHashCBool = 0x7A42634Du;
constexpr uint32_t kHashCByte = 0x7F33FF8Bu;
constexpr uint32_t kHashCShort = 0xB6AC0BB9u;
constexpr uint32_t kHashCInt = 0x2283412Cu;
constexpr uint32_t kHashCFloat = 0xFDB57779u;
constexpr uint32_t kHashCAngle = 0x033FC490u;
constexpr uint32_t kHashCVector2 = 0x5260632Cu;
constexpr uint32_t kHashCVector3 = 0x5260632Du;
constexpr uint32_t kHashCVector4 = 0x5260632Eu;
constexpr uint32_t kHashCColor = 0xBC18A1A0u;
constexpr uint32_t kHashCQuat = 0x370EF81Au;
constexpr uint32_t kHashCAxisAlignedBoundingBox = 0x7D978C07u;
constexpr uint32_t kHashCHash = 0x8A8A6FB1u;
constexpr uint32_t kHashCStringHash = 0x6AAD3A82u;
constexpr uint32_t kHashCTextID = 0xEE05922Bu;
constexpr uint32_t kHashCStringHashRef = 0x7B9A5791u;
constexpr uint32_t kHashCPointer = 0xADE538BAu;
constexpr uint32_t kHashCString = 0xB6443C34u;
constexpr uint32_t kHashStringStorageA = 0x79B46EF3u;
constexpr uint32_t kHashStringStorageB = 0x79B86FEDu;
constexpr uint32_t kHashStringStorageC = 0xAF5BE7E1u;
constexpr uint32_t kHashCGameObjectHnd = 0x1B6D022Au;
