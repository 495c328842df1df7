// Fuzz target: a text file through ParseObjects against the fixed fuzz schema, and what
// parses through SaveObjects; an image that was written must carry a readable table.
#include <cstdint>
#include <cstring>

#include "data/object_writer.h"
#include "data/type_table.h"
#include "fuzz_check.h"
#include "fuzz_schema.h"
#include "text/text_parser.h"

namespace {

struct CFuzzTextWorld {
    CFuzzTextWorld()
    {
        BuildFuzzSchema(database);
        BuildBuiltinTypeMap(builtins);
    }
    CTypeDatabase database;
    CBuiltinTypeMap builtins;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzTextWorld world;
    // The command reads the file followed by a zero byte; the parser sees the text up to
    // the first zero.
    CStringBufferA text;
    text.Assign(reinterpret_cast<const char*>(data), size);

    CObjectList objects;
    CStringBufferA errors;
    if (!ParseObjects(objects, world.database, world.builtins, text.Data(), errors)) {
        FUZZ_CHECK(errors.Length() != 0);
        return 0;
    }
    FUZZ_CHECK(errors.Length() == 0);

    // The image buffer lives across runs, as the text target's text buffer does: its 16
    // MiB reservation is made once.
    static CByteBuffer image;
    if (!SaveObjects(objects, world.database, world.builtins, image)) {
        return 0;
    }
    FUZZ_CHECK(image.Used() >= 12);
    CTypeDatabase table;
    uint64_t tableSize = ReadTypeTable(table, image.Data() + 8, image.Used() - 8);
    FUZZ_CHECK(tableSize != 0 && tableSize <= image.Used() - 8);
    return 0;
}
