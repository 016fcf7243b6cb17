/*
 * Appends random picks from the word tables until the requested size is reached, then cuts to
 * exactly that size; random_bytes fills a full-size string instead. Each generator seeds its own
 * random_source with a constant, so the bytes depend on size alone and no call affects another.
 * The append helpers advance that source by reference, so adding, dropping or reordering a draw
 * changes what follows.
 */
#include "corpus.h"

#include <cstdint>
#include <iterator>
#include <vector>

namespace bench_corpus {
namespace {

// xorshift64*: fast, and the same sequence everywhere.
struct random_source {
    // Must not be zero: the shifts and xors would keep it zero and next() would return 0 forever.
    uint64_t state;
    explicit random_source(uint64_t seed) : state(seed) {}
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ULL;
    }
    // bound must not be zero; the modulo's bias is negligible for bounds this small.
    size_t below(size_t bound) { return static_cast<size_t>(next() % bound); }
    template <size_t N>
    const char *pick(const char *const (&list)[N]) { return list[below(N)]; }
};

// No entry may contain '@', since text_without_at() takes its words from here.
const char *const kWords[] = {
    "the", "of", "and", "to", "in", "is", "was", "for", "that", "with", "as", "on", "by", "this", "are",
    "from", "at", "be", "have", "an", "which", "or", "it", "not", "has", "were", "their", "been", "report",
    "meeting", "project", "budget", "delivery", "schedule", "customer", "invoice", "contract", "quarter",
    "shipment", "warehouse", "proposal", "agenda", "minutes", "attached", "please", "review", "regards",
    "thanks", "office", "team", "support", "question", "answer", "number", "order", "price", "account",
    "Monday", "Tuesday", "Friday", "January", "March", "October", "London", "Berlin", "Sydney", "Toronto",
    "approximately", "nevertheless", "consideration", "responsibility", "2019", "2024", "15", "3.5", "100%",
};
const char *const kFirstNames[] = {"jane", "john", "maria", "peter", "anna", "lukas", "sofia", "david",
                                   "emma", "oliver", "chen", "fatima", "ivan", "noah", "lea", "tomas",
                                   "Mia", "Paul", "ELENA", "Karl", "ines", "marco", "yuki", "olga"};
const char *const kLastNames[] = {"smith", "mueller", "garcia", "rossi", "novak", "kowalski", "jensen",
                                  "dubois", "silva", "tanaka", "brown", "weber", "fischer", "costa",
                                  "hansen", "moreau", "Berg", "LANG", "ortiz", "petrov", "walsh", "young"};
const char *const kSyllables[] = {"tor", "van", "el", "mar", "ka", "lin", "dor", "bel", "ria", "son",
                                  "ex", "tra", "no", "vi", "sol", "gen", "tek", "ra", "ber", "quin"};
const char *const kTopLevels[] = {"com", "org", "net", "de", "uk", "fr", "nl", "it", "es", "ch",
                                  "info", "biz", "se", "pl", "eu", "com.au", "org.uk", "travel"};
const char *const kCities[] = {"Berlin", "Hamburg", "Leeds", "Lyon", "Porto", "Gdansk", "Aarhus", "Graz"};

// With the prefix (one time in six), syllables "tor" and "van" and the ending "com.au", the domain
// has four labels.
void append_domain(random_source &rng, std::string &out) {
    if (rng.below(6) == 0) out += "mail.";
    size_t syllables = 2 + rng.below(3);
    for (size_t i = 0; i < syllables; ++i) out += rng.pick(kSyllables);
    out += '.';
    out += rng.pick(kTopLevels);
}

void append_address(random_source &rng, std::string &out) {
    out += rng.pick(kFirstNames);
    // Four equally likely forms: jane.smith, jane_smith, jane42 or plain jane.
    switch (rng.below(4)) {
        case 0: out += '.'; out += rng.pick(kLastNames); break;
        case 1: out += '_'; out += rng.pick(kLastNames); break;
        case 2: out += std::to_string(rng.below(100)); break;
        default: break;
    }
    out += '@';
    append_domain(rng, out);
}

void append_sentence(random_source &rng, std::string &out) {
    size_t words = 6 + rng.below(14);
    for (size_t i = 0; i < words; ++i) {
        if (i) out += ' ';
        out += rng.pick(kWords);
        if (i + 1 < words && rng.below(9) == 0) out += ',';
    }
    out += rng.below(5) == 0 ? ".\n" : ". ";
}

std::string sentences(size_t size, bool with_addresses) {
    random_source rng(with_addresses ? 0x9e3779b97f4a7c15ULL : 0x2545f4914f6cdd1dULL);
    std::string out;
    // The loop overshoots by at most one sentence and one address, far below 4096 bytes, so the
    // string need not grow again.
    out.reserve(size + 4096);
    size_t next_address = 1024 + rng.below(2048);
    while (out.size() < size) {
        append_sentence(rng, out);
        // Tested only between sentences, so an address never splits one.
        if (with_addresses && out.size() >= next_address) {
            out += rng.below(2) ? "Please write to " : "Contact: <";
            append_address(rng, out);
            out += rng.below(2) ? ". " : ">\n";
            // Counted from the end of this insertion, so the next mark is 1024 to 3071 bytes
            // further on.
            next_address = out.size() + 1024 + rng.below(2048);
        }
    }
    out.resize(size);
    return out;
}

}  // namespace

