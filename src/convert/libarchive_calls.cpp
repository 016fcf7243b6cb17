/*
 * Looks up the libarchive call table and keeps the pointer.
 */
#include "convert/libarchive_calls.h"

#include "platform/program_module.h"

const LibArchiveCalls *libarchive_calls() {
  // Set once: a null from a failed load is kept, never retried.
  static const LibArchiveCalls *const calls =
      program_module_table<LibArchiveCalls>(kLibArchiveModule, "corvane_libarchive_calls", kLibArchiveCallsVersion);
  return calls;
}
