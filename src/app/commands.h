// The command handlers and the dispatch that picks one. Each handler receives the
// arguments after its command word (or, in the extension form, starting with the input
// file) and returns the process exit status.
#pragma once

#include "app/file_io.h"

// Exit statuses: the command did its job; it printed a "Failed ..." line; the usage or a
// help text was printed.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The option word of gentext, first after the command word (or first of all in the
// extension form): floats printed with the digits they need to read back exactly.
constexpr const char* kLosslessOption = "--lossless";
// The option of gentext and genbin that sets the number of threads they convert on:
// "--jobs N".
constexpr const char* kJobsOption = "--jobs";

// The environment variable that makes gentext and genbin take their reference path (the
// value-node tree) instead of the direct one, when set to anything but "" or "0". For
// comparing the two paths; not an option of the tool.
constexpr const char* kReferencePathVariable = "VLM_REFERENCE_PATH";
bool ReferencePathForced();

int RunGenText(int argc, char** argv, const char* exeFolder);
int RunGenBin(int argc, char** argv, const char* exeFolder);
int RunBuildTypelib(int argc, char** argv, const char* exeFolder);
int RunDumpTypes(int argc, char** argv, const char* exeFolder);

// gentext or genbin over every ".bin" or ".txt" file in a folder and the folders below
// it, each output beside its input or, with an output folder, at the same place in a
// tree under it; jobs files at once. The status is a failure when any file failed; the
// others are converted all the same.
enum class FolderConversion { kToText, kToObjectFile };
int RunFolderConversion(FolderConversion conversion, bool lossless, unsigned jobs, const char* folder,
                        const char* outputFolder, const char* exeFolder);

// The commands, in the order the usage text lists them and dispatch tries their words.
enum class Command { kBuildTypelib, kGenText, kGenBin, kDumpTypes };

// The usage text: a line on the tool, then one line a command.
void PrintUsage();
// The help of one command, printed when its arguments are missing or wrong; returns the
// usage exit status.
int PrintHelp(Command command);

// What standard error says, after the command's "Failed ..." line, when the memory a
// step needed could not be had.
constexpr const char* kOutOfMemoryMessage = "Out of memory.\n";
void ReportOutOfMemory();

// Says on standard error why the output named could not be written, after the command's
// "Failed to write" line.
void ReportOutputFailure(const char* name, OutputFailure failure);

// Chooses the command from argv[1] (a command word, else the extension "bin" or "txt")
// and runs it; the usage text otherwise.
int Dispatch(int argc, char** argv, const char* exeFolder);
