#pragma once
// The door through which one file enters the engine.
#include <atomic>
#include <cstddef>
#include <string>

#include "engine/engine_callbacks.h"

// True when the extension (after the last '.' of the whole path, <=15 bytes, lower-cased) is refused.
bool is_skipped_extension(const char *path);

// True when the extension alone decides how the engine takes the file: refused by the skip list,
// or read in a way of its own (msg, olk14msgsource). Such a file is not worth a look at its
// first bytes to tell its kind.
bool engine_takes_by_extension(const char *path);

// A large file is scanned on up to helpers more threads beside the calling one, with the same
// outcome; the callback and progress are called on the calling thread only.
int extract_emails_from_file(const char *path, email_callback callback, void *context,
                             progress_callback progress, const std::atomic<int> *stop_flag, int helpers = 0);

// A message header is read up to its first empty line, but never past this many bytes.
inline constexpr size_t kLargestMailHeader = size_t{1} << 20;

struct MailHeaderLines {
  // The kept sender and recipient lines, lower case, each with its line break.
  std::string kept;
  // Where the header ended: just after its empty line, or where reading stopped.
  size_t header_end = 0;
  // True when the header had not ended within the bound; its later lines were not read.
  bool cut = false;
};
// The From, Delivered-To and Reply-To lines (first line only) and the To, Cc and Bcc lines (with
// their continuation lines) of the header at the start of data, in any letter case.
MailHeaderLines mail_header_lines(const char *data, size_t size, size_t bound = kLargestMailHeader);

// The same for a file (its first kLargestMailHeader bytes), malloc'ed; nullptr when unopenable or
// none kept.
char *get_mail_header_lines(const char *path);
// The same for a header held in memory (length bytes of text).
char *get_mail_header_lines_from_text(const char *text, size_t length);

// extract_emails_from_file for a file whose whole content (size bytes, less than 16 MiB) the
// caller has read already: the same outcome without reading it again.
int extract_emails_from_file_bytes(const char *path, const char *bytes, size_t size, email_callback callback,
                                   void *context, const std::atomic<int> *stop_flag);

// UTF-16 text (by its byte-order mark) is converted this many units at a time.
inline constexpr size_t kUtf16PieceUnits = size_t{4} << 20;
int extract_emails_from_utf16_file(const char *path, email_callback callback, void *context,
                                   const std::atomic<int> *stop_flag = nullptr);
int extract_emails_from_olk14(const char *path, email_callback callback, void *context);
char *olk14_header_text(const char *path);
