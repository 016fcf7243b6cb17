/*
 * Finds addresses in text with two PCRE2 patterns and hands those the address filter accepts to a
 * callback. Text in memory and streams both end in the same scan, the stream being cut into large
 * blocks first. The compiled patterns are shared by all scans, while each scan has its own match
 * data.
 */
#include "reference_loop.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/address_filter.h"

namespace reference_loop {
namespace {

pcre2_code *compile_caseless(const char *pattern) {
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_CASELESS,
                         &error_code, &error_offset, nullptr);
}

// PCRE2 writes results into match data, so scans cannot share it as they share compiled patterns.
// The destructor frees both blocks however scan ends.
struct match_blocks {
    pcre2_match_data *address;
    pcre2_match_data *top_level;
    match_blocks()
        : address(pcre2_match_data_create_from_pattern(shared_patterns().address, nullptr)),
          top_level(pcre2_match_data_create_from_pattern(shared_patterns().top_level, nullptr)) {}
    ~match_blocks() {
        pcre2_match_data_free(top_level);
        pcre2_match_data_free(address);
    }
};

}  // namespace

const patterns &shared_patterns() {
    static const patterns compiled{compile_caseless(address_pattern), compile_caseless(top_level_pattern)};
    return compiled;
}

int scan(const char *text, int64_t length, email_callback callback, void *context,
         std::vector<std::pair<size_t, size_t>> *matches) {
    char candidate[46] = {};
    if (!text || length < 6) return 0;
    const patterns &re = shared_patterns();
    match_blocks blocks;
    int count = 0;
    PCRE2_SIZE offset = 0;
    for (;;) {
        int rc = pcre2_match(re.address, reinterpret_cast<PCRE2_SPTR>(text), static_cast<PCRE2_SIZE>(length),
                             offset, 0, blocks.address, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) {
            printf("Matching error %d\n", rc);
            break;
        }
        const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(blocks.address);
        const PCRE2_SIZE start = ovector[0], end = ovector[1], size = end - start;
        // Set before any candidate is rejected, so each "continue" still moves forward. The
        // address pattern must never match empty text, or the offset would stay in place.
        offset = end;
        // Records each match of the address pattern, including those dropped below.
        if (matches) matches->emplace_back(start, end);
        if (size > 40) continue;
        // The candidate is passed as a subject of its own, so the second pattern cannot see the
        // text around it.
        if (pcre2_match(re.top_level, reinterpret_cast<PCRE2_SPTR>(text + start), size, 0, 0, blocks.top_level,
                        nullptr) <= 0)
            continue;
        memcpy(candidate, text + start, size);
        candidate[size] = '\0';
        for (PCRE2_SIZE i = 0; i < size; ++i)
            if (candidate[i] >= 'A' && candidate[i] <= 'Z') candidate[i] = static_cast<char>(candidate[i] + 32);
        if (is_illegal_email_lowercased(candidate)) continue;
        // Without a callback every accepted address counts; with one, only those for which it
        // returns nonzero.
        if (!callback || callback(candidate, context)) ++count;
    }
    return count;
}

int extract_from_text(const char *text, int64_t length, email_callback callback, void *context) {
    if (!text) return 0;
    // A length of zero or less means the text ends at its NUL.
    if (length <= 0) length = static_cast<int64_t>(strlen(text));
    if (length < 9) return 0;
    return scan(text, length, callback, context);
}

int extract_from_stream(FILE *file, email_callback callback, void *context, progress_callback progress,
                        const std::atomic<int> *stop_flag) {
    if (!file) return 0;
    std::unique_ptr<char, decltype(&free)> buffer(static_cast<char *>(calloc(16777216, 1)), &free);
    if (!buffer) return 0;
    int count = 0;
    uint64_t total = 0;
    while (!feof(file)) {
        if (stop_flag && *stop_flag) break;
        size_t chunk = fread(buffer.get(), 1, 16776192, file);
        if (chunk == 0) break;
        // Extends the block by up to 1023 bytes, until a byte from 9 to 36, which includes tab,
        // line ends and space. An address lying across the edge thus stays whole if such a byte
        // comes in time.
        while (chunk < 16777215) {
            int byte = fgetc(file);
            if (byte == EOF) break;
            buffer.get()[chunk++] = static_cast<char>(byte);
            if (byte >= 9 && byte <= 36) break;
        }
        total += chunk;
        if (chunk > 6) count += scan(buffer.get(), static_cast<int64_t>(chunk), callback, context);
        // A full first block of 16776192 bytes already exceeds this threshold, while smaller
        // inputs report no progress.
        if (progress && total > 16766976) progress(total, count);
    }
    return count;
}

}  // namespace reference_loop
