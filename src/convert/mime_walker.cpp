/*
 * Walks a MIME message as its bytes stream past and gives the sink the decoded content of its leaf
 * parts. Pieces of lines go from feed to take_piece, which looks for a boundary first and then
 * acts by mode_: gather header fields, decode a body, or skip. levels_ is the stack of open
 * multiparts and attached messages; begin_body pushes to it and take_boundary cuts it back. A part
 * the sink accepts gets begin_part, its part_data calls, then end_part, so finish must follow the
 * last feed to close a part still open. The free functions decode header values and keep no state.
 */
#include "convert/mime_walker.h"

#include "convert/transfer_decoding.h"
#include "util/string_helpers.h"

#include <algorithm>
#include <cstring>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Changes ASCII letters alone, so the result does not depend on the locale and UTF-8 bytes pass
// unharmed.
std::string lower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string trimmed(const std::string &text) {
  size_t begin = 0, end = text.size();
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The value's first token: the text before ';', trimmed, lower case.
std::string first_token(const std::string &value) { return lower(trimmed(value.substr(0, value.find(';')))); }

std::string decode_base64_text(const std::string &text) {
  std::string out;
  Base64Decoder().decode(text.data(), text.size(), out);
  return out;
}

// Names of character sets read as Latin-1 (Windows-1252 differs only in characters no
// file name needs to be told apart by).
bool is_latin1_name(const std::string &charset) {
  static const char *const names[] = {"iso-8859-1", "iso8859-1", "latin1", "latin-1", "iso-8859-15",
                                      "windows-1252", "cp1252"};
  for (const char *name : names)
    if (charset == name) return true;
  return false;
}

// Bytes in the named character set as UTF-8; a set this code does not know keeps its ASCII
// and has every other byte replaced by '_'.
std::string to_utf8(const std::string &bytes, const std::string &charset_name) {
  const std::string charset = lower(trimmed(charset_name));
  // A missing name counts as UTF-8. The bytes are passed on as they are, without a check that they
  // are valid.
  if (charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii" || charset == "ascii")
    return bytes;
  std::string out;
  const bool latin1 = is_latin1_name(charset);
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out.push_back(c);
    } else if (latin1) {
      // A Latin-1 byte is its own code point, so two UTF-8 bytes are enough: 0xE9 becomes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (u >> 6)));
      out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      out.push_back('_');
    }
  }
  return out;
}

