// Which reader reads which kind of item, in the order they are tried. A converting reader
// (gzip, bzip2, the other compressed streams, document text) hands its output to the rows after
// it: scan.pdf.gz becomes scan.pdf and then scan.txt, x.tar.xz becomes x.tar and then its
// members; a stage never feeds an earlier one. The content tests name the kind of a file whose
// extension no row takes (the first extension of the first row whose test holds).
#include "convert/reader_table.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "convert/content_signatures.h"
#include "convert/pst_header.h"
#include "convert/readers.h"
#include "convert/rtf_text.h"

namespace {

constexpr const char *gzip_names[] = {"gz", "tgz"};
constexpr const char *seven_zip_names[] = {"7z"};
constexpr const char *bzip2_names[] = {"bz2", "tbz", "bz", "tbz2"};
// A .doc whose body is RTF is the RTF row's; a Word binary passes on to the office row.
constexpr const char *rtf_names[] = {"rtf", "doc"};
constexpr const char *iwa_names[] = {"iwa"};
constexpr const char *compressed_stream_names[] = {"xz", "txz", "lzma", "tlz", "lz", "zst", "zstd", "tzst", "lz4"};
constexpr const char *pdf_names[] = {"pdf"};
// What its content shows to be a compound document is read by catdoc.
constexpr const char *office_names[] = {"doc", "xls", "ppt"};
constexpr const char *zip_names[] = {"docx", "xlsx", "pptx", "pages", "key", "numbers", "odt", "ott", "zip"};
constexpr const char *rar_names[] = {"rar"};
constexpr const char *tar_names[] = {"tar"};
constexpr const char *cpio_names[] = {"cpio"};
constexpr const char *iso9660_names[] = {"iso"};
constexpr const char *cab_names[] = {"cab"};
constexpr const char *mail_names[] = {"eml", "emlx"};
constexpr const char *mailbox_names[] = {"mbox", "mbx"};
constexpr const char *outlook_names[] = {"msg"};
constexpr const char *outlook_data_names[] = {"pst", "ost"};

const ReaderRow rows[] = {
    {"gzip", gzip_names, looks_like_gzip, read_gzip},
    {"7-Zip", seven_zip_names, looks_like_7z, read_7z},
    {"bzip2", bzip2_names, looks_like_bzip2, read_bzip2},
    {"xz, lzma, lzip, zstd, lz4", compressed_stream_names, looks_like_compressed_stream, read_compressed_stream},
    {"RTF", rtf_names, looks_like_rtf, read_rtf},
    {"PDF", pdf_names, looks_like_pdf, read_document_text},
    {"office document", office_names, looks_like_compound_document, read_document_text},
    {"iWork archive", iwa_names, nullptr, read_iwa},
    {"ZIP family", zip_names, looks_like_zip, read_zip},
    {"RAR", rar_names, looks_like_rar, read_rar},
    {"tar", tar_names, looks_like_tar, read_tar},
    {"cpio", cpio_names, looks_like_cpio, read_cpio},
    {"ISO 9660", iso9660_names, looks_like_iso9660, read_iso9660},
    {"cab", cab_names, looks_like_cab, read_cab},
    // Before the message row, so a file that begins like a mailbox is read as one.
    {"mailbox", mailbox_names, looks_like_mbox, read_mbox},
    {"mail message", mail_names, looks_like_mail_headers, read_mail_message},
    {"Outlook message", outlook_names, nullptr, read_msg},
    {"Outlook data file", outlook_data_names, looks_like_pst, read_pst},
};

// The dispatch keeps which rows take a kind as one bit per row.
static_assert(std::size(rows) <= 64);

}  // namespace

std::span<const ReaderRow> reader_table() { return rows; }

bool reader_takes_file_name(QStringView name) {
  // Every row's extensions, sorted, for a binary search instead of a string compare per name.
  static const std::vector<std::string_view> extensions = [] {
    std::vector<std::string_view> all;
    for (const ReaderRow &row : rows)
      for (const char *extension : row.extensions) all.emplace_back(extension);
    std::sort(all.begin(), all.end());
    return all;
  }();
  const qsizetype dot = name.lastIndexOf(u'.');
  constexpr qsizetype kLongest = 8;  // longer than any extension a row takes
  if (dot < 0 || name.size() - dot - 1 > kLongest || name.sliced(dot).contains(u'/')) return false;
  char lowered[kLongest];
  size_t length = 0;
  for (const QChar c : name.sliced(dot + 1)) {
    if (c.unicode() >= 0x80) return false;
    lowered[length++] = static_cast<char>(c.toLower().unicode());
  }
  return std::binary_search(extensions.begin(), extensions.end(), std::string_view(lowered, length));
}
