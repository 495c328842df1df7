// CBitReader and CBitWriter: raw fields, sticky failure, varuints, strings and raw floats.
#include "format/bit_stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Copies only the bytes in use, not the spare capacity.
std::vector<uint8_t> Bytes(const CByteBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Used());
}

// Comparing raw bit patterns tells -0.0f from 0.0f, which an equality test on floats would treat
// as the same.
uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// Set bits above a field of the width, which the writer must leave out.
uint32_t BitsAbove(uint32_t width)
{
    // A 32-bit field has no bits above it, and shifting by 32 would be undefined, hence the check.
    return width >= 32 ? 0 : ~0u << width;
}

}  // namespace

TEST(BitReader, ReadsAcrossBytesAndFailsStickily)
{
    const uint8_t block[5] = {0xA5, 0x3C, 0xF0, 0x0F, 0x96};
    CBitReader reader(block, sizeof block);
    reader.SetPosition(3);
    // The five bytes read as the little-endian number 0x960FF03CA5. Shifted right by 3 that is
    // 0x12C1FE0794, whose low 32 bits are the expected value.
    EXPECT_EQ(reader.ReadBits(32), 0xC1FE0794u) << "bits 3 to 34";
    EXPECT_EQ(reader.Position(), 35u);
    // A failed read returns 0 and leaves the position where it was.
    EXPECT_EQ(reader.ReadBits(6), 0u) << "35 + 6 > 40";
    EXPECT_TRUE(reader.Failed());
    EXPECT_TRUE(reader.RanOut());
    EXPECT_EQ(reader.Position(), 35u);
    EXPECT_EQ(reader.ReadBits(5), 0u) << "fits, but the reader has failed";
    EXPECT_EQ(reader.Position(), 35u);

    const uint8_t abcd[2] = {0xAB, 0xCD};
    CBitReader nibble(abcd, 2);
    nibble.SetPosition(4);
    // Read as the little-endian value 0xCDAB, bits 4 to 15 are 0xCDA.
    EXPECT_EQ(nibble.ReadBits(12), 0xCDAu);
    EXPECT_EQ(nibble.ReadBits(0), 0u);
    EXPECT_FALSE(nibble.Failed()) << "a 0-bit read at the very end is fine";
    // A width of 33 sets Failed without RanOut, so the two flags tell a bad request from the end
    // of the data.
    EXPECT_EQ(nibble.ReadBits(33), 0u);
    EXPECT_TRUE(nibble.Failed()) << "no field is wider than 32 bits";
    EXPECT_FALSE(nibble.RanOut()) << "a bad width is no end of the data";

    // A reader with no data runs out on its first one-bit read.
    CBitReader empty(nullptr, 0);
    EXPECT_EQ(empty.ReadBits(1), 0u);
    EXPECT_TRUE(empty.Failed());
    EXPECT_TRUE(empty.RanOut());

    // A caller's refusal fails the reader without running out of data.
    CBitReader refused(block, sizeof block);
    refused.Fail();
    EXPECT_TRUE(refused.Failed());
    EXPECT_FALSE(refused.RanOut());
    EXPECT_EQ(refused.ReadBits(8), 0u);
    EXPECT_FALSE(refused.RanOut()) << "a failed reader reads nothing more";
}

TEST(BitWriter, PacksFieldsLeastSignificantBitFirst)
{
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    // The value 5 fills bits 0 to 2 (101) and 3 fills bits 3 to 7 (00011), giving 0b00011101 =
    // 0x1D.
    writer.WriteBits(5, 3);
    writer.WriteBits(3, 5);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x1D}));

    writer.WriteBits(0xFFFFFFFFu, 0);
    EXPECT_EQ(buffer.Used(), 1u) << "a 0-bit write touches nothing";
    // Only the low three bits land, in bits 8 to 10 (0x07). The other 29 set bits of the value are
    // dropped.
    writer.WriteBits(0xFFFFFFFFu, 3);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x1D, 0x07})) << "unused high bits stay zero";
    writer.WriteBits(0x12345678u, 32);
    writer.WriteBits(0xFFFFFFFFu, 1);
    // 11 bits, then 32, then 1 make 44 bits, so six bytes with the last holding four bits.
    EXPECT_EQ(writer.Position(), 44u);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x1D, 0xC7, 0xB3, 0xA2, 0x91, 0x08}));
}

