#pragma once
// The one table that says which reader reads which kind of item, in the order they are tried.
// Adding a kind of input means one reader file and one row here.
#include <QStringView>

#include <cstddef>
#include <span>

#include "convert/reader.h"

struct ReaderRow {
  const char *name;
  // Lower-case extensions this reader takes by name.
  std::span<const char *const> extensions;
  // True when the first bytes of a file show it is this reader's kind (null: by name only).
  // Asked only for items whose extension no row takes.
  bool (*matches_content)(const unsigned char *head, size_t length);
  reader_entry read;
};

// All rows, in the order they are tried.
std::span<const ReaderRow> reader_table();

// True when some row takes a file of this name by its extension (case aside): a document,
// archive or mail store, which costs a reader's work instead of a plain scan. Cheap enough to
// ask for every file a walk finds.
bool reader_takes_file_name(QStringView name);
