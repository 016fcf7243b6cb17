// Scans four generated inputs and prints, per input and in one run, MB/s (10^6 bytes per second) of:
//   engine stream  extract_emails_from_stream over the bytes (read through a FILE, 16 MiB chunks)
//   engine memory  extract_emails_from_text over the same bytes in memory
//   no callback    the same without a callback: matching, top-level check and filter
//   matches only   the address pattern's matches over the whole text, the 40-byte rule and the
//                  top-level check, without the filter: the matching engine alone
//   reference      the step-by-step reference loop (PCRE2 interpreter) through its stream reader
//   memchr         memchr for '@' over the bytes in memory
//   read + memchr  the bytes read through a FILE in 16 MiB chunks, each searched with memchr: the
//                  floor of any stream reader
//   rg             rg -o -i -a <address pattern> <file> (the file in the page cache), when installed
// Fast columns are the best of three runs, each with the filter's verdict cache emptied first (a
// run starts as a job does, knowing no address). The addresses go into the job's address set through the
// job's own callback (add_address), as in a job; the engine's and the reference's counts and the
// order of everything handed over must agree. Raw matches are the address pattern's matches over
// the whole text before any check, beside rg's output lines.
// Inputs: prose with an address about every 2 KB; a CSV contact log with an address every ~60 bytes,
// drawn from 100,000 contacts; the same CSV with every address new; random bytes; prose without '@'.
//   bench_engine [size in MiB per input, default 200] [only this input, e.g. "prose"]

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "corpus.h"
#include "engine/address_matcher.h"
#include "engine/address_scanner.h"
#include "engine/top_level_labels.h"
#include "engine/verdict_cache.h"
#include "job/job_context.h"
#include "job/job_limits.h"
#include "reference_loop.h"
#include "ripgrep_runner.h"

namespace {

// The job's address set (reserved as a job reserves it), and for untimed runs a running hash of
// every address handed over, so that two runs can be shown to have handed over the same addresses
// in the same order.
struct address_sink {
    AddressSet set;
    uint64_t calls = 0;
    uint64_t order_hash = 1469598103934665603ULL;  // FNV-1a over every address handed over, in order
    address_sink() { set.reserve(job_set_reservation); }
};

int add_to_sink_in_order(const char *address, void *context) {
    auto *sink = static_cast<address_sink *>(context);
    ++sink->calls;
    for (const char *c = address;; ++c) {
        sink->order_hash = (sink->order_hash ^ static_cast<uint8_t>(*c)) * 1099511628211ULL;
        if (!*c) break;
    }
    return add_address(address, &sink->set);
}

// Timed runs hand the addresses straight to the job's callback; the in-order one wraps it.
void *context_for(email_callback callback, address_sink &sink) {
    if (!callback) return nullptr;
    return callback == add_to_sink_in_order ? static_cast<void *>(&sink) : static_cast<void *>(&sink.set);
}

double seconds_of(const std::function<void()> &work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double mb_per_s(size_t bytes, double seconds) { return seconds > 0 ? bytes / seconds / 1e6 : 0; }

struct scan_result {
    int count = 0;
    address_sink sink;
    double seconds = 0;
};

using stream_entry = int (*)(FILE *, email_callback, void *, progress_callback, const std::atomic<int> *);

scan_result run_stream(stream_entry entry, std::string &bytes, email_callback callback = add_address) {
    scan_result result;
    clear_verdict_cache();
    FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file) return result;
    void *const context = context_for(callback, result.sink);
    result.seconds = seconds_of([&] { result.count = entry(file, callback, context, nullptr, nullptr); });
    fclose(file);
    return result;
}

scan_result run_text(const std::string &bytes, email_callback callback) {
    scan_result result;
    clear_verdict_cache();
    void *const context = context_for(callback, result.sink);
    result.seconds = seconds_of([&] {
        result.count = extract_emails_from_text(bytes.data(), static_cast<int64_t>(bytes.size()), callback, context);
    });
    return result;
}

size_t count_at_signs(const std::string &bytes) {
    size_t found = 0;
    const char *p = bytes.data(), *end = p + bytes.size();
    while ((p = static_cast<const char *>(memchr(p, '@', static_cast<size_t>(end - p))))) {
        ++found;
        ++p;
    }
    return found;
}

struct match_count {
    size_t matches = 0;
    size_t candidates = 0;  // 40 bytes at most, with a known top-level label
    double seconds = 0;
};

match_count count_matches(const std::string &bytes) {
    match_count result;
    top_level_labels labels;
    labels.load(top_level_pattern);
    result.seconds = seconds_of([&] {
        address_match match;
        for (size_t from = 0; find_next_address(bytes.data(), bytes.size(), from, &match); from = match.end) {
            ++result.matches;
            const size_t length = match.end - match.start;
            result.candidates += length <= 40 && labels.accepts(bytes.data() + match.start, length);
        }
    });
    return result;
}

// The input as a file in a private folder, read once so that rg finds it in the page cache.
struct scratch_file {
    std::string folder, path;
    explicit scratch_file(const std::string &bytes) {
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_engine_XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        folder = pattern;
        path = folder + "/input.txt";
        FILE *file = fopen(path.c_str(), "wbx");
        if (!file) return;
        const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (fclose(file) != 0 || !written) {
            unlink(path.c_str());
            path.clear();
        }
    }
    ~scratch_file() {
        if (!path.empty()) unlink(path.c_str());
        if (!folder.empty()) rmdir(folder.c_str());
    }
};

// The fastest of up to three runs (one when a run takes seconds), each with a fresh address set.
template <typename Run>
auto fastest(Run run) {
    auto best = run();
    for (int i = 1; i < 3 && best.seconds < 2; ++i) {
        auto again = run();
        if (again.seconds < best.seconds) best = std::move(again);
    }
    return best;
}

// The bytes read through a FILE in chunks as large as the engine's, each searched with memchr for
// '@': what any stream reader pays before it looks at a single address.
struct read_result {
    double seconds = 0;
};

read_result read_and_memchr(std::string &bytes) {
    read_result result;
    std::unique_ptr<char[]> buffer(new char[16777216]);
    FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file) return result;
    size_t found = 0;
    result.seconds = seconds_of([&] {
        for (size_t got; (got = fread(buffer.get(), 1, 16776192, file)) > 0;) {
            const char *p = buffer.get(), *end = p + got;
            while ((p = static_cast<const char *>(memchr(p, '@', static_cast<size_t>(end - p))))) {
                ++found;
                ++p;
            }
        }
    });
    fclose(file);
    if (found == SIZE_MAX) puts("");  // keeps the count alive
    return result;
}

