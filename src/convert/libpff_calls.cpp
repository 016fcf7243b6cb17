/*
 * Fetches the libpff call table from its module.
 */
#include "convert/libpff_calls.h"

#include "platform/program_module.h"

const LibPffCalls *libpff_calls() {
  // Concurrent first callers wait for this one lookup, even if null.
  static const LibPffCalls *const calls =
      program_module_table<LibPffCalls>(kLibPffModule, "corvane_libpff_calls", kLibPffCallsVersion);
  return calls;
}
