#pragma once
// The Outlook data file library (libpff) as the PST reader uses it: owners for its handles and
// reads of property values that never ask it for more than a stated bound. Every call passes no
// error object; a failed call is known by its result, which is all the reader acts on.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "convert/libpff_calls.h"

class TextFeed;

struct PffItemFree {
  void operator()(libpff_item_t *item) const { pff().item_free(&item, nullptr); }
};
// Items (folders, messages, attachments, tables) are ours to free; the record sets and record
// entries an item lends stay the item's and live as long as it does.
using PffItem = std::unique_ptr<libpff_item_t, PffItemFree>;

struct PffFileClose {
  void operator()(libpff_file_t *file) const;
};
using PffFile = std::unique_ptr<libpff_file_t, PffFileClose>;

// Value types of the properties the reader looks at.
constexpr uint32_t kValueString8 = 0x001E;
constexpr uint32_t kValueUnicode = 0x001F;
constexpr uint32_t kValueBinary = 0x0102;
constexpr uint32_t kValueMultiBinary = 0x1102;
constexpr uint32_t kValueInteger32 = 0x0003;

// The first at most limit bytes of an entry's value; nothing when it cannot be read.
std::optional<std::string> entry_bytes(libpff_record_entry_t *entry, size_t limit);

// A string entry's value as UTF-8, read only when it holds at most limit bytes; empty otherwise.
// 8-bit strings are passed through (addresses are ASCII in every code page).
std::string entry_text(libpff_record_entry_t *entry, uint32_t value_type, size_t limit);

// Hands a string or binary value to feed a mebibyte at a time (UTF-16 for Unicode strings, bytes
// as they are for the rest); stops early when stop is set. False when the library failed to read.
bool feed_entry(libpff_record_entry_t *entry, uint32_t value_type, TextFeed &feed, const std::atomic<int> *stop);

// A 32-bit integer entry's value.
std::optional<uint32_t> entry_integer(libpff_record_entry_t *entry);

// The entry of a plain property (below 0x8000) in a record set, any value type; null when absent.
libpff_record_entry_t *find_entry(libpff_record_set_t *set, uint32_t property);
