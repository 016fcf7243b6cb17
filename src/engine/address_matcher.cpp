#include "engine/address_matcher.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include <unistd.h>

#include "engine/address_filter.h"
#include "engine/address_hash.h"
#include "engine/address_scanner.h"
#include "engine/file_chunks.h"
#include "engine/top_level_labels.h"
#include "engine/verdict_cache.h"
#include "util/memory_pages.h"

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
constexpr size_t kPieceSize = 262144;           // read at a time, well inside the processor's cache
constexpr int64_t kSmallestScannedText = 6;
constexpr size_t kSmallestScannedChunk = 7;
constexpr int64_t kSmallestTextEntry = 9;
constexpr size_t kLongestCandidate = 40;
constexpr size_t kCandidateBufferSize = 48;  // the longest candidate and zeros, in whole words

// No byte of an address is 36 or below, so a chunk that ends on one never splits an address.
bool ends_chunk(int byte) { return byte >= 9 && byte <= 36; }

// Both patterns, compiled once for the whole process on first use and never changed afterwards,
// so every thread may read them. Scans with these two go through the address scanner and the label
// lookup, which find exactly what the two patterns find.
struct shared_patterns {
    pcre2_code *address = nullptr;
    pcre2_code *top_level = nullptr;
    top_level_labels labels;
    bool labels_loaded = false;
};

const shared_patterns &patterns() {
    // Deliberately never freed: a job thread may still be scanning while the process exits.
    static const shared_patterns *const compiled = [] {
        auto *made = new shared_patterns;
        made->address = compile_regex(address_pattern, 0, 0);
        made->top_level = compile_regex(top_level_pattern, 0, 0);
        made->labels_loaded = made->labels.load(top_level_pattern);
        return made;
    }();
    return *compiled;
}

