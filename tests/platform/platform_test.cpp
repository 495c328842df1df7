// The platform layer as the tool uses it: folder listings, folder identities and the
// executable's own path, the same on every system.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One entry as ListFolder reports it, copied out of the callback. Ordering by name alone lets List
// sort the entries, so tests can index them by position whatever order the system returns them in.
struct Listed {
    std::string name;
    bool isDirectory;
    bool isLink;
    bool operator<(const Listed& other) const { return name < other.name; }
};

// Callback handed to ListFolder. The context is the vector that List passes, and each reported
// entry is appended to it as a copy of its name and both flags.
void Collect(void* context, const platform::FolderEntry& entry)
{
    static_cast<std::vector<Listed>*>(context)->push_back({entry.name, entry.isDirectory, entry.isLink});
}

// *ok receives ListFolder's result; the collected entries are sorted whether or not it succeeded.
std::vector<Listed> List(const std::string& folder, bool* ok)
{
    std::vector<Listed> entries;
    *ok = platform::ListFolder(folder.c_str(), Collect, &entries);
    // Listed::operator< compares names as strings, so "B.BIN" sorts before "a.bin": 'B' is 66 and
    // 'a' is 97.
    std::sort(entries.begin(), entries.end());
    return entries;
}

fs::path TempFolder(const char* name)
{
    // The thread id in the name keeps this folder apart from one made on another thread with the
    // same name argument.
    auto folder = fs::temp_directory_path() /
                  ("vlm_platform_" + std::string(name) + "_" + std::to_string(platform::CurrentThreadId()));
    // Removing first clears anything an earlier run left under the same name, so every listing
    // starts from a known set of entries.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

}  // namespace

TEST(Platform, ListFolderGivesEveryEntryWithItsKind)
{
    auto root = TempFolder("list");
    fs::create_directories(root / "sub" / "deeper");
    std::ofstream(root / "a.bin") << "x";
    std::ofstream(root / "B.BIN") << "y";
    std::ofstream(root / "sub" / "c.bin") << "z";
    // Paths in the loop are built from this single-character string rather than through fs::path.
    const std::string sep(1, platform::PathSeparator());
    // With and without a separator at the end, and with the other separator.
    for (const std::string& folder : {root.string(), root.string() + sep, root.string() + "/"}) {
        bool ok = false;
        std::vector<Listed> entries = List(folder, &ok);
        ASSERT_TRUE(ok) << folder;
        ASSERT_EQ(entries.size(), 3u) << folder << ": no \".\" or \"..\"";
        EXPECT_EQ(entries[0].name, "B.BIN");
        EXPECT_EQ(entries[1].name, "a.bin");
        EXPECT_EQ(entries[2].name, "sub");
        EXPECT_FALSE(entries[0].isDirectory);
        EXPECT_FALSE(entries[1].isDirectory);
        EXPECT_TRUE(entries[2].isDirectory);
        EXPECT_FALSE(entries[2].isLink);
    }
    // ok starts true, so the next check shows that listing an empty folder reports success. The
    // two checks after it show that failures turn it false.
    bool ok = true;
    EXPECT_TRUE(List((root / "sub" / "deeper").string(), &ok).empty());
    EXPECT_TRUE(ok) << "an empty folder lists";
    List((root / "missing").string(), &ok);
    EXPECT_FALSE(ok);
    List((root / "a.bin").string(), &ok);
    EXPECT_FALSE(ok) << "a file is no folder";
    fs::remove_all(root);
}

TEST(Platform, FolderIdentityFollowsTheFolderNotThePath)
{
    auto root = TempFolder("identity");
    fs::create_directories(root / "one");
    fs::create_directories(root / "two");
    const std::string sep(1, platform::PathSeparator());
    // An identity is two 64-bit words, compared word by word below.
    uint64_t one[2] = {};
    uint64_t again[2] = {};
    uint64_t two[2] = {};
    ASSERT_TRUE(platform::GetFolderIdentity((root / "one").string().c_str(), one));
    // This path goes down into "two", back up with "..", and ends in a separator. An equal
    // identity shows that the folder is resolved, not the text of the path.
    ASSERT_TRUE(
        platform::GetFolderIdentity((root.string() + sep + "two" + sep + ".." + sep + "one" + sep).c_str(), again));
    ASSERT_TRUE(platform::GetFolderIdentity((root / "two").string().c_str(), two));
    EXPECT_EQ(one[0], again[0]);
    EXPECT_EQ(one[1], again[1]);
    // Two distinct folders must differ in at least one of the two words.
    EXPECT_FALSE(one[0] == two[0] && one[1] == two[1]);
    EXPECT_FALSE(platform::GetFolderIdentity((root / "three").string().c_str(), two));
    fs::remove_all(root);
}

