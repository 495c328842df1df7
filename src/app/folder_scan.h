// The game-folder scan: the full paths of every "*.bin" file in a folder and in all
// folders below it, depth first, in an order that is the same on every platform.
#pragma once

#include <cstdint>

#include "base/array.h"
#include "base/byte_buffer.h"
#include "base/string_buffer.h"

// The paths one scan found, each zero-terminated, back to back in one pool.
struct BinFileList {
    // The byte offset of each path in the pool, in scan order.
    TArray<uint64_t> entries;
    // The index of the next entry Next hands out; 0 after a scan.
    uint64_t cursor = 0;
    CByteBuffer pool;
    // Set by a scan that could not hold every path it found: the list is incomplete.
    bool outOfMemory = false;

    uint64_t Count() const { return entries.Count(); }
    const char* PathAt(uint64_t i) const { return reinterpret_cast<const char*>(pool.Data() + entries[i]); }
    // The path at the cursor, advancing it; null once every path was handed out.
    const char* Next();
};

// Called after each folder the scan has listed, with the number listed so far.
using ScanProgressCallback = void (*)(void* context, uint64_t foldersListed);

// The folder as the scan's base: with the platform's separator appended unless it ends
// in "/" or "\\"; an empty folder gives the separator alone (the root).
void MakeScanBase(const char* folder, CStringBufferA& base);

// Fills the list with the paths of all files whose names end in ".bin" (in any case) in
// the folder and, recursively, in every folder below it. Each folder's entries are taken
// in name order (ASCII letters compared upper-cased, then byte by byte), its own files
// before its subfolders. Links to folders are followed, links that lead nowhere skipped,
// and a folder reached twice (through links, or links that loop) is listed once. Folders that cannot be listed
// contribute nothing; an incomplete list (memory ran out) is still a list, marked outOfMemory. The callback may be null. False when the
// folder itself cannot be listed (it does not exist or is not a folder).
bool ScanBinFiles(BinFileList& list, const char* folder, ScanProgressCallback progress = nullptr,
                  void* progressContext = nullptr);

// The same scan for the files whose names end in suffix ("." and letters, given
// upper-cased: ".TXT"), in any case.
bool ScanFiles(BinFileList& list, const char* folder, const char* suffix, ScanProgressCallback progress = nullptr,
               void* progressContext = nullptr);

// The scan's name order: <0, 0, >0 as a sorts before, with or after b.
int CompareScanNames(const char* a, const char* b);
