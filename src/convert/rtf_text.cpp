// A byte-at-a-time state machine: the lexer state survives between fed pieces, groups are a
// stack of small states, and a skipped group is passed over by counting braces alone, so
// neither hostile nesting nor huge pictures cost more than a counter.
#include "convert/rtf_text.h"

#include <algorithm>
#include <unordered_map>

#include "util/text_convert.h"

namespace {

// Limits on what a document can make the decoder hold or count. None of them stops the reading:
// what goes past one is dropped, clamped or handed on early, and the rest of the document is read
// as usual.
constexpr int kMaxFallbackLength = 16;   // \ucN beyond this is a hostile file's, not a writer's
constexpr size_t kMaxFieldInstruction = 4096;
constexpr size_t kMaxFonts = 1024;
constexpr size_t kMaxHeldBytes = 4096;   // code-page bytes decoded in runs of at most this
constexpr size_t kMaxWordLength = 32;    // longest control word name RTF has
constexpr size_t kMaxDigits = 10;

enum class Word : uint8_t {
  other,
  text,        // gives fixed text (a break, a tab, a dash, a quote)
  unicode,     // \uN
  fallback,    // \ucN
  font,        // \fN
  charset,     // \fcharsetN
  font_page,   // \cpgN
  default_font,
  document_page,  // \ansicpgN
  character_set,  // \ansi, \mac, \pc, \pca: the document's page
  binary,
  plain,
  font_table,
  field_instruction,
  info,
  readable,    // a destination read even after \* (shape text, company)
  skipped,     // a destination that holds no text a person reads
};

// What the table knows of a control word. text is set for Word::text entries alone and is null for
// the other kinds, so look at kind before reading it; page matters only for Word::character_set.
struct WordInfo {
  Word kind;
  const char *text = nullptr;
  int page = 0;
};

// Built on the first call and shared by all decoders afterwards. The keys are views of string
// literals, so they stay valid as long as the table does; a key made from a temporary string would
// dangle.
const std::unordered_map<std::string_view, WordInfo> &words() {
  static const std::unordered_map<std::string_view, WordInfo> table = [] {
    std::unordered_map<std::string_view, WordInfo> t;
    for (const char *name : {"par", "line", "sect", "page", "row", "nestrow", "softline", "softpage", "column"})
      t[name] = {Word::text, "\n"};
    for (const char *name : {"tab", "cell", "nestcell"}) t[name] = {Word::text, "\t"};
    t["emdash"] = {Word::text, "\u2014"};
    t["endash"] = {Word::text, "\u2013"};
    t["bullet"] = {Word::text, "\u2022"};
    t["lquote"] = {Word::text, "\u2018"};
    t["rquote"] = {Word::text, "\u2019"};
    t["ldblquote"] = {Word::text, "\u201C"};
    t["rdblquote"] = {Word::text, "\u201D"};
    for (const char *name : {"emspace", "enspace", "qmspace"}) t[name] = {Word::text, " "};
    t["u"] = {Word::unicode};
    t["uc"] = {Word::fallback};
    t["f"] = {Word::font};
    t["fcharset"] = {Word::charset};
    t["cpg"] = {Word::font_page};
    t["deff"] = {Word::default_font};
    t["ansicpg"] = {Word::document_page};
    t["ansi"] = {Word::character_set, nullptr, 1252};
    t["mac"] = {Word::character_set, nullptr, 10000};
    t["pc"] = {Word::character_set, nullptr, 437};
    t["pca"] = {Word::character_set, nullptr, 850};
    t["bin"] = {Word::binary};
    t["plain"] = {Word::plain};
    t["fonttbl"] = {Word::font_table};
    t["fldinst"] = {Word::field_instruction};
    t["info"] = {Word::info};
    // These kinds matter only straight after \*, where they keep the group from being skipped.
    // Without the star the word does nothing and the group's text is read anyway.
    for (const char *name : {"shpinst", "shptxt", "company", "manager", "category"}) t[name] = {Word::readable};
    // A word listed here skips its group from that point to the closing brace, with or without \*
    // before it.
    for (const char *name :
         {"colortbl",  "stylesheet", "listtable", "listoverridetable", "pict", "objdata", "objclass",
          "objname",   "themedata",  "colorschememapping", "datastore", "latentstyles", "rsidtbl",
          "revtbl",    "filetbl",    "xmlnstbl", "generator", "pn", "pntxta", "pntxtb", "nonshppict",
          "shppict",   "bkmkstart",  "bkmkend", "fontemb", "fontfile", "falt", "panose", "template",
          "docvar",    "userprops",  "sp", "pgdsctbl", "listpicture", "protusertbl", "mmathPr",
          "passwordhash", "wgrffmtfilter", "atnid", "atnauthor", "xmlopen", "xmlclose", "fchars",
          "lchars",    "blipuid",    "picprop", "private", "background", "ftnsep", "ftnsepc",
          "aftnsep",   "aftnsepc"})
      t[name] = {Word::skipped};
    return t;
  }();
  return table;
}

// The code page a font's \fcharsetN stands for; 0 for "the document's".
int charset_page(int64_t charset, int document_page) {
  switch (charset) {
    case 0:  // ANSI: the document's page when that is a one-byte Windows page, else 1252
      // With document page 1251 the answer is 1251; with 932, a two-byte page, it is 1252.
      return (document_page >= 1250 && document_page <= 1258) || document_page == 874 ? document_page : 1252;
    case 2: return 1252;  // Symbol
    case 77: return 10000;
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 950;
    case 88: return 10029;
    case 89: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    // The 0 is stored as it is and turned into the document's page only in code_page(), so a
    // document page set after the font table still counts for these fonts. Charset 0 is settled at
    // once, from the page known at that moment.
    default: return 0;
  }
}

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Numbers of up to ten digits reach this, so 9999999999 becomes INT32_MAX instead of wrapping to
// some other value.
int32_t clamp_to_int32(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The target of a HYPERLINK field instruction (its first quoted argument, else its first
// word), or empty for any other field.
std::string_view hyperlink_target(std::string_view instruction) {
  while (!instruction.empty() && is_blank(instruction.front())) instruction.remove_prefix(1);
  constexpr std::string_view keyword = "HYPERLINK";
  if (instruction.size() < keyword.size()) return {};
  // Clearing bit 0x20 turns an ASCII small letter into its capital ('h' 0x68 becomes 'H' 0x48), so
  // the keyword matches in either case.
  for (size_t i = 0; i < keyword.size(); ++i)
    if ((instruction[i] & ~0x20) != keyword[i]) return {};
  instruction.remove_prefix(keyword.size());
  // The keyword must end here, so a longer word that merely begins with it is not taken for a
  // link.
  if (!instruction.empty() && !is_blank(instruction.front()) && instruction.front() != '"') return {};
  if (const size_t quote = instruction.find('"'); quote != std::string_view::npos) {
    instruction.remove_prefix(quote + 1);
    // With no closing quote find() gives npos, and substr() then returns everything up to the end,
    // as happens when the instruction was cut short. The result is a view into the caller's
    // string.
    return instruction.substr(0, instruction.find('"'));
  }
  while (!instruction.empty() && is_blank(instruction.front())) instruction.remove_prefix(1);
  size_t end = 0;
  while (end < instruction.size() && !is_blank(instruction[end])) ++end;
  return instruction.substr(0, end);
}

}  // namespace

// The state outside every group is put in here and never popped, so groups_.back() is valid at any
// time, even after stray closing braces.
RtfTextDecoder::RtfTextDecoder() { groups_.emplace_back(); }

// Takes each byte through the lexer state left by the one before, so a piece may end inside a
// control word, an escape or binary data. Some branches leave p where it is on purpose: they
// change the state, and the same byte is then read again as text. out is used only until the call
// returns, and the next call may pass another string.
void RtfTextDecoder::feed(std::string_view bytes, std::string &out) {
  out_ = &out;
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
  const unsigned char *const end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    switch (lexer_) {
      // Binary data is stepped over by count, without looking at it, because its bytes may happen
      // to be braces or backslashes. When the piece ends first, binary_left_ carries the remainder
      // to the next feed().
      case Lexer::binary: {
        const int64_t step = std::min<int64_t>(binary_left_, end - p);
        p += step;
        binary_left_ -= step;
        if (binary_left_ == 0) lexer_ = Lexer::text;
        break;
      }
      case Lexer::text:
        ++p;
        if (c == '\\') {
          lexer_ = Lexer::backslash;
        } else if (c == '{') {
          open_group();
        } else if (c == '}') {
          close_group();
        } else if (c == '\t') {
          // Handled as the escaped tab is, since on_text_byte() would drop an unescaped one.
          on_control_symbol('\t');
        } else if (c >= 0x20) {
          on_text_byte(c, false);
        }
        // Line ends and other control bytes in the text carry nothing.
        break;
      case Lexer::backslash:
        ++p;
        if (is_letter(c)) {
          word_[0] = char(c);
          word_length_ = 1;
          word_too_long_ = false;
          has_number_ = negative_ = false;
          number_ = 0;
          digits_ = 0;
          lexer_ = Lexer::word;
        } else if (c == '\'') {
          hex_value_ = hex_digits_ = 0;
          lexer_ = Lexer::hex;
        } else {
          lexer_ = Lexer::text;
          on_control_symbol(c);
        }
        break;
      case Lexer::word:
        if (is_letter(c)) {
          // Letters past the 32nd are consumed but not stored, which keeps word_ within bounds.
          // The word is then marked too long, so its first 32 letters can't match a table entry by
          // accident.
          ++p;
          if (word_length_ < kMaxWordLength)
            word_[word_length_++] = char(c);
          else
            word_too_long_ = true;
        } else if (is_digit(c) || c == '-') {
          ++p;
          negative_ = c == '-';
          if (!negative_) {
            number_ = c - '0';
            digits_ = 1;
            has_number_ = true;
          }
          lexer_ = Lexer::number;
        } else {
          if (c == ' ') ++p;  // the delimiter belongs to the word
          // The state must be set before the call, because \binN switches it to Lexer::binary
          // inside on_control_word(). Set afterwards, it would undo that and the binary data would
          // be read as text.
          lexer_ = Lexer::text;
          on_control_word();
        }
        break;
      case Lexer::number:
        if (is_digit(c)) {
          ++p;
          // Digits after the tenth are consumed but ignored: 12345678901 is read as 1234567890.
          // That keeps number_ far from overflowing its 64 bits.
          if (digits_ < kMaxDigits) number_ = number_ * 10 + (c - '0');
          ++digits_;
          has_number_ = true;
        } else {
          if (c == ' ') ++p;
          lexer_ = Lexer::text;
          on_control_word();
        }
        break;
      case Lexer::hex: {
        const int digit = hex_digit(c);
        if (digit >= 0) {
          ++p;
          hex_value_ = hex_value_ * 16 + digit;
          if (++hex_digits_ == 2) {
            lexer_ = Lexer::text;
            on_text_byte(static_cast<unsigned char>(hex_value_), true);
          }
        } else {
          // A cut-short \'h: its one digit is the byte, and c is read again as text.
          lexer_ = Lexer::text;
          // With no digit at all the escape gives nothing.
          if (hex_digits_ == 1) on_text_byte(static_cast<unsigned char>(hex_value_), true);
        }
        break;
      }
    }
  }
}

// Settles whatever the last byte left open: a control word with no delimiter, half a hex escape,
// undecoded bytes, a field instruction and a lone high surrogate. The word and the escape come
// first, since they can still add text or bytes to what is flushed after them.
void RtfTextDecoder::finish(std::string &out) {
  out_ = &out;
  if (lexer_ == Lexer::word || lexer_ == Lexer::number) on_control_word();
  if (lexer_ == Lexer::hex && hex_digits_ == 1) on_text_byte(static_cast<unsigned char>(hex_value_), true);
  lexer_ = Lexer::text;
  flush_bytes();
  // A document cut off inside a field instruction still gives its target.
  if (skip_from_ == 0 && groups_.back().destination == Destination::field_instruction) {
    while (groups_.size() > 1 && !groups_.back().owns_field) groups_.pop_back();
    if (groups_.size() > 1) {
      // The owner is popped first so that the target goes where the enclosing group's text goes,
      // not back into field_.
      groups_.pop_back();
      end_field_instruction();
    }
  }
  if (high_surrogate_) {
    high_surrogate_ = 0;
    put("\xEF\xBF\xBD");
  }
}

// Takes one character byte, plain or from an escape. The order of the checks matters: a skipped
// group swallows everything, a trail byte belongs to the character already begun, and only then is
// a byte counted as fallback or read by itself.
void RtfTextDecoder::on_text_byte(unsigned char byte, bool escaped) {
  if (skip_from_ > 0) return;
  // Text straight after \* means no word names the destination, so the group is skipped like an
  // unknown one.
  if (ignorable_) {
    skip_group();
    return;
  }
  // Must come before the ASCII test, because a trail byte can be below 0x80: in page 932 the bytes
  // 0x83 0x5C are one character, and 0x5C alone would come out as a backslash.
  if (wants_trail_byte_) {
    bytes_ += char(byte);
    wants_trail_byte_ = false;
    return;
  }
  if (pending_fallback()) return;
  if (groups_.back().destination == Destination::font_table) return;
  if (byte < 0x80) {
    // Held bytes stand earlier in the document, so they go out before this character.
    flush_bytes();
    if (byte >= 0x20 && byte != 0x7F) {
      const char c = char(byte);
      put(std::string_view(&c, 1));
    } else if (escaped && (byte == '\t' || byte == '\n')) {
      put_break(char(byte));
    }
    return;
  }
  const int page = code_page();
  if (!bytes_.empty() && page != bytes_page_) flush_bytes();
  bytes_page_ = page;
  bytes_ += char(byte);
  wants_trail_byte_ = is_lead_byte(page, byte);
  // A run is not cut between a lead byte and its trail byte, so it may grow one byte past the
  // limit.
  if (bytes_.size() >= kMaxHeldBytes && !wants_trail_byte_) flush_bytes();
}

void RtfTextDecoder::on_control_symbol(unsigned char symbol) {
  // These go on before the flush below, since each may be the second byte of a two-byte character
  // and flushing would part it from its first.
  if (symbol == '{' || symbol == '}' || symbol == '\\') {
    on_text_byte(symbol, true);
    return;
  }
  if (skip_from_ > 0) return;
  flush_bytes();
  if (ignorable_) {
    skip_group();
    return;
  }
  if (symbol == '*') {
    // Only notes the star; the next word, symbol, byte or opening brace decides whether the group
    // is skipped. Outside every group the star has no effect.
    ignorable_ = depth_ > 0;
    return;
  }
  if (pending_fallback()) return;
  switch (symbol) {
    case '\r':
    case '\n':
      put_break('\n');
      break;
    case '\t':
      put_break('\t');
      break;
    case '~':
      put(" ");
      break;
    case '_':
      put("-");
      break;
    default:  // \- (optional hyphen), \: and \| give nothing; unknown symbols are ignored
      break;
  }
}

void RtfTextDecoder::on_control_word() {
  const std::string_view name(word_, word_length_);
  const auto &table = words();
  const auto found = word_too_long_ ? table.end() : table.find(name);
  const WordInfo info = found == table.end() ? WordInfo{Word::other} : found->second;
  const int64_t value = has_number_ ? (negative_ ? -number_ : number_) : 0;

  // Done before the check for a skipped group: pictures are skipped, yet their binary data must
  // still be stepped over by length, or a brace byte in it would upset the group count.
  if (info.kind == Word::binary && has_number_ && value > 0) {
    binary_left_ = value;
    lexer_ = Lexer::binary;
  }
  if (skip_from_ > 0) return;
  flush_bytes();
  if (ignorable_) {
    ignorable_ = false;
    if (info.kind != Word::field_instruction && info.kind != Word::readable) {
      skip_group();
      return;
    }
  }
  // A whole control word counts as one fallback character and has no other effect.
  if (pending_fallback()) return;

  GroupState &group = groups_.back();
  switch (info.kind) {
    case Word::text:
      if (info.text[0] == '\n' || info.text[0] == '\t')
        put_break(info.text[0]);
      else
        put(info.text);
      break;
    case Word::unicode:
      if (has_number_) {
        put_unicode(clamp_to_int32(value));
        fallback_left_ = group.fallback_length;
      }
      break;
    case Word::fallback:
      group.fallback_length = uint8_t(std::clamp<int64_t>(value, 0, kMaxFallbackLength));
      break;
    case Word::font:
      if (group.destination == Destination::font_table)
        font_entry_ = clamp_to_int32(value);
      else
        group.font = clamp_to_int32(value);
      break;
    case Word::charset:
      if (group.destination == Destination::font_table) set_font_page(charset_page(value, document_page_));
      break;
    case Word::font_page:
      if (group.destination == Destination::font_table) set_font_page(clamp_to_int32(value));
      break;
    case Word::default_font:
      default_font_ = clamp_to_int32(value);
      break;
    case Word::document_page:
      // \ansi sets 1252, and an \ansicpg1251 after it replaces that. Zero, a negative number or no
      // number keeps the page already set.
      if (value > 0) document_page_ = clamp_to_int32(value);
      break;
    case Word::character_set:
      document_page_ = info.page;
      break;
    case Word::plain:
      group.font = -1;
      break;
    case Word::font_table:
      // Groups opened inside inherit the destination, so \f in them names the entry being
      // described instead of changing the font in force.
      group.destination = Destination::font_table;
      break;
    case Word::field_instruction:
      // One inside another's instruction is read as part of it.
      if (group.destination == Destination::field_instruction) break;
      group.destination = Destination::field_instruction;
      group.owns_field = true;
      field_.clear();
      break;
    case Word::info:
      group.destination = Destination::info;
      break;
    case Word::skipped:
      skip_group();
      break;
    case Word::binary:
    case Word::readable:
    case Word::other:
      break;
  }
}

void RtfTextDecoder::open_group() {
  // Runs before depth_ grows, so the starred group itself is marked as skipped and not just the
  // one opening now.
  if (ignorable_) skip_group();  // "{\*{": the starred group has no word, so is not read
  flush_bytes();
  fallback_left_ = 0;
  ++depth_;
  if (skip_from_ > 0) return;
  // groups_ holds one state more than there are open groups, so at size 513 there are 512 open and
  // the one opening now is skipped. It gets no state of its own, which close_group() allows for.
  if (groups_.size() > kMaxNesting) {
    nesting_cut_ = true;
    skip_from_ = depth_;
    return;
  }
  // The child starts as a copy of its parent, so dropping it at the closing brace brings the
  // parent's font, fallback length and destination back.
  GroupState child = groups_.back();
  child.owns_field = false;
  if (child.destination == Destination::info) child.destination = Destination::info_item;
  groups_.push_back(child);
}

void RtfTextDecoder::close_group() {
  // Flushed before the group is popped, since the bytes belong to this group's destination.
  flush_bytes();
  fallback_left_ = 0;
  ignorable_ = false;
  if (depth_ == 0) return;  // a stray brace
  --depth_;
  if (skip_from_ > 0) {
    if (depth_ >= skip_from_) return;
    skip_from_ = 0;
  }
  // After 512 groups, the 513th closes with depth_ back at 512 and 513 states held. Popping then
  // would take the state of a group that is still open.
  if (int64_t(groups_.size()) <= depth_ + 1) return;  // the group was too deep to have a state
  const GroupState closed = groups_.back();
  groups_.pop_back();
  if (closed.owns_field) end_field_instruction();
  // Each document property on a line of its own.
  if (closed.destination == Destination::info ||
      (closed.destination == Destination::info_item && groups_.back().destination == Destination::info))
    if (last_ != '\n') put_break('\n');
}

void RtfTextDecoder::skip_group() {
  ignorable_ = false;
  if (depth_ == 0) return;  // outside every group there is nothing to skip to the end of
  flush_bytes();
  fallback_left_ = 0;
  // Only the brace that brings depth_ below this value ends the skipping; groups nested inside
  // just move the counter.
  skip_from_ = depth_;
}

bool RtfTextDecoder::pending_fallback() {
  if (fallback_left_ == 0) return false;
  --fallback_left_;
  return true;
}

void RtfTextDecoder::put(std::string_view utf8) {
  // An empty piece must stop here: it has no last character to note, and it must not break up a
  // surrogate pair still waiting for its second half.
  if (utf8.empty()) return;
  if (high_surrogate_) {
    // Cleared before the nested call, which would otherwise come back here without end.
    high_surrogate_ = 0;
    put("\xEF\xBF\xBD");
  }
  switch (groups_.back().destination) {
    case Destination::text:
    case Destination::info:
    case Destination::info_item:
      out_->append(utf8);
      last_ = utf8.back();
      break;
    case Destination::field_instruction:
      // Whole pieces only, so a long instruction is never cut inside a character.
      if (field_.size() + utf8.size() <= kMaxFieldInstruction) field_.append(utf8);
      break;
    case Destination::font_table:
      break;
  }
}

void RtfTextDecoder::put_code_point(char32_t code_point) {
  if (code_point < 0x20 && code_point != '\t' && code_point != '\n') return;
  std::string utf8;
  append_utf8(code_point, utf8);
  put(utf8);
}

void RtfTextDecoder::put_unicode(int32_t value) {
  // \uN is a signed 16-bit number: characters past U+7FFF are written negative.
  const int64_t unit = value < 0 ? int64_t(value) + 65536 : value;
  if (unit <= 0 || unit > 0x10FFFF) return;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (high_surrogate_) put("\xEF\xBF\xBD");  // clears the lone one it marks
    high_surrogate_ = char16_t(unit);
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    const char16_t high = high_surrogate_;
    high_surrogate_ = 0;
    put_code_point(high ? 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(unit) - 0xDC00) : 0xFFFD);
    return;
  }
  put_code_point(char32_t(unit));
}

