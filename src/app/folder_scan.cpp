// The game-folder scan. Every folder is listed once, its entries sorted by name so that
// the order (and with it which definition of a type wins) does not depend on the order
// a system or file system happens to list them in.
#include "app/folder_scan.h"

#include <algorithm>
#include <cstring>

#include "base/hash_map.h"
#include "platform/platform.h"

namespace {

// One entry of a folder listing; its name lives in the scan's name pool.
struct ListedEntry {
    uint64_t nameOffset;
    bool isDirectory;
    bool isLink;
};

// The identities of the folders already scanned: a chained set over the hash map.
class CFolderSet {
public:
    // True when the identity was not in the set yet (it is now).
    bool Add(const uint64_t identity[2])
    {
        uint32_t key = Mix(identity);
        uint64_t* head = map_.Find(key);
        for (uint64_t i = head != nullptr ? *head : 0; i != 0; i = nodes_[i - 1].next) {
            if (nodes_[i - 1].identity[0] == identity[0] && nodes_[i - 1].identity[1] == identity[1]) {
                return false;
            }
        }
        Node node{{identity[0], identity[1]}, head != nullptr ? *head : 0};
        uint64_t* first = nodes_.Append(node) ? map_.FindOrInsert(key) : nullptr;
        if (first == nullptr) {
            return true;  // no memory to remember it; scanning it again is harmless then
        }
        *first = nodes_.Count();
        return true;
    }

private:
    struct Node {
        uint64_t identity[2];
        uint64_t next;  // 1-based index of the next node with the same key; 0 ends
    };

    static uint32_t Mix(const uint64_t identity[2])
    {
        uint64_t h = identity[0] * 0x9E3779B97F4A7C15ull ^ identity[1];
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 32;
        return static_cast<uint32_t>(h);
    }

    THashMap<uint64_t> map_;  // key -> 1-based index of the first node
    TArray<Node> nodes_;
};

struct ScanState {
    ScanState(BinFileList& target, ScanProgressCallback callback, void* context)
        : list(target), separator(platform::PathSeparator()), progress(callback), progressContext(context)
    {
    }

    BinFileList& list;
    // The listings of the folders on the current path, one range each, deepest last.
    TArray<ListedEntry> entries;
    CByteBuffer names;
    CFolderSet visited;
    // The folder being listed, ending in a separator.
    CStringBufferA path;
    char separator;
    bool outOfMemory = false;
    uint64_t foldersListed = 0;
    ScanProgressCallback progress;
    void* progressContext;
    // The file name ending matched, "." and three letters, upper-cased.
    const char* suffix = ".BIN";
};

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the name ends in the suffix (upper-cased), letters compared in any case.
bool EndsWithSuffix(const char* name, const char* suffix)
{
    size_t length = std::strlen(name);
    size_t suffixLength = std::strlen(suffix);
    if (length < suffixLength) {
        return false;
    }
    const char* tail = name + length - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i) {
        if (UpperAscii(tail[i]) != suffix[i]) {
            return false;
        }
    }
    return true;
}

// Appends length bytes and a terminator to the buffer; the offset they start at, or
// UINT64_MAX when the buffer cannot grow.
uint64_t AppendText(CByteBuffer& buffer, const char* text, uint64_t length, const char* tail = "",
                    uint64_t tailLength = 0)
{
    uint64_t start = buffer.Used();
    uint64_t end = start + length + tailLength + 1;
    if (!buffer.Grow(end)) {
        return UINT64_MAX;
    }
    std::memcpy(buffer.Data() + start, text, length);
    std::memcpy(buffer.Data() + start + length, tail, tailLength);
    buffer.Data()[end - 1] = 0;
    buffer.SetUsed(end);
    return start;
}

void CollectEntry(void* context, const platform::FolderEntry& entry)
{
    ScanState& state = *static_cast<ScanState*>(context);
    if (state.outOfMemory) {
        return;
    }
    uint64_t offset = AppendText(state.names, entry.name, std::strlen(entry.name));
    if (offset == UINT64_MAX || !state.entries.Append(ListedEntry{offset, entry.isDirectory, entry.isLink})) {
        state.outOfMemory = true;
    }
}

const char* NameOf(const ScanState& state, const ListedEntry& entry)
{
    return reinterpret_cast<const char*>(state.names.Data() + entry.nameOffset);
}

