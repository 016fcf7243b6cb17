#include "engine/address_scanner.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "engine/processor_features.h"
#include "engine/sse2_bytes.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr size_t kLongestLocalPart = 101;
constexpr size_t kLongestLabel = 102;
constexpr size_t kMostLabels = 5;
constexpr size_t kLongestFinalLabel = 12;

enum : uint8_t { local_first = 1, local_byte = 2, label_byte = 4, label_edge = 8, letter = 16 };

// Caseless and ASCII only, as the pattern is compiled: [0-9a-z_-], [\w.'&+-], [0-9a-z-], [0-9a-z]
// and [a-z].
constexpr std::array<uint8_t, 256> make_classes() {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool is_letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool alnum = is_letter || (c >= '0' && c <= '9');
        uint8_t flags = 0;
        if (alnum || c == '_' || c == '-') flags |= local_first;
        if (alnum || c == '_' || c == '-' || c == '.' || c == '\'' || c == '&' || c == '+') flags |= local_byte;
        if (alnum || c == '-') flags |= label_byte;
        if (alnum) flags |= label_edge;
        if (is_letter) flags |= letter;
        classes[c] = flags;
    }
    return classes;
}
constexpr std::array<uint8_t, 256> kClasses = make_classes();

inline bool has(char c, uint8_t flag) { return (kClasses[static_cast<uint8_t>(c)] & flag) != 0; }

// Where the leftmost match through the '@' at `at` begins, or `at` when none can.
size_t local_part_start(const char *text, size_t from, size_t at) {
    size_t lowest = at > kLongestLocalPart ? at - kLongestLocalPart : 0;
    if (lowest < from) lowest = from;
    size_t start = at;
    while (start > lowest && has(text[start - 1], local_byte)) --start;
    while (start < at && !has(text[start], local_first)) ++start;
    return start;
}

// Where a match through the '@' at `at` ends, or 0 when the bytes after it hold no domain.
size_t domain_end(const char *text, size_t length, size_t at, size_t *final_start) {
    // after_dot[k] is the offset just past the dot of label k + 1.
    size_t after_dot[kMostLabels];
    size_t labels = 0;
    size_t label = at + 1;
    while (labels < kMostLabels) {
        if (label >= length || !has(text[label], label_edge)) break;
        const size_t limit = length - label > kLongestLabel ? label + kLongestLabel : length;
        size_t dot = label + 1;
        while (dot < limit && has(text[dot], label_byte)) ++dot;
        if (dot >= length || text[dot] != '.' || !has(text[dot - 1], label_edge)) break;
        label = dot + 1;
        after_dot[labels++] = label;
    }
    while (labels > 0) {
        const size_t final_label = after_dot[--labels];
        const size_t limit = length - final_label > kLongestFinalLabel ? final_label + kLongestFinalLabel : length;
        size_t end = final_label;
        while (end < limit && has(text[end], letter)) ++end;
        if (end > final_label) {
            *final_start = final_label;
            return end;
        }
    }
    return 0;
}


// The same two searches over 64-byte windows, each byte class as a bit mask (bit i for byte i of
// the window), so that a run's end is one count of trailing or leading bits instead of a loop that
// mispredicts where it stops. Whenever an answer depends on a byte outside the window they give up
// (kUnknown) and the loops above decide. The masks come from whatever vector instructions the
// processor has; the logic is the same for all.
constexpr size_t kWindow = 64;
constexpr size_t kUnknown = SIZE_MAX;

// The window before an '@': local-part bytes and the bytes that may start one.
struct local_masks {
    uint64_t local = 0, first = 0;  // [\w.'&+-], [0-9a-z_-]
};

// The window after an '@': label bytes, their edges, dots and letters.
struct domain_masks {
    uint64_t label = 0, edge = 0, dot = 0, letters = 0;  // [0-9a-z-], [0-9a-z], '.', [a-z]
};

inline bool bit(uint64_t mask, size_t i) { return (mask >> i) & 1; }

// local_part_start given the masks of the 64 bytes before the '@' (at >= 64).
inline size_t local_part_start_in(const local_masks &m, size_t from, size_t at) {
    const uint64_t not_local = ~m.local;
    if (not_local == 0) return kUnknown;  // the run may go on before the window
    size_t first = kWindow - static_cast<size_t>(__builtin_clzll(not_local));  // window index of the run's start
    if (at - kWindow + first < from) first = from - (at - kWindow);
    if (first >= kWindow) return at;
    const uint64_t starts = m.first & (~uint64_t(0) << first);
    return starts ? at - kWindow + static_cast<size_t>(__builtin_ctzll(starts)) : at;
}