std::string percent_decoded(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hex digits after it stays as text: "%41%4" gives "A%4".
    if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 && hex_digit_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// One RFC 2047 word at text[at] ("=?charset?B?...?=" or with Q); its end and decoded text.
bool encoded_word_at(const std::string &text, size_t at, size_t *end, std::string *decoded) {
  if (text.compare(at, 2, "=?") != 0) return false;
  const size_t charset_end = text.find('?', at + 2);
  // Exactly one character, the encoding letter, may stand between the second and third '?'.
  if (charset_end == std::string::npos || charset_end + 2 >= text.size() || text[charset_end + 2] != '?') return false;
  const char kind = text[charset_end + 1];
  const size_t data_begin = charset_end + 3;
  // The search starts after the third '?', or in "=?utf-8?Q?=41?=" that '?' and the '=' of the
  // first escape would be taken for the end of the word.
  const size_t data_end = text.find("?=", data_begin);
  if (data_end == std::string::npos) return false;
  const std::string data = text.substr(data_begin, data_end - data_begin);
  std::string charset = text.substr(at + 2, charset_end - at - 2);
  charset = charset.substr(0, charset.find('*'));  // RFC 2231 language suffix
  std::string bytes;
  if (kind == 'B' || kind == 'b') {
    bytes = decode_base64_text(data);
  } else if (kind == 'Q' || kind == 'q') {
    for (size_t i = 0; i < data.size(); ++i) {
      if (data[i] == '_') {
        bytes.push_back(' ');
      } else if (data[i] == '=' && i + 2 < data.size() && hex_digit_value(data[i + 1]) >= 0 &&
                 hex_digit_value(data[i + 2]) >= 0) {
        bytes.push_back(static_cast<char>(hex_digit_value(data[i + 1]) * 16 + hex_digit_value(data[i + 2])));
        i += 2;
      } else {
        bytes.push_back(data[i]);
      }
    }
  } else {
    // The caller then copies the word's characters as ordinary text.
    return false;
  }
  *decoded = to_utf8(bytes, charset);
  *end = data_end + 2;
  return true;
}

struct Parameter {
  std::string name;  // lower case
  std::string value;
};

// The attribute=value pairs after the field's first ';'; quoted values lose their quotes and
// backslashes.
std::vector<Parameter> parameters_of(const std::string &value) {
  std::vector<Parameter> list;
  size_t at = value.find(';');
  // At the top of the loop, at stands on a ';' or is past the last pair. An attribute without '='
  // is listed with an empty value.
  while (at != std::string::npos && at < value.size()) {
    ++at;  // past ';'
    while (at < value.size() && is_space(value[at])) ++at;
    const size_t name_begin = at;
    while (at < value.size() && value[at] != '=' && value[at] != ';') ++at;
    Parameter p;
    p.name = lower(trimmed(value.substr(name_begin, at - name_begin)));
    if (at < value.size() && value[at] == '=') {
      ++at;
      while (at < value.size() && is_space(value[at])) ++at;
      if (at < value.size() && value[at] == '"') {
        // Read up to the closing quote and not to the next ';', so that filename="a;b.pdf" keeps
        // its semicolon.
        for (++at; at < value.size() && value[at] != '"'; ++at) {
          if (value[at] == '\\' && at + 1 < value.size()) ++at;
          p.value.push_back(value[at]);
        }
        if (at < value.size()) ++at;  // past the closing quote
        // Whatever stands between the closing quote and the next ';' is passed over.
        at = value.find(';', at);
      } else {
        const size_t value_begin = at;
        at = value.find(';', at);
        // An unquoted value keeps the blanks inside it: name=my file.pdf gives "my file.pdf".
        p.value = trimmed(value.substr(value_begin, at == std::string::npos ? std::string::npos : at - value_begin));
      }
    }
    if (!p.name.empty()) list.push_back(std::move(p));
  }
  return list;
}

// The part number of an RFC 2231 continuation ("name*0", "name*1*"), or -1.
int continuation_number(const std::string &attribute, const std::string &name, bool *extended) {
  constexpr int kMostContinuations = 64;
  // The two extra characters are the '*' and at least one digit, so the plain "name*" form is not
  // matched here.
  if (attribute.size() < name.size() + 2 || attribute.compare(0, name.size(), name) != 0 ||
      attribute[name.size()] != '*')
    return -1;
  std::string digits = attribute.substr(name.size() + 1);
  *extended = !digits.empty() && digits.back() == '*';
  if (*extended) digits.pop_back();
  if (digits.empty() || digits.size() > 2) return -1;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  // The number becomes an index into the caller's list, so this limit also keeps a stray high
  // number from growing that list past 64 entries.
  return n < kMostContinuations ? n : -1;
}

// "charset'language'percent-encoded" of an RFC 2231 extended value.
std::string extended_value(const std::string &value, std::string *charset) {
  const size_t first = value.find('\'');
  const size_t second = first == std::string::npos ? std::string::npos : value.find('\'', first + 1);
  // Without both apostrophes the whole value is taken as encoded text and *charset is left alone;
  // the callers start it empty, which to_utf8 reads as UTF-8.
  if (second == std::string::npos) return percent_decoded(value);
  *charset = value.substr(0, first);
  return percent_decoded(value.substr(second + 1));
}

}  // namespace

std::string decode_encoded_words(const std::string &text) {
  if (text.find("=?") == std::string::npos) return text;
  std::string out;
  size_t at = 0;
  size_t last_word_end = std::string::npos;  // white space between two words is dropped
  while (at < text.size()) {
    size_t end = 0;
    std::string decoded;
    if (text[at] == '=' && encoded_word_at(text, at, &end, &decoded)) {
      if (last_word_end != std::string::npos) {
        const std::string between = text.substr(last_word_end, at - last_word_end);
        // White space was copied to out as it was met and is taken back once a second word
        // follows: two words "a" and "b" with a blank between them give "ab".
        if (trimmed(between).empty()) out.resize(out.size() - between.size());
      }
      out += decoded;
      at = end;
      last_word_end = end;
      continue;
    }
    // Ordinary text after a word ends the run, so the blanks around that text are kept.
    if (!is_space(text[at])) last_word_end = std::string::npos;
    out.push_back(text[at++]);
  }
  return out;
}