TEST(Platform, LinkToAFolderIsListedAsALinkAndReachesTheFolder)
{
    auto root = TempFolder("link");
    fs::create_directories(root / "one");
    std::error_code error;
    // The error_code overload does not throw. Where links cannot be made, the test clears its
    // folder and is skipped.
    fs::create_directory_symlink(root / "one", root / "link", error);
    if (error) {
        fs::remove_all(root);
        GTEST_SKIP() << "no folder link can be made here: " << error.message();
    }
    bool ok = false;
    std::vector<Listed> entries = List(root.string(), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 2u);
    // "link" sorts before "one". The link reports isDirectory from its target as well as isLink.
    EXPECT_EQ(entries[0].name, "link");
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_TRUE(entries[0].isLink);
    EXPECT_FALSE(entries[1].isLink);
    uint64_t one[2] = {};
    uint64_t linked[2] = {};
    ASSERT_TRUE(platform::GetFolderIdentity((root / "one").string().c_str(), one));
    ASSERT_TRUE(platform::GetFolderIdentity((root / "link").string().c_str(), linked));
    EXPECT_EQ(one[0], linked[0]);
    EXPECT_EQ(one[1], linked[1]);
    fs::remove_all(root);
}

TEST(Platform, ExecutablePathNamesTheRunningProgram)
{
    char path[1024];
    ASSERT_TRUE(platform::GetExecutablePath(path, sizeof(path)));
    std::string name = fs::path(path).filename().string();
    // rfind at position 0 tests only for the "vlm_tests" prefix, so any suffix such as an
    // extension is accepted.
    EXPECT_EQ(name.rfind("vlm_tests", 0), 0u) << path;
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    char tiny[4];
    // Four bytes cannot hold an absolute path, so the call fails, and the buffer must still start
    // with a terminating zero.
    EXPECT_FALSE(platform::GetExecutablePath(tiny, sizeof(tiny)));
    EXPECT_EQ(tiny[0], 0) << "a path that does not fit gives an empty text";
}

TEST(Platform, LinksToFilesAndDanglingLinksAreListedAsLinksThatAreNoFolders)
{
    auto root = TempFolder("filelink");
    std::ofstream(root / "file.bin") << "x";
    std::error_code error;
    fs::create_symlink(root / "file.bin", root / "tofile", error);
    if (!error) {
        // The dangling link is tried only after the first link succeeded, so error holds whichever
        // failure came first.
        fs::create_symlink(root / "missing", root / "dangling", error);
    }
    if (error) {
        fs::remove_all(root);
        GTEST_SKIP() << "no file link can be made here: " << error.message();
    }
    bool ok = false;
    std::vector<Listed> entries = List(root.string(), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 3u);
    // Sorted order is "dangling", "file.bin", "tofile". A link to a file, or to nothing, is a link
    // but no directory.
    EXPECT_EQ(entries[0].name, "dangling");
    EXPECT_TRUE(entries[0].isLink);
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, "file.bin");
    EXPECT_FALSE(entries[1].isLink);
    EXPECT_EQ(entries[2].name, "tofile");
    EXPECT_TRUE(entries[2].isLink);
    EXPECT_FALSE(entries[2].isDirectory);
    fs::remove_all(root);
}

TEST(Platform, OpeningForReadingGivesTheSize)
{
    auto root = TempFolder("open");
    std::ofstream(root / "five.bin") << "12345";
    uint64_t size = 0;
    platform::FileHandle file = platform::OpenForReading((root / "five.bin").string().c_str(), &size);
    ASSERT_NE(file, platform::kInvalidFile);
    EXPECT_EQ(size, 5u);
    // The buffer is zeroed and larger than the five bytes read, and done must report exactly five.
    char bytes[8] = {};
    uint64_t done = 0;
    EXPECT_TRUE(platform::ReadWhole(file, bytes, 5, &done));
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(std::string(bytes, 5), "12345");
    platform::CloseFile(file);
    EXPECT_EQ(platform::OpenForReading((root / "missing.bin").string().c_str(), &size), platform::kInvalidFile);
    // Opening a folder must fail like a missing file, returning kInvalidFile.
    EXPECT_EQ(platform::OpenForReading(root.string().c_str(), &size), platform::kInvalidFile) << "a folder is no file";
    fs::remove_all(root);
}
