/*
 * Compares a 64-byte block with each wanted byte through one function, picked once at start-up to
 * suit the processor. The vector variants load the whole block before looking at count, so all 64
 * bytes must be readable even when count is zero.
 */
#include "engine/byte_positions.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/processor_features.h"
#include "engine/sse2_bytes.h"

namespace {

// On x86-64 nothing refers to this loop, hence the attribute.
[[maybe_unused]] void positions_by_bytes(const char *block, const char *bytes, size_t count, uint64_t *out) {
    for (size_t k = 0; k < count; ++k) {
        uint64_t found = 0;
        for (size_t i = 0; i < 64; ++i) found |= uint64_t(block[i] == bytes[k]) << i;
        out[k] = found;
    }
}

#if defined(__x86_64__)
void positions_sse2(const char *block, const char *bytes, size_t count, uint64_t *out) {
    __m128i x[4];
    for (int i = 0; i < 4; ++i) x[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i));
    for (size_t k = 0; k < count; ++k) {
        const __m128i wanted = _mm_set1_epi8(bytes[k]);
        uint64_t found = 0;
        // Each quarter fills its own 16 bits: a match at block[35] is byte 3 of x[2] and becomes
        // bit 35.
        for (int i = 0; i < 4; ++i)
            found |= sse2_bits(_mm_cmpeq_epi8(x[i], wanted), static_cast<size_t>(i));
        out[k] = found;
    }
}

__attribute__((target("avx512f,avx512bw"))) void positions_avx512(const char *block, const char *bytes, size_t count,
                                                                   uint64_t *out) {
    const __m512i x = _mm512_loadu_si512(block);
    for (size_t k = 0; k < count; ++k) out[k] = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(bytes[k]));
}
#endif

using positions_fn = void (*)(const char *, const char *, size_t, uint64_t *);

// SSE2 belongs to every x86-64 processor, so only AVX-512 needs a check before its instructions
// may run.
positions_fn best_positions() {
#if defined(__x86_64__)
    return processor_has_avx512bw() ? positions_avx512 : positions_sse2;
#else
    return positions_by_bytes;
#endif
}

const positions_fn chosen = best_positions();

}  // namespace

void byte_positions(const char *block, const char *bytes, size_t count, uint64_t *out) {
    chosen(block, bytes, count, out);
}
