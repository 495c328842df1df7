// Whole-file reads and writes, and the path helpers.
#include "app/file_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "file_support.h"

namespace {

// Builds an empty folder under the system's temporary folder for one test. The name carries the
// test's name and the current thread's ID, so tests run side by side never share a folder.
// Anything left there by an earlier run is removed first, so entry counts start from nothing.
std::filesystem::path TempFolder(const char* name)
{
    auto folder = std::filesystem::temp_directory_path() /
                  ("vlm_file_io_" + std::string(name) + "_" + std::to_string(platform::CurrentThreadId()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Counts only the folder's direct entries, not those of its subfolders. The tests use it to show
// that no temporary file was left beside a target.
int CountEntries(const std::filesystem::path& folder)
{
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    return entries;
}

}  // namespace

TEST(SplitPath, Cases)
{
    // The folder part runs up to and including the last separator, either '/' or '\'. The
    // extension follows the last dot of the final name only: "dir.d/file" has none, because its
    // dot lies in the folder. "a.bin.txt" gives "txt". A name that is only a dot and a word,
    // ".bin", still has the extension "bin".
    struct Case {
        const char* path;
        const char* folder;
        const char* extension;
    } cases[] = {
        {"a\\b/c.txt", "a\\b/", "txt"},
        {"name.", "", ""},
        {".bin", "", "bin"},
        {"dir.d/file", "dir.d/", ""},
        {"C:\\old.dir\\file", "C:\\old.dir\\", ""},
        {"a.bin.txt", "", "txt"},
        {"plain", "", ""},
    };
    for (const Case& c : cases) {
        CStringBufferA folder;
        CStringBufferA extension;
        SplitPath(c.path, &folder, &extension);
        EXPECT_STREQ(folder.Data(), c.folder) << c.path;
        EXPECT_STREQ(extension.Data(), c.extension) << c.path;
    }
}

TEST(NormalizePath, RunsOfSeparatorsBecomeOne)
{
    // Both '/' and '\' count as separators in the source. The output always uses the platform's
    // own separator.
    const char s = platform::PathSeparator();
    auto sep = [s](const char* text) {
        std::string result(text);
        for (char& c : result) {
            if (c == '|') {
                c = s;
            }
        }
        return result;
    };
    // Runs of separators collapse to one, and a trailing separator is dropped ("C:\" becomes
    // "C:"). A run at the very start keeps two, as a network path needs: three leading backslashes
    // also give two. An empty source gives an empty result.
    struct Case {
        const char* source;
        const char* expected;  // '|' stands for the platform's separator
    } cases[] = {
        {"C:/Tools//bin/", "C:|Tools|bin"},
        {"a/b/", "a|b"},
        {"\\\\server\\share", "||server|share"},
        {"//server//share/", "||server|share"},
        {"\\\\\\x", "||x"},
        {"", ""},
        {"C:\\", "C:"},
        {"/usr/local/bin", "|usr|local|bin"},
    };
    for (const Case& c : cases) {
        CStringBufferA out;
        NormalizePath(c.source, out);
        EXPECT_EQ(std::string(out.Data()), sep(c.expected)) << c.source;
    }
    // The output buffer may be the same buffer the source lies in.
    TStringBufferA<261> inPlace;
    inPlace.Assign("x//y/");
    NormalizePath(inPlace.Data(), inPlace);
    EXPECT_EQ(std::string(inPlace.Data()), sep("x|y"));
}

TEST(FileIo, LoadAndSave)
{
    auto folder = TempFolder("load");
    auto path = (folder / "data.bin").string();
    // The length argument keeps the zero byte inside the five bytes. Without it the string would
    // stop at "ab".
    std::string bytes("ab\0cd", 5);
    ASSERT_TRUE(SaveFile(path.c_str(), bytes.data(), bytes.size()));
    EXPECT_EQ(ReadAll(path), bytes);

    CByteBuffer buffer(8192);
    ASSERT_TRUE(LoadFile(path.c_str(), buffer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.Data()), buffer.Used()), bytes);

    CStringBufferA text;
    ASSERT_TRUE(LoadTextFile(path.c_str(), text));
    // The same file read as text: the text stops at the first zero byte, while LoadFile above kept
    // all five bytes.
    EXPECT_STREQ(text.Data(), "ab") << "a zero byte ends the text";

    // An empty file is a successful load of zero bytes. This holds both for a buffer that already
    // has storage and for a fresh one.
    auto empty = (folder / "empty").string();
    WriteAll(empty, "");
    EXPECT_TRUE(LoadFile(empty.c_str(), buffer));
    EXPECT_EQ(buffer.Used(), 0u);
    CByteBuffer fresh(8192);
    EXPECT_TRUE(LoadFile(empty.c_str(), fresh)) << "an empty file into a buffer without storage";
    EXPECT_EQ(fresh.Used(), 0u);
    EXPECT_TRUE(LoadTextFile(empty.c_str(), text));
    EXPECT_STREQ(text.Data(), "");

    // A missing file and a folder both fail for each loader.
    auto missing = (folder / "missing").string();
    EXPECT_FALSE(LoadFile(missing.c_str(), buffer));
    EXPECT_FALSE(LoadTextFile(missing.c_str(), text));
    EXPECT_FALSE(LoadFile(folder.string().c_str(), buffer)) << "a folder is not a file";

    // The text loader takes its name in UTF-8, on every system.
    auto utf8 = folder / std::u8string(u8"n\u00E9w \u4E2D.txt");
    // The file's name holds non-ASCII characters, and LoadTextFile is given that name as UTF-8
    // text.
    WriteAll(utf8, "caf\xC3\xA9");
    ASSERT_TRUE(LoadTextFile(Utf8(utf8).c_str(), text));
    EXPECT_STREQ(text.Data(), "caf\xC3\xA9");
    std::filesystem::remove_all(folder);
}

TEST(FileIo, LoadPrefix)
{
    // The first bytes of a file, the whole of a shorter one, and the file's size; the
    // failures of a whole load.
    auto folder = TempFolder("prefix");
    auto path = (folder / "data.bin").string();
    std::string bytes;
    // 70000 varied bytes, so a wrong offset or a short read shows up as a mismatch.
    for (int i = 0; i < 70000; ++i) {
        bytes += static_cast<char>(i * 7);
    }
    WriteAll(path, bytes);
    CByteBuffer buffer(8192);
    uint64_t size = 0;
    // The wanted sizes: nothing, one byte, part of the file, one byte short of the file, exactly
    // the file, and far beyond it. The buffer gets min(wanted, file size) bytes; for 2^40 that is
    // all 70000. The reported size is the whole file's in every case.
    for (uint64_t wanted :
         {uint64_t{0}, uint64_t{1}, uint64_t{16384}, uint64_t{69999}, uint64_t{70000}, uint64_t{1} << 40}) {
        ASSERT_TRUE(LoadFilePrefix(path.c_str(), wanted, buffer, &size)) << wanted;
        uint64_t expected = wanted < bytes.size() ? wanted : bytes.size();
        EXPECT_EQ(size, bytes.size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.Data()), buffer.Used()), bytes.substr(0, expected));
    }
    auto missing = (folder / "missing").string();
    EXPECT_FALSE(LoadFilePrefix(missing.c_str(), 100, buffer, &size));
    // A failed prefix load leaves the buffer empty.
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_FALSE(LoadFilePrefix(folder.string().c_str(), 100, buffer, &size)) << "a folder is not a file";
    std::filesystem::remove_all(folder);
}