// Picks among the forms a parameter can take: "name*" wins as soon as it is met, then numbered
// pieces if number 0 is there, then the plain value. The result is UTF-8, and empty when the
// parameter is absent. The name must be given in lower case, as parameters_of lowers the names it
// lists.
std::string mime_parameter(const std::string &field_value, const std::string &name) {
  struct Piece {
    std::string value;
    bool extended = false;
    bool present = false;
  };
  std::string plain;
  bool has_plain = false;
  std::vector<Piece> pieces;  // RFC 2231 continuations by number
  for (const Parameter &p : parameters_of(field_value)) {
    if (p.name == name + "*") {
      std::string charset;
      const std::string bytes = extended_value(p.value, &charset);
      return to_utf8(bytes, charset);
    }
    if (p.name == name) {
      if (!has_plain) plain = p.value;
      has_plain = true;
      continue;
    }
    bool extended = false;
    const int n = continuation_number(p.name, name, &extended);
    if (n < 0) continue;
    // Pieces may come in any order, so the list grows to the highest number seen and gaps stay
    // marked as not present.
    if (pieces.size() <= static_cast<size_t>(n)) pieces.resize(static_cast<size_t>(n) + 1);
    pieces[static_cast<size_t>(n)] = {p.value, extended, true};
  }
  if (!pieces.empty() && pieces[0].present) {
    std::string charset, joined;
    // Joining stops at the first gap: with pieces 0, 1 and 3, the last is left out.
    for (size_t i = 0; i < pieces.size() && pieces[i].present; ++i) {
      if (!pieces[i].extended)
        joined += pieces[i].value;
      else if (i == 0)
        joined += extended_value(pieces[i].value, &charset);
      else
        joined += percent_decoded(pieces[i].value);
    }
    // The character set comes from piece 0 and holds for the joined bytes as a whole.
    return to_utf8(joined, charset);
  }
  // Mailers also write encoded words into plain parameters, so these are decoded here.
  return decode_encoded_words(plain);
}

MimeWalker::MimeWalker(MimePartSink &sink, int max_nesting)
    : sink_(sink), max_nesting_(max_nesting), lines_(kLinePiece) {}

void MimeWalker::feed(const char *data, size_t size) {
  lines_.feed(data, size, [this](const char *piece, size_t length, bool starts_line, bool ends_line) {
    take_piece(piece, length, starts_line, ends_line);
  });
}

void MimeWalker::finish() {
  lines_.finish([this](const char *piece, size_t length, bool starts_line, bool ends_line) {
    take_piece(piece, length, starts_line, ends_line);
  });
  // A message that ends without its closing boundary still gets end_part for the open part.
  if (mode_ == Mode::body) end_leaf();
  mode_ = Mode::skip;
}

void MimeWalker::take_piece(const char *data, size_t size, bool starts_line, bool ends_line) {
  const bool whole_line = starts_line && ends_line;
  // Boundaries are looked for in every mode, so a boundary line also ends a header that has no
  // empty line after it. A line that came in several pieces is not tested.
  if (whole_line && take_boundary(data, size)) return;
  switch (mode_) {
    case Mode::headers:
      if (whole_line && (size == 1 || (size == 2 && data[0] == '\r'))) {
        // The empty line ends the header, and the fields gathered so far decide how the body is
        // read.
        begin_body();
      } else if (starts_line && data[0] != ' ' && data[0] != '\t') {
        header_line(data, size);
      } else if (field_) {
        // A folded line, or the next piece of a long one.
        const size_t room = kLongestField - std::min(kLongestField, field_->size());
        field_->append(data, std::min(size, room));
      }
      break;
    case Mode::body:
      body_piece(data, size, ends_line);
      break;
    case Mode::skip:
      break;
  }
}