// domain_end given the masks of the 64 bytes after the '@' (at + 65 <= length).
inline size_t domain_end_in(const domain_masks &m, size_t at, size_t *final_start) {
    size_t after_dot[kMostLabels];
    size_t labels = 0;
    size_t label = 0;  // window index
    while (labels < kMostLabels) {
        if (label >= kWindow) return kUnknown;
        if (!bit(m.edge, label)) break;
        if (label + 1 >= kWindow) return kUnknown;
        const uint64_t stops = ~m.label & (~uint64_t(0) << (label + 1));
        if (stops == 0) return kUnknown;
        const size_t dot = static_cast<size_t>(__builtin_ctzll(stops));  // within 63 bytes: under the 102 limit
        if (!bit(m.dot, dot) || !bit(m.edge, dot - 1)) break;
        label = dot + 1;
        after_dot[labels++] = label;
    }
    while (labels > 0) {
        const size_t final_label = after_dot[--labels];
        if (final_label + kLongestFinalLabel > kWindow) return kUnknown;
        const uint64_t stops = ~m.letters & (~uint64_t(0) << final_label);
        size_t end = stops ? static_cast<size_t>(__builtin_ctzll(stops)) : kWindow;
        if (end > final_label + kLongestFinalLabel) end = final_label + kLongestFinalLabel;
        if (end > final_label) {
            *final_start = at + 1 + final_label;
            return at + 1 + end;
        }
    }
    return 0;
}

// Plain bytes, for processors without vector instructions we know.
struct byte_loops {
    static constexpr bool has_windows = false;
    static const char *near_at(const char *, const char *) { return nullptr; }
    static local_masks local_of(const char *) { return {}; }
    static domain_masks domain_of(const char *) { return {}; }
};

#if defined(__x86_64__)
struct sse2_windows {
    static constexpr bool has_windows = true;

    // The first '@' in the 64 bytes from p (all before end), or null.
    static const char *near_at(const char *p, const char *end) {
        if (end - p < 64) return nullptr;
        __m128i hits[4];
        for (int i = 0; i < 4; ++i) hits[i] = is(load(p + 16 * i), '@');
        const uint64_t found = bits_of(hits);
        return found ? p + __builtin_ctzll(found) : nullptr;
    }

    static uint64_t bits_of(const __m128i (&v)[4]) {
        return sse2_bits(v[0], 0) | sse2_bits(v[1], 1) | sse2_bits(v[2], 2) | sse2_bits(v[3], 3);
    }
    static __m128i is(__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); }
    static __m128i in_range(__m128i x, char low, char high) { return sse2_in_range(x, low, high); }
    static __m128i load(const char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
    static __m128i letters_in(__m128i x) { return in_range(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 'z'); }

    static local_masks local_of(const char *window) {
        __m128i local[4], first[4];
        for (int i = 0; i < 4; ++i) {
            const __m128i x = load(window + 16 * i);
            first[i] = _mm_or_si128(_mm_or_si128(_mm_or_si128(letters_in(x), in_range(x, '0', '9')), is(x, '-')),
                                    is(x, '_'));
            local[i] = _mm_or_si128(_mm_or_si128(first[i], is(x, '.')),
                                    _mm_or_si128(is(x, '\''), _mm_or_si128(is(x, '&'), is(x, '+'))));
        }
        return {bits_of(local), bits_of(first)};
    }

    static domain_masks domain_of(const char *window) {
        __m128i label[4], edge[4], dot[4], letters[4];
        for (int i = 0; i < 4; ++i) {
            const __m128i x = load(window + 16 * i);
            letters[i] = letters_in(x);
            edge[i] = _mm_or_si128(letters[i], in_range(x, '0', '9'));
            label[i] = _mm_or_si128(edge[i], is(x, '-'));
            dot[i] = is(x, '.');
        }
        return {bits_of(label), bits_of(edge), bits_of(dot), bits_of(letters)};
    }
};

#define CORVANE_AVX512 __attribute__((target("avx512f,avx512bw")))
struct avx512_windows {
    static constexpr bool has_windows = true;

    CORVANE_AVX512 static const char *near_at(const char *p, const char *end) {
        if (end - p < 64) return nullptr;
        const uint64_t found = is(_mm512_loadu_si512(p), '@');
        return found ? p + __builtin_ctzll(found) : nullptr;
    }

