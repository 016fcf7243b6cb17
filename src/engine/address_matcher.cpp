#include "engine/address_matcher.h"

#include <cstdlib>
#include <cstring>

#include "engine/address_filter.h"

const char *const address_pattern =
    "[0-9a-z_-][\\w.'&+-]{0,100}@(?:[0-9a-z](?:[0-9a-z-]{0,100}[0-9a-z])?\\.){1,5}[a-z]{1,12}";

const char *const top_level_pattern =
    "\\.(?:ac|ad|ae|af|ag|ai|al|am|an|ao|aq|ar|as|at|au|aw|ax|az|ba|bb|bd|be|bf|bg|bh|bi|bj|bm|bn|bo|br|bs|"
    "bt|bw|by|bz|ca|cc|cd|cf|cg|ch|ci|ck|cl|cm|cn|co|cr|cu|cv|cx|cy|cz|de|dj|dk|dm|do|dz|ec|ee|eg|es|et|eu|"
    "fi|fj|fk|fm|fo|fr|ga|gd|ge|gf|gg|gh|gi|gl|gm|gn|gp|gq|gr|gs|gt|gu|gw|gy|hk|hm|hn|hr|ht|hu|id|ie|il|im|"
    "in|io|iq|ir|is|it|je|jm|jo|jp|ke|kg|kh|ki|km|kn|kp|kr|kw|ky|kz|la|lb|lc|li|lk|lr|ls|lt|lu|lv|ly|ma|mc|"
    "md|me|mg|mh|mk|ml|mm|mn|mo|mp|mq|mr|ms|mt|mu|mv|mw|mx|my|mz|na|nc|ne|nf|ng|ni|nl|no|np|nr|nu|nz|om|pa|"
    "pe|pf|pg|ph|pk|pl|pm|pn|pr|ps|pt|pw|py|qa|re|ro|rs|ru|rw|sa|sb|sc|sd|se|sg|sh|si|sk|sl|sm|sn|so|sr|ss|"
    "st|su|sv|sy|sz|tc|td|tf|tg|th|tj|tk|tl|tm|tn|to|tp|tr|tt|tv|tw|tz|ua|ug|uk|us|uy|uz|va|vc|ve|vg|vi|vn|"
    "vu|wf|ws|ye|yt|za|zm|zw|bid|biz|bzh|cat|com|edu|eus|frl|gal|gdn|gov|int|law|ltd|mil|net|ngo|nhs|nrw|"
    "nyc|one|org|pro|pub|tel|top|vet|xxx|xyz|aero|asia|audi|bank|buzz|care|club|cool|coop|fish|gent|gmbh|"
    "guru|info|jobs|kiwi|land|life|live|mobi|name|ruhr|sale|scot|sexy|site|team|tech|weir|zone|canon|cloud|"
    "cymru|dabur|email|glass|group|homes|legal|media|paris|photo|press|rocks|space|study|swiss|tirol|today|"
    "trust|vegas|wales|works|world|agency|bayern|berlin|cannon|center|church|coffee|condos|dental|direct|"
    "energy|estate|events|expert|family|global|london|museum|online|photos|review|school|studio|travel|"
    "academy|careers|company|corsica|digital|forsale|gallery|komatsu|kommune|network|realtor|rentals|"
    "schmidt|schwarz|support|systems|wedding|bargains|brussels|pictures|saarland|services|software|"
    "amsterdam|bruxelles|education|solutions|bnpparibas|consulting|properties|realestate|vlaanderen|"
    "photography|productions)$";

namespace {

constexpr size_t kChunkBufferSize = 16777216;   // 16 MiB
constexpr size_t kChunkReadSize = 16776192;     // 16 MiB less 1,024: room to finish the chunk at a separator
constexpr size_t kLargestChunk = 16777215;      // 16 MiB less one byte
constexpr uint64_t kProgressThreshold = 16766976;  // 16 MiB less 10,240: files below it report no progress
constexpr int64_t kSmallestScannedText = 6;
constexpr size_t kSmallestScannedChunk = 7;
constexpr int64_t kSmallestTextEntry = 9;
constexpr size_t kLongestCandidate = 40;
constexpr size_t kCandidateBufferSize = 46;

// No byte of an address is 36 or below, so a chunk that ends on one never splits an address.
bool ends_chunk(int byte) { return byte >= 9 && byte <= 36; }

struct compiled_patterns {
    pcre2_code *address = nullptr;
    pcre2_code *top_level = nullptr;

