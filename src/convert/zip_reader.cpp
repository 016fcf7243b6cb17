// The ZIP family (zip, Office Open XML, OpenDocument, iWork bundles): unpacked, members read.
#include "convert/builtin_converters.h"
#include "convert/reader_support.h"
#include "convert/readers.h"

ReadResult read_zip(Item &item, JobContext &job) {
  unpack_and_walk(item, job, unpack_zip, false);
  return ReadResult::done;
}