void lower_into(const char *match, size_t length, char *candidate) {
    for (size_t i = 0; i < length; ++i) {
        const char c = match[i];
        candidate[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
}

// ASCII capitals of eight bytes at once, each byte on its own: no carry crosses a byte, since the
// sums stay below 256.
uint64_t lower_word(uint64_t word) {
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const uint64_t low_bits = word & ~highs;
    const uint64_t from_a = low_bits + (0x80 - 'A') * ones;      // high bit: byte >= 'A'
    const uint64_t past_z = low_bits + (0x80 - 'Z' - 1) * ones;  // high bit: byte > 'Z'
    const uint64_t capitals = (from_a ^ past_z) & ~word & highs;
    return word | capitals >> 2;
}

// The match lower-cased into a candidate buffer, zeros after it up to the buffer's end, as the
// filter and the verdict key expect. room: how many bytes from match may be read.
void copy_lowered(const char *match, size_t length, size_t room, char *candidate) {
    // The word masks below keep a word's first bytes, which are its low ones on little-endian machines.
    if (room < kCandidateBufferSize || std::endian::native != std::endian::little) {
        memset(candidate, 0, kCandidateBufferSize);
        lower_into(match, length, candidate);
        return;
    }
    for (size_t i = 0; i < kCandidateBufferSize; i += 8) {
        uint64_t word;
        memcpy(&word, match + i, 8);
        if (i + 8 > length) word = i >= length ? 0 : word & (~uint64_t(0) >> (8 * (i + 8 - length)));
        word = lower_word(word);
        memcpy(candidate + i, &word, 8);
    }
}

// Lower-cases one match that passed the top-level check into the candidate buffer, runs the
// filter and hands it to the callback; 1 when it counts.
int hand_over(const char *match, size_t length, email_callback callback, void *context) {
    char candidate[kCandidateBufferSize] = {};
    lower_into(match, length, candidate);
    if (filter_verdict_cached(candidate, length)) return 0;
    if (!callback) return 1;
    return callback(candidate, context) ? 1 : 0;
}

struct receiver_entry {
    std::atomic<email_callback> callback{nullptr};
    std::atomic<const email_receiver *> receiver{nullptr};
};
constexpr size_t kReceiverEntries = 8;
receiver_entry receiver_registry[kReceiverEntries];
std::atomic<size_t> receiver_entries_used{0};

const email_receiver *receiver_for(email_callback callback) {
    if (!callback) return nullptr;
    const size_t used = receiver_entries_used.load(std::memory_order_acquire);
    for (size_t i = 0; i < used && i < kReceiverEntries; ++i)
        if (receiver_registry[i].callback.load(std::memory_order_acquire) == callback)
            return receiver_registry[i].receiver.load(std::memory_order_relaxed);
    return nullptr;
}

// Consecutive candidates are judged and handed over a batch at a time, in stages, so the cache
// misses of their table slots overlap instead of being paid one address after another. Order and
// counts are those of one at a time.
constexpr size_t kBatch = 32;

struct candidate_batch {
    char bytes[kBatch][kCandidateBufferSize];
    uint8_t lengths[kBatch];
    size_t size = 0;
    // The text the scanner reads next. While the core judges new candidates the memory would idle,
    // so the lines after the batch are requested a few at a time between the steps: a few, since a
    // long burst stalls the core until the requests drain.
    const char *ahead = nullptr;
    const char *ahead_end = nullptr;
    void load_ahead() {
        for (int line = 0; line < kLinesPerStep && ahead < ahead_end; ++line, ahead += 64) __builtin_prefetch(ahead, 0, 2);
    }
    static constexpr int kLinesPerStep = 8;
    static constexpr size_t kFarthestAhead = 131072;
};

// With a receiver, a candidate it already holds (the same address seen before in this set) costs
// one lookup: a later candidate of the batch can only add to what the receiver holds, so asking
// before handing the earlier ones over gives the same answers.
int hand_over_batch(candidate_batch &batch, email_callback callback, const email_receiver *receiver, void *context) {
    const size_t size = batch.size;
    batch.size = 0;
    uint64_t hashes[kBatch];
    size_t pending[kBatch];
    size_t pending_count = 0;
    for (size_t i = 0; i < size; ++i) hashes[i] = address_hash(batch.bytes[i], batch.lengths[i]);
    if (receiver) {
        for (size_t i = 0; i < size; ++i) receiver->prefetch(hashes[i], 0, context);
        for (size_t i = 0; i < size; ++i) receiver->prefetch(hashes[i], 1, context);
        for (size_t i = 0; i < size; ++i)
            if (!receiver->holds(batch.bytes[i], batch.lengths[i], hashes[i], context)) pending[pending_count++] = i;
    } else {
        for (size_t i = 0; i < size; ++i) pending[pending_count++] = i;
    }
    for (size_t k = 0; k < pending_count; ++k) prefetch_verdict(hashes[pending[k]], receiver == nullptr);
    int count = 0;
    for (size_t k = 0; k < pending_count; ++k) {
        const size_t i = pending[k];
        batch.load_ahead();
        // A receiver remembers what it accepts (and is asked first), so only rejections need keeping.
        if (filter_verdict_cached(batch.bytes[i], batch.lengths[i], hashes[i], receiver == nullptr)) continue;
        if (!callback)
            ++count;
        else if (receiver) {
            batch.load_ahead();
            count += receiver->receive(batch.bytes[i], batch.lengths[i], hashes[i], context) ? 1 : 0;
        } else
            count += callback(batch.bytes[i], context) ? 1 : 0;
    }
    return count;
}

}  // namespace

int hand_over_accepted(const char *addresses, size_t bytes, email_callback callback, void *context) {
    const email_receiver *receiver = receiver_for(callback);
    int count = 0;
    for (size_t at = 0; at < bytes;) {
        // A batch at a time, so the receiver's memory is loaded for all of them before the first
        // is looked up, as for candidates the scan hands over.
        const char *batch[kBatch];
        size_t lengths[kBatch];
        uint64_t hashes[kBatch];
        size_t size = 0;
        for (; size < kBatch && at < bytes; ++size) {
            batch[size] = addresses + at;
            lengths[size] = strlen(batch[size]);
            at += lengths[size] + 1;
        }
        if (!receiver) {
            for (size_t i = 0; i < size; ++i) count += !callback ? 1 : callback(batch[i], context) ? 1 : 0;
            continue;
        }
        for (size_t i = 0; i < size; ++i) hashes[i] = address_hash(batch[i], lengths[i]);
        for (size_t i = 0; i < size; ++i) receiver->prefetch(hashes[i], 0, context);
        for (size_t i = 0; i < size; ++i) receiver->prefetch(hashes[i], 1, context);
        for (size_t i = 0; i < size; ++i)
            if (!receiver->holds(batch[i], lengths[i], hashes[i], context))
                count += receiver->receive(batch[i], lengths[i], hashes[i], context) ? 1 : 0;
    }
    return count;
}

namespace {

void report_matching_error(int code) { fprintf(stdout, "Matching error %d\n", code); }

// Any pair of compiled patterns: one pcre2_match after another over the whole text.
int scan_step_by_step(const pcre2_code *address_re, const pcre2_code *top_level_re, const char *text,
                      size_t length, email_callback callback, void *context) {
    pcre2_match_data *address_md = pcre2_match_data_create_from_pattern(address_re, nullptr);
    pcre2_match_data *top_level_md = pcre2_match_data_create_from_pattern(top_level_re, nullptr);
    int count = 0;
    if (address_md && top_level_md) {
        const auto subject = reinterpret_cast<PCRE2_SPTR>(text);
        PCRE2_SIZE offset = 0;
        for (;;) {
            const int rc = pcre2_match(address_re, subject, length, offset, 0, address_md, nullptr);
            if (rc == PCRE2_ERROR_NOMATCH) break;
            if (rc < 0) {
                report_matching_error(rc);
                break;
            }
            const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(address_md);
            const PCRE2_SIZE start = ovector[0], end = ovector[1];
            offset = end;
            if (end - start > kLongestCandidate) continue;
            if (pcre2_match(top_level_re, subject + start, end - start, 0, 0, top_level_md, nullptr) <= 0) continue;
            count += hand_over(text + start, end - start, callback, context);
        }
    }
    pcre2_match_data_free(top_level_md);
    pcre2_match_data_free(address_md);
    return count;
}

// The shared patterns: the same matches found '@' by '@', the top-level check as a label lookup.
int scan_with_shared_patterns(const shared_patterns &shared, const char *text, size_t length,
                              email_callback callback, void *context) {
    const email_receiver *const receiver = receiver_for(callback);
    candidate_batch batch;
    int count = 0;
    address_match match;
    for (size_t from = 0; find_next_address(text, length, from, &match); from = match.end) {
        const size_t match_length = match.end - match.start;
        if (match_length > kLongestCandidate) continue;
        // The text after the match's last dot is its final label.
        if (!shared.labels.accepts_label(text + match.final_label, match.end - match.final_label)) continue;
        copy_lowered(text + match.start, match_length, length - match.start, batch.bytes[batch.size]);
        batch.lengths[batch.size++] = static_cast<uint8_t>(match_length);
        if (batch.size == kBatch) {
            if (batch.ahead < text + match.end) batch.ahead = text + match.end;
            batch.ahead_end = text + std::min(length, match.end + candidate_batch::kFarthestAhead);
            count += hand_over_batch(batch, callback, receiver, context);
        }
    }
    if (batch.size) count += hand_over_batch(batch, callback, receiver, context);
    return count;
}

// The chunk buffer is kept per thread, so a job over many small files allocates it once and never
// clears it: only the bytes of the current chunk are read. A stream read from inside a callback of
// another stream read on the same thread gets a buffer of its own.
class chunk_buffer {
public:
    chunk_buffer() {
        if (!slot_.busy) {
            if (!slot_.data) slot_.data.reset(fresh());
            if (slot_.data) {
                slot_.busy = true;
                bytes_ = slot_.data.get();
                return;
            }
        }
        own_.reset(fresh());
        bytes_ = own_.get();
    }
    ~chunk_buffer() {
        if (bytes_ && !own_) slot_.busy = false;
    }
    chunk_buffer(const chunk_buffer &) = delete;
    chunk_buffer &operator=(const chunk_buffer &) = delete;
    char *bytes() const { return bytes_; }

private:
    struct block_free {
        void operator()(char *bytes) const { free_large_block(bytes, kChunkBufferSize); }
    };
    using block = std::unique_ptr<char, block_free>;
    // The front that reading piece by piece uses is made present at once: page by page, its
    // first touches cost an order of magnitude more.
    static char *fresh() {
        auto *bytes = static_cast<char *>(allocate_large_block(kChunkBufferSize));
        if (bytes) prefault_pages(bytes, 2 * kPieceSize);
        return bytes;
    }
    struct thread_slot {
        block data;
        bool busy = false;
    };
    static thread_local thread_slot slot_;
    block own_;
    char *bytes_ = nullptr;
};
thread_local chunk_buffer::thread_slot chunk_buffer::slot_;

// Scans the held bytes up to the last separator among the newest got of them and moves the
// rest to the front; what the scan counted. Only the new bytes can hold a separator: the held
// ones before them hold none.
template <typename Scan>
int scan_to_last_separator(char *bytes, size_t &held, size_t got, const Scan &scan) {
    size_t cut = held;
    while (cut > held - got && !ends_chunk(static_cast<unsigned char>(bytes[cut - 1]))) --cut;
    if (cut == held - got) return 0;
    const int count = scan(cut);
    held -= cut;
    memmove(bytes, bytes + cut, held);
    return count;
}

}  // namespace

void set_email_receiver(email_callback callback, const email_receiver *receiver) {
    if (!callback || !receiver || !receiver->prefetch || !receiver->holds || !receiver->receive) return;
    const size_t slot = receiver_entries_used.load(std::memory_order_relaxed);
    if (slot >= kReceiverEntries) return;
    receiver_registry[slot].receiver.store(receiver, std::memory_order_relaxed);
    receiver_registry[slot].callback.store(callback, std::memory_order_release);
    receiver_entries_used.store(slot + 1, std::memory_order_release);
}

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
    if (!address_re || !top_level_re || !text || length < kSmallestScannedText) return 0;
    const shared_patterns &shared = patterns();
    const auto size = static_cast<size_t>(length);
    if (address_re == shared.address && top_level_re == shared.top_level && shared.labels_loaded)
        return scan_with_shared_patterns(shared, text, size, callback, context);
    return scan_step_by_step(address_re, top_level_re, text, size, callback, context);
}