bool bench_one(const char *name, std::string bytes) {
    scan_result stream = fastest([&] { return run_stream(extract_emails_from_stream, bytes); });
    scan_result memory = fastest([&] { return run_text(bytes, add_address); });
    scan_result no_callback = fastest([&] { return run_text(bytes, nullptr); });
    const match_count matched = fastest([&] { return count_matches(bytes); });
    const read_result read = fastest([&] { return read_and_memchr(bytes); });
    const scan_result in_order = run_stream(extract_emails_from_stream, bytes, add_to_sink_in_order);
    scan_result reference = run_stream(reference_loop::extract_from_stream, bytes, add_to_sink_in_order);
    size_t at_signs = 0;
    double memchr_seconds = 1e9;
    for (int i = 0; i < 3; ++i)
        memchr_seconds = std::min(memchr_seconds, seconds_of([&] { at_signs = count_at_signs(bytes); }));

    ripgrep_run rg;
    {
        scratch_file file(bytes);
        if (!file.path.empty()) {
            run_ripgrep(address_pattern, file.path);  // warm-up: the file into the page cache
            rg = run_ripgrep(address_pattern, file.path);
        }
    }

    const bool same = stream.count == reference.count && in_order.count == reference.count &&
                      in_order.sink.calls == reference.sink.calls && in_order.sink.order_hash == reference.sink.order_hash;
    char rg_speed[32] = "-", rg_matches[32] = "-";
    if (rg.ran) {
        snprintf(rg_speed, sizeof rg_speed, "%.0f", mb_per_s(bytes.size(), rg.seconds));
        snprintf(rg_matches, sizeof rg_matches, "%zu", rg.matches);
    }
    const size_t mb = bytes.size();
    printf("%-14s %4.0f %7.0f %7.0f %7.0f %7.0f %7.1f %7.0f %7.0f %5s | %8d %8d %-4s %8zu %8zu %8zu %8s\n", name,
           mb / 1048576.0, mb_per_s(mb, stream.seconds), mb_per_s(mb, memory.seconds),
           mb_per_s(mb, no_callback.seconds), mb_per_s(mb, matched.seconds), mb_per_s(mb, reference.seconds),
           mb_per_s(mb, memchr_seconds), mb_per_s(mb, read.seconds), rg_speed, stream.count, reference.count,
           same ? "same" : "DIFF", at_signs, matched.candidates, matched.matches, rg_matches);
    fflush(stdout);
    return same;
}

}  // namespace

int main(int argc, char **argv) {
    const size_t mib = argc > 1 ? strtoul(argv[1], nullptr, 10) : 200;
    const size_t size = mib * 1048576;
    const std::string only = argc > 2 ? argv[2] : "";
    printf("%-14s %4s %7s %7s %7s %7s %7s %7s %7s %5s | %8s %8s %-4s %8s %8s %8s %8s\n", "MB/s", "", "engine",
           "engine", "no", "matches", "refer-", "memchr", "read +", "rg", "engine", "refer-", "", "'@'", "candi-", "raw",
           "rg");
    printf("%-14s %4s %7s %7s %7s %7s %7s %7s %7s %5s | %8s %8s %-4s %8s %8s %8s %8s\n", "input", "MiB", "stream",
           "memory", "callbk", "only", "ence", "", "memchr", "", "count", "ence", "", "count", "dates", "matches",
           "matches");
    const struct {
        const char *name;
        std::string (*make)(size_t);
    } inputs[] = {
        {"prose", bench_corpus::prose},
        {"address csv", bench_corpus::address_csv},
        {"unique csv", bench_corpus::unique_address_csv},
        {"random bytes", bench_corpus::random_bytes},
        {"text without @", bench_corpus::text_without_at},
    };
    // "bench_engine MIB INPUT N": only the whole in-memory path, N times, for a profiler.
    const int repeat = argc > 3 ? atoi(argv[3]) : 0;
    if (repeat > 0) {
        for (const auto &input : inputs) {
            if (only != input.name) continue;
            const std::string bytes = input.make(size);
            for (int i = 0; i < repeat; ++i)
                printf("%-14s %4zu %7.0f\n", input.name, mib, mb_per_s(bytes.size(), run_text(bytes, add_address).seconds));
        }
        return 0;
    }
    bool all_same = true;
    for (const auto &input : inputs)
        if (only.empty() || only == input.name) all_same &= bench_one(input.name, input.make(size));
    return all_same ? 0 : 1;
}
