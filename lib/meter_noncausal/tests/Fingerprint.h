// A 64-bit FNV-1a fingerprint of lists of doubles for tests that pin results
// bit for bit: the bit patterns are hashed, so -0.0, NaN payloads and the
// last bit of every value count, and so does every list's length.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace testaudio {

struct Fingerprint
{
    std::uint64_t hash = 14695981039346656037ull;
    void add(std::uint64_t word)
    {
        for (int i = 0; i < 8; ++i) {
            hash ^= (word >> (8 * i)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    void add(const std::vector<double>& values)
    {
        add(values.size());
        for (double v : values) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            add(bits);
        }
    }
};

} // namespace testaudio
