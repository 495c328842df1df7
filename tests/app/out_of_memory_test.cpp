// Every command when memory runs out at any point of its run: it either succeeds with the
// output it gives with all the memory it wants, or prints its failure line, returns the
// failure status and leaves no output behind; it never ends the process.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "base/memory.h"
#include "data/type_library.h"
#include "format/type_hashes.h"
#include "platform/platform.h"
#include "file_support.h"
#include "support.h"

namespace {

struct CRun {
    int status;
    std::string out;
};

// One command as the tool runs it, with its standard output; at most `allowed` blocks
// are handed out during the run.
CRun RunCommand(const std::vector<std::string>& words, const std::string& exeFolder, uint64_t allowed)
{
    std::vector<std::string> arguments = {"VLMBinTool"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    fflush(stdout);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = 0;
    {
        CAllocationLimitScope limit(allowed);
        status = Dispatch(static_cast<int>(arguments.size()), argv.data(), exeFolder.c_str());
    }
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return CRun{status, out};
}

// A library of two types: a crate (a name, a health, an array of tags, a pointer and a
// position; its name and the position's longer than a name's own storage) and cLoot (a
// label and a count).
std::string MakeLibrary()
{
    CTypeDatabase database;
    CCompositeType* loot = database.CreateTypeIfAbsent("cLoot", 2);
    AddField(loot, "Label", kHashCString);
    AddField(loot, "Count", kHashCInt);
    CCompositeType* crate = database.CreateTypeIfAbsent("cCrateWithANameLongerThanItsOwnStorage", 1);
    AddField(crate, "Name", kHashCString);
    AddField(crate, "Health", kHashCShort);
    AddField(crate, "Tags", kHashCHash, kUnboundedCount);
    AddField(crate, "Loot", kHashCPointer);
    AddField(crate, "PositionInTheWorldFromItsOwnOrigin", kHashCVector3);
    CByteBuffer image;
    EXPECT_TRUE(WriteTypeLibrary(database, image));
    return std::string(reinterpret_cast<const char*>(image.Data()), image.Used());
}

const char kText[] =
    "cCrateWithANameLongerThanItsOwnStorage 'First crate' {\r\n"
    "\tName = \"A crate with a long name, so that its text leaves a short buffer\"\r\n"
    "\tHealth = \"750\"\r\n"
    "\tTags = [\r\n\t\t\"1\"\r\n\t\t\"2\"\r\n\t\t\"3\"\r\n\t]\r\n"
    "\tLoot = cLoot 7 { Label = \"medkit\" Count = \"2\" }\r\n"
    "\tPositionInTheWorldFromItsOwnOrigin = \"1.5,-2.25,100\"\r\n"
    "}\r\n"
    "cCrateWithANameLongerThanItsOwnStorage 8 {\r\n"
    "\tName = \"\"\r\n"
    "\tHealth = \"-1\"\r\n"
    "\tTags = [\r\n\t]\r\n"
    "\tLoot = \"@0\"\r\n"
    "\tPositionInTheWorldFromItsOwnOrigin = \"0,0,0\"\r\n"
    "}\r\n";

class OutOfMemory : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("vlm_out_of_memory_" + std::to_string(platform::CurrentThreadId()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "game" / "level");
        WriteAll(folder_ / "VLM.tl", MakeLibrary());
        WriteAll(folder_ / "crates.txt", kText);
        // The object file and a dictionary, made by the tool itself.
        ASSERT_EQ(RunCommand({"genbin", Path("crates.txt"), Path("game/level/crates.bin")}, Exe(), kNoAllocationLimit)
                      .status,
                  kExitSuccess);
        WriteAll(folder_ / "Hash.txt", "First crate\r\ncLoot\r\n");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Path(const char* name) const { return Utf8(folder_ / name); }
    std::string Exe() const { return Utf8(folder_); }

    // Runs the command with ever more blocks allowed, from none, until it succeeds; each
    // run before must fail cleanly.
    void Sweep(const std::vector<std::string>& words, const char* output)
    {
        const std::filesystem::path target = folder_ / output;
        std::filesystem::remove(target);
        CRun whole = RunCommand(words, Exe(), kNoAllocationLimit);
        ASSERT_EQ(whole.status, kExitSuccess) << whole.out;
        const std::string expected = ReadAll(target);
        ASSERT_FALSE(expected.empty());
        for (uint64_t allowed = 0;; ++allowed) {
            std::filesystem::remove(target);
            CRun run = RunCommand(words, Exe(), allowed);
            if (run.status == kExitSuccess) {
                EXPECT_EQ(run.out, whole.out) << allowed;
                EXPECT_EQ(ReadAll(target), expected) << allowed << " blocks: the same output";
                EXPECT_GT(allowed, 0u);
                break;
            }
            ASSERT_EQ(run.status, kExitFailure) << allowed << " blocks: " << run.out;
            EXPECT_EQ(run.out.rfind("Failed", 0), 0u) << allowed << " blocks: " << run.out;
            EXPECT_FALSE(std::filesystem::exists(target)) << allowed << " blocks: no output";
            ASSERT_LT(allowed, 100000u) << "the command never succeeded";
        }
    }

    std::filesystem::path folder_;
};

TEST_F(OutOfMemory, GenTextFailsCleanly)
{
    Sweep({"gentext", Path("game/level/crates.bin"), Path("crates_out.txt")}, "crates_out.txt");
}

TEST_F(OutOfMemory, GenBinFailsCleanly)
{
    Sweep({"genbin", Path("crates.txt"), Path("crates_out.bin")}, "crates_out.bin");
}

TEST_F(OutOfMemory, DumpTypesFailsCleanly)
{
    Sweep({"dumptypes", Path("VLM.tl"), Path("types.txt")}, "types.txt");
}

TEST_F(OutOfMemory, BuildTypelibFailsCleanly)
{
    Sweep({"buildtlib", Path("game"), Path("built.tl")}, "built.tl");
}

}  // namespace
