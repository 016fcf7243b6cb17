// The fast engine against the step-by-step reference loop on generated adversarial texts: the same
// matches of the address pattern (offsets included) and the same accepted addresses in the same
// order. CORVANE_DIFFERENTIAL_CASES sets the number of texts (default 1,000,000) and
// CORVANE_DIFFERENTIAL_SEED the first seed (default 20240607), for longer runs on fresh texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/address_matcher.h"
#include "engine/address_scanner.h"
#include "engine/top_level_labels.h"
#include "reference_loop.h"

namespace {

using match_list = std::vector<std::pair<size_t, size_t>>;
using addresses = std::vector<std::string>;

int collect(const char *address, void *context) {
    static_cast<addresses *>(context)->emplace_back(address);
    return 1;
}

// The labels of the top-level pattern, taken from its literal.
std::vector<std::string> top_level_list() {
    std::string literal = top_level_pattern;
    literal = literal.substr(4, literal.size() - 6);
    std::vector<std::string> labels;
    size_t from = 0;
    for (size_t bar; (bar = literal.find('|', from)) != std::string::npos; from = bar + 1)
        labels.push_back(literal.substr(from, bar - from));
    labels.push_back(literal.substr(from));
    return labels;
}

// Texts built from the pieces the pattern's limits turn on: local-part runs around 101 bytes,
// labels around 102, five and six labels, final labels of 11 to 13 letters, '@' runs, bytes above
// 127, whole addresses that abut, mixed case.
class adversarial_texts {
public:
    explicit adversarial_texts(uint64_t seed) : rng_(seed), labels_(top_level_list()) {}