TEST(FileIo, InputFilesAreMappedWhole)
{
    // The bytes of a file of several pages, read in place; once released, the file can be
    // replaced; an empty file; the failures of LoadFile.
    auto folder = TempFolder("input");
    auto path = (folder / "data.bin").string();
    std::string bytes;
    // 70001 bytes, so the file spans several pages and does not end on a page boundary.
    for (int i = 0; i < 70001; ++i) {
        bytes += static_cast<char>(i * 13);
    }
    WriteAll(path, bytes);
    {
        CInputFile input;
        ASSERT_TRUE(input.Load(path.c_str()));
        ASSERT_EQ(input.Size(), bytes.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(input.Data()), input.Size()), bytes);
        // After Release the size reads 0, and the file can be overwritten at once. This shows the
        // load no longer holds it, and a second Load of the same object reads the new bytes.
        input.Release();
        EXPECT_EQ(input.Size(), 0u);
        ASSERT_TRUE(SaveFile(path.c_str(), "new", 3));
        ASSERT_TRUE(input.Load(path.c_str()));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(input.Data()), input.Size()), "new");
    }
    auto empty = (folder / "empty").string();
    WriteAll(empty, "");
    CInputFile emptyInput;
    EXPECT_TRUE(emptyInput.Load(empty.c_str()));
    EXPECT_EQ(emptyInput.Size(), 0u);
    CInputFile missing;
    EXPECT_FALSE(missing.Load((folder / "missing").string().c_str()));
    CInputFile folderInput;
    EXPECT_FALSE(folderInput.Load(folder.string().c_str())) << "a folder is not a file";
    std::filesystem::remove_all(folder);
}

