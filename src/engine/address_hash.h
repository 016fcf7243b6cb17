#pragma once
// One hash of an address's bytes, shared by the engine and the job's address set, so an address
// is hashed once on its way from the scanner into the set.
#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint64_t address_hash(const char *bytes, size_t length) {
    uint64_t h = 0x9e3779b97f4a7c15ULL ^ length;
    for (; length >= 8; length -= 8, bytes += 8) {
        uint64_t word;
        memcpy(&word, bytes, 8);
        h = (h ^ word) * 0xbf58476d1ce4e5b9ULL;
    }
    // The last 1 to 7 bytes with fixed-size loads (a variable-length copy would be a library call).
    if (length >= 4) {
        uint32_t head, tail;
        memcpy(&head, bytes, 4);
        memcpy(&tail, bytes + length - 4, 4);
        h = (h ^ (head | uint64_t(tail) << 32)) * 0x94d049bb133111ebULL;
    } else if (length) {
        const auto byte = [&](size_t i) { return uint64_t(static_cast<unsigned char>(bytes[i])); };
        h = (h ^ (byte(0) | byte(length / 2) << 8 | byte(length - 1) << 16)) * 0x94d049bb133111ebULL;
    }
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    h ^= h >> 32;
    return h;
}
