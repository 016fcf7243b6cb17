// RAR: unpacked, members read.
#include "convert/helper_tools.h"
#include "convert/reader_support.h"
#include "convert/readers.h"

// Leaves the work to unpack_and_walk and ignores its outcome: no later row is tried.
ReadResult read_rar(Item &item, JobContext &job) {
  unpack_and_walk(item, job, unpack_rar, true);
  return ReadResult::done;
}
