#include "engine/top_level_labels.h"

#include <cstring>

namespace {

// Five bits a letter, 'a' (or 'A') as 1, so keys of different lengths differ and 0 means empty.
// 0 for a text that is empty, too long or holds a byte other than a letter.
uint64_t label_key(const char *label, size_t length, size_t longest) {
    if (length == 0 || length > longest) return 0;
    uint64_t key = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char folded = static_cast<unsigned char>(label[i]) | 0x20;
        if (folded < 'a' || folded > 'z') return 0;
        key = (key << 5) | static_cast<uint64_t>(folded - 'a' + 1);
    }
    return key;
}

size_t slot_of(uint64_t key, size_t slots) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 40) % slots; }

}  // namespace

bool top_level_labels::insert(uint64_t key) {
    for (size_t i = slot_of(key, kSlots), tries = 0; tries < kSlots; i = (i + 1) % kSlots, ++tries) {
        if (slots_[i] == key) return true;
        if (slots_[i] == 0) {
            slots_[i] = key;
            return true;
        }
    }
    return false;
}

bool top_level_labels::contains(uint64_t key) const {
    for (size_t i = slot_of(key, kSlots);; i = (i + 1) % kSlots) {
        if (slots_[i] == key) return true;
        if (slots_[i] == 0) return false;
    }
}

bool top_level_labels::load(const char *literal) {
    static const char kOpening[] = "\\.(?:";
    static const char kClosing[] = ")$";
    slots_.fill(0);
    if (!literal) return false;
    const size_t length = strlen(literal);
    const size_t opening = sizeof kOpening - 1, closing = sizeof kClosing - 1;
    if (length <= opening + closing || memcmp(literal, kOpening, opening) != 0 ||
        memcmp(literal + length - closing, kClosing, closing) != 0)
        return false;
    const char *label = literal + opening;
    const char *const end = literal + length - closing;
    size_t loaded = 0;
    while (label <= end) {
        const char *bar = static_cast<const char *>(memchr(label, '|', static_cast<size_t>(end - label)));
        const char *label_end = bar ? bar : end;
        const uint64_t key = label_key(label, static_cast<size_t>(label_end - label), kLongestLabel);
        // Keep the table at most half full so that every probe ends quickly at an empty slot.
        if (key == 0 || ++loaded > kSlots / 2 || !insert(key)) {
            slots_.fill(0);
            return false;
        }
        label = label_end + 1;
    }
    return true;
}

bool top_level_labels::accepts(const char *candidate, size_t length) const {
    size_t label = length;
    while (label > 0 && candidate[label - 1] != '.') --label;
    if (label == 0) return false;
    return accepts_label(candidate + label, length - label);
}

bool top_level_labels::accepts_label(const char *label, size_t length) const {
    const uint64_t key = label_key(label, length, kLongestLabel);
    return key != 0 && contains(key);
}