    CORVANE_AVX512 static __mmask64 is(__m512i x, char c) { return _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(c)); }
    // (x - low) as an unsigned byte is at most high - low exactly for bytes in [low, high].
    CORVANE_AVX512 static __mmask64 in_range(__m512i x, char low, char high) {
        return _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(low)),
                                      _mm512_set1_epi8(static_cast<char>(high - low)));
    }
    CORVANE_AVX512 static __mmask64 letters_in(__m512i x) {
        return in_range(_mm512_or_si512(x, _mm512_set1_epi8(0x20)), 'a', 'z');
    }

    CORVANE_AVX512 static local_masks local_of(const char *window) {
        const __m512i x = _mm512_loadu_si512(window);
        const uint64_t first = letters_in(x) | in_range(x, '0', '9') | is(x, '-') | is(x, '_');
        return {first | is(x, '.') | is(x, '\'') | is(x, '&') | is(x, '+'), first};
    }

    CORVANE_AVX512 static domain_masks domain_of(const char *window) {
        const __m512i x = _mm512_loadu_si512(window);
        const uint64_t letters = letters_in(x);
        const uint64_t edge = letters | in_range(x, '0', '9');
        return {edge | is(x, '-'), edge, is(x, '.'), letters};
    }
};
#endif

// Cheap refusals first: most '@' in binary data or prose have no local-part byte before them or
// no label after them.
template <typename Windows>
__attribute__((always_inline)) inline bool find_next_address_with(const char *text, size_t length, size_t from,
                                                                  address_match *match) {
    size_t search = from;
    while (search < length) {
        // Addresses often come close together: the next 64 bytes are looked at in place first. Where
        // they do, the hardware's stream prefetch alone falls behind, so the text 1 KiB on is
        // requested too; where they do not, memchr streams through the text at full speed itself.
        const char *found = Windows::near_at(text + search, text + length);
        if (found) {
            if (Windows::has_windows && length - search > 1024) __builtin_prefetch(text + search + 1024);
        } else {
            found = static_cast<const char *>(memchr(text + search, '@', length - search));
        }
        if (!found) return false;
        const size_t at = static_cast<size_t>(found - text);
        search = at + 1;
        if (at == from || !has(text[at - 1], local_byte)) continue;
        if (at + 1 >= length || !has(text[at + 1], label_edge)) continue;
        size_t start = kUnknown, end = kUnknown;
        if (Windows::has_windows && at >= kWindow) start = local_part_start_in(Windows::local_of(text + at - kWindow), from, at);
        if (start == kUnknown) start = local_part_start(text, from, at);
        if (start == at) continue;
        if (Windows::has_windows && length - at > kWindow)
            end = domain_end_in(Windows::domain_of(text + at + 1), at, &match->final_label);
        if (end == kUnknown) end = domain_end(text, length, at, &match->final_label);
        if (end == 0) continue;
        match->start = start;
        match->end = end;
        return true;
    }
    return false;
}

bool find_with_byte_loops(const char *text, size_t length, size_t from, address_match *match) {
    return find_next_address_with<byte_loops>(text, length, from, match);
}

#if defined(__x86_64__)
bool find_with_sse2(const char *text, size_t length, size_t from, address_match *match) {
    return find_next_address_with<sse2_windows>(text, length, from, match);
}

CORVANE_AVX512 bool find_with_avx512(const char *text, size_t length, size_t from, address_match *match) {
    return find_next_address_with<avx512_windows>(text, length, from, match);
}
#endif

using finder = bool (*)(const char *, size_t, size_t, address_match *);

finder finder_for(scanner_kind kind) {
    switch (kind) {
#if defined(__x86_64__)
        case scanner_kind::avx512:
            return processor_has_avx512bw() ? find_with_avx512 : nullptr;
        case scanner_kind::sse2:
            return find_with_sse2;
#endif
        case scanner_kind::byte_loops:
            return find_with_byte_loops;
        default:
            return nullptr;
    }
}

finder best_finder() {
    for (scanner_kind kind : {scanner_kind::avx512, scanner_kind::sse2})
        if (finder found = finder_for(kind)) return found;
    return find_with_byte_loops;
}

const finder chosen_finder = best_finder();

}  // namespace

bool find_next_address(const char *text, size_t length, size_t from, address_match *match) {
    return chosen_finder(text, length, from, match);
}

bool find_next_address_using(scanner_kind kind, const char *text, size_t length, size_t from, address_match *match,
                             bool *available) {
    const finder found = finder_for(kind);
    if (available) *available = found != nullptr;
    return found && found(text, length, from, match);
}
