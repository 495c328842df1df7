// THashMap: a map from 32-bit keys (name hashes, object IDs) that keeps its entries in
// insertion order. Each key is mixed first (every bit of it reaching every bit of the
// result), and buckets are the mixed key mod (2 x capacity - 1); capacities run 1, 3, 7,
// 15, ... Keys from a file (object IDs a multiple of the bucket count, hashes that share
// their low bits) thus spread like any others. Entries are never removed.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "base/memory.h"

template <typename V>
class THashMap {
public:
    struct Entry {
        uint32_t key;
        V value;
        uint32_t hash;
    };

    // The mixed key that chooses the bucket: a bijection of the 32-bit keys, so distinct
    // keys never share a mixed value.
    static uint32_t Mix(uint32_t key)
    {
        key ^= key >> 16;
        key *= 0x85EBCA6Bu;
        key ^= key >> 13;
        key *= 0xC2B2AE35u;
        key ^= key >> 16;
        return key;
    }

    THashMap() = default;
    THashMap(const THashMap&) = delete;
    THashMap& operator=(const THashMap&) = delete;
    ~THashMap() { Destroy(); }

    uint64_t Count() const { return count_; }
    uint64_t Capacity() const { return capacity_; }

    // The value of key, or null.
    V* Find(uint32_t key)
    {
        if (capacity_ == 0) {
            return nullptr;
        }
        uint32_t hash = Mix(key);
        uint64_t i = heads_[hash % BucketCount(capacity_)];
        while (i < count_) {
            if (entries_[i].hash == hash) {
                return &entries_[i].value;
            }
            i = next_[i];
        }
        return nullptr;
    }
    const V* Find(uint32_t key) const { return const_cast<THashMap*>(this)->Find(key); }

    // The value of key; a new key gets a value-initialised value. Null, map unchanged,
    // when the table cannot grow.
    V* FindOrInsert(uint32_t key)
    {
        if (V* found = Find(key)) {
            return found;
        }
        if (count_ >= capacity_ && !Rehash(2 * capacity_ + 1)) {
            return nullptr;
        }
        uint32_t hash = Mix(key);
        uint64_t bucket = hash % BucketCount(capacity_);
        uint64_t i = count_;
        Entry* entry = &entries_[i];
        entry->key = key;
        new (&entry->value) V();
        entry->hash = hash;
        next_[i] = heads_[bucket];
        heads_[bucket] = i;
        ++count_;
        return &entry->value;
    }

    // Sets the capacity to n (never below the count); reserves room before insertions.
    // False, map unchanged, when the table cannot be had.
    bool Rehash(uint64_t n)
    {
        if (n < count_) {
            n = count_;
        }
        if (n == 0) {
            return true;
        }
        // Entries, next links and buckets: about 3 x n words, which must fit a size_t.
        if (n > SIZE_MAX / (sizeof(Entry) + 3 * sizeof(uint64_t))) {
            return false;
        }
        uint64_t buckets = BucketCount(n);
        size_t entryBytes = static_cast<size_t>(n * sizeof(Entry));
        entryBytes = (entryBytes + 7) & ~static_cast<size_t>(7);
        size_t total = entryBytes + static_cast<size_t>((n + buckets) * sizeof(uint64_t));
        char* block = static_cast<char*>(AllocateBlock(total));
        if (block == nullptr) {
            return false;
        }
        Entry* entries = reinterpret_cast<Entry*>(block);
        uint64_t* next = reinterpret_cast<uint64_t*>(block + entryBytes);
        uint64_t* heads = next + n;
        std::memset(heads, 0xFF, static_cast<size_t>(buckets * sizeof(uint64_t)));
        for (uint64_t i = 0; i < count_; ++i) {
            new (&entries[i]) Entry{entries_[i].key, std::move(entries_[i].value), entries_[i].hash};
            entries_[i].value.~V();
            uint64_t bucket = entries[i].hash % buckets;
            next[i] = heads[bucket];
            heads[bucket] = i;
        }
        FreeBlock(block_);
        block_ = block;
        entries_ = entries;
        next_ = next;
        heads_ = heads;
        capacity_ = n;
        return true;
    }

    // Iteration over the entries in insertion order.
    Entry* begin() { return entries_; }
    Entry* end() { return entries_ + count_; }
    const Entry* begin() const { return entries_; }
    const Entry* end() const { return entries_ + count_; }

    // The most entries that share one bucket (0 when empty): how long a search can take.
    uint64_t LongestChain() const
    {
        uint64_t longest = 0;
        for (uint64_t b = 0; capacity_ != 0 && b < BucketCount(capacity_); ++b) {
            uint64_t length = 0;
            for (uint64_t i = heads_[b]; i < count_; i = next_[i]) {
                ++length;
            }
            longest = length > longest ? length : longest;
        }
        return longest;
    }

    // Destroys every value, frees the table; the map is empty afterwards.
    void Destroy()
    {
        for (uint64_t i = 0; i < count_; ++i) {
            entries_[i].value.~V();
        }
        FreeBlock(block_);
        block_ = nullptr;
        entries_ = nullptr;
        next_ = nullptr;
        heads_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

private:
    static uint64_t BucketCount(uint64_t capacity) { return 2 * capacity - 1; }

    char* block_ = nullptr;
    Entry* entries_ = nullptr;
    uint64_t* next_ = nullptr;
    uint64_t* heads_ = nullptr;
    uint64_t count_ = 0;
    uint64_t capacity_ = 0;
};
