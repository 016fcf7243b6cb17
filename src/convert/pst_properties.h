#pragma once
// Which properties of an Outlook item may name an address, and how each is read: names and SMTP
// addresses as they are, an address beside its type only when that type is SMTP (an Exchange
// directory name is no address), transport headers through the header-line rule of Internet
// mail, bodies streamed, one-off entry identifiers decoded. Everything else is left unread.
#include <atomic>
#include <cstdint>
#include <optional>

#include "convert/libpff_calls.h"

class TextFeed;

// What a pass over one property set saw that the message reader acts on afterwards.
struct PropertySummary {
  // The size compressed RTF says it unpacks to, when the item has some: nothing when the header
  // states a size its bytes cannot produce.
  bool has_compressed_rtf = false;
  std::optional<uint32_t> rtf_size;
  // A value the library failed to read.
  bool damaged = false;
};

PropertySummary feed_property_set(libpff_record_set_t *set, TextFeed &feed, const std::atomic<int> *stop);
