// The address scan through its public entries: what a text yields, how a file is cut into chunks,
// progress and stop, and the messages written on failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/address_matcher.h"
#include "engine/address_scanner.h"
#include "engine/file_chunks.h"
#include "engine/threaded_file_scan.h"
#include "reference_loop.h"

#include <QTemporaryFile>

namespace {

using addresses = std::vector<std::string>;

int collect(const char *address, void *context) {
    static_cast<addresses *>(context)->emplace_back(address);
    return 1;
}

addresses from_text(const std::string &text) {
    addresses found;
    extract_emails_from_text(text.data(), static_cast<int64_t>(text.size()), collect, &found);
    return found;
}

struct stream_run {
    addresses found;
    int count = 0;
    std::vector<uint64_t> progress_totals;
};

// Progress has no context pointer, so the test that watches it keeps its state here.
stream_run *watched_run = nullptr;
std::atomic<int> *stop_on_progress = nullptr;

void record_progress(uint64_t bytes_read, int count) {
    watched_run->progress_totals.push_back(bytes_read);
    EXPECT_EQ(count, static_cast<int>(watched_run->found.size()));
    if (stop_on_progress) stop_on_progress->store(1);
}

stream_run from_stream(const std::string &bytes, std::atomic<int> *stop_flag = nullptr) {
    stream_run run;
    watched_run = &run;
    FILE *file = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
    run.count = extract_emails_from_stream(file, collect, &run.found, record_progress, stop_flag);
    fclose(file);
    watched_run = nullptr;
    return run;
}

// Filler that no address character, separator or '@' uses, so only the planted bytes matter.
std::string filler(size_t size) { return std::string(size, '~'); }

TEST(AddressMatcher, PatternLiteralsAreTheFixedOnes) {
    EXPECT_EQ(std::string(address_pattern).size(), 86u);
    EXPECT_EQ(std::string(top_level_pattern).size(), 1625u);
}

TEST(AddressMatcher, TextYieldsTheMatchesThatPassEveryRule) {
    const std::string local35(35, 'k');
    const std::string local26(26, 'k'), local27(27, 'k');
    const std::string run120(120, 'k');
    struct text_case {
        const char *what;
        std::string text;
        addresses expected;
    } cases[] = {
        {"capitals are lower-cased", "Contact: Jane.Doe@RiverBank.ORG today", {"jane.doe@riverbank.org"}},
        {"a sentence's final dot stays outside", "Write to jane@riverbank.org.", {"jane@riverbank.org"}},
        {"a digit ends the final label", "jane@riverbank.org5", {"jane@riverbank.org"}},
        {"letters after the final label spoil it", "jane@riverbank.orgs", {}},
        {"an 11-letter final label can pass", "jane@riverbank.photography", {"jane@riverbank.photography"}},
        {"a 12-letter final label never passes", "jane@riverbank.photographyx", {}},
        {"40 bytes are kept", local26 + "@riverbank.org", {local26 + "@riverbank.org"}},
        {"41 bytes are dropped whole", local27 + "@riverbank.org", {}},
        {"a long match hides the valid address it ends with", local35 + "@river.org", {}},
        {"a run longer than 101 before '@' is dropped", run120 + "@riverbank.org", {}},
        {"a byte above 127 cuts the local part", "ab\xe9jane@riverbank.org", {"jane@riverbank.org"}},
        {"abutting addresses are both found", "jane@riverbank.org,john@riverbank.org",
         {"jane@riverbank.org", "john@riverbank.org"}},
        {"repeats reach the callback each time", "jane@riverbank.org jane@riverbank.org",
         {"jane@riverbank.org", "jane@riverbank.org"}},
        {"NUL is an ordinary byte", std::string("jane\0john@riverbank.org", 23), {"john@riverbank.org"}},
        {"a text of 8 bytes is not scanned", "ab@cd.de", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(from_text(c.text), c.expected) << c.what;
}

// What the address pattern itself matches, before the 40-byte rule and the checks, from both the
// scanner and the library.
TEST(AddressMatcher, PatternMatchesAtItsLimits) {
    const std::string run101(101, 'k'), run102(102, 'k'), label102(102, 'd'), label103(103, 'd');
    struct match_case {
        const char *what;
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"a domain of six labels is cut after the fifth", "x@a.b.c.d.e.f.gh", {"x@a.b.c.d.e.f"}},
        {"labels are given back until a letter follows a dot", "x@a.b1.2c.9", {"x@a.b"}},
        {"the final label stops at 12 letters", "x@a.abcdefghijklmn", {"x@a.abcdefghijkl"}},
        {"a label may not end in a hyphen", "x@a-.b.com x@a.b-.com", {"x@a.b"}},
        {"a label of 102 bytes is one", "x@" + label102 + ".de", {"x@" + label102 + ".de"}},
        {"a label of 103 bytes is none", "x@" + label103 + ".de", {}},
        {"101 local-part bytes before '@' start the match", run101 + "@a.de", {run101 + "@a.de"}},
        {"a longer run starts 101 bytes back", "z" + run101 + "@a.de", {run101 + "@a.de"}},
        {"102 bytes: the same", run102 + "@a.de", {run101 + "@a.de"}},
        {"a dot cannot begin the local part", "..'&+ab@c.de", {"ab@c.de"}},
        {"'@' next to '@' matches nothing", "a@@@b.de ab@@cd@ef.gh", {"cd@ef.gh"}},
        {"the next search starts where a match ended", "a@b.cd@e.fg x@y.zz", {"a@b.cd", "x@y.zz"}},
        {"a match may begin inside a word", "na\xefve.jo@c.de", {"ve.jo@c.de"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> scanned, expected_by_library;
        address_match match;
        for (size_t from = 0; find_next_address(c.text.data(), c.text.size(), from, &match); from = match.end)
            scanned.push_back(c.text.substr(match.start, match.end - match.start));
        std::vector<std::pair<size_t, size_t>> matches;
        reference_loop::scan(c.text.data(), static_cast<int64_t>(c.text.size()), nullptr, nullptr, &matches);
        for (const auto &[start, end] : matches) expected_by_library.push_back(c.text.substr(start, end - start));
        EXPECT_EQ(scanned, c.expected) << c.what;
        EXPECT_EQ(expected_by_library, c.expected) << c.what;
    }
}

TEST(AddressMatcher, TextEntryMeasuresATerminatedTextAndCountsWhatTheCallbackAccepts) {
    const char *text = "jane@riverbank.org and jane@riverbank.org and john@riverbank.org";
    addresses seen;
    auto first_time_only = [](const char *address, void *context) -> int {
        auto *list = static_cast<addresses *>(context);
        for (const auto &a : *list)
            if (a == address) return 0;
        list->emplace_back(address);
        return 1;
    };
    EXPECT_EQ(extract_emails_from_text(text, 0, first_time_only, &seen), 2);
    EXPECT_EQ(extract_emails_from_text(text, -5, nullptr, nullptr), 3);
    EXPECT_EQ(extract_emails_from_text(nullptr, 10, collect, &seen), 0);
}

TEST(AddressMatcher, InternalLoopRefusesMissingPatternsAndShortTexts) {
    pcre2_code *address = compile_regex(address_pattern, 0, 0);
    pcre2_code *top_level = compile_regex(top_level_pattern, 0, 0);
    const char *text = "jane@riverbank.org";
    EXPECT_EQ(internal_extract_emails(address, top_level, text, 18, nullptr, nullptr), 1);
    EXPECT_EQ(internal_extract_emails(nullptr, top_level, text, 18, nullptr, nullptr), 0);
    EXPECT_EQ(internal_extract_emails(address, nullptr, text, 18, nullptr, nullptr), 0);
    EXPECT_EQ(internal_extract_emails(address, top_level, nullptr, 18, nullptr, nullptr), 0);
    EXPECT_EQ(internal_extract_emails(address, top_level, "a@b.de", 5, nullptr, nullptr), 0);
    pcre2_code_free(top_level);
    pcre2_code_free(address);
}

TEST(AddressMatcher, CompileFailureIsReportedOnStandardOutput) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(compile_regex("(unclosed", 0, 0), nullptr);
    EXPECT_EQ(compile_regex("", 0, 0), nullptr);
    EXPECT_EQ(compile_regex(nullptr, 0, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "PCRE2 compilation failed at offset 9: missing closing parenthesis\n");
}

TEST(AddressMatcher, CompileOptionsFollowTheFlags) {
    auto matches = [](pcre2_code *code, const char *subject) {
        pcre2_match_data *md = pcre2_match_data_create_from_pattern(code, nullptr);
        int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject), PCRE2_ZERO_TERMINATED, 0, 0, md, nullptr);
        pcre2_match_data_free(md);
        pcre2_code_free(code);
        return rc > 0;
    };
    EXPECT_TRUE(matches(compile_regex("a.b", 0, 0), "A-B"));
    EXPECT_FALSE(matches(compile_regex("a.b", 1, 0), "A-B"));
    EXPECT_FALSE(matches(compile_regex("a.b", 0, 0), "a\nb"));
    EXPECT_TRUE(matches(compile_regex("a.b", 0, 1), "a\nb"));
}

TEST(AddressMatcher, MatchingErrorEndsTheScanWithAMessage) {
    // Nested repeats on a subject that cannot match exhaust the library's match limit.
    pcre2_code *runaway = compile_regex("(?:a+)+b", 0, 0);
    pcre2_code *top_level = compile_regex(top_level_pattern, 0, 0);
    const std::string subject = std::string(40, 'a') + "cb";
    testing::internal::CaptureStdout();
    EXPECT_EQ(internal_extract_emails(runaway, top_level, subject.data(), 42, nullptr, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Matching error -47\n");
    pcre2_code_free(top_level);
    pcre2_code_free(runaway);
}

constexpr size_t kReadSize = 16776192;
constexpr size_t kLargestChunk = 16777215;

TEST(AddressMatcherStream, AddressAcrossTheReadSizeIsFoundWhenASeparatorFollowsIt) {
    const std::string address = "jane@riverbank.org";
    // The address starts 5 bytes before the read size, after a space; a space follows it.
    std::string bytes = filler(kReadSize - 6) + " " + address + " " + filler(300) + "\n" + "john@riverbank.org";
    stream_run run = from_stream(bytes);
    EXPECT_EQ(run.found, (addresses{"jane@riverbank.org", "john@riverbank.org"}));
    EXPECT_EQ(run.count, 2);
    // The first chunk ends on the space after the address; the rest is the second chunk.
    const uint64_t first_chunk = kReadSize - 6 + 1 + address.size() + 1;
    EXPECT_EQ(run.progress_totals, (std::vector<uint64_t>{first_chunk, bytes.size()}));
}

TEST(AddressMatcherStream, WithoutSeparatorsTheChunkIsCutAtItsLargestSize) {
    // "jane@riverbank.org.uk" split after ".org": the first chunk sees jane@riverbank.org.
    std::string bytes = filler(kLargestChunk - 18) + "jane@riverbank.org.uk" + filler(100);
    stream_run run = from_stream(bytes);
    EXPECT_EQ(run.found, (addresses{"jane@riverbank.org"}));
    EXPECT_EQ(run.progress_totals, (std::vector<uint64_t>{kLargestChunk, bytes.size()}));
}

TEST(AddressMatcherStream, SmallFileReportsNoProgressAndLargeFileOncePerChunk) {
    stream_run small = from_stream("x jane@riverbank.org y\n");
    EXPECT_EQ(small.found, (addresses{"jane@riverbank.org"}));
    EXPECT_TRUE(small.progress_totals.empty());

    // Exactly the threshold is not past it; one byte more is.
    std::string at_threshold = filler(16766976);
    EXPECT_TRUE(from_stream(at_threshold).progress_totals.empty());
    EXPECT_EQ(from_stream(at_threshold + "~").progress_totals, (std::vector<uint64_t>{16766977}));
}

TEST(AddressMatcherStream, StopFlagEndsTheLoopBeforeTheNextChunk) {
    std::string bytes = "jane@riverbank.org " + filler(kLargestChunk) + " john@riverbank.org\n";
    std::atomic<int> stop{1};
    EXPECT_EQ(from_stream(bytes, &stop).count, 0);

    stop = 0;
    stop_on_progress = &stop;
    stream_run run = from_stream(bytes, &stop);
    stop_on_progress = nullptr;
    EXPECT_EQ(run.found, (addresses{"jane@riverbank.org"}));
    EXPECT_EQ(run.progress_totals.size(), 1u);
}

// Patterns, match blocks and chunk buffers are shared or kept per thread: neither threads scanning at
// once nor a callback that reads another stream on the same thread may disturb a scan.
TEST(AddressMatcherStream, ConcurrentAndNestedScansStayApart) {
    std::string bytes;
    addresses expected;
    for (int i = 0; i < 2000; ++i) {
        std::string address = "user" + std::to_string(i) + "x@riverbank.org";
        bytes += "Dear " + address + ", see the minutes.\n";
        expected.push_back(address);
    }
    std::vector<stream_run> runs(4);
    std::vector<std::thread> threads;
    for (auto &run : runs)
        threads.emplace_back([&bytes, &run] {
            FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
            run.count = extract_emails_from_stream(file, collect, &run.found, nullptr, nullptr);
            fclose(file);
        });
    for (auto &thread : threads) thread.join();
    for (const auto &run : runs) EXPECT_EQ(run.found, expected);

    struct nested_context {
        addresses outer, inner;
    } nested;
    auto scan_again = [](const char *address, void *context) -> int {
        auto *state = static_cast<nested_context *>(context);
        state->outer.emplace_back(address);
        // Longer than the outer text, so a shared buffer would overwrite what the outer scan has yet to see.
        std::string other = "inner: mary" + std::to_string(state->outer.size()) + "x@harbour.de\n" + filler(100000);
        FILE *file = fmemopen(other.data(), other.size(), "rb");
        extract_emails_from_stream(file, collect, &state->inner, nullptr, nullptr);
        fclose(file);
        return 1;
    };
    FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
    EXPECT_EQ(extract_emails_from_stream(file, scan_again, &nested, nullptr, nullptr), 2000);
    fclose(file);
    EXPECT_EQ(nested.outer, expected);
    ASSERT_EQ(nested.inner.size(), 2000u);
    EXPECT_EQ(nested.inner.back(), "mary2000x@harbour.de");
}

TEST(AddressMatcherStream, NullFileGivesNothing) {
    EXPECT_EQ(extract_emails_from_stream(nullptr, collect, nullptr, nullptr, nullptr), 0);
}

// The chunked reader and the reference loop agree on inputs built around the chunk edges.
TEST(AddressMatcherStream, AgreesWithTheReferenceLoopAroundChunkEdges) {
    for (size_t shift : {0, 7, 18, 30, 1023, 1030}) {
        std::string bytes = filler(kReadSize - shift) + "Jane.Doe@RiverBank.org;" + filler(1100) +
                            "x@y.de john@a.riverbank.org" + filler(kLargestChunk - 3000) + "mary@river.de";
        stream_run run = from_stream(bytes);
        addresses expected;
        FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
        int expected_count = reference_loop::extract_from_stream(file, collect, &expected, nullptr, nullptr);
        fclose(file);
        EXPECT_EQ(run.found, expected) << shift;
        EXPECT_EQ(run.count, expected_count) << shift;
    }
}

// A chunk is read in smaller pieces, each scanned up to its last separator: addresses across the
// pieces' edges, and runs without any separator over several pieces, are found as in whole chunks.
TEST(AddressMatcherStream, AgreesWithTheReferenceLoopAcrossTheReadPieces) {
    std::mt19937 random(7);
    std::string bytes;
    while (bytes.size() < (size_t{3} << 20)) {
        const unsigned roll = random() % 100;
        if (roll < 45)
            bytes += filler(random() % 3000);
        else if (roll < 90)
            bytes += "u" + std::to_string(random() % 5000) + "@riverbank.org";
        else if (bytes.size() < (size_t{1} << 20) || bytes.size() > (size_t{2} << 20))
            bytes += " \n#"[random() % 3];  // none between 1 and 2 MiB: a run over several pieces
    }
    // An address across each edge, some with a separator before them.
    for (size_t edge = 1; edge * 262144 < bytes.size(); ++edge)
        bytes.replace(edge * 262144 - (edge * 7 % 19 + 1), 19, edge % 2 ? " jane@riverbank.de" : "~jane@riverbank.de");
    stream_run run = from_stream(bytes);
    addresses expected;
    FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
    const int expected_count = reference_loop::extract_from_stream(file, collect, &expected, nullptr, nullptr);
    fclose(file);
    EXPECT_GT(expected.size(), 1000u);
    EXPECT_EQ(run.found, expected);
    EXPECT_EQ(run.count, expected_count);
}


// The file open as fd, scanned on the calling thread and each number of helpers, gives what one
// thread reading it through gave: the same addresses in the same order, the same count and the
// same progress.
void expect_threads_agree(int fd, size_t size, const stream_run &one, std::initializer_list<int> helper_counts) {
    for (int helpers : helper_counts) {
        stream_run run;
        watched_run = &run;
        run.count = extract_emails_from_file_on_threads(fd, size, collect, &run.found, record_progress, nullptr, helpers);
        watched_run = nullptr;
        EXPECT_EQ(run.found, one.found) << helpers;
        EXPECT_EQ(run.count, one.count) << helpers;
        EXPECT_EQ(run.progress_totals, one.progress_totals) << helpers;
    }
}

// A large file scanned on several threads gives what one thread reading it through gives: the
// same addresses in the same order, the same count and the same progress, whatever the chunks'
// edges hold (an address just past the read size, a chunk cut without a separator, a last
// chunk too short to scan).
TEST(AddressMatcherThreads, SeveralThreadsFindWhatTheStreamReaderFinds) {
    std::string bytes;
    for (int chunk = 0; chunk < 4; ++chunk) {
        for (int i = 0; i < 300; ++i) bytes += "Dear u" + std::to_string(chunk * 1000 + i) + "@riverbank.org,\n";
        bytes += "repeat@riverbank.org " + filler(kReadSize - 30000) + " jane" + std::to_string(chunk) + "@riverbank.org ";
    }
    bytes += filler(kLargestChunk - 18) + "jane@riverbank.org.uk" + filler(kReadSize - 12) + " a@b.de";
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    ASSERT_TRUE(file.flush());
    ASSERT_GE(bytes.size(), smallest_file_for_threads());

    const stream_run one = from_stream(bytes);
    EXPECT_GT(one.found.size(), 1200u);
    EXPECT_GE(one.progress_totals.size(), 6u);
    expect_threads_agree(file.handle(), bytes.size(), one, {1, 3});

    // Stopped before it starts: nothing. Stopped after the first chunk: less than one thread
    // reading through finds, and nothing it would not find, in its order (what helpers had
    // found further on is kept).
    std::atomic<int> stop{1};
    addresses none;
    EXPECT_EQ(extract_emails_from_file_on_threads(file.handle(), bytes.size(), collect, &none, nullptr, &stop, 2), 0);
    EXPECT_TRUE(none.empty());
    stop = 0;
    stop_on_progress = &stop;
    stream_run stopped;
    watched_run = &stopped;
    extract_emails_from_file_on_threads(file.handle(), bytes.size(), collect, &stopped.found, record_progress, &stop, 2);
    watched_run = nullptr;
    stop_on_progress = nullptr;
    ASSERT_LT(stopped.found.size(), one.found.size());
    EXPECT_FALSE(stopped.found.empty());
    auto next = one.found.begin();
    for (const std::string &address : stopped.found) {
        next = std::find(next, one.found.end(), address);
        ASSERT_NE(next, one.found.end()) << address;
        ++next;
    }
}

// Each chunk is scanned in parts cut at separators, as threads claim them: dense text with
// addresses next to every cut, and a stretch without separators across several part lengths,
// give what one thread reading the file through gives.
TEST(AddressMatcherThreads, PartsCutAtSeparatorsFindWhatTheStreamReaderFinds) {
    std::mt19937 random(11);
    std::string bytes;
    while (bytes.size() < 2 * kReadSize + (size_t{5} << 20)) {
        const unsigned roll = random() % 100;
        const bool separators = bytes.size() < kReadSize + (size_t{3} << 20) || bytes.size() > kReadSize + (size_t{9} << 20);
        if (roll < 40)
            bytes += filler(random() % 400);
        else if (roll < 90)
            bytes += "w" + std::to_string(random() % 100000) + "@Harbour-" + std::to_string(random() % 40) + ".org";
        if (separators && roll % 3 != 0) bytes += " \n,\t"[random() % 4];  // none for 6 MiB in the second chunk
    }
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    ASSERT_TRUE(file.flush());

    const stream_run one = from_stream(bytes);
    EXPECT_GT(one.found.size(), 20000u);
    expect_threads_agree(file.handle(), bytes.size(), one, {1, 2, 5});
}

}  // namespace
