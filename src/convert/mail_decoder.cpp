#include "convert/mail_decoder.h"

#include <QByteArrayView>

#include <array>
#include <cstring>
#include <string_view>

#include "convert/transfer_decoding.h"
#include "engine/address_matcher.h"
#include "engine/file_entry.h"
#include "util/string_helpers.h"

namespace {

constexpr qsizetype kBodySearchStart = 6;
constexpr qsizetype kShortestBody = 6;

// Whether text holds the ASCII marker, letters compared without regard to case. Horspool's
// skips, since a message can be megabytes of base64 and is searched for several markers: a
// comparison at every byte was a fifth of the time of reading such a message.
bool contains_ignoring_case(QByteArrayView text, std::string_view marker) {
  const size_t m = marker.size();
  const size_t n = static_cast<size_t>(text.size());
  if (m == 0) return true;
  if (n < m) return false;
  const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c; };
  std::array<size_t, 256> skip;
  skip.fill(m);
  for (size_t i = 0; i + 1 < m; ++i) {
    const unsigned char c = fold(static_cast<unsigned char>(marker[i]));
    skip[c] = m - 1 - i;
    if (c >= 'a' && c <= 'z') skip[c - 0x20] = m - 1 - i;
  }
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
  for (size_t at = 0; at + m <= n; at += skip[bytes[at + m - 1]]) {
    size_t i = m;
    while (i > 0 && fold(bytes[at + i - 1]) == fold(static_cast<unsigned char>(marker[i - 1]))) --i;
    if (i == 0) return true;
  }
  return false;
}

// Where needle first stands in text from `from` on, or -1. Qt looks for so short a needle with a
// rolling hash over every byte; this finds its first byte with memchr, a quarter of the time of
// reading a message of megabytes.
qsizetype index_of(QByteArrayView text, std::string_view needle, qsizetype from) {
  const size_t at = std::string_view(text.data(), static_cast<size_t>(text.size())).find(needle, static_cast<size_t>(from));
  return at == std::string_view::npos ? -1 : static_cast<qsizetype>(at);
}

// CR LF line ends become LF, in place; a CR alone stays.
void to_line_feeds(QByteArray &text) {
  if (!text.contains('\r')) return;
  char *data = text.data();
  const qsizetype n = text.size();
  qsizetype to = 0;
  for (qsizetype i = 0; i < n;) {
    const void *cr = std::memchr(data + i, '\r', static_cast<size_t>(n - i));
    const qsizetype end = cr ? static_cast<const char *>(cr) - data : n;
    std::memmove(data + to, data + i, static_cast<size_t>(end - i));
    to += end - i;
    i = end;
    if (i == n) break;
    const bool pair = i + 1 < n && data[i + 1] == '\n';
    data[to++] = pair ? '\n' : '\r';
    i += pair ? 2 : 1;
  }
  text.truncate(to);
}

// Every byte is scanned: a NUL inside the text is passed over like any other non-address byte.
void scan_bytes(QByteArrayView bytes, email_callback callback, void *context) {
  if (bytes.isEmpty()) return;
  extract_emails_from_text(bytes.data(), bytes.size(), callback, context);
}

}  // namespace

QByteArray decode_quoted_printable(const QByteArray &bytes) {
  // The decoded text is never longer than the encoded: it is written through a pointer into room
  // for all of it, and the runs between '=' signs are copied whole (a call to append each byte
  // was most of the time of reading a message).
  const char *in = bytes.constData();
  const qsizetype n = bytes.size();
  QByteArray out(n, Qt::Uninitialized);
  char *to = out.data();
  for (qsizetype i = 0; i < n;) {
    const void *sign = std::memchr(in + i, '=', static_cast<size_t>(n - i));
    const qsizetype run = (sign ? static_cast<const char *>(sign) - in : n) - i;
    std::memcpy(to, in + i, static_cast<size_t>(run));
    to += run;
    i += run;
    if (i == n) break;
    // A soft line break: the encoder wrapped a long line here, so the two halves belong together.
    if (i + 1 < n && in[i + 1] == '\n') {
      i += 2;
      continue;
    }
    if (i + 2 < n && in[i + 1] == '\r' && in[i + 2] == '\n') {
      i += 3;
      continue;
    }
    if (i + 2 < n) {
      const int high = hex_digit_value(in[i + 1]);
      const int low = hex_digit_value(in[i + 2]);
      if (high >= 0 && low >= 0) {
        *to++ = static_cast<char>(high * 16 + low);
      } else {
        std::memcpy(to, in + i, 3);
        to += 3;
      }
      i += 3;
      continue;
    }
    *to++ = '=';
    ++i;
  }
  out.truncate(to - out.constData());
  return out;
}

void extract_emails_from_base64_parts(const QByteArray &text, email_callback callback, void *context) {
  static const char *const kBase64Marker = "Content-Transfer-Encoding: base64";
  static const char *const kTextMarker = "Content-Type: text/";
  if (!contains_ignoring_case(text, kBase64Marker)) return;
  // Blocks between empty lines; a block holding a text part's headers is followed by exactly
  // one block: that part's body.
  bool next_is_base64_text = false;
  qsizetype at = 0;
  while (at < text.size()) {
    qsizetype end = index_of(text, "\n\n", at);
    if (end < 0) end = text.size();
    const QByteArrayView block = QByteArrayView(text).sliced(at, end - at);
    at = end + 2;
    if (block.isEmpty()) continue;
    if (next_is_base64_text) {
      next_is_base64_text = false;
      QByteArray decoded;
      Base64Decoder().decode(block.data(), static_cast<size_t>(block.size()), decoded);
      scan_bytes(decoded, callback, context);
    } else if (contains_ignoring_case(block, kBase64Marker) && contains_ignoring_case(block, kTextMarker)) {
      next_is_base64_text = true;
    }
  }
}

bool scan_message_text(QByteArray message, email_callback callback, void *context, HeaderLines header_lines) {
  const MailHeaderLines header = mail_header_lines(message.constData(), static_cast<size_t>(message.size()));
  if (header_lines == HeaderLines::all)
    scan_bytes(QByteArrayView(message).first(static_cast<qsizetype>(header.header_end)), callback, context);
  to_line_feeds(message);

  QByteArray decoded;
  if (contains_ignoring_case(message, "quoted-printable")) decoded = decode_quoted_printable(message);
  const QByteArray &body = decoded.size() < kShortestBody ? message : decoded;

  // With header lines kept, the body is read from the first empty line on; the other header
  // lines are not read.
  qsizetype from = 0;
  if (!header.kept.empty() || header_lines == HeaderLines::all) {
    qsizetype p = index_of(body, "\n\n", kBodySearchStart);
    if (p < 0) p = index_of(body, "\r\n\r\n", kBodySearchStart);
    if (p > 0) from = p;
    if (header_lines == HeaderLines::sender_and_recipients)
      scan_bytes(QByteArrayView(header.kept.data(), static_cast<qsizetype>(header.kept.size())), callback, context);
  }
  scan_bytes(QByteArrayView(body).sliced(from), callback, context);

  extract_emails_from_base64_parts(message, callback, context);
  return header.cut;
}
