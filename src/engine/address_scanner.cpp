#include "engine/address_scanner.h"

#include <array>
#include <cstdint>
#include <cstring>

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
size_t domain_end(const char *text, size_t length, size_t at) {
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
        if (end > final_label) return end;
    }
    return 0;
}

}  // namespace

bool find_next_address(const char *text, size_t length, size_t from, address_match *match) {
    size_t search = from;
    while (search < length) {
        const char *found = static_cast<const char *>(memchr(text + search, '@', length - search));
        if (!found) return false;
        const size_t at = static_cast<size_t>(found - text);
        search = at + 1;
        const size_t start = local_part_start(text, from, at);
        if (start == at) continue;
        const size_t end = domain_end(text, length, at);
        if (end == 0) continue;
        match->start = start;
        match->end = end;
        return true;
    }
    return false;
}
