#include "engine/address_scanner.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kLongestLocalPart = 101;
constexpr size_t kLongestLabel = 102;
// Five labels of up to 102 bytes with their dots, then a final label of up to 12 letters.
constexpr size_t kLongestDomainReach = 5 * 103 + 12;

enum : uint8_t { local_first = 1, local_byte = 2, domain_first = 4 };

// Caseless and ASCII only, as the pattern is compiled: [0-9a-z_-], [\w.'&+-] and [0-9a-z].
constexpr std::array<uint8_t, 256> make_classes() {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        uint8_t flags = 0;
        if (alnum || c == '_' || c == '-') flags |= local_first;
        if (alnum || c == '_' || c == '-' || c == '.' || c == '\'' || c == '&' || c == '+') flags |= local_byte;
        if (alnum) flags |= domain_first;
        classes[c] = flags;
    }
    return classes;
}
constexpr std::array<uint8_t, 256> kClasses = make_classes();

inline bool has(char c, uint8_t flag) { return (kClasses[static_cast<uint8_t>(c)] & flag) != 0; }

// Every match through the '@' at `at` begins its domain with a whole first label (1 to 102 bytes of
// [0-9a-z-], first and last not '-') and a dot, followed by a letter or digit. Most '@' in binary
// data, '@' runs and the like fail this at once, without a call into the library.
bool may_begin_domain(const char *text, size_t length, size_t at) {
    const size_t first = at + 1;
    if (first >= length || !has(text[first], domain_first)) return false;
    const size_t limit = length - first > kLongestLabel ? first + kLongestLabel : length;
    size_t dot = first + 1;
    while (dot < limit && (has(text[dot], domain_first) || text[dot] == '-')) ++dot;
    if (dot + 1 >= length || text[dot] != '.' || text[dot - 1] == '-') return false;
    return has(text[dot + 1], domain_first);
}

}  // namespace

address_scanner::address_scanner(const pcre2_code *address_re, pcre2_match_data *match_data)
    : address_re_(address_re), match_data_(match_data), jit_(false) {
    size_t jit_size = 0;
    jit_ = pcre2_pattern_info(address_re, PCRE2_INFO_JITSIZE, &jit_size) == 0 && jit_size > 0;
}

int address_scanner::next(const char *text, size_t length, size_t from, address_match *match) const {
    size_t search = from;
    while (search < length) {
        const char *found = static_cast<const char *>(memchr(text + search, '@', length - search));
        if (!found) return 0;
        const size_t at = static_cast<size_t>(found - text);
        search = at + 1;

        // The local-part run before the '@', then its first byte that may begin a match.
        size_t lowest = at > kLongestLocalPart ? at - kLongestLocalPart : 0;
        if (lowest < from) lowest = from;
        size_t start = at;
        while (start > lowest && has(text[start - 1], local_byte)) --start;
        while (start < at && !has(text[start], local_first)) ++start;
        if (start == at) continue;
        if (!may_begin_domain(text, length, at)) continue;

        // No match reads past the window's end, so cutting the subject there changes nothing for
        // a match at start. If there is none, the search goes on past start inside the window and
        // may come back with a later match, which the cut could have changed: only a match at
        // start is taken.
        const size_t window_end = length - at > kLongestDomainReach + 1 ? at + 1 + kLongestDomainReach : length;
        const auto subject = reinterpret_cast<PCRE2_SPTR>(text);
        const int rc = jit_ ? pcre2_jit_match(address_re_, subject, window_end, start, 0, match_data_, nullptr)
                            : pcre2_match(address_re_, subject, window_end, start, 0, match_data_, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) continue;
        if (rc < 0) return rc;
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(match_data_);
        if (ovector[0] != start) continue;
        match->start = ovector[0];
        match->end = ovector[1];
        return 1;
    }
    return 0;
}