int extract_emails_from_text(const char *text, int64_t length, email_callback callback, void *context) {
    if (!text) return 0;
    if (length <= 0) length = static_cast<int64_t>(strlen(text));
    if (length < kSmallestTextEntry) return 0;
    const shared_patterns &shared = patterns();
    if (!shared.address || !shared.top_level) return 0;
    return internal_extract_emails(shared.address, shared.top_level, text, length, callback, context);
}

int extract_emails_from_whole_small_file(const char *bytes, size_t size, email_callback callback, void *context) {
    if (!bytes || size < kSmallestScannedChunk || size >= kChunkReadSize) return 0;
    const shared_patterns &shared = patterns();
    if (!shared.address || !shared.top_level) return 0;
    return internal_extract_emails(shared.address, shared.top_level, bytes, static_cast<int64_t>(size), callback, context);
}

int extract_emails_from_stream(FILE *file, email_callback callback, void *context, progress_callback progress,
                               const std::atomic<int> *stop_flag) {
    if (!file) return 0;
    const shared_patterns &shared = patterns();
    if (!shared.address || !shared.top_level) return 0;
    chunk_buffer buffer;
    char *const bytes = buffer.bytes();
    if (!bytes) return 0;
    auto stopped = [stop_flag] { return stop_flag && stop_flag->load(std::memory_order_relaxed); };
    auto scan = [&](size_t length) {
        return internal_extract_emails(shared.address, shared.top_level, bytes, static_cast<int64_t>(length), callback,
                                       context);
    };

    // A chunk is the read size, then on to the next separator. It is read a piece at a time and each
    // piece scanned up to its last separator, the rest moved before the next piece: no address
    // crosses a separator, so this finds what scanning the whole chunk would, while the bytes stay
    // in the processor's cache and only the buffer's front is ever touched.
    int count = 0;
    uint64_t total = 0;
    while (!feof(file)) {
        if (stopped()) break;
        size_t chunk = 0;  // bytes of this chunk read
        size_t held = 0;   // of them, not yet scanned
        for (;;) {
            const size_t wanted = std::min(kPieceSize, kChunkReadSize - chunk);
            const size_t got = fread(bytes + held, 1, wanted, file);
            chunk += got;
            held += got;
            if (got < wanted) break;  // the end of the file
            if (chunk == kChunkReadSize) {
                while (chunk < kLargestChunk) {
                    const int byte = getc(file);
                    if (byte == EOF) break;
                    bytes[held++] = static_cast<char>(byte);
                    ++chunk;
                    if (ends_chunk(byte)) break;
                }
                break;
            }
            count += scan_to_last_separator(bytes, held, got, scan);
            if (stopped()) return count;
        }
        if (chunk == 0) break;
        total += chunk;
        if (chunk >= kSmallestScannedChunk) count += scan(held);
        if (progress && total > kChunkProgressFrom) progress(total, count);
    }
    return count;
}

