// TKeyIndex: the value first added under each 32-bit key, found by binary search over
// (key, order) pairs sorted once. Building costs n log n whatever the keys are, so keys
// taken from a file cannot be chosen to make it slow.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/array.h"

template <typename V>
class TKeyIndex {
public:
    // Room for n entries; false when the storage cannot be had.
    bool Reserve(uint64_t n) { return entries_.Reserve(n); }
    // Adds an entry; call Sort once after the last one. False when the index cannot grow.
    bool Add(uint32_t key, V value) { return entries_.Append(Entry{key, entries_.Count(), value}); }
    void Sort()
    {
        std::sort(entries_.begin(), entries_.end(),
                  [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.order < b.order; });
    }
    // The value first added under key, or null.
    const V* Find(uint32_t key) const
    {
        const Entry* found = std::lower_bound(entries_.begin(), entries_.end(), key,
                                              [](const Entry& entry, uint32_t k) { return entry.key < k; });
        return found != entries_.end() && found->key == key ? &found->value : nullptr;
    }
    uint64_t Count() const { return entries_.Count(); }
    void Clear() { entries_.Clear(); }

private:
    struct Entry {
        uint32_t key;
        uint64_t order;
        V value;
    };
    TArray<Entry> entries_;
};
