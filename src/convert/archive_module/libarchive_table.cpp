// The archive module: libarchive's calls in the table of libarchive_calls.h.
#include "convert/libarchive_calls.h"

namespace {

// The entries are matched to the fields of LibArchiveCalls by position alone, so their order must
// follow that struct. The filter calls share one signature: two of them swapped would still
// compile, and open_archive would then turn on the wrong decompressor.
constexpr LibArchiveCalls kCalls{
    kLibArchiveCallsVersion,
    archive_read_new,
    archive_read_free,
    archive_read_support_filter_gzip,
    archive_read_support_filter_bzip2,
    archive_read_support_filter_xz,
    archive_read_support_filter_lzma,
    archive_read_support_filter_lzip,
    archive_read_support_filter_zstd,
    archive_read_support_filter_lz4,
    archive_read_support_filter_compress,
    archive_read_support_format_zip,
    archive_read_support_format_rar,
    archive_read_support_format_rar5,
    archive_read_support_format_7zip,
    archive_read_support_format_tar,
    archive_read_support_format_cpio,
    archive_read_support_format_iso9660,
    archive_read_support_format_cab,
    archive_read_support_format_raw,
    archive_read_add_passphrase,
    archive_read_open_filename,
    archive_filter_code,
    archive_read_next_header,
    archive_read_data_block,
    archive_entry_filetype,
    archive_entry_hardlink,
    archive_entry_symlink,
    archive_entry_is_data_encrypted,
    archive_entry_pathname,
    archive_entry_pathname_utf8,
};

}  // namespace

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name. The table is static: callers must not free it.
extern "C" __attribute__((visibility("default"))) const LibArchiveCalls *corvane_libarchive_calls(void) {
  return &kCalls;
}