TEST(FileIo, InputCutShortWhileReadIsNoticed)
{
    // Another program cuts the file short while its bytes are in use: reading the lost
    // part does not end the process, it reads zeros, and the release says the bytes were
    // not the file's. A file left alone is released as read.
    auto folder = TempFolder("cut");
    auto path = (folder / "data.bin").string();
    std::string bytes(200000, 'x');
    WriteAll(path, bytes);
    CInputFile input;
    ASSERT_TRUE(input.Load(path.c_str()));
    std::error_code error;
    // The error-code overload turns a refused resize into a skip instead of an exception. The file
    // is released first so the folder can be removed.
    std::filesystem::resize_file(path, 100, error);
    if (error) {
        input.Release();
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "a file in use cannot be cut short here: " << error.message();
    }
    // The size is still that of the load, 200000, even though the file now holds 100 bytes.
    ASSERT_EQ(input.Size(), bytes.size());
    uint64_t kept = 0;
    uint64_t zeros = 0;
    for (uint64_t i = 0; i < input.Size(); ++i) {
        kept += input.Data()[i] == 'x';
        zeros += input.Data()[i] == 0;
    }
    // At least the 100 bytes still in the file read as 'x'. Every other byte reads either 'x' or
    // zero, never anything else.
    EXPECT_GE(kept, 100u);
    EXPECT_EQ(kept + zeros, bytes.size()) << "past the cut only zeros";
    // The cut is reported only at Release, which returns false.
    EXPECT_FALSE(input.Release()) << "the bytes read were not the file's";
    EXPECT_EQ(input.Size(), 0u);

    // The file is restored to full size and loaded again, untouched. Reading its last byte works,
    // and Release returns true.
    WriteAll(path, bytes);
    ASSERT_TRUE(input.Load(path.c_str()));
    EXPECT_EQ(input.Data()[bytes.size() - 1], 'x');
    EXPECT_TRUE(input.Release());
    std::filesystem::remove_all(folder);
}

