// The type listing: one line per type, one per field with every property.
#include "text/type_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "names/name_hash.h"
#include "format/type_hashes.h"
#include "support.h"

namespace {

std::string Hex(uint32_t value)
{
    // Sixteen bytes hold "0x", eight hex digits and the NUL. The result matches the dump's form,
    // with uppercase digits and zero padding.
    char text[16];
    snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

}  // namespace

TEST(TypeDump, ListsTypesAndFieldsWithTheirProperties)
{
    CTypeDatabase database;
    // The second argument is the signature the dump prints in hex.
    CCompositeType* inner = database.CreateTypeIfAbsent("cInner", 0x11);
    // AddField is called here both by reference and by pointer. The expected text reads its last
    // two arguments as the count and the encoding: a count of 0 prints as single, 4 as array[4]
    // and kUnboundedCount as array.
    AddField(*inner, "Enabled", kHashCBool, 0, 0);
    CCompositeType* outer = database.CreateTypeIfAbsent("cOuter", 0xDEADBEEF);
    CFieldDesc* level = AddField(outer, "Level", kHashCByte, 4, 1);
    level->intRange = {0, 200, 1};
    level->isUnsigned = true;
    CFieldDesc* speed = AddField(outer, "Speed", kHashCFloat, kUnboundedCount, 2);
    speed->floatRange = {-5500.0f, 5500.0f, 0.1f};
    // A field type that names a type in the database is printed by that type's name.
    AddField(*outer, "Items", NameHash("cInner"), kUnboundedCount, 0);
    // A type hash that is neither a builtin nor in the database is printed as hex.
    AddField(*outer, "Odd", 0x12345678, 0, 7);

    const CBuiltinTypeMap& builtinTypes = TestTypeMap();
    CStringBufferA out;
    DumpTypes(database, builtinTypes, out);
    // Types are separated by a blank line and fields are indented with a tab. range and step
    // appear only on fields that set one, and float bounds are printed without trailing zeros
    // (-5500, 0.1).
    const std::string expected = "cInner hash=" + Hex(NameHash("cInner")) +
                                 " signature=0x00000011 fields=1\r\n"
                                 "\tEnabled hash=" +
                                 Hex(NameHash("Enabled")) +
                                 " type=cBool single encoding=0\r\n"
                                 "\r\n"
                                 "cOuter hash=" +
                                 Hex(NameHash("cOuter")) +
                                 " signature=0xDEADBEEF fields=4\r\n"
                                 "\tLevel hash=" +
                                 Hex(NameHash("Level")) +
                                 " type=cByte array[4] encoding=1 range=0..200 step=1 unsigned\r\n"
                                 "\tSpeed hash=" +
                                 Hex(NameHash("Speed")) +
                                 " type=cFloat array encoding=2 range=-5500..5500 step=0.1\r\n"
                                 "\tItems hash=" +
                                 Hex(NameHash("Items")) +
                                 " type=cInner array encoding=0\r\n"
                                 "\tOdd hash=" +
                                 Hex(NameHash("Odd")) + " type=0x12345678 single encoding=7\r\n";
    EXPECT_EQ(std::string(out.Data()), expected);
}