bool MimeWalker::take_boundary(const char *data, size_t size) {
  if (size < 3 || data[0] != '-' || data[1] != '-') return false;
  // Goes from the innermost level outwards, so the boundary of an outer multipart also ends inner
  // ones that were never closed.
  for (size_t i = levels_.size(); i-- > 0;) {
    const std::string &boundary = levels_[i].boundary;
    // Levels of attached messages have no boundary of their own and are passed over.
    if (boundary.empty() || size < 2 + boundary.size() || std::memcmp(data + 2, boundary.data(), boundary.size()) != 0)
      continue;
    size_t at = 2 + boundary.size();
    const bool closing = size >= at + 2 && data[at] == '-' && data[at + 1] == '-';
    if (closing) at += 2;
    while (at < size && is_space(data[at])) ++at;
    // Nothing but white space may follow, which keeps the boundary "abc" from matching a line
    // "--abcd".
    if (at != size) continue;
    // The open part is ended first, while mode_ still tells that the sink is waiting for its
    // end_part.
    if (mode_ == Mode::body) end_leaf();
    const bool digest = levels_[i].digest;
    // Drops the levels inside the matched one, which itself stays open for its next part unless
    // this was the closing line.
    levels_.resize(i + 1);
    if (closing) {
      levels_.pop_back();
      mode_ = Mode::skip;  // the epilogue
    } else {
      begin_entity(digest);
    }
    return true;
  }
  return false;
}

// Starts reading the header of a part or of an attached message. The fields must be emptied,
// because header_line keeps a field that already has a value and would leave the previous part's
// type in force.
void MimeWalker::begin_entity(bool digest_child) {
  content_type_.clear();
  transfer_encoding_.clear();
  disposition_.clear();
  field_ = nullptr;
  digest_child_ = digest_child;
  mode_ = Mode::headers;
}

void MimeWalker::header_line(const char *data, size_t size) {
  field_ = nullptr;
  const void *colon = std::memchr(data, ':', size);
  if (!colon) return;
  const size_t name_length = static_cast<size_t>(static_cast<const char *>(colon) - data);
  const std::string name = lower(trimmed(std::string(data, name_length)));
  std::string *field = name == "content-type"                ? &content_type_
                       : name == "content-transfer-encoding" ? &transfer_encoding_
                       : name == "content-disposition"       ? &disposition_
                                                             : nullptr;
  // The first of a repeated field counts.
  if (!field || !field->empty()) return;
  // Set for a kept field alone, so the folded lines of unknown or repeated fields find it null and
  // are dropped.
  field_ = field;
  // The line break is stored too; the trimming done when the value is parsed removes it.
  field_->assign(data + name_length + 1, std::min(size - name_length - 1, kLongestField));
}

// Decides from the gathered fields what follows: the parts of a multipart, the header of an
// attached message, or a leaf for the sink. A multipart without a boundary, or one met at the
// nesting limit, goes to the sink as a single leaf.
void MimeWalker::begin_body() {
  field_ = nullptr;
  std::string type = first_token(content_type_);
  // A missing or malformed type gets the default, which inside a digest is a message and elsewhere
  // plain text.
  if (type.find('/') == std::string::npos) type = digest_child_ ? "message/rfc822" : "text/plain";
  const std::string encoding = first_token(transfer_encoding_);
  const bool may_nest = levels_.size() < static_cast<size_t>(max_nesting_);
  if (may_nest && type.compare(0, 10, "multipart/") == 0) {
    std::string boundary = mime_parameter(content_type_, "boundary");
    if (!boundary.empty()) {
      levels_.push_back({std::move(boundary), type == "multipart/digest"});
      mode_ = Mode::skip;  // the preamble
      return;
    }
  }
  // An attached message is walked in place only when its lines can be read as they stand; one in
  // base64 becomes a leaf and is decoded for the sink.
  const bool identity = encoding.empty() || encoding == "7bit" || encoding == "8bit" || encoding == "binary";
  if (may_nest && identity && (type == "message/rfc822" || type == "message/global")) {
    // This level has no boundary but counts towards the nesting limit; it goes away when a
    // boundary further out is met.
    levels_.push_back({});
    begin_entity(false);
    return;
  }
  MimePart part;
  part.type = type;
  part.transfer_encoding = encoding;
  part.file_name = mime_parameter(disposition_, "filename");
  if (part.file_name.empty()) part.file_name = mime_parameter(content_type_, "name");
  // Counted before the sink is asked, so refused parts use up a number too and the numbering does
  // not depend on what the sink accepts.
  part.index = ++leaf_count_;
  encoding_ = encoding == "base64"             ? Encoding::base64
              : encoding == "quoted-printable" ? Encoding::quoted_printable
                                               : Encoding::identity;
  held_break_.clear();
  qp_carry_.clear();
  // A new decoder for the part, so that nothing left from the one before can run into it.
  base64_ = Base64Decoder();
  // A refused part is skipped up to the next boundary and gets neither part_data nor end_part.
  mode_ = sink_.begin_part(part) ? Mode::body : Mode::skip;
}