TEST(FileIo, InputTextsEndInAZeroByte)
{
    // Sizes around the page sizes the systems use: a file that fills its last page still
    // reads with a zero after it. The text is the file's bytes, zeros within included; its
    // bytes stay readable after the memory before a position is given back; once released
    // the file can be replaced.
    auto folder = TempFolder("text");
    auto path = Utf8(folder / "data.txt");
    // The sizes: one byte; 4095, one short of a 4096-byte page; exactly one and two such pages;
    // 65536 and one past it; and 9 MiB plus a page.
    for (uint64_t size : {uint64_t{1}, uint64_t{4095}, uint64_t{4096}, uint64_t{8192}, uint64_t{65536}, uint64_t{65537},
                          (uint64_t{9} << 20) + 4096}) {
        std::string bytes;
        for (uint64_t i = 0; i < size; ++i) {
            bytes += static_cast<char>('a' + i % 23);
        }
        // A zero in the middle of the text. Length must still count every byte, so the text is not
        // measured by looking for the first zero.
        bytes[size / 2] = 0;
        WriteAll(path, bytes);
        CInputText input;
        ASSERT_TRUE(input.Load(path.c_str())) << size;
        const CStringBufferA& text = input.Text();
        ASSERT_EQ(text.Length(), size);
        // The byte just past the text is a zero even when the file fills its last page exactly.
        EXPECT_EQ(text.Data()[size], 0) << size;
        // Gives back everything before the end of the text. The comparison after it shows the
        // text's bytes are still readable.
        input.DropBefore(text.Data() + size);
        EXPECT_EQ(std::string(text.Data(), text.Length()), bytes) << size;
        input.Release();
        EXPECT_EQ(input.Text().Length(), 0u);
        ASSERT_TRUE(SaveFile(path.c_str(), "new", 3));
        ASSERT_TRUE(input.Load(path.c_str()));
        EXPECT_STREQ(input.Text().Data(), "new");
    }
    auto empty = Utf8(folder / "empty.txt");
    WriteAll(empty, "");
    CInputText emptyInput;
    EXPECT_TRUE(emptyInput.Load(empty.c_str()));
    EXPECT_STREQ(emptyInput.Text().Data(), "");
    CInputText missing;
    EXPECT_FALSE(missing.Load(Utf8(folder / "missing").c_str()));
    std::filesystem::remove_all(folder);
}

// 0x100000000 is 4 GiB, one past the largest size a 32-bit count holds. Each loader refuses such a
// file.
TEST(FileIo, FilesOf4GiBOrMoreAreRefused)
{
    // A sparse file: its size is what counts, and it takes no room on the disk.
    auto folder = TempFolder("huge");
    auto huge = folder / "huge.bin";
    WriteAll(huge, "x");
    std::error_code error;
    std::filesystem::resize_file(huge, 0x100000000ull, error);
    if (error) {
        GTEST_SKIP() << "no sparse files here: " << error.message();
    }
    CByteBuffer buffer(8192);
    EXPECT_FALSE(LoadFile(huge.string().c_str(), buffer));
    // A capacity of 0 shows the size was checked before the buffer took any storage.
    EXPECT_EQ(buffer.Capacity(), 0u) << "refused before any allocation";
    uint64_t size = 0;
    EXPECT_FALSE(LoadFilePrefix(huge.string().c_str(), 100, buffer, &size)) << "refused even for its first bytes";
    EXPECT_EQ(buffer.Capacity(), 0u);
    CStringBufferA text;
    EXPECT_FALSE(LoadTextFile(Utf8(huge).c_str(), text));
    EXPECT_STREQ(text.Data(), "");
    CInputFile input;
    EXPECT_FALSE(input.Load(huge.string().c_str()));
    CInputText inputText;
    EXPECT_FALSE(inputText.Load(Utf8(huge).c_str()));
    std::filesystem::remove_all(folder);
}