TEST(BitWriter, AppendsAfterTheBytesInUseAndStopsOnceFailed)
{
    CByteBuffer buffer(16);
    ASSERT_TRUE(buffer.Grow(2));
    buffer.Data()[0] = 0xEE;
    buffer.SetUsed(1);
    CBitWriter writer(buffer);
    // The writer starts after the bytes already in use: one byte, so bit 8.
    EXPECT_EQ(writer.Position(), 8u);
    writer.WriteBits(0x1234, 16);
    writer.WriteBits(1, 33);
    EXPECT_TRUE(writer.Failed());
    // After the 33-bit write fails, this write is ignored, so only 0xEE and 0x1234 in
    // little-endian order remain.
    writer.WriteBits(0xFF, 8);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0xEE, 0x34, 0x12}));
}

TEST(BitStream, FieldsOfEveryWidthAndOffsetRoundTrip)
{
    struct Field {
        uint32_t value;
        uint32_t width;
    };
    std::vector<Field> fields;
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        // A fixed linear congruential step makes the widths and values repeatable from run to run.
        seed = seed * 1664525u + 1013904223u;
        // Taking the result modulo 33 gives widths from 0 to 32, both ends included.
        uint32_t width = (seed >> 8) % 33;
        seed = seed * 1664525u + 1013904223u;
        // For width 32 the mask would need a shift by 32, so the whole seed is used instead.
        uint32_t value = width == 32 ? seed : seed & ((1u << width) - 1);
        fields.push_back({value, width});
    }
    CByteBuffer buffer(64);
    CBitWriter writer(buffer);
    for (const Field& field : fields) {
        // Setting every bit above the width means the round trip only passes if the writer masks
        // them out.
        writer.WriteBits(field.value | BitsAbove(field.width), field.width);
    }
    ASSERT_FALSE(writer.Failed());
    // Used is the bit position rounded up to whole bytes.
    EXPECT_EQ(buffer.Used(), (writer.Position() + 7) / 8);
    CBitReader reader(buffer.Data(), buffer.Used());
    for (size_t i = 0; i < fields.size(); ++i) {
        ASSERT_EQ(reader.ReadBits(fields[i].width), fields[i].value) << i;
    }
    EXPECT_FALSE(reader.Failed());
    // Fewer than 8 bits left means only padding in the last byte remains.
    EXPECT_LT(reader.BitsLeft(), 8u);
}

TEST(BitStream, FieldsLandOnTheSameBitsAsWrittenOneByOne)
{
    // Fields are moved through eight-byte words inside the block and a byte at a time at
    // its end; both must put bit k of a field at stream bit p + k, which a plain list of
    // bits spells out.
    std::vector<bool> expected;
    CByteBuffer buffer(24);
    CBitWriter writer(buffer);
    uint32_t seed = 777;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1664525u + 1013904223u;
        uint32_t width = (seed >> 8) % 33;
        seed = seed * 1664525u + 1013904223u;
        // The seed is passed unmasked, and the expected list records only its low width bits.
        writer.WriteBits(seed, width);
        for (uint32_t k = 0; k < width; ++k) {
            expected.push_back(((seed >> k) & 1u) != 0);
        }
    }
    ASSERT_FALSE(writer.Failed());
    // The reference bytes put stream bit i at bit i % 8 of byte i / 8.
    std::vector<uint8_t> bytes((expected.size() + 7) / 8, 0);
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i]) {
            bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (1u << (i % 8)));
        }
    }
    EXPECT_EQ(Bytes(buffer), bytes);
    // Reading every width at every offset near the start, the middle and the end.
    for (size_t start : {size_t{0}, expected.size() / 2, expected.size() - 40}) {
        for (uint32_t offset = 0; offset < 8; ++offset) {
            for (uint32_t width = 0; width <= 32; ++width) {
                CBitReader reader(buffer.Data(), buffer.Used());
                reader.SetPosition(start + offset);
                uint32_t want = 0;
                for (uint32_t k = 0; k < width; ++k) {
                    want |= static_cast<uint32_t>(expected[start + offset + k]) << k;
                }
                ASSERT_EQ(reader.ReadBits(width), want) << start << " " << offset << " " << width;
            }
        }
    }
}

