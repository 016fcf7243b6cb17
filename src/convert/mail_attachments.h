#pragma once
// The attachments of a message: each base64 or quoted-printable part that is not text (a PDF,
// a document, an archive, an attached message) is decoded into a private file named after the
// part's file name and dispatched as a member of the message. Text parts are left to the
// message's text (mail_decoder.h).
#include <QByteArray>
#include <QString>

#include <string>

#include "convert/mime_walker.h"
#include "convert/reader.h"

// A message holds at most this many attachments that are read; the rest are reported.
inline constexpr int kMostAttachments = 1000;

// True for the parts that are decoded into files: not text, not pictures or sound, and
// encoded in base64 or quoted-printable.
bool is_attachment_part(const MimePart &part);

// The part's file name made safe to create in a folder of ours: its last path element, then
// safe_file_name (reader_support.h), "part<index>" when nothing is left; an extension that the
// part's type implies is added when the name has none.
QString attachment_file_name(const MimePart &part);

// Decodes and dispatches the attachments of the message whose bytes are given.
void dispatch_attachments(QByteArrayView message_bytes, const Item &message, JobContext &job);