    std::string next() {
        std::string text;
        // Filler before and after puts the '@' at every distance from the text's ends, so the
        // scanner's 64-byte windows meet runs that cross their edges.
        const bool padded = pick(2) == 0;
        if (padded) filler(text);
        const int pieces = 1 + pick(5);
        for (int i = 0; i < pieces; ++i) append_piece(text);
        if (padded) filler(text);
        if (pick(4) == 0)
            for (char &c : text)
                if (pick(3) == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        return text;
    }

private:
    size_t pick(size_t bound) { return static_cast<size_t>(rng_() % bound); }
    char from(const char *alphabet) { return alphabet[pick(strlen(alphabet))]; }

    size_t edge_length(std::initializer_list<size_t> edges, size_t small) {
        if (pick(3) != 0) return 1 + pick(small);
        return edges.begin()[pick(edges.size())];
    }

    void filler(std::string &text) {
        static const char *const kAlphabets[] = {" ,\n", "abz09_-.'&+", "abz09-", "ab.", "xyz"};
        const char *alphabet = kAlphabets[pick(std::size(kAlphabets))];
        for (size_t i = pick(100); i > 0; --i) text += from(alphabet);
    }

    void local_run(std::string &text, size_t length) {
        static const char kLocal[] = "abcdefghijklmnopqrstuvwxyz0123456789_-.'&+";
        if (pick(5) == 0) text += from(".'&+");
        for (size_t i = 0; i < length; ++i) text += pick(4) ? from("abcdefghxyz019") : from(kLocal);
    }

    void label(std::string &text, size_t length) {
        const bool hyphen_edge = pick(8) == 0;
        for (size_t i = 0; i < length; ++i) {
            const bool edge = i == 0 || i + 1 == length;
            text += (edge && hyphen_edge) ? '-' : (pick(6) == 0 && !edge ? '-' : from("abcxyz0189"));
        }
    }

    void final_label(std::string &text) {
        switch (pick(4)) {
            case 0: {
                const size_t letters = edge_length({1, 2, 3, 11, 12, 13}, 14);
                for (size_t i = 0; i < letters; ++i) text += from("abcdefghijklmnopqrstuvwxyz");
                break;
            }
            case 1: text += labels_[pick(labels_.size())]; text += from("abcz09.-_ "); break;
            default: text += labels_[pick(labels_.size())]; break;
        }
    }

    void domain(std::string &text, size_t labels) {
        for (size_t i = 0; i < labels; ++i) {
            label(text, edge_length({1, 2, 101, 102, 103}, 12));
            text += '.';
        }
        final_label(text);
    }

    void append_piece(std::string &text) {
        switch (pick(12)) {
            case 0: local_run(text, edge_length({99, 100, 101, 102, 103, 29, 30, 31}, 12)); break;
            case 1: text += std::string(1 + pick(3), '@'); break;
            case 2: label(text, edge_length({100, 101, 102, 103, 104}, 14)); break;
            case 3: text += pick(3) ? "." : ".."; break;
            case 4: final_label(text); break;
            case 5: text += static_cast<char>(pick(3) ? 0x80 + pick(128) : pick(2) * 0x24); break;
            case 6: text += from(" ,;<>\"\n\t!#$%="); break;
            case 7: text += std::to_string(pick(100000)); break;
            default:  // a whole address, often right after another one
                local_run(text, edge_length({30, 31, 100, 101, 102}, 12));
                text += '@';
                domain(text, pick(4) == 0 ? 5 + pick(2) : 1 + pick(4));
                break;
        }
    }

    std::mt19937_64 rng_;
    std::vector<std::string> labels_;
};

std::string printable(const std::string &text) {
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return shown;
}

size_t case_count() {
    const char *configured = getenv("CORVANE_DIFFERENTIAL_CASES");
    return configured ? strtoull(configured, nullptr, 10) : 1000000;
}

uint64_t first_seed() {
    const char *configured = getenv("CORVANE_DIFFERENTIAL_SEED");
    return configured ? strtoull(configured, nullptr, 10) : 20240607;
}

struct differential_tally {
    size_t matches = 0;
    size_t accepted = 0;
    std::vector<std::string> failures;
};

// Runs `cases` texts from one seed through both sides and records every disagreement.
differential_tally compare_texts(uint64_t seed, size_t cases) {
    differential_tally tally;
    adversarial_texts texts(seed);
    match_list expected_matches, matches;
    addresses expected, found;
    for (size_t n = 0; n < cases && tally.failures.size() < 5; ++n) {
        const std::string text = texts.next();
        const auto length = static_cast<int64_t>(text.size());
        expected_matches.clear();
        expected.clear();
        found.clear();
        matches.clear();
        const int expected_count = reference_loop::scan(text.data(), length, collect, &expected, &expected_matches);
        if (text.size() >= 6) {
            address_match match;
            for (size_t from = 0; find_next_address(text.data(), text.size(), from, &match); from = match.end)
                matches.emplace_back(match.start, match.end);
            // Every kind of the scanner this processor can run, not only the one chosen for it.
            for (scanner_kind kind : {scanner_kind::avx512, scanner_kind::sse2, scanner_kind::byte_loops}) {
                match_list by_kind;
                bool available = false;
                for (size_t from = 0;
                     find_next_address_using(kind, text.data(), text.size(), from, &match, &available);
                     from = match.end)
                    by_kind.emplace_back(match.start, match.end);
                if (available && by_kind != expected_matches)
                    tally.failures.push_back("scanner kind " + std::to_string(int(kind)) + ", seed " +
                                             std::to_string(seed) + " case " + std::to_string(n) + ": \"" +
                                             printable(text) + "\"");
            }
        }
        // Texts under 9 bytes never reach the loop through the text entry.
        const int count = text.size() >= 9 ? extract_emails_from_text(text.data(), length, collect, &found)
                                           : reference_loop::scan(text.data(), length, collect, &found);
        tally.matches += expected_matches.size();
        tally.accepted += expected.size();
        if (matches != expected_matches || found != expected || count != expected_count)
            tally.failures.push_back("seed " + std::to_string(seed) + " case " + std::to_string(n) + ": \"" +
                                     printable(text) + "\" matches " + std::to_string(matches.size()) + " vs " +
                                     std::to_string(expected_matches.size()) + ", addresses " +
                                     std::to_string(found.size()) + " vs " + std::to_string(expected.size()));
    }
    return tally;
}

TEST(AddressEngineDifferential, SameMatchesAndAddressesAsTheReferenceLoop) {
    const size_t cases = case_count();
    // Two halves on two threads: both sides are meant to be safe to run on several threads anyway.
    differential_tally first, second;
    const uint64_t seed = first_seed();
    std::thread worker([&] { second = compare_texts(seed + 1, cases / 2); });
    first = compare_texts(seed, cases - cases / 2);
    worker.join();
    for (const differential_tally *tally : {&first, &second})
        for (const std::string &failure : tally->failures) ADD_FAILURE() << failure;
    const size_t matches = first.matches + second.matches, accepted = first.accepted + second.accepted;
    // The generator must reach the interesting paths, or agreement proves little.
    EXPECT_GT(matches, cases / 2);
    EXPECT_GT(accepted, cases / 200);
    std::printf("%zu texts, %zu matches, %zu accepted addresses compared\n", cases, matches, accepted);
}

// The label lookup against the top-level pattern itself, on every label and its near misses.
TEST(AddressEngineDifferential, TopLevelLookupAgreesWithThePattern) {
    top_level_labels lookup;
    ASSERT_TRUE(lookup.load(top_level_pattern));
    pcre2_code *top_level_re = compile_regex(top_level_pattern, 0, 0);
    pcre2_match_data *match_data = pcre2_match_data_create_from_pattern(top_level_re, nullptr);
    auto pattern_accepts = [&](const std::string &candidate) {
        return pcre2_match(top_level_re, reinterpret_cast<PCRE2_SPTR>(candidate.data()), candidate.size(), 0, 0,
                           match_data, nullptr) > 0;
    };
    size_t accepted = 0;
    for (const std::string &label : top_level_list()) {
        std::string upper = label;
        for (char &c : upper) c = static_cast<char>(c - 32);
        for (const std::string &tail : {label, upper, label + "s", label.substr(0, label.size() - 1),
                                        "x" + label, label.substr(1), label + label}) {
            for (const std::string &candidate : {"jo@ab." + tail, "jo@ab.cd." + tail, "x." + tail}) {
                ASSERT_EQ(lookup.accepts(candidate.data(), candidate.size()), pattern_accepts(candidate))
                    << candidate;
                accepted += pattern_accepts(candidate);
            }
        }
    }
    EXPECT_GE(accepted, 385u * 2 * 3);
    EXPECT_FALSE(lookup.load("(?:com|org)$"));
    EXPECT_FALSE(lookup.load("\\.(?:com||org)$"));
    EXPECT_FALSE(lookup.load("\\.(?:com|o-g)$"));
    pcre2_match_data_free(match_data);
    pcre2_code_free(top_level_re);
}

}  // namespace