// A save fails when the target's folders do not exist, when the target is a folder, or when the
// path is empty. None of these touches the existing file.
TEST(FileIo, FailedWriteKeepsExistingTarget)
{
    auto folder = TempFolder("save");
    auto target = folder / "keep.txt";
    WriteAll(target, "precious");
    auto intoMissing = (folder / "no" / "such" / "file").string();
    EXPECT_FALSE(SaveFile(intoMissing.c_str(), "x", 1));
    auto sub = folder / "sub";
    std::filesystem::create_directories(sub);
    EXPECT_FALSE(SaveFile(sub.string().c_str(), "x", 1)) << "a folder cannot be replaced";
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    EXPECT_EQ(ReadAll(target), "precious");
    ASSERT_TRUE(SaveFile(target.string().c_str(), "new", 3));
    EXPECT_EQ(ReadAll(target), "new");
    CByteBuffer nothing(8192);
    // A buffer that never had storage saves as an empty file rather than failing.
    ASSERT_TRUE(SaveFile(target.string().c_str(), nothing)) << "a buffer without storage writes an empty file";
    EXPECT_EQ(ReadAll(target), "");
    // The count of 2 is keep.txt and sub.
    EXPECT_EQ(CountEntries(folder), 2) << "no temporary file is left behind";
    EXPECT_FALSE(SaveFile("", "x", 1));
    std::filesystem::remove_all(folder);
}

// Pieces are written in order, including an empty one, and joined only at Finish.
TEST(FileIo, WriteInPieces)
{
    // The pieces arrive in order and replace the target only at Finish; an abandoned
    // write, or one that could not start, leaves the target as it was and nothing behind.
    auto folder = TempFolder("pieces");
    auto target = folder / "out.txt";
    WriteAll(target, "precious");
    {
        CFileWriter writer(target.string().c_str());
        writer.Write("abc", 3);
        writer.Write("", 0);
        writer.Write("defg", 4);
        EXPECT_EQ(ReadAll(target), "precious") << "not replaced before Finish";
        // While writing, the folder holds the untouched target and one temporary file.
        EXPECT_EQ(CountEntries(folder), 2) << "the pieces go to a temporary file";
        EXPECT_TRUE(writer.Finish());
        // A second Finish returns false.
        EXPECT_FALSE(writer.Finish()) << "a write finishes once";
    }
    EXPECT_EQ(ReadAll(target), "abcdefg");
    {
        CFileWriter writer(target.string().c_str());
        // The writer goes out of scope without Finish: its write is dropped and its temporary file
        // removed.
        writer.Write("lost", 4);
    }
    EXPECT_EQ(ReadAll(target), "abcdefg") << "a writer destroyed unfinished abandons its write";
    {
        CFileWriter writer(target.string().c_str());
        writer.Write("lost", 4);
        // After Abandon, Finish has nothing to finish and returns false.
        writer.Abandon();
        EXPECT_FALSE(writer.Finish());
    }
    EXPECT_EQ(ReadAll(target), "abcdefg");
    EXPECT_EQ(CountEntries(folder), 1) << "no temporary file is left behind";
    auto sub = folder / "sub";
    std::filesystem::create_directories(sub);
    // Pieces bound for a folder, or for a path under missing folders, fail at Finish. The count of
    // 2 that follows is out.txt and sub, with nothing left from either attempt.
    CFileWriter intoFolder(sub.string().c_str());
    intoFolder.Write("x", 1);
    EXPECT_FALSE(intoFolder.Finish()) << "a folder cannot be replaced";
    EXPECT_TRUE(std::filesystem::is_directory(sub));
    auto intoMissing = (folder / "no" / "such" / "file").string();
    CFileWriter missing(intoMissing.c_str());
    missing.Write("x", 1);
    EXPECT_FALSE(missing.Finish());
    EXPECT_EQ(CountEntries(folder), 2);
    std::filesystem::remove_all(folder);
}

