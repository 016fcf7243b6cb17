/*
 * Turns a pattern literal into a set of letter keys and looks up a candidate's last label in it.
 * load empties the set before checking the literal, so a refused one leaves no labels from an
 * earlier load.
 */
#include "engine/top_level_labels.h"

#include <cstring>

bool top_level_labels::load(const char *literal) {
    static const char kOpening[] = "\\.(?:";
    static const char kClosing[] = ")$";
    labels_.clear();
    if (!literal) return false;
    const size_t length = strlen(literal);
    const size_t opening = sizeof kOpening - 1, closing = sizeof kClosing - 1;
    if (length <= opening + closing || memcmp(literal, kOpening, opening) != 0 ||
        memcmp(literal + length - closing, kClosing, closing) != 0)
        return false;
    const char *label = literal + opening;
    const char *const end = literal + length - closing;
    // With com|org the second pass finds no bar, takes org and leaves label at end + 1, which
    // stops the loop.
    while (label <= end) {
        const char *bar = static_cast<const char *>(memchr(label, '|', static_cast<size_t>(end - label)));
        const char *label_end = bar ? bar : end;
        // A label that is not letters only, or one too many, refuses the whole literal.
        if (!labels_.insert(letter_key(label, static_cast<size_t>(label_end - label), true))) {
            labels_.clear();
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
    return labels_.contains(letter_key(label, length, true));
}
