#pragma once
// The one table that says which reader reads which kind of item, in the order they are tried.
// Adding a kind of input means one reader file and one row here.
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