std::string prose(size_t size) { return sentences(size, true); }

std::string text_without_at(size_t size) { return sentences(size, false); }

namespace {

// The caller supplies the address and so decides whether rows repeat one; the name is drawn
// separately and need not match it.
void append_row(random_source &rng, uint64_t row, const std::string &address, std::string &out) {
    out += std::to_string(row);
    out += ',';
    out += rng.pick(kFirstNames);
    out += ' ';
    out += rng.pick(kLastNames);
    out += ',';
    out += address;
    out += ',';
    out += rng.pick(kCities);
    out += "\r\n";
}

}  // namespace

std::string address_csv(size_t size) {
    random_source rng(0xd1b54a32d192ed03ULL);
    // The whole pool is filled before the first row, whatever the size. Nothing removes duplicates
    // among the contacts.
    std::vector<std::string> contacts(100000);
    for (auto &contact : contacts) append_address(rng, contact);
    std::string out;
    out.reserve(size + 256);
    out += "id,name,email,city\r\n";
    for (uint64_t row = 1; out.size() < size; ++row) append_row(rng, row, contacts[rng.below(contacts.size())], out);
    out.resize(size);
    return out;
}

std::string unique_address_csv(size_t size) {
    random_source rng(0xbf58476d1ce4e5b9ULL);
    std::string out, address;
    out.reserve(size + 256);
    out += "id,name,email,city\r\n";
    for (uint64_t row = 1; out.size() < size; ++row) {
        // The row number in the local part makes every address new.
        address = std::to_string(row) + ".";
        // Appends after the prefix, so row 7 may start "7.jane.smith". The digits before the first
        // dot differ per row, so no two addresses are equal.
        append_address(rng, address);
        append_row(rng, row, address, out);
    }
    out.resize(size);
    return out;
}

std::string random_bytes(size_t size) {
    random_source rng(0x94d049bb133111ebULL);
    std::string out(size, '\0');
    // Only whole groups of eight are filled: for size 20, 16 bytes are random and the last four
    // stay zero.
    for (size_t i = 0; i + 8 <= size; i += 8) {
        uint64_t value = rng.next();
        // Low byte first, so the output does not depend on the machine's byte order.
        for (int b = 0; b < 8; ++b) out[i + b] = static_cast<char>(value >> (8 * b));
    }
    return out;
}

}  // namespace bench_corpus
