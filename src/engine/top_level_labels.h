#pragma once
// The top-level pattern as a set of labels. The pattern is a dot, a list of letter-only labels and
// the end of the subject; on a candidate (whose text after its last dot is letters only) it holds
// exactly when that text is one of the labels, in either case. A lookup answers that in a few
// nanoseconds, where running the pattern tries the labels one after another.
#include <cstddef>

#include "engine/letter_keys.h"

class top_level_labels {
public:
    // Reads the labels from a literal of the form "\.(?:label|label|...)$"; false for any other form.
    bool load(const char *literal);

    // True when the text after the last dot of candidate[0, length) is one of the labels.
    bool accepts(const char *candidate, size_t length) const;
    // True when label[0, length) is one of the labels.
    bool accepts_label(const char *label, size_t length) const;

private:
    letter_key_set<2048> labels_;
};
