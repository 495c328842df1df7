// A helper of the end-to-end tests, not part of the tool: reads an object file as gentext
// does (the header, the type table, then every object, keeping nothing) and prints why it
// is refused, so that the catalogue of malformed files can check that each one is refused
// for the reason it was made for, behind the one line the user sees.
//   vlm_refusal FILE   prints "header", "table: <reason>", "objects: <reason>" or "ok"
#include <cstdio>
#include <vector>

#include "data/object_file.h"
#include "data/object_loader.h"
#include "data/type_table.h"
#include "types/builtin_type.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vlm_refusal FILE\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "vlm_refusal: cannot open %s\n", argv[1]);
        return 2;
    }
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
    }
    std::fclose(file);

    if (!HasObjectFileHeader(bytes.data(), bytes.size())) {
        std::printf("header\n");
        return 0;
    }
    CTypeDatabase database;
    ETableFailure tableFailure = ETableFailure::kNone;
    uint64_t available = bytes.size() - kObjectFileHeaderSize;
    uint64_t tableSize = ReadTypeTable(database, bytes.data() + kObjectFileHeaderSize, available, &tableFailure);
    if (tableSize == 0) {
        std::printf("table: %s\n", TableFailureName(tableFailure));
        return 0;
    }
    CBuiltinTypeMap builtins;
    BuildBuiltinTypeMap(builtins);
    CBitReader reader(bytes.data() + kObjectFileHeaderSize + tableSize, available - tableSize);
    CObjectReader objects(database, builtins, reader);
    uint32_t id = 0;
    uint32_t type = 0;
    while (objects.Skip(&id, &type)) {
    }
    if (objects.Failed()) {
        std::printf("objects: %s\n", LoadFailureName(objects.Failure()));
        return 0;
    }
    std::printf("ok\n");
    return 0;
}
