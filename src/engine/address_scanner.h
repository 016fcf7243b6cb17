#pragma once
// Finds the matches of the address pattern
//   [0-9a-z_-][\w.'&+-]{0,100}@(?:[0-9a-z](?:[0-9a-z-]{0,100}[0-9a-z])?\.){1,5}[a-z]{1,12}
// (caseless, ASCII only) exactly where one pcre2_match after another from the end of the previous
// match finds them, without running a matcher over every byte.
//
// Every match holds exactly one '@', and no byte of its local part is '@'. So the leftmost match
// that uses a given '@' starts at the first byte of [0-9a-z_-] in the run of local-part bytes just
// before it (at most 101 bytes back, not before the search offset), and whether any match uses that
// '@' depends only on the bytes after it: each domain label is the whole run of [0-9a-z-] up to its
// dot, the repeat takes as many labels as it can (at most five) and gives them back one by one
// until a letter follows the last dot taken, and the final label takes up to 12 letters. Each '@'
// is found in place or with memchr; nothing outside [at - 101, at + 528) is read for it, and
// nothing outside the text at all.
#include <cstddef>

struct address_match {
    size_t start = 0;
    size_t end = 0;
    size_t final_label = 0;  // where the letters after the match's last dot begin
};

// The first match in text[0, length) that starts at or after from; false when there is none.
bool find_next_address(const char *text, size_t length, size_t from, address_match *match);

// The same search with one given kind of vector instructions, so each can be tested on a machine
// that has the others; *available (may be null) says whether this processor has them (false, no
// match, when not).
enum class scanner_kind { avx512, sse2, byte_loops };
bool find_next_address_using(scanner_kind kind, const char *text, size_t length, size_t from, address_match *match,
                             bool *available = nullptr);
