#pragma once
// Where each address came from: how often it was matched in all, in how many items, and the
// logical path of the first item it was found in. Kept only when a job is asked for its sources.
#include <QString>

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "job/address_set.h"

struct SourceRecord {
  uint32_t occurrences = 0;
  uint32_t items = 0;
  uint32_t first_item = 0;  // in a tally: the item number; in a job: the index of its path
  uint32_t last_item = 0;   // the last item that counted it, so each item counts once
};

class SourceTally;

// The address sink's context for one item: the tally of the file it belongs to and its number.
struct ItemSink {
  SourceTally *tally = nullptr;
  uint32_t item = 0;
};

// The addresses of one file the job reads (with everything inside it), with their sources.
class SourceTally {
 public:
  AddressSet addresses;
  std::vector<SourceRecord> records;  // by the address's ordinal in addresses
  std::vector<QString> item_paths;    // by item number

  // The sink for a new item inside this file, known to the user as logical_path.
  ItemSink *begin_item(const QString &logical_path);
  // The sink for what is handed over before any item began.
  ItemSink *root() { return &root_; }
  void count(std::string_view address, uint32_t item);

 private:
  ItemSink root_{this, 0};
  std::deque<ItemSink> sinks_;
};

// Found-address callback for sinks of type ItemSink.
int add_address_with_source(const char *address, void *context);

// The sources of a whole job: one record per address of the job's set, by ordinal, and the paths
// they name.
struct JobSources {
  std::vector<SourceRecord> records;
  std::vector<QString> paths;

  // Adds the kept addresses of a file's tally to job_set and their sources here, in order.
  // The tally's addresses may be moved into an empty job_set, so it is left unusable.
  void merge(AddressSet &job_set, SourceTally &tally);
  void clear() {
    records.clear();
    paths.clear();
  }
};

// What a job found, with the sources of each address: kept after the job for its report.
struct FoundSources {
  AddressSet addresses;
  JobSources sources;
  // The CSV report below, of these; to descriptor instead of path when it is not -1.
  bool write_report(const QString &path, QString *error, int descriptor = -1) const;
};

// Writes the CSV report (RFC 4180, UTF-8, CR LF): "address,occurrences,files,first_seen_in" and
// one row per address of set, in the set's order, to path, or to descriptor (left open) when it
// is not -1. False with error set when it cannot be written.
bool write_sources_report(const QString &path, const AddressSet &set, const JobSources &sources, QString *error,
                          int descriptor = -1);
// One CSV field, quoted when it holds a comma, a quote or a line break.
QByteArray csv_field(const QByteArray &text);