// Lists the folder in state.path (which ends in a separator): its own matching files,
// then each subfolder in turn.
// False when the folder cannot be listed.
bool ScanFolder(ScanState& state)
{
    const uint64_t first = state.entries.Count();
    const uint64_t namesUsed = state.names.Used();
    const bool listed = platform::ListFolder(state.path.Data(), CollectEntry, &state);
    ++state.foldersListed;
    if (state.progress != nullptr) {
        state.progress(state.progressContext, state.foldersListed);
    }
    const uint64_t last = state.entries.Count();
    std::sort(state.entries.begin() + first, state.entries.begin() + last,
              [&state](const ListedEntry& a, const ListedEntry& b) {
                  return CompareScanNames(NameOf(state, a), NameOf(state, b)) < 0;
              });

    for (uint64_t i = first; i < last && !state.outOfMemory; ++i) {
        const ListedEntry& entry = state.entries[i];
        const char* name = NameOf(state, entry);
        if (entry.isDirectory || !EndsWithSuffix(name, state.suffix)) {
            continue;
        }
        uint64_t offset = AppendText(state.list.pool, state.path.Data(), state.path.Length(), name, std::strlen(name));
        if (offset == UINT64_MAX || !state.list.entries.Append(offset)) {
            state.outOfMemory = true;
        }
    }

    const uint64_t pathLength = state.path.Length();
    for (uint64_t i = first; i < last && !state.outOfMemory; ++i) {
        // Entries are looked up by index: deeper listings may move the arrays.
        // A link to a folder (a junction on Windows) is entered like the folder itself;
        // a broken link is no folder. Each folder is entered once, however many links
        // lead to it, so links that loop end.
        const ListedEntry entry = state.entries[i];
        if (!entry.isDirectory) {
            continue;
        }
        state.path.Append(NameOf(state, entry));
        state.path.AppendChar(state.separator);
        if (state.path.Failed()) {
            state.outOfMemory = true;
            break;
        }
        uint64_t identity[2];
        bool known = platform::GetFolderIdentity(state.path.Data(), identity);
        if (known ? state.visited.Add(identity) : !entry.isLink) {
            ScanFolder(state);
        }
        state.path.SetLength(pathLength);
    }

    state.entries.Resize(first);
    state.names.SetUsed(namesUsed);
    return listed;
}

}  // namespace

const char* BinFileList::Next()
{
    if (cursor >= entries.Count()) {
        return nullptr;
    }
    return PathAt(cursor++);
}

int CompareScanNames(const char* a, const char* b)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0;; ++i) {
        unsigned char cx = static_cast<unsigned char>(UpperAscii(static_cast<char>(x[i])));
        unsigned char cy = static_cast<unsigned char>(UpperAscii(static_cast<char>(y[i])));
        if (cx != cy) {
            return cx < cy ? -1 : 1;
        }
        if (cx == 0) {
            break;
        }
    }
    // Names that differ only in case (possible where the file system keeps both) keep a
    // fixed order too.
    return std::strcmp(a, b);
}

void MakeScanBase(const char* folder, CStringBufferA& base)
{
    base.Assign(folder);
    uint64_t length = base.Length();
    if (length == 0 || (base.Data()[length - 1] != '/' && base.Data()[length - 1] != '\\')) {
        base.AppendChar(platform::PathSeparator());
    }
}

bool ScanBinFiles(BinFileList& list, const char* folder, ScanProgressCallback progress, void* progressContext)
{
    return ScanFiles(list, folder, ".BIN", progress, progressContext);
}

bool ScanFiles(BinFileList& list, const char* folder, const char* suffix, ScanProgressCallback progress,
               void* progressContext)
{
    list.entries.Clear();
    list.pool.SetUsed(0);
    list.cursor = 0;
    list.outOfMemory = false;
    ScanState state(list, progress, progressContext);
    state.suffix = suffix;
    MakeScanBase(folder, state.path);
    uint64_t identity[2];
    if (platform::GetFolderIdentity(state.path.Data(), identity)) {
        state.visited.Add(identity);
    }
    const bool listed = ScanFolder(state);
    list.cursor = 0;
    list.outOfMemory = state.outOfMemory || state.path.Failed();
    return listed;
}
