#pragma once
// Byte classes of 16 bytes at a time with SSE2, which every x86-64 processor has.
#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

// 0xFF where a byte lies in [low, high] (both below 128). Bytes at or above 128 compare as
// negative, so they fall outside every such range.
inline __m128i sse2_in_range(__m128i x, char low, char high) {
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(low - 1))),
                         _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(high + 1)), x));
}

// The 16 byte results of v as bits, moved to bits 16 * block and up.
inline uint64_t sse2_bits(__m128i v, size_t block) {
    return uint64_t(static_cast<uint16_t>(_mm_movemask_epi8(v))) << (16 * block);
}
#endif