void expect_file_text(email_callback callback, void *context, uint64_t bytes) {
    if (bytes < kChunkReadSize) return;
    const email_receiver *receiver = receiver_for(callback);
    if (receiver && receiver->expect) receiver->expect(bytes, context);
}

uint64_t smallest_file_for_threads() { return 2 * uint64_t{kChunkReadSize} + 1; }

uint64_t file_chunk_end(int fd, uint64_t start, uint64_t size) {
    const uint64_t read_end = start + kChunkReadSize;
    if (read_end >= size) return size;
    char tail[kLargestChunk - kChunkReadSize];
    const uint64_t wanted = std::min<uint64_t>(sizeof tail, size - read_end);
    const ssize_t got = pread(fd, tail, wanted, static_cast<off_t>(read_end));
    if (got <= 0) return read_end;
    for (ssize_t i = 0; i < got; ++i)
        if (ends_chunk(static_cast<unsigned char>(tail[i]))) return read_end + uint64_t(i) + 1;
    return read_end + uint64_t(got);
}

uint64_t file_cut_before(int fd, uint64_t from, uint64_t at) {
    char before[1024];
    const uint64_t low = std::max(from, at >= sizeof before ? at - sizeof before : 0);
    if (at <= low) return 0;
    const ssize_t got = pread(fd, before, static_cast<size_t>(at - low), static_cast<off_t>(low));
    if (got != static_cast<ssize_t>(at - low)) return 0;
    for (ssize_t i = got; i > 0; --i)
        if (ends_chunk(static_cast<unsigned char>(before[i - 1]))) return low + uint64_t(i);
    return 0;
}