TEST(BitStream, VarUIntTakesFiveBitsPlusItsBitLength)
{
    const struct {
        uint32_t value;
        uint64_t bits;
    } cases[] = {{0, 5}, {1, 6}, {2, 7}, {3, 7}, {0x7F, 12}, {0x12345, 22}, {0x7FFFFFFF, 36}};
    for (const auto& c : cases) {
        CByteBuffer buffer(16);
        CBitWriter writer(buffer);
        writer.WriteVarUInt(c.value);
        // A trailing 1 bit shows the reader stops exactly at the varuint's last bit.
        writer.WriteBits(1, 1);
        ASSERT_FALSE(writer.Failed()) << c.value;
        EXPECT_EQ(writer.Position(), c.bits + 1) << c.value;
        CBitReader reader(buffer.Data(), buffer.Used());
        EXPECT_EQ(reader.ReadVarUInt(), c.value);
        EXPECT_EQ(reader.ReadBits(1), 1u);
        EXPECT_FALSE(reader.Failed());
    }
    CByteBuffer one(16);
    CBitWriter writer(one);
    writer.WriteVarUInt(1);
    // Width 1 fills bits 0 to 4 (00001) and the value bit sits at bit 5, giving 0x01 | 0x20 =
    // 0x21.
    EXPECT_EQ(Bytes(one), (std::vector<uint8_t>{0x21})) << "width 1 (00001), then the bit 1";

    CByteBuffer wide(16);
    CBitWriter tooWide(wide);
    // 0x80000000 has bit length 32, and five bits hold at most 31. The write fails and nothing is
    // written.
    tooWide.WriteVarUInt(0x80000000u);
    EXPECT_TRUE(tooWide.Failed()) << "a bit length of 32 does not fit the width field";
    EXPECT_EQ(wide.Used(), 0u);
}

TEST(BitStream, StringsRoundTripAndStopAtTheFirstZeroByte)
{
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    writer.WriteString("");
    EXPECT_EQ(writer.Position(), 5u) << "the empty string is 5 zero bits";
    writer.WriteString("cA");
    // All four bytes are written, including the zero byte in the middle.
    writer.WriteString("a\0bc", 4);
    writer.WriteString("after");
    ASSERT_FALSE(writer.Failed());

    CBitReader reader(buffer.Data(), buffer.Used());
    TStringBufferA<8> text;
    // The old text shows that reading an empty string replaces the content rather than appending
    // to it.
    text.Assign("old");
    reader.ReadString(text);
    EXPECT_STREQ(text.Data(), "");
    EXPECT_EQ(text.Length(), 0u);
    reader.ReadString(text);
    EXPECT_STREQ(text.Data(), "cA");
    uint64_t before = reader.Position();
    reader.ReadString(text);
    EXPECT_STREQ(text.Data(), "a");
    EXPECT_EQ(text.Length(), 1u);
    // A length of 4 needs a 3-bit field, so 5 + 3 + 4 × 8 bits are read even though the text stops
    // at the zero byte.
    EXPECT_EQ(reader.Position(), before + 5 + 3 + 32) << "all four bytes are consumed";
    CStringBufferA after;
    reader.ReadString(after);
    EXPECT_STREQ(after.Data(), "after");
    EXPECT_FALSE(reader.Failed());
}

TEST(BitStream, StringsOfEveryLengthAtEveryBitOffset)
{
    // Strings are copied whole on a byte boundary and a word at a time elsewhere.
    for (uint32_t offset = 0; offset < 8; ++offset) {
        CByteBuffer buffer(16);
        CBitWriter writer(buffer);
        // The first offset bits of 0x5A push every string off the byte boundary. At offset 0
        // nothing is written.
        writer.WriteBits(0x5A, offset);
        std::string all = "0123456789abcdefghijklmnopqrstuvwxyz";
        for (size_t length = 0; length <= all.size(); ++length) {
            writer.WriteString(all.c_str(), length);
        }
        ASSERT_FALSE(writer.Failed());
        CBitReader reader(buffer.Data(), buffer.Used());
        // Only the low offset bits of 0x5A were written, so the expected value is masked to them.
        EXPECT_EQ(reader.ReadBits(offset), 0x5Au & ((1u << offset) - 1));
        for (size_t length = 0; length <= all.size(); ++length) {
            CStringBufferA text;
            reader.ReadString(text);
            ASSERT_EQ(std::string(text.Data(), text.Length()), all.substr(0, length)) << offset;
        }
        EXPECT_FALSE(reader.Failed());
    }
}

