#pragma once
// The libarchive calls the readers make, reached through a module of ours
// (libcorvane_archive.so) that is loaded on the first archive instead of at every start:
// libarchive and the compression libraries it pulls in cost start-up time that a job without
// archives never needs. The module links libarchive, so the package's dependencies and the
// library's own version checks stay as for any program linked to it.
#include <archive.h>
#include <archive_entry.h>

struct LibArchiveCalls {
  int version;
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_filter_gzip) support_filter_gzip;
  decltype(&::archive_read_support_filter_bzip2) support_filter_bzip2;
  decltype(&::archive_read_support_filter_xz) support_filter_xz;
  decltype(&::archive_read_support_filter_lzma) support_filter_lzma;
  decltype(&::archive_read_support_filter_lzip) support_filter_lzip;
  decltype(&::archive_read_support_filter_zstd) support_filter_zstd;
  decltype(&::archive_read_support_filter_lz4) support_filter_lz4;
  decltype(&::archive_read_support_filter_compress) support_filter_compress;
  decltype(&::archive_read_support_format_zip) support_format_zip;
  decltype(&::archive_read_support_format_rar) support_format_rar;
  decltype(&::archive_read_support_format_rar5) support_format_rar5;
  decltype(&::archive_read_support_format_7zip) support_format_7zip;
  decltype(&::archive_read_support_format_tar) support_format_tar;
  decltype(&::archive_read_support_format_cpio) support_format_cpio;
  decltype(&::archive_read_support_format_iso9660) support_format_iso9660;
  decltype(&::archive_read_support_format_cab) support_format_cab;
  decltype(&::archive_read_support_format_raw) support_format_raw;
  decltype(&::archive_read_add_passphrase) add_passphrase;
  decltype(&::archive_read_open_filename) open_filename;
  decltype(&::archive_filter_code) filter_code;
  decltype(&::archive_read_next_header) next_header;
  decltype(&::archive_read_data_block) data_block;
  decltype(&::archive_entry_filetype) entry_filetype;
  decltype(&::archive_entry_hardlink) entry_hardlink;
  decltype(&::archive_entry_symlink) entry_symlink;
  decltype(&::archive_entry_is_data_encrypted) entry_is_data_encrypted;
  decltype(&::archive_entry_pathname) entry_pathname;
  decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
};

// Bumped whenever the table changes; a module of another version is not used.
inline constexpr int kLibArchiveCallsVersion = 1;
inline constexpr const char *kLibArchiveModule = "libcorvane_archive.so";

// The calls, loaded with the module on first use; null when the module cannot be loaded (then
// no archive can be opened).
const LibArchiveCalls *libarchive_calls();
