// What gentext and genbin convert a file with besides the file itself: the setup that all
// conversions of a run share, loaded once, and the lines one conversion prints.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "app/file_io.h"
#include "base/array.h"
#include "base/byte_buffer.h"
#include "base/string_buffer.h"
#include "format/type_database.h"
#include "names/name_dictionary.h"
#include "types/builtin_type.h"

// The type library's state as genbin reports it.
enum class LibraryState { kNotAsked, kMissing, kDamaged, kLoaded };

// What the conversions of one run read and none of them changes: the built-in types by
// name hash, the name dictionary's files beside the executable and, for genbin, the type
// library beside it. Conversions on several threads share one setup.
class CConversionSetup {
public:
    // Loads the dictionary and, when withLibrary, the type library (its types indexed for
    // threads that search them at once) from the executable's folder.
    CConversionSetup(const char* exeFolder, bool withLibrary);
    CConversionSetup(const CConversionSetup&) = delete;
    CConversionSetup& operator=(const CConversionSetup&) = delete;

    const CBuiltinTypeMap& BuiltinTypes() const { return builtinTypes_; }
    // False when the built-in type map could not be had (no memory for it).
    bool BuiltinTypesReady() const { return builtinTypesReady_; }
    const NameDictionary& Dictionary() const { return dictionary_; }
    LibraryState Library() const { return libraryState_; }
    // The library's types; empty unless Library() is kLoaded.
    const CTypeDatabase& LibraryTypes() const { return libraryTypes_; }
    // Whether threads may share the setup: false when the library's types could not be
    // indexed for it.
    bool Shareable() const { return shareable_; }

private:
    CBuiltinTypeMap builtinTypes_;
    bool builtinTypesReady_ = false;
    NameDictionary dictionary_;
    // The library's bytes, which its types' names may point into, then the types.
    CByteBuffer libraryBytes_{8192};
    CTypeDatabase libraryTypes_;
    LibraryState libraryState_ = LibraryState::kNotAsked;
    bool shareable_ = true;
};

// The lines a conversion prints, on standard output (its result lines) and standard error
// (warnings, why an output was not written), in the order it prints them. A run on one
// file prints them as they come; a file of a folder keeps them, and they are printed once
// the files before it are done.
class CConversionLines {
public:
    enum class Mode { kPrint, kKeep };
    explicit CConversionLines(Mode mode) : mode_(mode) {}
    CConversionLines(const CConversionLines&) = delete;
    CConversionLines& operator=(const CConversionLines&) = delete;

    // A line (or lines) for standard output, formatted as printf does.
    void Out(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Text for standard error, up to its first zero byte.
    void Error(const char* text);
    // The line on standard error that says why the output named was not written.
    void OutputFailure(const char* name, OutputFailure failure);
    // Prints what was kept, in order, and empties it.
    void PrintKept();
    bool IsEmpty() const { return ends_.Count() == 0; }

private:
    void Keep(bool error);

    Mode mode_;
    // The kept pieces back to back; ends_ holds each one's end offset times two, plus one
    // for a piece of standard error.
    CStringBufferA kept_;
    TArray<uint64_t> ends_;
};

// The number of threads "--jobs" gives when it is not given: the machine's cores (1 when
// it cannot tell).
unsigned DefaultJobs();
// Takes the options before the input off the front of the arguments: "--jobs N" (a count
// of threads, 1 or more) and, where lossless is not null, "--lossless", each word in any
// case. False when "--jobs" lacks a valid count.
bool TakeConversionOptions(int* argc, char*** argv, bool* lossless, unsigned* jobs);

// One file to text as gentext converts it, on up to jobs threads, into output (a file, or
// "-" for standard output once PrepareOutput readied it); the exit status.
int ConvertToText(const char* input, const char* output, bool lossless, unsigned jobs, const CConversionSetup& setup,
                  CConversionLines& lines);
// One text file to an object file as genbin converts it, on up to jobs threads; the exit
// status.
int ConvertToObjectFile(const char* input, const char* output, unsigned jobs, const CConversionSetup& setup,
                        CConversionLines& lines);
