// vlm_benchgen: writes the benchmark's data sets. "records" writes the same records as an
// object file, as its text form and as protobuf binary (with the schema and the type
// library beside them);
// "game" writes a synthetic game folder for buildtlib; "selftest" checks the encoders
// against small known images.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_record.h"
#include "bit_sink.h"
#include "game_folder.h"
#include "rng.h"
#include "type_model.h"

namespace {

// Printed to stderr, with exit code 2, on any parse or argument error.
const char kUsage[] =
    "usage: vlm_benchgen records OUT.bin [--mb N | --count N] [--seed S]\n"
    "                            [--ids scrambled|sequential|colliding]\n"
    "                            [--pb OUT.pb] [--proto OUT.proto] [--tl VLM.tl] [--txt OUT.txt]\n"
    "       vlm_benchgen game FOLDER [--files N] [--seed S]\n"
    "       vlm_benchgen selftest\n";

// megabytes and count stay 0 when not given; RunRecords requires exactly one of them to be set.
struct COptions {
    std::vector<std::string> positional;
    uint64_t megabytes = 0;
    uint64_t count = 0;
    uint64_t seed = 1;
    uint32_t files = 3000;
    EBenchIds ids = EBenchIds::kScrambled;
    std::string pb, proto, tl, txt;
};

// Only a whole decimal string is accepted: empty text or trailing characters make it fail.
bool ParseNumber(const char* text, uint64_t* value)
{
    char* end = nullptr;
    *value = std::strtoull(text, &end, 10);
    return end != text && *end == 0;
}

bool ParseOptions(int argc, char** argv, COptions& options)
{
    // Parsing starts at 2 because argv[1] is the command. Options of every command are accepted
    // here, whichever command runs.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        uint64_t number = 0;
        // An option with a missing or non-numeric value matches no branch, falls to the final
        // else, and fails the whole parse.
        if (arg == "--mb" && hasValue && ParseNumber(argv[i + 1], &number)) {
            options.megabytes = number;
        } else if (arg == "--count" && hasValue && ParseNumber(argv[i + 1], &number)) {
            options.count = number;
        } else if (arg == "--seed" && hasValue && ParseNumber(argv[i + 1], &number)) {
            options.seed = number;
        } else if (arg == "--files" && hasValue && ParseNumber(argv[i + 1], &number) && number < 10000000) {
            options.files = static_cast<uint32_t>(number);
        } else if (arg == "--ids" && hasValue) {
            const std::string scheme = argv[i + 1];
            if (scheme == "scrambled") {
                options.ids = EBenchIds::kScrambled;
            } else if (scheme == "sequential") {
                options.ids = EBenchIds::kSequential;
            } else if (scheme == "colliding") {
                options.ids = EBenchIds::kColliding;
            } else {
                return false;
            }
        } else if (arg == "--pb" && hasValue) {
            options.pb = argv[i + 1];
        } else if (arg == "--proto" && hasValue) {
            options.proto = argv[i + 1];
        } else if (arg == "--txt" && hasValue) {
            options.txt = argv[i + 1];
        } else if (arg == "--tl" && hasValue) {
            options.tl = argv[i + 1];
        } else if (arg.rfind("--", 0) != 0) {
            options.positional.push_back(arg);
            continue;
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

bool WriteWhole(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

int RunRecords(const COptions& options)
{
    // One output path is required, together with exactly one of --mb and --count. Both zero or
    // both set prints the usage and exits with 2.
    if (options.positional.size() != 1 || (options.megabytes == 0) == (options.count == 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& binPath = options.positional[0];
    FILE* bin = std::fopen(binPath.c_str(), "wb");
    FILE* pb = options.pb.empty() ? nullptr : std::fopen(options.pb.c_str(), "wb");
    FILE* txt = options.txt.empty() ? nullptr : std::fopen(options.txt.c_str(), "wb");
    if (bin == nullptr || (!options.pb.empty() && pb == nullptr) || (!options.txt.empty() && txt == nullptr)) {
        std::fprintf(stderr, "vlm_benchgen: cannot create the output files\n");
        return 1;
    }

    const std::vector<CTypeModel>& types = BenchRecordTypes();
    // Record first, then Inner, as BenchRecordTypes lists them.
    const std::vector<const CTypeModel*> table = {&types[0], &types[1]};
    CBitSink sink(bin);
    WriteObjectFileHeader(sink);
    WriteTypeTable(sink, table);

    // Megabytes here are decimal and include the header and table. For example, --mb 2 stops once
    // the sink passes 16,000,000 bits.
    const uint64_t targetBits = options.megabytes * 8 * 1000000;
    CRng rng(options.seed);
    CBenchRecord record;
    std::vector<uint8_t> messages;
    std::string text;
    uint64_t pbBytes = 0;
    uint64_t textBytes = 0;
    bool ok = true;
    uint64_t index = 0;
    // In size mode the check runs before each record, so the last record takes the file past the
    // target. In either mode, index ends as the number of records written.
    for (; options.count != 0 ? index < options.count : sink.BitPosition() < targetBits; ++index) {
        MakeBenchRecord(rng, index, record, options.ids);
        WriteBenchObject(sink, record);
        if (pb != nullptr) {
            AppendBenchMessage(messages, record);
            // The protobuf and text buffers are written out in pieces of at least 4 MiB to bound
            // memory, like the sink's own flushing.
            if (messages.size() >= (4u << 20)) {
                ok = ok && std::fwrite(messages.data(), 1, messages.size(), pb) == messages.size();
                pbBytes += messages.size();
                messages.clear();
            }
        }
        if (txt != nullptr) {
            AppendBenchText(text, record);
            if (text.size() >= (4u << 20)) {
                ok = ok && std::fwrite(text.data(), 1, text.size(), txt) == text.size();
                textBytes += text.size();
                text.clear();
            }
        }
        ok = ok && sink.FlushIfLarge();
    }
    // sink.Finish() sits left of && so it still runs after an earlier failure. Its padding is
    // counted in the BitPosition read next.
    ok = sink.Finish() && ok;
    const uint64_t binBytes = sink.BitPosition() / 8;
    // fclose comes first in the expression so the file is closed even when ok is already false.
    ok = std::fclose(bin) == 0 && ok;
    if (pb != nullptr) {
        // Writes whatever remains below the 4 MiB threshold.
        ok = ok && std::fwrite(messages.data(), 1, messages.size(), pb) == messages.size();
        pbBytes += messages.size();
        ok = std::fclose(pb) == 0 && ok;
    }
    if (txt != nullptr) {
        ok = ok && std::fwrite(text.data(), 1, text.size(), txt) == text.size();
        textBytes += text.size();
        ok = std::fclose(txt) == 0 && ok;
    }
    if (!options.proto.empty()) {
        ok = ok && WriteWhole(options.proto, kBenchProto, std::strlen(kBenchProto));
    }
    if (!options.tl.empty()) {
        // The library is built from the same two-type table as the object file's header.
        const std::vector<uint8_t> library = TypeLibraryImage(table);
        ok = ok && WriteWhole(options.tl, library.data(), library.size());
    }
    if (!ok) {
        std::fprintf(stderr, "vlm_benchgen: writing failed\n");
        return 1;
    }
    std::printf("records %llu bin_bytes %llu pb_bytes %llu text_bytes %llu\n", static_cast<unsigned long long>(index),
                static_cast<unsigned long long>(binBytes), static_cast<unsigned long long>(pbBytes),
                static_cast<unsigned long long>(textBytes));
    return 0;
}

int RunGame(const COptions& options)
{
    if (options.positional.size() != 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    CGameFolderOptions game;
    game.root = options.positional[0];
    game.files = options.files;
    game.seed = options.seed;
    CGameFolderStats stats;
    if (!WriteGameFolder(game, stats)) {
        std::fprintf(stderr, "vlm_benchgen: cannot write the game folder\n");
        return 1;
    }
    std::printf("bin_files %u other_files %u bin_bytes %llu pool_types %u redefined_types %u\n", stats.binFiles,
                stats.otherFiles, static_cast<unsigned long long>(stats.binBytes), stats.poolTypes,
                stats.redefinedTypes);
    return 0;
}

// The message is printed and the condition returned. Callers put Expect left of && ok, so every
// check runs and reports even after one has failed.
bool Expect(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "selftest: %s\n", what);
    }
    return condition;
}

// A table with one type cA holding one raw cInt x, and a file with one such object (ID 7,
// x = 5): images worked out by hand, bit by bit.
int RunSelfTest()
{
    // Fixed hashes of builtin names and of a single byte above 0x7F.
    bool ok = Expect(NameHash("cInt") == 0x2283412Cu, "hash of cInt");
    ok = Expect(NameHash("cPointer") == 0xADE538BAu, "hash of cPointer") && ok;
    ok = Expect(NameHash(std::string(1, '\xE9')) == 0xFFFFFFE9u, "hash of a high byte") && ok;

    CTypeModel a = MakeType("cA", 0);
    a.fields.push_back(MakeField("x", "cInt"));
    const std::vector<const CTypeModel*> table = {&a};
    CBitSink sink;
    WriteObjectFileHeader(sink);
    WriteTypeTable(sink, table);
    sink.WriteBits(a.nameHash, 32);
    sink.WriteBits(7, 32);
    sink.WriteBits(5, 32);
    sink.Finish();
    // The whole image, length included, is compared byte for byte after Finish.
    const uint8_t expected[50] = {0x00, 0x00, 0x00, 0x00, 0x76, 0x30, 0x30, 0x32, 0x01, 0x00, 0x00, 0x00, 0xC2,
                                  0xB1, 0x20, 0x4F, 0x8C, 0x31, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00,
                                  0x80, 0x10, 0x0F, 0x0F, 0x00, 0x00, 0x80, 0x25, 0x68, 0x50, 0x04, 0x00, 0x9E,
                                  0x18, 0x63, 0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    ok = Expect(
             sink.Bytes().size() == sizeof expected && std::memcmp(sink.Bytes().data(), expected, sizeof expected) == 0,
             "object file image") &&
         ok;

    // Writing (5, 3 bits) and then (3, 5 bits) gives the single byte 0x1D.
    CBitSink small;
    // 5 fills bits 0 to 2 as 101. 3 shifted left by 3 gives 0x18, and 0x18 | 0x05 = 0x1D,
    // completing the byte without Finish.
    small.WriteBits(5, 3);
    small.WriteBits(3, 5);
    ok = Expect(small.Bytes().size() == 1 && small.Bytes()[0] == 0x1D, "bit order") && ok;

    // A library of no types holds the two supplementary ones.
    const std::vector<uint8_t> library = TypeLibraryImage({});
    // Checks only the size and the first eight bytes of the library.
    ok = Expect(library.size() > 8 && std::memcmp(library.data(), "BILT\x02\x00\x00\x00", 8) == 0,
                "type library image") &&
         ok;
    std::puts(ok ? "selftest passed" : "selftest FAILED");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    COptions options;
    // With no command the usage is printed. Options are parsed before the command is known.
    if (argc < 2 || !ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "records") {
        return RunRecords(options);
    }
    if (command == "game") {
        return RunGame(options);
    }
    if (command == "selftest") {
        return RunSelfTest();
    }
    // Unknown commands print the usage and exit with 2, as parse errors do.
    std::fputs(kUsage, stderr);
    return 2;
}
