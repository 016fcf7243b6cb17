#pragma once
// Outlook message files (.msg): compound documents of property streams.
//
// What is read, in every message and in every message embedded in one:
// - every stream of 11 to 511 bytes that ends in NUL, tested as one address from its sixth byte
//   (small string properties and search keys such as "SMTP:NAME@HOST"), in every storage;
// - the text properties of the message, its recipients, attachments and named properties, as
//   UTF-8 (Unicode ones from UTF-16, 8-bit ones from the message's code page), scanned as text;
//   Exchange address-book names ("/o=.../cn=...") and values equal to their last part, message,
//   reply and content identifiers are left out, and the transport headers give only their sender
//   and recipient lines;
// - the plain, HTML and compressed RTF bodies: the RTF is handed to the dispatch as
//   "<message>.rtf";
// - each attachment's data, written to a private file named after the attachment and dispatched
//   as a member, and each embedded message, read as a member message.
#include <cstddef>
#include <cstdint>

#include "convert/reader.h"

// How much of one message file is read.
struct MsgBounds {
  // Entries listed in one storage, and in the whole file, embedded messages included.
  size_t entries_per_storage = 32768;
  size_t entries_in_all = 262144;
  // Bytes of one text property or body read for scanning.
  uint64_t largest_text = uint64_t{64} << 20;
  // Bytes of a compressed RTF body read, and of RTF made from it.
  uint64_t largest_rtf = uint64_t{64} << 20;
};

ReadResult read_msg(Item &item, JobContext &job);
ReadResult read_msg(Item &item, JobContext &job, const MsgBounds &bounds);
