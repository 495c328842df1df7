// The shared setup of a run's conversions and the lines of one conversion.
#include "app/conversion.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/commands.h"
#include "app/name_files.h"
#include "base/text_format.h"
#include "data/type_library.h"
#include "platform/platform.h"

// The steps run in order and none ends the setup early: a failed built-in map is only recorded,
// and without withLibrary the state stays kNotAsked. shareable_ changes only for a loaded library
// and keeps its default otherwise.
CConversionSetup::CConversionSetup(const char* exeFolder, bool withLibrary)
{
    builtinTypesReady_ = BuildBuiltinTypeMap(builtinTypes_);
    LoadNameDictionary(dictionary_, exeFolder);
    if (!withLibrary) {
        return;
    }
    // The library is looked for beside the executable only.
    CStringBufferA name;
    JoinPath(exeFolder, kTypeLibraryFileName, name);
    if (!LoadFile(name.Data(), libraryBytes_)) {
        libraryState_ = LibraryState::kMissing;
    } else if (!ReadTypeLibrary(libraryTypes_, libraryBytes_)) {
        libraryState_ = LibraryState::kDamaged;
    } else {
        libraryState_ = LibraryState::kLoaded;
        libraryTypes_.MarkSharedNames();
        shareable_ = libraryTypes_.IndexFields();
    }
}

void CConversionLines::Out(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (mode_ == Mode::kPrint) {
        vprintf(format, args);
    } else {
        kept_.AppendFormatV(format, args);
        Keep(false);
    }
    va_end(args);
}

void CConversionLines::Error(const char* text)
{
    if (mode_ == Mode::kPrint) {
        // What went before on standard output first, where both streams reach one screen.
        fflush(stdout);
        platform::WriteError(text);
    } else {
        kept_.Append(text);
        Keep(true);
    }
}

void CConversionLines::OutputFailure(const char* name, ::OutputFailure failure)
{
    TStringBufferA<320> line;
    line.Format("\"%s\" was not written: %s.\n", name, DescribeOutputFailure(failure));
    Error(line.Data());
}

void CConversionLines::Keep(bool error)
{
    // Example: an Out of "ab" then an Error of "xyz" leave kept_ as "abxyz" and ends_ as 4 then
    // 11; PrintKept halves these to 2 and 5, sending bytes 0 to 2 to standard output and 2 to 5 to
    // standard error.
    ends_.Append(kept_.Length() * 2 + (error ? 1 : 0));
}

void CConversionLines::PrintKept()
{
    CStringBufferA piece;
    uint64_t start = 0;
    for (uint64_t end : ends_) {
        uint64_t stop = end / 2;
        if ((end & 1) != 0) {
            fflush(stdout);
            // WriteError takes no length, so an error piece is copied into its own terminated
            // string; output pieces are written in place by length.
            piece.Assign(kept_.Data() + start, stop - start);
            platform::WriteError(piece.Data());
        } else {
            fwrite(kept_.Data() + start, 1, static_cast<size_t>(stop - start), stdout);
        }
        start = stop;
    }
    // Both are emptied, so IsEmpty holds again and the same lines can keep more.
    kept_.Clear(true);
    ends_.Release();
}

unsigned DefaultJobs()
{
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when the count is not known.
    return cores == 0 ? 1 : cores;
}

namespace {

// A count of threads: decimal digits, 1 or more.
bool ParseJobs(const char* text, unsigned* jobs)
{
    unsigned value = 0;
    auto result = std::from_chars(text, text + std::strlen(text), value);
    // from_chars takes no sign, space or empty text; the check on ptr refuses trailing characters
    // such as "4x", and a value past unsigned's range fails.
    if (result.ec != std::errc() || *result.ptr != 0 || value == 0) {
        return false;
    }
    *jobs = value;
    return true;
}

}  // namespace

bool TakeConversionOptions(int* argc, char*** argv, bool* lossless, unsigned* jobs)
{
    // Looped, so the options come in any order and repeated, a later --jobs winning; with lossless
    // null, a --lossless word is not taken and stays as the input.
    for (;;) {
        if (*argc >= 1 && lossless != nullptr && AsciiCompareNoCase((*argv)[0], kLosslessOption) == 0) {
            *lossless = true;
            *argc -= 1;
            *argv += 1;
        } else if (*argc >= 1 && AsciiCompareNoCase((*argv)[0], kJobsOption) == 0) {
            if (*argc < 2 || !ParseJobs((*argv)[1], jobs)) {
                return false;
            }
            *argc -= 2;
            *argv += 2;
        } else {
            return true;
        }
    }
}
