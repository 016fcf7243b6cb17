// Scans four generated inputs with the engine and with the step-by-step reference loop in the same
// run and prints MB/s (10^6 bytes per second) side by side with the address counts, which must agree.
//   bench_engine [size in MiB per input, default 200]
#include <QByteArray>
#include <QHash>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "corpus.h"
#include "engine/address_matcher.h"
#include "reference_loop.h"

namespace {

// The job's address set in miniature: a hash from address to keep flag, 1 for a new address.
struct address_sink {
    QHash<QByteArray, bool> set;
    uint64_t calls = 0;
    uint64_t order_hash = 1469598103934665603ULL;  // FNV-1a over every address handed over, in order
};

int add_to_sink(const char *address, void *context) {
    auto *sink = static_cast<address_sink *>(context);
    const size_t length = strlen(address);
    ++sink->calls;
    for (size_t i = 0; i <= length; ++i) sink->order_hash = (sink->order_hash ^ static_cast<uint8_t>(address[i])) * 1099511628211ULL;
    const QByteArray key = QByteArray::fromRawData(address, static_cast<qsizetype>(length));
    if (sink->set.contains(key)) return 0;
    sink->set.insert(QByteArray(address, static_cast<qsizetype>(length)), true);
    return 1;
}

double seconds_of(const std::function<void()> &work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double mb_per_s(size_t bytes, double seconds) { return seconds > 0 ? bytes / seconds / 1e6 : 0; }

struct stream_result {
    int count = 0;
    address_sink sink;
    double seconds = 0;
};

using stream_entry = int (*)(FILE *, email_callback, void *, progress_callback, const std::atomic<int> *);

stream_result run_stream(stream_entry entry, std::string &bytes) {
    stream_result result;
    FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file) return result;
    result.seconds = seconds_of([&] { result.count = entry(file, add_to_sink, &result.sink, nullptr, nullptr); });
    fclose(file);
    return result;
}

size_t count_at_signs(const std::string &bytes) {
    size_t found = 0;
    const char *p = bytes.data(), *end = p + bytes.size();
    while ((p = static_cast<const char *>(memchr(p, '@', end - p)))) {
        ++found;
        ++p;
    }
    return found;
}

bool bench_one(const char *name, std::string bytes) {
    stream_result engine = run_stream(extract_emails_from_stream, bytes);
    stream_result reference = run_stream(reference_loop::extract_from_stream, bytes);
    size_t at_signs = 0;
    double memchr_seconds = 1e9;
    for (int i = 0; i < 3; ++i) memchr_seconds = std::min(memchr_seconds, seconds_of([&] { at_signs = count_at_signs(bytes); }));

    const bool same = engine.count == reference.count && engine.sink.calls == reference.sink.calls &&
                      engine.sink.order_hash == reference.sink.order_hash;
    printf("%-14s %8.0f MiB %10.1f %10.1f %10.0f %10d %10d %10zu  %s\n", name, bytes.size() / 1048576.0,
           mb_per_s(bytes.size(), engine.seconds), mb_per_s(bytes.size(), reference.seconds),
           mb_per_s(bytes.size(), memchr_seconds), engine.count, reference.count, at_signs,
           same ? "same" : "DIFFERENT");
    fflush(stdout);
    return same;
}

}  // namespace

int main(int argc, char **argv) {
    const size_t mib = argc > 1 ? strtoul(argv[1], nullptr, 10) : 200;
    const size_t size = mib * 1048576;
    printf("%-14s %12s %10s %10s %10s %10s %10s %10s\n", "input", "size", "engine", "reference", "memchr",
           "engine", "reference", "'@'");
    printf("%-14s %12s %10s %10s %10s %10s %10s %10s\n", "", "", "MB/s", "MB/s", "MB/s", "addresses",
           "addresses", "count");
    bool all_same = true;
    all_same &= bench_one("prose", bench_corpus::prose(size));
    all_same &= bench_one("address csv", bench_corpus::address_csv(size));
    all_same &= bench_one("random bytes", bench_corpus::random_bytes(size));
    all_same &= bench_one("text without @", bench_corpus::text_without_at(size));
    return all_same ? 0 : 1;
}
