#include "convert/mail_decoder.h"

#include <QFileInfo>
#include <QStringList>

#include <cstdlib>

#include "engine/address_matcher.h"
#include "engine/file_entry.h"
#include "util/qt_files.h"
#include "util/string_helpers.h"

namespace {

// Larger messages are not loaded; only their header lines are searched.
constexpr qint64 kLargestMessage = 15728640;
constexpr qsizetype kBodySearchStart = 6;
constexpr qsizetype kShortestBody = 6;


int base64_value(QChar c) {
  const char16_t u = c.unicode();
  if (u >= 'A' && u <= 'Z') return u - 'A';
  if (u >= 'a' && u <= 'z') return u - 'a' + 26;
  if (u >= '0' && u <= '9') return u - '0' + 52;
  if (u == '+') return 62;
  if (u == '/') return 63;
  return -1;
}

// Standard alphabet; every other character (padding included) is skipped, leftover bits dropped.
QByteArray decode_base64_lenient(const QString &text) {
  QByteArray out;
  out.reserve(text.size() / 4 * 3 + 3);
  unsigned bits = 0;
  int bit_count = 0;
  for (const QChar c : text) {
    const int v = base64_value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out.append(static_cast<char>((bits >> bit_count) & 0xFF));
    }
  }
  return out;
}

void scan_bytes(const QByteArray &bytes, email_callback callback, void *context) {
  // Up to the first NUL, as the engine reads a C string.
  if (bytes.isEmpty() || bytes.front() == '\0') return;
  extract_emails_from_text(bytes.constData(), 0, callback, context);
}

}  // namespace

QByteArray decode_quoted_printable(const QByteArray &bytes) {
  QByteArray out;
  out.reserve(bytes.size());
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c != '=') {
      out.append(c);
      continue;
    }
    // A soft line break: the encoder wrapped a long line here, so the two halves belong together.
    if (i + 1 < n && bytes[i + 1] == '\n') {
      i += 1;
      continue;
    }
    if (i + 2 < n && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
      i += 2;
      continue;
    }
    if (i + 2 < n) {
      const int high = hex_digit_value(bytes[i + 1]);
      const int low = hex_digit_value(bytes[i + 2]);
      if (high >= 0 && low >= 0) {
        out.append(static_cast<char>(high * 16 + low));
      } else {
        out.append(bytes.constData() + i, 3);
      }
      i += 2;
      continue;
    }
    out.append(c);
  }
  return out;
}

QString decode_if_quoted_printable(const QString &text) {
  if (!text.contains(QLatin1String("quoted-printable"), Qt::CaseInsensitive)) return text;
  return QString::fromUtf8(decode_quoted_printable(text.toUtf8()));
}

void extract_emails_from_base64_parts(const QString &text, email_callback callback, void *context) {
  static const QLatin1String kBase64Marker("Content-Transfer-Encoding: base64");
  static const QLatin1String kTextMarker("Content-Type: text/");
  if (!text.contains(kBase64Marker, Qt::CaseInsensitive)) return;
  QString message = text;
  if (message.contains(QLatin1String("\r\n"))) message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  const QStringList blocks = message.split(QLatin1String("\n\n"), Qt::SkipEmptyParts);
  // A block holding a text part's headers is followed by exactly one block: that part's body.
  bool next_is_base64_text = false;
  for (const QString &block : blocks) {
    if (next_is_base64_text) {
      next_is_base64_text = false;
      QString body = block.trimmed();
      body.remove(QLatin1Char('\n'));
      scan_bytes(decode_base64_lenient(body), callback, context);
    } else if (block.contains(kBase64Marker, Qt::CaseInsensitive) &&
               block.contains(kTextMarker, Qt::CaseInsensitive)) {
      next_is_base64_text = true;
    }
  }
}

void extract_emails_from_eml(const QString &path, email_callback callback, void *context) {
  QString header;
  if (char *lines = get_mail_header_lines(path.toUtf8().constData())) {
    header = QString::fromUtf8(lines);
    std::free(lines);
  }

  QString raw;
  if (QFileInfo(path).size() < kLargestMessage) raw = read_text_file(path);

  QString body = decode_if_quoted_printable(raw);
  if (body.size() < kShortestBody) body = raw;

  if (!header.isEmpty()) {
    qsizetype p = body.indexOf(QLatin1String("\n\n"), kBodySearchStart);
    if (p < 0) p = body.indexOf(QLatin1String("\r\n\r\n"), kBodySearchStart);
    if (p > 0) body = body.mid(p);
    body.prepend(header);
  }
  scan_bytes(body.toUtf8(), callback, context);

  extract_emails_from_base64_parts(raw, callback, context);
}
