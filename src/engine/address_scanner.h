#pragma once
// Finds the matches of the address pattern without running the library over every byte.
//
// Every match holds exactly one '@': its local part is 1 to 101 bytes of [\w.'&+-] (the first one
// of [0-9a-z_-]) directly before that '@', and its domain reads at most 527 bytes after it. Since no
// local-part byte is '@', the leftmost match that uses a given '@' starts at the first byte of
// [0-9a-z_-] in the local-part run before it (at most 101 bytes back, not before the search offset),
// and whether any match uses that '@' depends only on the bytes after it. So each '@' is found with
// memchr, its one possible start is found by hand, and the compiled pattern (JIT-compiled when the
// library can) decides the match on a window that ends 528 bytes after the '@'. The matches, their
// order and their offsets are those of pcre2_match called again and again from the end of the
// previous match.
#include <cstddef>

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

struct address_match {
    size_t start = 0;
    size_t end = 0;
};

// address_re is the address pattern compiled caseless; match_data was made for it.
class address_scanner {
public:
    address_scanner(const pcre2_code *address_re, pcre2_match_data *match_data);

    // The first match in text[0, length) that starts at or after from: 1 found, 0 none, or the
    // library's negative error code.
    int next(const char *text, size_t length, size_t from, address_match *match) const;

private:
    const pcre2_code *address_re_;
    pcre2_match_data *match_data_;
    bool jit_;
};
