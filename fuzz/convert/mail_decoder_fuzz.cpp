// Internet mail on any bytes: the quoted-printable decoder on its own, then the text of the
// message (header lines, decoded body, base64 text parts).
#include <QByteArray>

#include "convert/mail_decoder.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(mail_decoder_fuzz) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  // Every escape stands for fewer bytes than it takes, so decoding never grows the text.
  if (decode_quoted_printable(bytes).size() > bytes.size()) fuzz_support::fail("quoted-printable output grew");
  extract_emails_from_base64_parts(bytes, fuzz_support::check_address, nullptr);
  scan_message_text(bytes, fuzz_support::check_address, nullptr);
  return 0;
}
