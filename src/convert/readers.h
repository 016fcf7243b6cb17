#pragma once
// The entry of every reader in the dispatch table (reader_table.cpp), one file each.
#include "convert/reader.h"

ReadResult read_gzip(Item &item, JobContext &job);
ReadResult read_7z(Item &item, JobContext &job);
ReadResult read_bzip2(Item &item, JobContext &job);
ReadResult read_rtf(Item &item, JobContext &job);
ReadResult read_document_text(Item &item, JobContext &job);
ReadResult read_iwa(Item &item, JobContext &job);
ReadResult read_zip(Item &item, JobContext &job);
ReadResult read_rar(Item &item, JobContext &job);
ReadResult read_mail_message(Item &item, JobContext &job);
ReadResult read_mbox(Item &item, JobContext &job);
ReadResult read_msg(Item &item, JobContext &job);
ReadResult read_compressed_stream(Item &item, JobContext &job);
ReadResult read_tar(Item &item, JobContext &job);
ReadResult read_cpio(Item &item, JobContext &job);
ReadResult read_iso9660(Item &item, JobContext &job);
ReadResult read_cab(Item &item, JobContext &job);
// Outlook data files, read in process through libpff: every folder, every item in it, one at
// a time, each freed before the next.
ReadResult read_pst(Item &item, JobContext &job);
// Not a row: what every item no row has read completely ends in.
ReadResult read_as_text(Item &item, JobContext &job);