    ~compiled_patterns() {
        pcre2_code_free(top_level);
        pcre2_code_free(address);
    }
    bool compile() {
        address = compile_regex(address_pattern, 0, 0);
        if (!address) return false;
        top_level = compile_regex(top_level_pattern, 0, 0);
        return top_level != nullptr;
    }
};

// Copies one accepted match into the candidate buffer, lower-cased, and hands it on.
int accept_candidate(const pcre2_code *top_level_re, pcre2_match_data *top_level_md, const char *match,
                     size_t length, char *candidate, email_callback callback, void *context) {
    if (length > kLongestCandidate) return 0;
    if (pcre2_match(top_level_re, reinterpret_cast<PCRE2_SPTR>(match), length, 0, 0, top_level_md, nullptr) <= 0)
        return 0;
    for (size_t i = 0; i < length; ++i) {
        char c = match[i];
        candidate[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    candidate[length] = '\0';
    if (is_illegal_email_lowercased(candidate)) return 0;
    if (!callback) return 1;
    return callback(candidate, context) ? 1 : 0;
}

}  // namespace

pcre2_code *compile_regex(const char *pattern, int case_sensitive, int dot_all) {
    if (!pattern || !*pattern) return nullptr;
    uint32_t options = 0;
    if (!case_sensitive) options |= PCRE2_CASELESS;
    if (dot_all) options |= PCRE2_DOTALL;
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, options,
                                     &error_code, &error_offset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error_code, message, sizeof message);
        fprintf(stdout, "PCRE2 compilation failed at offset %d: %s\n", static_cast<int>(error_offset),
                reinterpret_cast<const char *>(message));
    }
    return code;
}

int internal_extract_emails(const pcre2_code *address_re, const pcre2_code *top_level_re, const char *text,
                            int64_t length, email_callback callback, void *context) {
    char candidate[kCandidateBufferSize] = {};
    if (!address_re || !top_level_re || !text || length < kSmallestScannedText) return 0;

    pcre2_match_data *address_md = pcre2_match_data_create_from_pattern(address_re, nullptr);
    pcre2_match_data *top_level_md = pcre2_match_data_create_from_pattern(top_level_re, nullptr);
    int count = 0;
    if (address_md && top_level_md) {
        const auto subject = reinterpret_cast<PCRE2_SPTR>(text);
        const auto subject_length = static_cast<PCRE2_SIZE>(length);
        PCRE2_SIZE offset = 0;
        for (;;) {
            int rc = pcre2_match(address_re, subject, subject_length, offset, 0, address_md, nullptr);
            if (rc == PCRE2_ERROR_NOMATCH) break;
            if (rc < 0) {
                fprintf(stdout, "Matching error %d\n", rc);
                break;
            }
            const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(address_md);
            const PCRE2_SIZE start = ovector[0];
            const PCRE2_SIZE end = ovector[1];
            count += accept_candidate(top_level_re, top_level_md, text + start, end - start, candidate, callback,
                                      context);
            offset = end;
        }
    }
    pcre2_match_data_free(top_level_md);
    pcre2_match_data_free(address_md);
    return count;
}

int extract_emails_from_text(const char *text, int64_t length, email_callback callback, void *context) {
    if (!text) return 0;
    if (length <= 0) length = static_cast<int64_t>(strlen(text));
    if (length < kSmallestTextEntry) return 0;
    compiled_patterns patterns;
    if (!patterns.compile()) return 0;
    return internal_extract_emails(patterns.address, patterns.top_level, text, length, callback, context);
}

int extract_emails_from_stream(FILE *file, email_callback callback, void *context, progress_callback progress,
                               const std::atomic<int> *stop_flag) {
    if (!file) return 0;
    compiled_patterns patterns;
    if (!patterns.compile()) return 0;
    char *buffer = static_cast<char *>(calloc(kChunkBufferSize, 1));
    if (!buffer) return 0;

    int count = 0;
    uint64_t total = 0;
    while (!feof(file)) {
        if (stop_flag && stop_flag->load(std::memory_order_relaxed)) break;
        size_t chunk = fread(buffer, 1, kChunkReadSize, file);
        if (chunk == 0) break;
        while (chunk < kLargestChunk) {
            int byte = fgetc(file);
            if (byte == EOF) break;
            buffer[chunk++] = static_cast<char>(byte);
            if (ends_chunk(byte)) break;
        }
        total += chunk;
        if (chunk >= kSmallestScannedChunk)
            count += internal_extract_emails(patterns.address, patterns.top_level, buffer,
                                             static_cast<int64_t>(chunk), callback, context);
        if (progress && total > kProgressThreshold) progress(total, count);
    }
    free(buffer);
    return count;
}
