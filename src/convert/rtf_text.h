#pragma once
// RTF to the text a person reads, as UTF-8: groups and control words are taken apart,
// hidden destinations (font and colour tables, style sheets, pictures, embedded object data,
// themes and other \* groups) are skipped, paragraph, line, row, cell and tab marks become
// line breaks and tabs, \'hh bytes are decoded by the code page of the font in force (or the
// document's \ansicpg), \uN by itself with its \ucN fallback skipped. The document properties
// (title, author, company ...) are read, one a line, and a HYPERLINK field gives its target.
//
// Fed in pieces of any size, so a large file is read in blocks; memory stays bounded: group
// nesting is followed through a fixed number of levels (deeper groups are skipped whole and
// reported), and nothing is read recursively.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/code_page_text.h"

class RtfTextDecoder {
 public:
  // Groups nested deeper than this are skipped with everything in them.
  static constexpr size_t kMaxNesting = 512;

  RtfTextDecoder();
  // Reads the next bytes of the document; appends the text they complete to out.
  void feed(std::string_view bytes, std::string &out);
  // The input has ended: appends what is still held back.
  void finish(std::string &out);
  // True once a group nested deeper than kMaxNesting was skipped.
  bool nesting_cut() const { return nesting_cut_; }

 private:
  enum class Lexer : uint8_t { text, backslash, word, number, hex, binary };
  enum class Destination : uint8_t { text, font_table, field_instruction, info, info_item };

  // What a group changes and its closing restores.
  struct GroupState {
    int32_t font = -1;  // \fN in force; -1 for the document's default font
    uint8_t fallback_length = 1;  // \ucN
    Destination destination = Destination::text;
    bool owns_field = false;  // the group that opened \fldinst
  };

  void on_text_byte(unsigned char byte, bool escaped);
  void on_control_word();
  void on_control_symbol(unsigned char symbol);
  void open_group();
  void close_group();
  void skip_group();
  bool pending_fallback();
  void decide_ignorable(bool readable);

  void put(std::string_view utf8);
  void put_code_point(char32_t code_point);
  void put_unicode(int32_t value);
  void put_break(char mark);
  void flush_bytes();
  int code_page() const;
  void set_font_page(int page);
  void end_field_instruction();

  std::string *out_ = nullptr;
  Lexer lexer_ = Lexer::text;
  char word_[33] = {};
  size_t word_length_ = 0;
  bool word_too_long_ = false;
  bool negative_ = false;
  bool has_number_ = false;
  int64_t number_ = 0;
  size_t digits_ = 0;
  int hex_value_ = 0;
  int hex_digits_ = 0;
  int64_t binary_left_ = 0;

  std::vector<GroupState> groups_;  // [0] is outside every group; back() is the current one
  int64_t depth_ = 0;               // groups open, skipped ones included
  int64_t skip_from_ = 0;           // depth of the group being skipped; 0 when none
  bool nesting_cut_ = false;
  bool ignorable_ = false;          // \* seen: the group is skipped unless its word is read
  int fallback_left_ = 0;           // fallback characters after \uN still to drop
  char16_t high_surrogate_ = 0;

  // Code-page bytes waiting to be decoded as one run (a two-byte character needs both).
  std::string bytes_;
  int bytes_page_ = 0;
  bool wants_trail_byte_ = false;

  int document_page_ = 1252;
  int32_t default_font_ = -1;
  int32_t font_entry_ = -1;  // the font table entry being read
  struct FontPage {
    int32_t font;
    int page;
  };
  std::vector<FontPage> font_pages_;
  std::string field_;
  char last_ = '\n';  // last character given out, to separate pieces only where needed
};

// The text of a whole RTF document.
std::string rtf_to_text(std::string_view rtf);

// True when the bytes start an RTF document ("{\rtf", blanks before it allowed).
bool looks_like_rtf(const unsigned char *head, size_t length);
