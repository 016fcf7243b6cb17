// Internet mail on any bytes: the quoted-printable and base64 decoders on their own, then the
// whole .eml reader (header lines, decoded body, base64 text parts) on the bytes as a file.
#include <QByteArray>
#include <QString>

#include <string>

#include "convert/mail_decoder.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"

CORVANE_FUZZ_TARGET(mail_decoder_fuzz) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  // Every escape stands for fewer bytes than it takes, so decoding never grows the text.
  if (decode_quoted_printable(bytes).size() > bytes.size()) fuzz_support::fail("quoted-printable output grew");
  const QString text = QString::fromUtf8(bytes);
  decode_if_quoted_printable(text);
  extract_emails_from_base64_parts(text, fuzz_support::check_address, nullptr);

  const std::string path = fuzz_support::scratch_file("message.eml", data, size);
  if (!path.empty()) extract_emails_from_eml(QString::fromStdString(path), fuzz_support::check_address, nullptr);
  return 0;
}
