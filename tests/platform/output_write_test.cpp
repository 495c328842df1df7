// The platform's output write: what each kind of target receives, and that a target is
// left exactly as it was until the write completes.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_support.h"

namespace {

namespace fs = std::filesystem;
using platform::WriteFailure;

fs::path TempFolder(const char* name)
{
    auto folder = fs::temp_directory_path() /
                  ("vlm_output_" + std::string(name) + "_" + std::to_string(platform::CurrentThreadId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

int CountEntries(const fs::path& folder)
{
    int entries = 0;
    for (auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    return entries;
}

// Writes the pieces to name and completes (or abandons) the write.
bool Write(const fs::path& name, std::initializer_list<std::string> pieces, bool complete = true,
           WriteFailure* failure = nullptr)
{
    WriteFailure started = WriteFailure::kNone;
    platform::OutputWrite* write = platform::BeginOutputWrite(name.string().c_str(), &started);
    if (write == nullptr) {
        if (failure != nullptr) {
            *failure = started;
        }
        return false;
    }
    for (const std::string& piece : pieces) {
        platform::WriteOutputPiece(write, piece.data(), piece.size());
    }
    return platform::EndOutputWrite(write, complete, failure);
}

// Whether the process could open the file for writing, as a shell redirection would.
bool CanOpenForWriting(const fs::path& path)
{
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    return probe.is_open();
}

}  // namespace

TEST(OutputWrite, NewAndReplacedFilesLeaveNothingBehind)
{
    auto folder = TempFolder("replace");
    auto target = folder / "out.txt";
    EXPECT_TRUE(Write(target, {"abc", "", "defg"}));
    EXPECT_EQ(ReadAll(target), "abcdefg");
    EXPECT_TRUE(Write(target, {"new"}));
    EXPECT_EQ(ReadAll(target), "new") << "a longer file is replaced whole";
    EXPECT_FALSE(Write(target, {"lost"}, false)) << "an abandoned write";
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(CountEntries(folder), 1) << "no temporary file is left behind";

    // Pieces go to a temporary file with a short hidden name until the end.
    WriteFailure failure = WriteFailure::kFailed;
    platform::OutputWrite* write = platform::BeginOutputWrite(target.string().c_str(), &failure);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(failure, WriteFailure::kNone);
    platform::WriteOutputPiece(write, "xyz", 3);
    EXPECT_EQ(ReadAll(target), "new");
    std::string temporary;
    for (auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "out.txt") {
            temporary = entry.path().filename().string();
        }
    }
    EXPECT_EQ(temporary.size(), 15u) << temporary;
    EXPECT_EQ(temporary.rfind(".vlm-", 0), 0u) << temporary;
    EXPECT_EQ(temporary.substr(11), ".tmp");
    EXPECT_TRUE(platform::EndOutputWrite(write, true, &failure));
    EXPECT_EQ(ReadAll(target), "xyz");
    EXPECT_EQ(CountEntries(folder), 1);
    fs::remove_all(folder);
}

// Outputs past a few megabytes are handed to the device while they are written, and past
// a few hundred leave the page cache as they go; the file must still be exactly the
// pieces, and an abandoned one must leave the old file.
TEST(OutputWrite, LargeOutputsArriveWholeOrNotAtAll)
{
    auto folder = TempFolder("large");
    auto target = folder / "out.txt";
    ASSERT_TRUE(Write(target, {"old"}));
    std::string block;
    for (int n = 0; block.size() < (uint64_t{1} << 20); ++n) {
        block += std::to_string(n) + (n % 7 == 0 ? "\n" : ",");
    }
    std::string current = "old";
    for (uint64_t megabytes : {20, 280}) {
        // Numbered blocks, so that a piece in the wrong place shows.
        std::string expected;
        for (int b = 0; expected.size() < (megabytes << 20); ++b) {
            expected += "#" + std::to_string(b) + ":" + block;
        }
        for (bool complete : {false, true}) {
            WriteFailure failure = WriteFailure::kFailed;
            platform::OutputWrite* write = platform::BeginOutputWrite(target.string().c_str(), &failure);
            ASSERT_NE(write, nullptr);
            // Uneven pieces, so that steps of the writeback fall inside them.
            for (size_t at = 0, piece = 1; at < expected.size(); at += piece, piece = piece * 3 % 2000003 + 1) {
                ASSERT_TRUE(
                    platform::WriteOutputPiece(write, expected.data() + at, std::min(piece, expected.size() - at)));
            }
            EXPECT_EQ(platform::EndOutputWrite(write, complete, &failure), complete);
            if (complete) {
                current = expected;
            }
            EXPECT_TRUE(ReadAll(target) == current) << megabytes << " MB, complete " << complete;
            EXPECT_EQ(CountEntries(folder), 1);
        }
    }
    fs::remove_all(folder);
}

TEST(OutputWrite, RefusalsSayWhy)
{
    auto folder = TempFolder("refuse");
    fs::create_directories(folder / "sub");
    struct Case {
        fs::path name;
        WriteFailure expected;
    } cases[] = {
        {folder / "sub", WriteFailure::kIsFolder},
        {folder / "no" / "such" / "file", WriteFailure::kNoFolder},
    };
    for (const Case& c : cases) {
        WriteFailure failure = WriteFailure::kNone;
        EXPECT_FALSE(Write(c.name, {"x"}, true, &failure)) << c.name;
        EXPECT_EQ(failure, c.expected) << c.name;
    }
    WriteFailure failure = WriteFailure::kNone;
    EXPECT_EQ(platform::BeginOutputWrite("", &failure), nullptr);
    EXPECT_EQ(failure, WriteFailure::kNoName);
    EXPECT_TRUE(fs::is_directory(folder / "sub"));
    EXPECT_EQ(CountEntries(folder), 1);
    fs::remove_all(folder);
}

TEST(OutputWrite, ALongNameTakesAShortTemporaryName)
{
    // A name of 250 bytes is legal; the temporary file beside it must be too.
    auto folder = TempFolder("long");
    auto target = folder / (std::string(246, 'n') + ".txt");
    EXPECT_TRUE(Write(target, {"long"}));
    EXPECT_EQ(ReadAll(target), "long");
    EXPECT_TRUE(Write(target, {"longer"}));
    EXPECT_EQ(ReadAll(target), "longer");
    EXPECT_EQ(CountEntries(folder), 1);
    fs::remove_all(folder);
}

TEST(OutputWrite, ReadOnlyFilesAreRefusedUnlessTheUserMayWriteThem)
{
    // As a shell redirection: refused when the file cannot be opened for writing (kept
    // exactly), else replaced with its permission bits kept.
    auto folder = TempFolder("readonly");
    auto target = folder / "locked.txt";
    WriteAll(target, "precious");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::perms before = fs::status(target).permissions();
    const bool writable = CanOpenForWriting(target);
    WriteFailure failure = WriteFailure::kNone;
    EXPECT_EQ(Write(target, {"new"}, true, &failure), writable);
    EXPECT_EQ(ReadAll(target), writable ? "new" : "precious");
    EXPECT_EQ(failure, writable ? WriteFailure::kNone : WriteFailure::kNotWritable);
    EXPECT_EQ(fs::status(target).permissions(), before) << "the permission bits are the file's own";
    EXPECT_EQ(CountEntries(folder), 1);
    fs::permissions(target, fs::perms::owner_all);
    fs::remove_all(folder);
}

TEST(OutputWrite, PermissionBitsAreKept)
{
    auto folder = TempFolder("mode");
    auto target = folder / "mode.txt";
    WriteAll(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::perms before = fs::status(target).permissions();
    EXPECT_TRUE(Write(target, {"new"}));
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), before);
    fs::remove_all(folder);
}

TEST(OutputWrite, LinksAreFollowedToTheirTarget)
{
    auto folder = TempFolder("links");
    auto real = folder / "real.txt";
    WriteAll(real, "old");
    std::error_code error;
    fs::create_symlink("real.txt", folder / "link.txt", error);
    if (error) {
        fs::remove_all(folder);
        GTEST_SKIP() << "symbolic links cannot be made here: " << error.message();
    }
    fs::create_symlink("link.txt", folder / "chain.txt");
    EXPECT_TRUE(Write(folder / "chain.txt", {"new"}));
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
    EXPECT_TRUE(fs::is_symlink(folder / "chain.txt"));
    EXPECT_EQ(ReadAll(real), "new");

    // A link to a file that does not exist yet: the file is created, the link stays.
    fs::create_directories(folder / "sub");
    fs::create_symlink(fs::path("sub") / "later.txt", folder / "dangling.txt");
    WriteFailure failure = WriteFailure::kNone;
    bool written = Write(folder / "dangling.txt", {"made"}, true, &failure);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "dangling.txt"))) << "the link is never replaced";
    if (written) {
        EXPECT_EQ(ReadAll(folder / "sub" / "later.txt"), "made");
    } else {
        // Where the system does not show the link, it is at least left alone.
        EXPECT_EQ(failure, WriteFailure::kUnreachable);
        EXPECT_FALSE(fs::exists(folder / "sub" / "later.txt"));
    }
    EXPECT_EQ(CountEntries(folder), 5);
    EXPECT_EQ(CountEntries(folder / "sub"), written ? 1 : 0);

    // A link loop is refused and left alone.
    fs::create_symlink("loop2.txt", folder / "loop1.txt");
    fs::create_symlink("loop1.txt", folder / "loop2.txt");
    EXPECT_FALSE(Write(folder / "loop1.txt", {"x"}));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "loop1.txt")));
    fs::remove_all(folder);
}

TEST(OutputWrite, EveryHardLinkSeesTheNewContent)
{
    auto folder = TempFolder("hardlinks");
    auto first = folder / "first.txt";
    WriteAll(first, "old content, longer than the new");
    std::error_code error;
    fs::create_hard_link(first, folder / "second.txt", error);
    if (error) {
        fs::remove_all(folder);
        GTEST_SKIP() << "hard links cannot be made here: " << error.message();
    }
    EXPECT_TRUE(Write(first, {"new", "er"}));
    EXPECT_EQ(ReadAll(first), "newer");
    EXPECT_EQ(ReadAll(folder / "second.txt"), "newer");
    WriteAll(folder / "second.txt", "still one file");
    EXPECT_EQ(ReadAll(first), "still one file") << "the links still name one file";
    // A failed write leaves both as they were.
    EXPECT_FALSE(Write(first, {"lost"}, false));
    EXPECT_EQ(ReadAll(folder / "second.txt"), "still one file");
    EXPECT_EQ(CountEntries(folder), 2) << "no temporary file is left behind";
    fs::remove_all(folder);
}
