// Fuzz target: a text file against the fixed fuzz schema, parsed and encoded as genbin
// does it, one object at a time with and without the direct path, and as a whole with
// ParseObjects and SaveObjects: all must give the same messages, warnings and image, and
// an image must carry a readable table.
// Nothing may be lost quietly: a text that parses has every object in it parsed (an
// object written after it is reached too) and written (the image reads back as as many
// objects).
#include <cstdint>
#include <cstring>

#include "data/object_loader.h"
#include "data/object_writer.h"
#include "data/type_table.h"
#include "fuzz_check.h"
#include "fuzz_schema.h"
#include "text/direct_parser.h"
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

// genbin's loop over the text, with or without the direct path: the parser's result,
// its messages and warnings, and (when *serialized) the finished image.
EParseStep Stream(CFuzzTextWorld& world, const CStringBufferA& text, bool direct, CStringBufferA& errors,
                  CStringBufferA& warnings, CByteBuffer& image, bool* serialized)
{
    CObjectParser parser(world.database, world.builtins, text);
    CObjectFileWriter writer(world.database, world.builtins);
    CDirectObjectParser directParser(world.database, world.builtins);
    CObjectList objects;
    bool written = true;
    EParseStep parsed;
    for (;;) {
        uint32_t id = 0;
        uint32_t typeHash = 0;
        if (direct && written && directParser.Next(parser, writer, &id, &typeHash)) {
            continue;
        }
        if ((parsed = parser.Next(objects, errors)) != EParseStep::kObject) {
            break;
        }
        for (uint64_t i = 0; i < objects.Count(); ++i) {
            written = written && writer.Add(*objects[i]);
        }
        objects.Clear();
        parser.TakeWarnings(warnings);
    }
    *serialized = written && parsed == EParseStep::kEnd && writer.Finish(image);
    return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzTextWorld world;
    // The text as genbin reads a file: every byte, then a zero; a zero byte inside is an
    // error for the parser.
    CStringBufferA text;
    text.Append(reinterpret_cast<const char*>(data), size);

    // genbin's way: one object at a time, each serialized before the next is parsed,
    // first by the parser alone, then with the direct path taking the objects it can.
    // Both must give the same results, messages, warnings and image. The image buffers live
    // across runs, so that their 16 MiB reservations are made once.
    static CByteBuffer streamed;
    static CByteBuffer direct;
    CStringBufferA streamErrors;
    CStringBufferA directErrors;
    CStringBufferA streamWarnings;
    CStringBufferA directWarnings;
    bool serialized = true;
    bool directSerialized = true;
    EParseStep parsed = Stream(world, text, false, streamErrors, streamWarnings, streamed, &serialized);
    EParseStep directParsed = Stream(world, text, true, directErrors, directWarnings, direct, &directSerialized);
    FUZZ_CHECK(parsed == directParsed);
    FUZZ_CHECK(std::strcmp(streamErrors.Data(), directErrors.Data()) == 0);
    FUZZ_CHECK(std::strcmp(streamWarnings.Data(), directWarnings.Data()) == 0);
    FUZZ_CHECK(serialized == directSerialized);
    if (serialized) {
        FUZZ_CHECK(streamed.Used() == direct.Used() &&
                   std::memcmp(streamed.Data(), direct.Data(), streamed.Used()) == 0);
    }
    CObjectList objects;

    // The whole text at once, from the buffer and (when it holds no zero byte, which
    // would end it) from the zero-terminated string: the same objects, messages and image.
    CStringBufferA errors;
    bool whole = ParseObjects(objects, world.database, world.builtins, text, errors);
    FUZZ_CHECK(whole == (parsed == EParseStep::kEnd));
    FUZZ_CHECK(std::strcmp(errors.Data(), streamErrors.Data()) == 0);
    FUZZ_CHECK(whole == (errors.Length() == 0));
    if (std::memchr(data, 0, size) == nullptr) {
        CObjectList again;
        CStringBufferA againErrors;
        FUZZ_CHECK(ParseObjects(again, world.database, world.builtins, text.Data(), againErrors) == whole);
        FUZZ_CHECK(std::strcmp(errors.Data(), againErrors.Data()) == 0);
    }
    if (!whole) {
        return 0;
    }

    // The parse ended at the end of the text: an object written after it is parsed too,
    // last, with the others before it.
    {
        constexpr uint32_t kMarkerId = 1592594239u;
        CStringBufferA extended;
        extended.Append(text.Data(), text.Length());
        extended.Append("\nNode 1592594239 { }");
        CObjectList more;
        CStringBufferA moreErrors;
        FUZZ_CHECK(ParseObjects(more, world.database, world.builtins, extended, moreErrors));
        FUZZ_CHECK(more.Count() == objects.Count() + 1);
        FUZZ_CHECK(more[more.Count() - 1]->ObjectId() == kMarkerId);
    }

    static CByteBuffer image;
    bool saved = SaveObjects(objects, world.database, world.builtins, image);
    FUZZ_CHECK(saved == serialized);
    if (!saved) {
        return 0;
    }
    FUZZ_CHECK(image.Used() == streamed.Used() && std::memcmp(image.Data(), streamed.Data(), image.Used()) == 0);
    FUZZ_CHECK(image.Used() >= 12);
    CTypeDatabase table;
    uint64_t tableSize = ReadTypeTable(table, image.Data() + 8, image.Used() - 8);
    FUZZ_CHECK(tableSize != 0 && tableSize <= image.Used() - 8);
    // Every object reached the image: it reads back as as many objects.
    CBitReader reader(image.Data() + 8 + tableSize, image.Used() - 8 - tableSize);
    CObjectList back;
    FUZZ_CHECK(LoadObjects(back, table, world.builtins, reader));
    FUZZ_CHECK(back.Count() == objects.Count());
    return 0;
}
