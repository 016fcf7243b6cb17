// libFuzzer target: for any input, the address scanner must find the very matches that one
// pcre2_match after another finds, and the text entry must hand over the very addresses the
// reference loop hands over. Any difference aborts with the input saved by libFuzzer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/address_matcher.h"
#include "engine/address_scanner.h"
#include "reference_loop.h"

// Both sides call the same filter, so what it decides cannot make them differ; accepting every
// candidate lets every one of them reach the comparison.
int is_illegal_email_lowercased(const char *) { return 0; }
int is_illegal_candidate(const char *, size_t) { return 0; }

namespace {

int collect(const char *address, void *context) {
    static_cast<std::vector<std::string> *>(context)->emplace_back(address);
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto *text = reinterpret_cast<const char *>(data);
    const auto length = static_cast<int64_t>(size);

    std::vector<std::pair<size_t, size_t>> expected_matches, matches;
    std::vector<std::string> expected, found;
    const int expected_count = reference_loop::scan(text, length, collect, &expected, &expected_matches);
    if (size >= 6) {
        address_match match;
        for (size_t from = 0; find_next_address(text, size, from, &match); from = match.end)
            matches.emplace_back(match.start, match.end);
    }
    if (matches != expected_matches) abort();
    if (size >= 6) {
        // Every kind of the scanner this processor can run.
        for (scanner_kind kind : {scanner_kind::avx512, scanner_kind::sse2, scanner_kind::byte_loops}) {
            std::vector<std::pair<size_t, size_t>> by_kind;
            address_match match;
            bool available = false;
            for (size_t from = 0; find_next_address_using(kind, text, size, from, &match, &available); from = match.end)
                by_kind.emplace_back(match.start, match.end);
            if (available && by_kind != expected_matches) abort();
        }
    }

    if (size >= 9) {
        const int count = extract_emails_from_text(text, length, collect, &found);
        if (count != expected_count || found != expected) abort();
    }
    return 0;
}