TEST(BitStream, StringLongerThanTheStreamFailsBeforeReserving)
{
    // Width 31, length 0x7FFFFFFF, then two bytes: far too short for the length.
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    writer.WriteBits(31, 5);
    // The 36-bit header claims 0x7FFFFFFF bytes, but only 16 bits of data follow it.
    writer.WriteBits(0x7FFFFFFF, 31);
    writer.WriteBits(0x4241, 16);
    CBitReader reader(buffer.Data(), buffer.Used());
    TStringBufferA<8> text;
    text.Assign("keep");
    reader.ReadString(text);
    EXPECT_TRUE(reader.Failed());
    EXPECT_STREQ(text.Data(), "keep");
    EXPECT_LE(text.Capacity(), 8u) << "nothing was reserved";
    // The read stops after the header: position 36, the text unchanged and its capacity not grown.
    EXPECT_EQ(reader.Position(), 36u) << "no byte was read";

    // Width 2, length 3, and only 17 bits after them.
    const uint8_t shortByOne[] = {0x02 | (3 << 5), 'a', 'b', 0};
    CBitReader cut(shortByOne, 3);
    cut.ReadString(text);
    EXPECT_TRUE(cut.Failed());
    EXPECT_STREQ(text.Data(), "keep");
}

TEST(BitStream, FloatsAreTheirThirtyTwoBits)
{
    CByteBuffer buffer(16);
    CBitWriter writer(buffer);
    writer.WriteFloat(1.0f);
    writer.WriteFloat(-0.0f);
    // 1.0f is 0x3F800000 and -0.0f is 0x80000000, each stored in little-endian order.
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x80}));
    CBitReader reader(buffer.Data(), buffer.Used());
    EXPECT_EQ(Bits(reader.ReadFloat()), Bits(1.0f));
    EXPECT_EQ(Bits(reader.ReadFloat()), Bits(-0.0f));
    // The third read finds no data, so it returns a zero bit pattern and fails.
    EXPECT_EQ(Bits(reader.ReadFloat()), 0u);
    EXPECT_TRUE(reader.Failed());
}

TEST(BitWriter, BitsFromABufferLandAsWrittenOneByOne)
{
    // At every bit offset, runs of every length around the word and byte sizes: the same
    // bytes as writing each bit alone, and what follows lands after them.
    uint8_t source[300];
    // Multiplying by 37 and adding 11, taken modulo 256, gives varied bytes that are not all the
    // same.
    for (uint32_t i = 0; i < sizeof(source); ++i) {
        source[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    for (uint32_t offset = 0; offset < 8; ++offset) {
        // The counts straddle byte, 32-bit and 64-bit sizes, and reach up to the whole 2400-bit
        // source and 5 bits short of it.
        for (uint64_t count : {0, 1, 7, 8, 31, 32, 33, 63, 64, 65, 127, 128, 129, 300 * 8 - 5, 300 * 8}) {
            CByteBuffer bulk(16);
            CByteBuffer single(16);
            CBitWriter bulkWriter(bulk);
            CBitWriter singleWriter(single);
            bulkWriter.WriteBits(0x55, offset);
            singleWriter.WriteBits(0x55, offset);
            bulkWriter.WriteBitsFrom(source, count);
            for (uint64_t bit = 0; bit < count; ++bit) {
                // The reference writer takes source bits least significant first, one at a time.
                singleWriter.WriteBits((source[bit / 8] >> (bit % 8)) & 1u, 1);
            }
            // A trailing 3-bit field checks that WriteBitsFrom leaves the position exactly at its
            // end.
            bulkWriter.WriteBits(0x5, 3);
            singleWriter.WriteBits(0x5, 3);
            ASSERT_EQ(bulkWriter.Position(), singleWriter.Position()) << offset << " " << count;
            ASSERT_EQ(bulk.Used(), single.Used()) << offset << " " << count;
            EXPECT_EQ(std::memcmp(bulk.Data(), single.Data(), bulk.Used()), 0) << offset << " " << count;
        }
    }
}