// Saving through a symbolic link writes the new bytes into the file it points to. The link stays a
// link. The count of 2 is the real file and the link.
TEST(FileIo, SaveThroughALinkKeepsTheLink)
{
    auto folder = TempFolder("link");
    auto real = folder / "real.txt";
    auto link = folder / "link.txt";
    WriteAll(real, "old");
    std::error_code error;
    // The error-code overload turns a system that refuses links into a skip.
    std::filesystem::create_symlink(real, link, error);
    if (error) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    ASSERT_TRUE(SaveFile(link.string().c_str(), "new", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(real), "new");
    EXPECT_EQ(CountEntries(folder), 2) << "no temporary file is left behind";
    std::filesystem::remove_all(folder);
}

TEST(FileIo, AnOutputNeverReplacesAFileOfAnotherKind)
{
    auto folder = TempFolder("kinds");
    const std::string object("\0\0\0\0v002\0\0\0\0", 12);
    // A row for each existing file, giving the check's result for each kind of output. Text output
    // refuses an object file and a type library. Object-file output refuses any existing file that
    // is not an object file, including short.bin, which holds only the first 7 of the object
    // file's 12 bytes. Type-library output refuses only an object file. kAny refuses nothing.
    struct Case {
        const char* name;
        std::string content;  // empty: no file at all
        OutputFailure text;
        OutputFailure objectFile;
        OutputFailure library;
    } cases[] = {
        {"missing", "", OutputFailure::kNone, OutputFailure::kNone, OutputFailure::kNone},
        {"object.bin", object, OutputFailure::kIsObjectFile, OutputFailure::kNone, OutputFailure::kIsObjectFile},
        {"lib.tl", "BILT\0\0\0\0", OutputFailure::kIsTypeLibrary, OutputFailure::kNotObjectFile, OutputFailure::kNone},
        {"notes.txt", "my notes", OutputFailure::kNone, OutputFailure::kNotObjectFile, OutputFailure::kNone},
        {"short.bin", std::string("\0\0\0\0v00", 7), OutputFailure::kNone, OutputFailure::kNotObjectFile,
         OutputFailure::kNone},
    };
    for (const Case& c : cases) {
        auto path = (folder / c.name).string();
        // The "missing" row has no content, so no file is made, and every kind of output accepts
        // it.
        if (!c.content.empty()) {
            WriteAll(folder / c.name, c.content);
        }
        EXPECT_EQ(CheckOutputTarget(path.c_str(), OutputKind::kText), c.text) << c.name;
        EXPECT_EQ(CheckOutputTarget(path.c_str(), OutputKind::kObjectFile), c.objectFile) << c.name;
        EXPECT_EQ(CheckOutputTarget(path.c_str(), OutputKind::kTypeLibrary), c.library) << c.name;
        EXPECT_EQ(CheckOutputTarget(path.c_str(), OutputKind::kAny), OutputFailure::kNone) << c.name;
    }
    // An empty file takes any output; a refused write leaves the file as it was.
    WriteAll(folder / "empty.bin", "");
    // An empty file is accepted even for object-file output, which refuses every non-empty file
    // that is not an object file.
    EXPECT_EQ(CheckOutputTarget((folder / "empty.bin").string().c_str(), OutputKind::kObjectFile),
              OutputFailure::kNone);
    OutputFailure failure = OutputFailure::kNone;
    // A refused save returns false, reports the reason through failure, and leaves the object
    // file's bytes as they were.
    EXPECT_FALSE(SaveFile((folder / "object.bin").string().c_str(), "text", 4, OutputKind::kText, &failure));
    EXPECT_EQ(failure, OutputFailure::kIsObjectFile);
    EXPECT_EQ(ReadAll(folder / "object.bin"), object);
    // A piecewise writer checks its target the same way. The refusal shows at Finish, Failure()
    // tells the reason, and notes.txt keeps its text.
    CFileWriter writer((folder / "notes.txt").string().c_str(), OutputKind::kObjectFile);
    writer.Write(object.data(), object.size());
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(writer.Failure(), OutputFailure::kNotObjectFile);
    EXPECT_EQ(ReadAll(folder / "notes.txt"), "my notes");
    // The 5 entries are object.bin, lib.tl, notes.txt, short.bin and empty.bin.
    EXPECT_EQ(CountEntries(folder), 5) << "nothing left behind";
    std::filesystem::remove_all(folder);
}
