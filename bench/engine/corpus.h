#pragma once
// Synthetic inputs for the engine benchmark, made from a fixed seed so every run scans the same bytes.
#include <cstddef>
#include <string>

namespace bench_corpus {

// Sentences of common words, an address about every 2 KB.
std::string prose(size_t size);
// A contact log: one row of about 60 bytes per address, the addresses drawn from 100,000 contacts,
// so the address set soon holds them all and mostly answers "already there".
std::string address_csv(size_t size);
// The same rows with every address new, so that every row grows the address set.
std::string unique_address_csv(size_t size);
// Uniformly random bytes.
std::string random_bytes(size_t size);
// Sentences of common words without any '@'.
std::string text_without_at(size_t size);

}  // namespace bench_corpus
