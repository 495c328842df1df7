// The dictionary files beside the executable: each optional, each loaded on its own.
#include "app/name_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "names/name_hash.h"

namespace {

// A name source that knows no names, so any name the tests find comes from the dictionary files.
struct NoSource : CNameSource {
    const char* TypeName(uint32_t) const override { return nullptr; }
    const char* ObjectTypeName(uint32_t) const override { return nullptr; }
};

// An empty folder named for the test under the system's temporary folder, cleared of anything an
// earlier run left.
std::filesystem::path Folder(const char* name)
{
    auto folder = std::filesystem::temp_directory_path() / ("vlm_name_files_" + std::string(name));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void Write(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream writes the bytes unchanged in binary mode. It is closed at the end of
    // the statement, before any load reads the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(LoadNameDictionary, EachFileIsOptional)
{
    NoSource source;
    auto folder = Folder("none");
    {
        NameDictionary dictionary;
        LoadNameDictionary(dictionary, folder.string().c_str());
        CNameScope names(dictionary, source);
        // With no dictionary files, the scope installs no lookup, and the current lookup function
        // stays null.
        EXPECT_FALSE(names.IsInstalled());
        EXPECT_EQ(CurrentNameLookup().function, nullptr);
    }
    // A malformed ids table (N = 1 in 4 bytes) beside a valid en table and a name list.
    Write(folder / "zuz_stringtable_ids.cvs", std::string("\x01\x00\x00\x00", 4));
    Write(folder / "zuz_stringtable_en.cvs", std::string("\x01\x00\x00\x00\x05\x00\x00\x00\x0C\x00\x00\x00hi\x00", 15));
    // The name list ends in "\r\n", and the lookup below still finds "Name" itself.
    Write(folder / "Hash.txt", "Name\r\n");
    {
        NameDictionary dictionary;
        LoadNameDictionary(dictionary, folder.string().c_str());
        CNameScope names(dictionary, source);
        EXPECT_TRUE(names.IsInstalled());
        EXPECT_STREQ(LookupNameFor(NameHash("Name"), NameHash("cHash")), "Name");
        EXPECT_STREQ(LookupNameFor(5, kLookupText), "hi");
        EXPECT_EQ(LookupNameFor(5, NameHash("cTextID")), nullptr);
    }
    // Once the scope has ended, no lookup remains installed.
    EXPECT_EQ(CurrentNameLookup().function, nullptr);
    // A malformed table alone installs nothing.
    std::filesystem::remove(folder / "Hash.txt");
    std::filesystem::remove(folder / "zuz_stringtable_en.cvs");
    {
        NameDictionary dictionary;
        LoadNameDictionary(dictionary, folder.string().c_str());
        // Only the malformed ids table is left, and it gives no names at all.
        EXPECT_FALSE(dictionary.HasNames());
    }
    std::filesystem::remove_all(folder);
}
