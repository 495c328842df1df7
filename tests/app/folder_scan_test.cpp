// The game-folder scan: which paths it finds, and in which order.
#include "app/folder_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

fs::path TempFolder(const char* name)
{
    auto folder = fs::temp_directory_path() / ("vlm_folder_scan_" + std::string(name));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "x";
}

std::vector<std::string> Scan(const std::string& folder)
{
    BinFileList list;
    ScanBinFiles(list, folder.c_str());
    EXPECT_EQ(list.cursor, 0u);
    std::vector<std::string> paths;
    while (const char* path = list.Next()) {
        paths.push_back(path);
    }
    EXPECT_EQ(list.Next(), nullptr);
    return paths;
}

// The scan writes the platform's separator after each folder name it adds.
std::string Sep()
{
    return std::string(1, platform::PathSeparator());
}

}  // namespace

TEST(CompareScanNames, AsciiUpperCasedThenBytes)
{
    // Upper-casing puts "_" (0x5F) after every letter and "[" between "Z" and "_";
    // folding to lower case would put "_" before the letters.
    const char* ordered[] = {"1.bin", "A.BIN", "a.bin", "ab.bin", "B.bin", "Z.bin", "[.bin", "_a.bin", "\xC3\xA9.bin"};
    const size_t count = sizeof(ordered) / sizeof(ordered[0]);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(CompareScanNames(ordered[i], ordered[i]), 0) << ordered[i];
        for (size_t j = i + 1; j < count; ++j) {
            EXPECT_LT(CompareScanNames(ordered[i], ordered[j]), 0) << ordered[i] << " / " << ordered[j];
            EXPECT_GT(CompareScanNames(ordered[j], ordered[i]), 0) << ordered[j] << " / " << ordered[i];
        }
    }
}

TEST(MakeScanBase, SeparatorAppendedOnlyWhenMissing)
{
    struct Case {
        const char* folder;
        std::string base;
    } cases[] = {
        {"", Sep()}, {"game", "game" + Sep()}, {"game/", "game/"}, {"game\\", "game\\"}, {"a/b", "a/b" + Sep()},
    };
    for (const Case& c : cases) {
        CStringBufferA base;
        MakeScanBase(c.folder, base);
        EXPECT_EQ(std::string(base.Data()), c.base) << c.folder;
    }
}

TEST(ScanBinFiles, DepthFirstSortedFilesBeforeFolders)
{
    fs::path root = TempFolder("tree");
    // Created out of order on purpose: the listing order must not matter.
    Touch(root / "zz" / "last.bin");
    Touch(root / "b.bin");
    Touch(root / "notes.txt");
    Touch(root / "A.BIN");
    Touch(root / "_under.bin");
    Touch(root / "bin");       // no dot: not an object file name
    Touch(root / "x.binary");  // another extension
    Touch(root / ".bin");      // the bare extension matches
    Touch(root / "data.bin" / "inner.bIn");
    Touch(root / "sub" / "deep" / "d.bin");
    Touch(root / "sub" / "c.bin");
    fs::create_directories(root / "empty");

    const std::string base = root.string() + Sep();
    const std::vector<std::string> expected = {
        base + ".bin",
        base + "A.BIN",
        base + "b.bin",
        base + "_under.bin",
        base + "data.bin" + Sep() + "inner.bIn",
        base + "sub" + Sep() + "c.bin",
        base + "sub" + Sep() + "deep" + Sep() + "d.bin",
        base + "zz" + Sep() + "last.bin",
    };
    EXPECT_EQ(Scan(root.string()), expected);
    // A trailing separator of either kind is kept, not doubled.
    std::vector<std::string> withSlash = Scan(root.string() + "/");
    ASSERT_EQ(withSlash.size(), expected.size());
    EXPECT_EQ(withSlash[0], root.string() + "/.bin");
    EXPECT_EQ(withSlash[4], root.string() + "/data.bin" + Sep() + "inner.bIn");
    fs::remove_all(root);
}

TEST(ScanBinFiles, MissingOrEmptyFolderGivesEmptyList)
{
    fs::path root = TempFolder("missing");
    EXPECT_TRUE(Scan((root / "absent").string()).empty());
    EXPECT_TRUE(Scan(root.string()).empty());
    // A file given as the folder cannot be listed.
    Touch(root / "file.bin");
    EXPECT_TRUE(Scan((root / "file.bin").string()).empty());

    // A list is emptied before it is filled again; only a folder that cannot be listed
    // itself fails.
    BinFileList list;
    EXPECT_TRUE(ScanBinFiles(list, root.string().c_str()));
    ASSERT_EQ(list.Count(), 1u);
    ASSERT_NE(list.Next(), nullptr);
    EXPECT_FALSE(ScanBinFiles(list, (root / "absent").string().c_str()));
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(ScanBinFiles(list, (root / "file.bin").string().c_str()));
    fs::create_directories(root / "empty");
    EXPECT_TRUE(ScanBinFiles(list, (root / "empty").string().c_str()));
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Next(), nullptr);
    fs::remove_all(root);
}

TEST(ScanBinFiles, LinkedFoldersAreFollowedOnce)
{
    // A link out of the tree is entered; a second link to the same folder and a link
    // back to the top are not entered again; a broken link is no folder.
    fs::path root = TempFolder("links");
    fs::path outside = TempFolder("links_target");
    Touch(root / "real" / "r.bin");
    Touch(outside / "o.bin");
    std::error_code error;
    fs::create_directory_symlink(outside, root / "elsewhere", error);
    if (!error) {
        fs::create_directory_symlink(outside, root / "zz_again", error);
    }
    if (!error) {
        fs::create_directory_symlink(root, root / "real" / "loop", error);
    }
    if (!error) {
        fs::create_directory_symlink(root / "nowhere", root / "broken", error);
    }
    if (error) {
        fs::remove_all(root);
        fs::remove_all(outside);
        GTEST_SKIP() << "symbolic links to folders cannot be made here";
    }
    const std::string base = root.string() + Sep();
    EXPECT_EQ(Scan(root.string()),
              (std::vector<std::string>{base + "elsewhere" + Sep() + "o.bin", base + "real" + Sep() + "r.bin"}));
    fs::remove_all(root);
    fs::remove_all(outside);
}

TEST(ScanBinFiles, ProgressCountsEveryListedFolder)
{
    fs::path root = TempFolder("progress");
    Touch(root / "a" / "b" / "x.bin");
    fs::create_directories(root / "c");
    struct Seen {
        uint64_t calls = 0;
        uint64_t last = 0;
    } seen;
    BinFileList list;
    ScanBinFiles(
        list, root.string().c_str(),
        [](void* context, uint64_t folders) {
            Seen& s = *static_cast<Seen*>(context);
            ++s.calls;
            EXPECT_EQ(folders, s.last + 1);
            s.last = folders;
        },
        &seen);
    EXPECT_EQ(seen.calls, 4u);  // the root, a, a/b and c
    EXPECT_EQ(list.Count(), 1u);
    fs::remove_all(root);
}
