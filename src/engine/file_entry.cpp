#include "engine/file_entry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/address_matcher.h"
#include "engine/file_chunks.h"
#include "engine/threaded_file_scan.h"
#include "util/file_io.h"
#include "util/text_convert.h"

namespace {

// Media, images, disk images, archives, fonts and mail stores: their bytes hold no readable addresses.
const char *const kSkippedExtensions[] = {
    "pst",   "ost",  "emlxpart", "iso",  "rar",   "mkv",   "flac",           "ape",  "ipa",  "avi",
    "rm",    "rmvb", "mpg",      "mpeg", "divx",  "mov",   "wav",            "mp3",  "mp4",  "m4v",
    "flv",   "jpg",  "jpeg",     "tiff", "png",   "bmp",   "gif",            "psd",  "wmv",  "m4a",
    "3gp",   "tgz",  "gz",       "bz2",  "7z",    "zip",   "dmg",            "obj",  "mdf",  "nrg",
    "m2ts",  "mts",  "m2t",      "asf",  "ttf",   "ttc",   "otf",            "fon",  "ipsw", "dylib",
    "msmessagestore", "vdi", "vmdk", "vmem", "vmsn", "vhd", "vhdx", "hdd", "sparseimage", "ds_store",
};
static_assert(sizeof kSkippedExtensions / sizeof kSkippedExtensions[0] == 60);

constexpr size_t kExtensionBuffer = 16;  // at most 15 bytes of extension

}  // namespace

bool is_skipped_extension(const char *path) {
  char extension[kExtensionBuffer];
  file_extension(path, extension, sizeof extension);
  if (!extension[0]) return false;
  for (const char *skipped : kSkippedExtensions) {
    if (std::strcmp(extension, skipped) == 0) return true;
  }
  return false;
}

bool engine_takes_by_extension(const char *path) {
  char extension[kExtensionBuffer];
  file_extension(path, extension, sizeof extension);
  return is_skipped_extension(path) || std::strcmp(extension, "olk14msgsource") == 0 ||
         std::strcmp(extension, "msg") == 0;
}

int extract_emails_from_utf16_file(const char *path, email_callback callback, void *context,
                                   const std::atomic<int> *stop_flag) {
  const int bom = probe_bom(path);
  if (bom != 1 && bom != 2) return 0;
  FILE *file = fopen_utf8(path, "rb");
  if (!file) return 0;
  if (fseeko(file, 2, SEEK_SET) != 0) {
    std::fclose(file);
    return 0;
  }
  // Converted and scanned a piece at a time, so memory stays flat whatever the file's size.
  // Each piece's text is scanned up to its last separator (a byte from 9 to 36, which no
  // address holds) within its last 1,023 bytes, as the stream reader cuts its chunks; the rest
  // goes before the next piece's text. Reading ends at the first zero unit, as it always did.
  // A piece is no larger than the file, and left unfilled until read: most UTF-16 files are
  // small, and clearing megabytes for each took longer than reading it.
  struct stat info {};
  const int64_t file_units =
      fstat(fileno(file), &info) == 0 ? (static_cast<int64_t>(info.st_size) - 2) / 2 + 1 : 0;
  const size_t piece_units = std::clamp<int64_t>(file_units, 2, static_cast<int64_t>(kUtf16PieceUnits));
  const std::unique_ptr<char16_t[]> units(new char16_t[piece_units + 1]);
  size_t carried_units = 0;  // a high surrogate whose partner is in the next piece
  std::string text;
  int count = 0;
  for (bool ended = false; !ended;) {
    if (stop_flag && stop_flag->load(std::memory_order_relaxed) != 0) break;
    const size_t wanted = (piece_units - carried_units) * 2;
    auto *into = reinterpret_cast<char *>(units.get() + carried_units);
    size_t got = std::fread(into, 1, wanted, file);
    ended = got < wanted;
    // An odd last byte is the low byte of a unit whose other byte is zero, as when the whole
    // file was read into a zero-filled buffer.
    if (got % 2 == 1) into[got++] = 0;
    size_t length = carried_units + got / 2;
    if (bom == 2)
      for (size_t i = carried_units; i < length; ++i) units[i] = static_cast<char16_t>((units[i] << 8) | (units[i] >> 8));
    for (size_t i = carried_units; i < length; ++i)
      if (units[i] == 0) {
        length = i;
        ended = true;
        break;
      }
    carried_units = !ended && length > 0 && units[length - 1] >= 0xD800 && units[length - 1] <= 0xDBFF ? 1 : 0;
    const char16_t carried = carried_units ? units[length - 1] : 0;
    units[length - carried_units] = 0;
    if (char *piece = utf16_to_utf8(units.get())) {
      text += piece;
      std::free(piece);
    }
    size_t cut = text.size();
    if (!ended) {
      const size_t floor = text.size() > 1023 ? text.size() - 1023 : 0;
      for (size_t i = text.size(); i > floor; --i) {
        const auto byte = static_cast<unsigned char>(text[i - 1]);
        if (byte >= 9 && byte <= 36) {
          cut = i;
          break;
        }
      }
    }
    if (cut > 0) count += extract_emails_from_text(text.data(), static_cast<int64_t>(cut), callback, context);
    text.erase(0, cut);
    units[0] = carried;
  }
  std::fclose(file);
  return count;
}

int extract_emails_from_file_bytes(const char *path, const char *bytes, size_t size, email_callback callback,
                                   void *context, const std::atomic<int> *stop_flag) {
  if (!path) return 0;
  if (is_skipped_extension(path)) return 0;
  const auto *head = reinterpret_cast<const unsigned char *>(bytes);
  if (size >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
    return extract_emails_from_utf16_file(path, callback, context, stop_flag);
  char extension[kExtensionBuffer];
  file_extension(path, extension, sizeof extension);
  if (std::strcmp(extension, "olk14msgsource") == 0) return extract_emails_from_olk14(path, callback, context);
  if (stop_flag && stop_flag->load(std::memory_order_relaxed)) return 0;
  return extract_emails_from_whole_small_file(bytes, size, callback, context);
}

int extract_emails_from_file(const char *path, email_callback callback, void *context,
                             progress_callback progress, const std::atomic<int> *stop_flag, int helpers) {
  if (!path) return 0;
  if (is_skipped_extension(path)) return 0;

  const int bom = probe_bom(path);
  if (bom == 1 || bom == 2) return extract_emails_from_utf16_file(path, callback, context, stop_flag);

  char extension[kExtensionBuffer];
  file_extension(path, extension, sizeof extension);
  if (std::strcmp(extension, "olk14msgsource") == 0) return extract_emails_from_olk14(path, callback, context);

  FILE *file = fopen_utf8(path, "rb");
  if (!file) {
    std::fprintf(stderr, "Failed to open file: %s\n", path);
    return 0;
  }
  struct stat info {};
  const uint64_t size =
      fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
  expect_file_text(callback, context, size);
  const bool threaded = helpers > 0 && size >= smallest_file_for_threads();
  const int count = threaded ? extract_emails_from_file_on_threads(fileno(file), size, callback, context, progress,
                                                                   stop_flag, helpers)
                             : extract_emails_from_stream(file, callback, context, progress, stop_flag);
  std::fclose(file);
  return count;
}
