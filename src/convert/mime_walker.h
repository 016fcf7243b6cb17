#pragma once
// A streaming walker over the parts of one Internet mail message: it follows multipart
// boundaries and attached messages (nested to a bound), reads each part's type, transfer
// encoding and file name, and hands the decoded body of the leaf parts its sink asks for.
// Bytes may be fed in pieces of any size; what the sink sees does not depend on how the
// message was cut. Memory stays bounded whatever is fed: one line piece, a few header fields.
#include <cstddef>
#include <string>
#include <vector>

#include "convert/line_pieces.h"
#include "convert/transfer_decoding.h"

struct MimePart {
  // "type/subtype", lower case; the default of its place when the part names none
  // (text/plain, or message/rfc822 inside multipart/digest).
  std::string type;
  // Lower case; empty when the part names none (which means 7bit).
  std::string transfer_encoding;
  // The filename (Content-Disposition) or name (Content-Type) parameter, decoded from its
  // RFC 2231 or RFC 2047 form into UTF-8; empty when the part has none. Not made safe.
  std::string file_name;
  // Leaf parts of the message before this one, plus one.
  int index = 0;
};

class MimePartSink {
 public:
  virtual ~MimePartSink() = default;
  // A leaf part begins. True asks for its body, decoded from base64 or quoted-printable
  // (other encodings as they stand), through part_data and then end_part.
  virtual bool begin_part(const MimePart &part) = 0;
  virtual void part_data(const char *data, size_t size) = 0;
  virtual void end_part() = 0;
};

class MimeWalker {
 public:
  // Multiparts and attached messages nest at most this deep; a deeper one is one leaf part.
  static constexpr int kDefaultMaxNesting = 16;
  // Lines are looked at in pieces of at most this many bytes.
  static constexpr size_t kLinePiece = 4096;
  // Longest header field value kept (Content-Type and the like); the rest is dropped.
  static constexpr size_t kLongestField = 8192;

  explicit MimeWalker(MimePartSink &sink, int max_nesting = kDefaultMaxNesting);
  // The message's bytes, from its first header line on, in pieces of any size.
  void feed(const char *data, size_t size);
  // The end of the message: the part being read ends.
  void finish();

 private:
  enum class Mode { headers, body, skip };
  enum class Encoding { identity, base64, quoted_printable };
  struct Level {
    std::string boundary;  // empty for an attached message
    bool digest = false;   // multipart/digest: parts default to message/rfc822
  };

  void take_piece(const char *data, size_t size, bool starts_line, bool ends_line);
  bool take_boundary(const char *data, size_t size);
  void header_line(const char *data, size_t size);
  void begin_body();
  void body_piece(const char *data, size_t size, bool ends_line);
  void base64_bytes(const char *data, size_t size);
  bool quoted_printable_bytes(const char *data, size_t size, bool ends_line);
  void deliver(const char *data, size_t size);
  void end_leaf();
  void begin_entity(bool digest_child);

  MimePartSink &sink_;
  int max_nesting_;
  std::vector<Level> levels_;
  Mode mode_ = Mode::headers;
  LinePieces lines_;
  // Header fields of the entity being read.
  std::string content_type_, transfer_encoding_, disposition_;
  std::string *field_ = nullptr;
  bool digest_child_ = false;
  int leaf_count_ = 0;
  // The leaf being decoded.
  Encoding encoding_ = Encoding::identity;
  std::string held_break_;  // a line's break, held until the next line shows it is not a boundary's
  Base64Decoder base64_;
  std::string qp_carry_;  // an escape cut by the end of a piece
  std::string out_;
};

// Exposed for tests: the parameters of a structured header field value, names lower case,
// RFC 2231 continuations and charsets joined and decoded, RFC 2047 words decoded.
std::string mime_parameter(const std::string &field_value, const std::string &name);
// RFC 2047 encoded words in text decoded into UTF-8; other text unchanged.
std::string decode_encoded_words(const std::string &text);
