#include "engine/file_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/address_matcher.h"
#include "util/file_io.h"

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

int extract_emails_from_utf16_file(const char *path, email_callback callback, void *context) {
  char *text = read_utf16_file_as_utf8(path);
  if (!text) return 0;
  const int count = extract_emails_from_text(text, 0, callback, context);
  std::free(text);
  return count;
}

int extract_emails_from_file(const char *path, email_callback callback, void *context,
                             progress_callback progress, const std::atomic<int> *stop_flag) {
  if (!path) return 0;
  if (is_skipped_extension(path)) return 0;

  const int bom = probe_bom(path);
  if (bom == 1 || bom == 2) return extract_emails_from_utf16_file(path, callback, context);

  char extension[kExtensionBuffer];
  file_extension(path, extension, sizeof extension);
  if (std::strcmp(extension, "olk14msgsource") == 0) return extract_emails_from_olk14(path, callback, context);

  FILE *file = fopen_utf8(path, "rb");
  if (!file) {
    std::fprintf(stderr, "Failed to open file: %s\n", path);
    return 0;
  }
  const int count = extract_emails_from_stream(file, callback, context, progress, stop_flag);
  std::fclose(file);
  return count;
}
