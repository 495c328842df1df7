// CRng: a small seeded pseudo-random generator (xoshiro256**), the same sequence on every
// platform and compiler, so that a seed names one data set.
#pragma once

#include <cstdint>

class CRng {
public:
    explicit CRng(uint64_t seed)
    {
        // Spread the seed over the state with splitmix64.
        for (uint64_t& word : state_) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }

    uint64_t Next()
    {
        const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
        const uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = Rotl(state_[3], 45);
        return result;
    }

    uint32_t Next32() { return static_cast<uint32_t>(Next() >> 32); }

    // A number from 0 to bound - 1 (bound at least 1).
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>((static_cast<uint64_t>(Next32()) * bound) >> 32); }

    // A number from low to high, both included.
    int32_t Between(int32_t low, int32_t high)
    {
        const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
        return static_cast<int32_t>(static_cast<uint32_t>(low) + Below(span));
    }

    // True with the given chance in percent.
    bool Percent(uint32_t chance) { return Below(100) < chance; }

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t state_[4] = {};
};