// Delivers a line's content at once but holds back its line break until more of the body comes,
// since the break before a boundary belongs to the boundary. For the lines "a" and "b" before a
// boundary, the sink gets "a", the break and "b".
void MimeWalker::body_piece(const char *data, size_t size, bool ends_line) {
  size_t content = size;
  std::string line_break;
  if (ends_line && content > 0 && data[content - 1] == '\n') {
    --content;
    if (content > 0 && data[content - 1] == '\r') --content;
    line_break.assign(data + content, size - content);
  }
  switch (encoding_) {
    case Encoding::base64:
      // Line breaks mean nothing in base64, so they are left out and none is held.
      base64_bytes(data, content);
      return;
    case Encoding::identity:
      deliver(held_break_.data(), held_break_.size());
      deliver(data, content);
      break;
    case Encoding::quoted_printable:
      deliver(held_break_.data(), held_break_.size());
      if (quoted_printable_bytes(data, content, ends_line)) {
        // The held break has just been delivered and must not go out again, and this line's own
        // break is dropped: "caf=" followed by "e" gives "cafe".
        held_break_.clear();  // a soft break: the next line continues this one
        return;
      }
      break;
  }
  // Replaces the break already delivered; a piece from the middle of a line leaves nothing to
  // hold.
  held_break_ = ends_line ? line_break : std::string();
}

void MimeWalker::base64_bytes(const char *data, size_t size) {
  out_.clear();
  base64_.decode(data, size, out_);
  deliver(out_.data(), out_.size());
}

// Decodes escapes; an escape cut by the end of the piece waits in qp_carry_ for the next one.
// True when the line ends in a soft break: a last '=', perhaps followed by blanks.
bool MimeWalker::quoted_printable_bytes(const char *data, size_t size, bool ends_line) {
  std::string text = qp_carry_;
  text.append(data, size);
  qp_carry_.clear();
  size_t end = text.size();
  bool soft_break = false;
  if (ends_line) {
    size_t last = end;
    while (last > 0 && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    if (last > 0 && text[last - 1] == '=') {
      soft_break = true;
      // Leaves out the '=' and the blanks after it; blanks at the end of a line without that '='
      // are kept.
      end = last - 1;
    }
  }
  out_.clear();
  for (size_t i = 0; i < end; ++i) {
    if (text[i] != '=') {
      out_.push_back(text[i]);
      continue;
    }
    // More of the line is still to come, so "=" or "=4" is kept back and put before the next
    // piece. At the end of a line there is nothing to wait for, and the characters are taken as
    // they stand.
    if (!ends_line && i + 2 >= end) {
      qp_carry_.assign(text, i, end - i);
      break;
    }
    if (i + 2 < end && hex_digit_value(text[i + 1]) >= 0 && hex_digit_value(text[i + 2]) >= 0) {
      out_.push_back(static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
      i += 2;
    } else {
      // A malformed escape keeps its '=', and the characters after it are read on their own: "=zz"
      // stays "=zz".
      out_.push_back('=');
    }
  }
  deliver(out_.data(), out_.size());
  return soft_break;
}

void MimeWalker::deliver(const char *data, size_t size) {
  // The sink is not called for empty data, such as a piece that decodes to nothing.
  if (size > 0) sink_.part_data(data, size);
}

void MimeWalker::end_leaf() {
  // The break still held is the one before the boundary, or the last of the message, and is no
  // part of the content.
  held_break_.clear();
  qp_carry_.clear();
  sink_.end_part();
  mode_ = Mode::skip;
}
