#pragma once
// The text of an Internet mail message (eml, emlx, a message of an mbox or a Maildir): its
// sender and recipient header lines, its body after a whole-message quoted-printable decoding
// when it mentions that encoding, and each base64 text part decoded.
#include <QByteArray>

#include "engine/engine_callbacks.h"

// How much of the header is read.
enum class HeaderLines {
  sender_and_recipients,  // only the lines the header filter keeps (eml and emlx files)
  all,                    // every line as it stands (a mailbox's messages, which were always read whole)
};

// Scans the message's text. True when its header ran past kLargestMailHeader (engine/file_entry.h)
// and was cut there.
bool scan_message_text(QByteArray message, email_callback callback, void *context,
                       HeaderLines header_lines = HeaderLines::sender_and_recipients);

QByteArray decode_quoted_printable(const QByteArray &bytes);
// Every base64 text part of a message whose line breaks are LF: a block of lines holding both
// "Content-Transfer-Encoding: base64" and "Content-Type: text/" is followed by the part's body.
void extract_emails_from_base64_parts(const QByteArray &text, email_callback callback, void *context);