int scan_file_chunk(int fd, uint64_t start, uint64_t end, email_callback callback, void *context,
                    const std::atomic<int> *stop_flag) {
    const shared_patterns &shared = patterns();
    if (!shared.address || !shared.top_level || end <= start || end - start > kLargestChunk) return 0;
    chunk_buffer buffer;
    char *const bytes = buffer.bytes();
    if (!bytes) return 0;
    auto scan = [&](size_t length) {
        return internal_extract_emails(shared.address, shared.top_level, bytes, static_cast<int64_t>(length), callback,
                                       context);
    };
    // Piece by piece, each scanned up to its last separator, as the stream reader does.
    int count = 0;
    size_t held = 0;
    for (uint64_t at = start; at < end;) {
        if (stop_flag && stop_flag->load(std::memory_order_relaxed)) return count;
        const auto wanted = static_cast<size_t>(std::min<uint64_t>(kPieceSize, end - at));
        const ssize_t read = pread(fd, bytes + held, wanted, static_cast<off_t>(at));
        if (read <= 0) break;  // the file shrank since its chunks were found
        const auto got = static_cast<size_t>(read);
        at += got;
        held += got;
        if (at == end) break;
        count += scan_to_last_separator(bytes, held, got, scan);
    }
    if (end - start >= kSmallestScannedChunk) count += scan(held);
    return count;
}
