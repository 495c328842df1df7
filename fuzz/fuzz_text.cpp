// Fuzz target: a text file against the fixed fuzz schema, parsed and encoded as genbin
// does it, one object at a time with and without the direct path, on one thread and on
// three, and as a whole with ParseObjects and SaveObjects: all must give the same
// messages, warnings and image, and an image must carry a readable table.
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
#include "text/text_parser.h"
#include "text/text_to_objects.h"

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

// What genbin's loop made of a text: the parser's result, its messages and warnings, and
// (when serialized) the finished image.
struct CStreamed {
    explicit CStreamed(CByteBuffer& buffer) : image(buffer) {}
    EParseStep parsed = EParseStep::kEnd;
    CStringBufferA errors;
    CStringBufferA warnings;
    bool serialized = true;
    CByteBuffer& image;
};

// genbin's loop over the text, with or without the direct path, on jobs threads reading
// parts of about partSize bytes.
void Stream(CFuzzTextWorld& world, const CStringBufferA& text, bool direct, CStreamed& out, unsigned jobs = 1,
            uint64_t partSize = 1)
{
    CObjectFileWriter writer(world.database, world.builtins);
    CTextToObjects conversion(world.database, world.builtins, text, writer, direct);
    out.parsed = conversion.Run(jobs, partSize);
    out.errors.Assign(conversion.ParseMessage().Data());
    out.warnings.Assign(conversion.Warnings().Data());
    out.serialized = conversion.Serialized() && out.parsed == EParseStep::kEnd && writer.Finish(out.image);
}

// The same results, messages, warnings and image.
void CheckSame(const CStreamed& a, const CStreamed& b)
{
    FUZZ_CHECK(a.parsed == b.parsed);
    FUZZ_CHECK(std::strcmp(a.errors.Data(), b.errors.Data()) == 0);
    FUZZ_CHECK(std::strcmp(a.warnings.Data(), b.warnings.Data()) == 0);
    FUZZ_CHECK(a.serialized == b.serialized);
    if (a.serialized) {
        FUZZ_CHECK(a.image.Used() == b.image.Used() &&
                   std::memcmp(a.image.Data(), b.image.Data(), a.image.Used()) == 0);
    }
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
    // first by the parser alone, then with the direct path taking the objects it can, then
    // on three threads with the text cut into parts of a third of it. All must give the
    // same results, messages, warnings and image. The image buffers live across runs, so
    // that their 16 MiB reservations are made once.
    static CByteBuffer streamedImage;
    static CByteBuffer directImage;
    static CByteBuffer threadedImage;
    CStreamed streamed(streamedImage);
    CStreamed direct(directImage);
    CStreamed threaded(threadedImage);
    Stream(world, text, false, streamed);
    Stream(world, text, true, direct);
    Stream(world, text, true, threaded, 3, size / 3 + 1);
    CheckSame(streamed, direct);
    CheckSame(streamed, threaded);
    const EParseStep parsed = streamed.parsed;
    const bool serialized = streamed.serialized;
    CObjectList objects;

    // The whole text at once, from the buffer and (when it holds no zero byte, which
    // would end it) from the zero-terminated string: the same objects, messages and image.
    CStringBufferA errors;
    bool whole = ParseObjects(objects, world.database, world.builtins, text, errors);
    FUZZ_CHECK(whole == (parsed == EParseStep::kEnd));
    FUZZ_CHECK(std::strcmp(errors.Data(), streamed.errors.Data()) == 0);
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
    FUZZ_CHECK(image.Used() == streamedImage.Used() &&
               std::memcmp(image.Data(), streamedImage.Data(), image.Used()) == 0);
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
