#pragma once
// Internet mail messages: .eml and .emlx files, the messages of a Maildir (files in its cur and
// new folders) and of an MH folder (files named by a number). Each is read up to a bound: its
// text goes to the address sink (mail_decoder.h), its attachments to the dispatch
// (mail_attachments.h).
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "convert/mbox_splitter.h"
#include "convert/reader.h"

// A message is read up to this many bytes; the rest of a larger one is reported and left.
inline constexpr qint64 kLargestMessage = static_cast<qint64>(MboxSplitter::kLargestMessage);

// The status line for a message cut at bound bytes.
QString message_cut_line(const QString &logical_path, int64_t bound);

// Reads one message held in memory, known to the user as message.logical_path.
void read_message(QByteArray bytes, const Item &message, JobContext &job);

// The row's entry for message files (readers.h), read_mail_message, reads the item's file as one
// message; this is the same with the bound given (for tests).
void read_message_file(const Item &item, JobContext &job, qint64 largest_message = kLargestMessage);

// True for a folder whose every file is one message: the cur or new folder of a Maildir (a
// folder holding both), or a folder of Evolution's cache below cur (cur/<two hex digits>).
bool is_message_folder(const QString &folder);
// True for a file of an MH folder: named by a number alone, its first line a header field.
bool is_numbered_message(const QString &path);
