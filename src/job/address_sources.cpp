/*
 * Counts addresses per item while a file is read, folds each file's tally into the job's, and
 * writes the result as CSV. Callbacks reach the tally through an ItemSink, and merge then
 * renumbers its items as indexes into the job's paths. Throughout, a record's index equals its
 * address's ordinal in the set beside it, so neither may grow without the other.
 */
#include "job/address_sources.h"

#include <QHash>

#include <cstring>

#include "job/output_file.h"

ItemSink *SourceTally::begin_item(const QString &logical_path) {
  item_paths.push_back(logical_path);
  // A deque keeps earlier elements in place on push_back, so sinks already handed out stay valid.
  sinks_.push_back({this, uint32_t(item_paths.size() - 1)});
  return &sinks_.back();
}

// Found in items 0, 0 and 2, an address ends with 3 occurrences, 2 items and last_item 2. Only the
// latest item is remembered, so an item's addresses must arrive together: 0, 1, 0 would count
// three items.
void SourceTally::count(std::string_view address, uint32_t item) {
  const uint64_t hash = AddressSet::hash_of(address);
  const size_t known = addresses.ordinal_of(address, hash);
  if (known == AddressSet::kAbsent) {
    // A failed insert must add no record, or later ordinals would point at the wrong one.
    if (addresses.insert(address, true) == AddressSet::kAbsent) return;
    records.push_back({1, 1, item, item});
    return;
  }
  SourceRecord &record = records[known];
  ++record.occurrences;
  if (record.last_item != item) {
    ++record.items;
    record.last_item = item;
  }
}

int add_address_with_source(const char *address, void *context) {
  auto *sink = static_cast<ItemSink *>(context);
  if (!address || !sink || !sink->tally) return 0;
  const size_t before = sink->tally->addresses.size();
  sink->tally->count(std::string_view(address, std::strlen(address)), sink->item);
  return sink->tally->addresses.size() > before ? 1 : 0;
}

void JobSources::merge(AddressSet &job_set, SourceTally &tally) {
  // Items of one file are numbered afresh: their paths enter the job's table when first named.
  QHash<uint32_t, uint32_t> path_index;
  const auto path_of = [&](uint32_t item) {
    auto known = path_index.constFind(item);
    if (known == path_index.constEnd()) {
      known = path_index.insert(item, uint32_t(paths.size()));
      paths.push_back(item < tally.item_paths.size() ? tally.item_paths[item] : QString());
    }
    return *known;
  };
  // The first file's tally becomes the job's when it drops nothing, instead of being copied, so
  // one large file needs its addresses in memory once.
  if (job_set.isEmpty() && records.empty() && tally.records.size() == tally.addresses.size() &&
      tally.addresses.all_kept()) {
    records = std::move(tally.records);
    for (SourceRecord &record : records) record = {record.occurrences, record.items, path_of(record.first_item), 0};
    job_set = std::move(tally.addresses);
    return;
  }
  size_t ordinal = 0;
  for (const AddressSet::Entry entry : tally.addresses) {
    // The ordinal advances before the keep test because a dropped address still owns a record.
    const SourceRecord &found = tally.records[ordinal++];
    if (!entry.keep) continue;
    const size_t at = job_set.insert(entry.key, true);
    if (at == AddressSet::kAbsent) continue;
    // An ordinal below records.size() is an address the job already had, whose first path stays; a
    // new one gets exactly records.size(), where push_back puts its record.
    if (at < records.size()) {
      records[at].occurrences += found.occurrences;
      records[at].items += found.items;
      continue;
    }
    records.push_back({found.occurrences, found.items, path_of(found.first_item), 0});
  }
}

// Inner quotes are doubled before the outer pair is added: a"b becomes "a""b".
QByteArray csv_field(const QByteArray &text) {
  if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r')) return text;
  QByteArray quoted = text;
  quoted.replace("\"", "\"\"");
  return '"' + quoted + '"';
}

bool write_sources_report(const QString &path, const AddressSet &set, const JobSources &sources, QString *error,
                          int descriptor) {
  // Written like the output, so a full disk is told in the system's words.
  OutputFile file(path);
  if (!(descriptor >= 0 ? file.open_descriptor(descriptor) : file.open())) {
    if (error) *error = file.error();
    return false;
  }
  QByteArray chunk = "address,occurrences,files,first_seen_in\r\n";
  bool ok = true;
  size_t ordinal = 0;
  for (const AddressSet::Entry entry : set) {
    const size_t at = ordinal++;
    if (!entry.keep || at >= sources.records.size()) continue;
    const SourceRecord &record = sources.records[at];
    const QString first = record.first_item < sources.paths.size() ? sources.paths[record.first_item] : QString();
    chunk += csv_field(QByteArray(entry.key.data(), qsizetype(entry.key.size()))) + ',' +
             QByteArray::number(record.occurrences) + ',' + QByteArray::number(record.items) + ',' +
             csv_field(first.toUtf8()) + "\r\n";
    // Rows are gathered into writes of about 64 KiB; after a failed write the later ones are
    // skipped.
    if (chunk.size() >= (1 << 16)) {
      ok = ok && file.write(chunk);
      chunk.clear();
    }
  }
  ok = ok && file.write(chunk);
  // close comes first in the expression so that it runs even when a write has failed.
  ok = file.close() && ok;
  if (!ok && error) *error = file.error();
  return ok;
}

bool FoundSources::write_report(const QString &path, QString *error, int descriptor) const {
  return write_sources_report(path, addresses, sources, error, descriptor);
}
