// The synthetic game folder: a tree of object files whose type tables share types, some
// files redefining a type differently, each table followed by a realistic object section.
#pragma once

#include <cstdint>
#include <string>

struct CGameFolderOptions {
    std::string root;
    uint32_t files = 3000;
    uint64_t seed = 1;
};

struct CGameFolderStats {
    uint32_t binFiles = 0;    // object files, including the few with a foreign header
    uint32_t otherFiles = 0;  // files buildtlib does not look at
    uint64_t binBytes = 0;
    uint32_t poolTypes = 0;  // distinct type names in the pool
    uint32_t redefinedTypes = 0;
};

// Writes the tree below options.root (created if needed). False when a file cannot be
// written.
bool WriteGameFolder(const CGameFolderOptions& options, CGameFolderStats& stats);
