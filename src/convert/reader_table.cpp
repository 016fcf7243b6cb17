// Which reader reads which kind of item, in the order they are tried. A converting reader
// (gzip, 7z, bzip2, document text) hands its output to the rows after it: scan.pdf.gz becomes
// scan.pdf and then scan.txt; a stage never feeds an earlier one.
#include "convert/reader_table.h"

#include "convert/mbox_splitter.h"
#include "convert/readers.h"

namespace {

constexpr const char *gzip_names[] = {"gz", "tgz"};
constexpr const char *seven_zip_names[] = {"7z"};
constexpr const char *bzip2_names[] = {"bz2", "tbz", "bz", "tbz2"};
constexpr const char *document_names[] = {"pdf", "doc", "rtf", "xls", "ppt"};
constexpr const char *zip_names[] = {"docx", "xlsx", "pptx", "pages", "key", "numbers", "odt", "ott", "zip"};
constexpr const char *rar_names[] = {"rar"};
constexpr const char *mail_names[] = {"eml", "emlx"};
constexpr const char *mailbox_names[] = {"mbox", "mbx"};

const ReaderRow rows[] = {
    {"gzip", gzip_names, nullptr, read_gzip},
    {"7-Zip", seven_zip_names, nullptr, read_7z},
    {"bzip2", bzip2_names, nullptr, read_bzip2},
    {"document text", document_names, nullptr, read_document_text},
    {"ZIP family", zip_names, nullptr, read_zip},
    {"RAR", rar_names, nullptr, read_rar},
    {"mail message", mail_names, nullptr, read_mail_message},
    {"mailbox", mailbox_names, starts_like_mbox, read_mbox},
};

}  // namespace

std::span<const ReaderRow> reader_table() { return rows; }