void RtfTextDecoder::put_break(char mark) { put(std::string_view(&mark, 1)); }

// Decodes the held bytes as one run and puts the text into the current group's destination. Call
// it before anything that changes the group, its font or its destination, or that writes text of
// its own, or the order or the destination comes out wrong.
void RtfTextDecoder::flush_bytes() {
  wants_trail_byte_ = false;
  if (bytes_.empty()) return;
  std::string decoded;
  append_code_page_text(bytes_page_, bytes_, decoded);
  bytes_.clear();
  put(decoded);
}

int RtfTextDecoder::code_page() const {
  // The group's own font comes first, then the document's default. A font missing from the table,
  // or stored with page 0, falls back to the document's page.
  const int32_t font = groups_.back().font >= 0 ? groups_.back().font : default_font_;
  if (font >= 0)
    for (const FontPage &entry : font_pages_)
      if (entry.font == font) return entry.page > 0 ? entry.page : document_page_;
  return document_page_;
}

void RtfTextDecoder::set_font_page(int page) {
  // No \f has been read in the font table yet, so there is no entry to give the page to.
  if (font_entry_ < 0) return;
  for (FontPage &entry : font_pages_)
    if (entry.font == font_entry_) {
      // The last word wins: a \cpg after \fcharset in the same entry replaces its page.
      entry.page = page;
      return;
    }
  // Fonts past the limit are not stored, so their text is decoded by the document's page.
  if (font_pages_.size() < kMaxFonts) font_pages_.push_back({font_entry_, page});
}

void RtfTextDecoder::end_field_instruction() {
  // A copy: inside another field's instruction the target goes back into field_.
  const std::string target(hyperlink_target(field_));
  field_.clear();
  if (target.empty()) return;
  // Blanks on both sides keep the target from running into the text around it. last_ starts as a
  // line feed, so a target at the very start gets no blank before it.
  if (!is_blank(last_)) put(" ");
  put(target);
  put(" ");
}

std::string rtf_to_text(std::string_view rtf) {
  RtfTextDecoder decoder;
  std::string text;
  decoder.feed(rtf, text);
  decoder.finish(text);
  return text;
}

bool looks_like_rtf(const unsigned char *head, size_t length) {
  size_t i = 0;
  // A UTF-8 byte order mark may come first, then blanks. i never passes length, so the subtraction
  // in the last line can't wrap, and an empty or short head gives false.
  if (length >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) i = 3;
  while (i < length && is_blank(char(head[i]))) ++i;
  constexpr std::string_view start = "{\\rtf";
  return length - i >= start.size() && std::equal(start.begin(), start.end(), head + i);
}
