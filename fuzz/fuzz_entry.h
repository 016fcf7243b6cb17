#pragma once
// One input's run through a reader. Written once per target as
//
//   CORVANE_FUZZ_TARGET(msg_reader_fuzz) { ...use data and size...; return 0; }
//
// In the fuzz build (CORVANE_FUZZ_BUILD) that body is the target's libFuzzer entry; in the
// project build it is registered under the target's name, and the test program of the layer
// (fuzz/<layer>/ goes with tests/<layer>/) replays every input kept in
// tests/fixtures/fuzz_regressions/<name>/ through it.
#include <cstddef>
#include <cstdint>

using fuzz_entry = int (*)(const uint8_t *data, size_t size);

#ifdef CORVANE_FUZZ_BUILD
#define CORVANE_FUZZ_TARGET(name)                                                   \
  static int name##_entry(const uint8_t *data, size_t size);                        \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {         \
    return name##_entry(data, size);                                                \
  }                                                                                 \
  static int name##_entry(const uint8_t *data, size_t size)
#else
bool register_fuzz_entry(const char *name, fuzz_entry entry);
#define CORVANE_FUZZ_TARGET(name)                                                   \
  static int name##_entry(const uint8_t *data, size_t size);                        \
  [[maybe_unused]] static const bool name##_registered = register_fuzz_entry(#name, name##_entry); \
  static int name##_entry(const uint8_t *data, size_t size)
#endif
