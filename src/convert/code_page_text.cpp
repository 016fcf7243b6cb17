// Code pages through iconv: one converter per page and thread, opened when first needed and
// kept for the thread's life; opening one loads the C library's module for the page, which
// costs far more than converting a document's runs.
#include "convert/code_page_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace {

constexpr int kDefaultPage = 1252;

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

struct PageName {
  int page;
  const char *name;
};

// The pages RTF and Office files name (\ansicpg, \cpg, font charsets) that iconv reads.
constexpr PageName kPageNames[] = {
    {437, "CP437"},       {737, "CP737"},     {775, "CP775"},   {850, "CP850"},
    {852, "CP852"},       {855, "CP855"},     {857, "CP857"},   {860, "CP860"},
    {861, "CP861"},       {862, "CP862"},     {863, "CP863"},   {864, "CP864"},
    {865, "CP865"},       {866, "CP866"},     {869, "CP869"},   {874, "CP874"},
    {932, "CP932"},       {936, "CP936"},     {949, "CP949"},   {950, "CP950"},
    {1250, "CP1250"},     {1251, "CP1251"},   {1252, "CP1252"}, {1253, "CP1253"},
    {1254, "CP1254"},     {1255, "CP1255"},   {1256, "CP1256"}, {1257, "CP1257"},
    {1258, "CP1258"},     {1361, "JOHAB"},    {10000, "MACINTOSH"},
    {10001, "SHIFT_JIS"}, {10003, "EUC-KR"},  {10007, "MAC-CYRILLIC"},
    {10008, "EUC-CN"},    {10029, "MAC-CENTRALEUROPE"},     {10079, "MAC-IS"},
    {20127, "ASCII"},     {20866, "KOI8-R"},  {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {51932, "EUC-JP"},
    {54936, "GB18030"},     {65001, "UTF-8"},
};

const char *page_name(int page) {
  for (const PageName &entry : kPageNames)
    if (entry.page == page) return entry.name;
  return nullptr;
}

void append_replacement(std::string &out) { out += "\xEF\xBF\xBD"; }

class Converters {
 public:
  ~Converters() {
    for (const Open &c : open_)
      if (c.handle != kNoConverter) iconv_close(c.handle);
  }
  // The converter for page (kNoConverter when the library has none). Only the pages of the
  // table are ever opened, so a hostile document cannot make this list grow past it.
  iconv_t for_page(int page) {
    if (!page_name(page)) page = kDefaultPage;
    for (const Open &c : open_)
      if (c.page == page) return c.handle;
    open_.push_back({page, iconv_open("UTF-8", page_name(page))});
    return open_.back().handle;
  }

 private:
  struct Open {
    int page;
    iconv_t handle;
  };
  std::vector<Open> open_;
};

iconv_t converter_for(int page) {
  thread_local Converters converters;
  return converters.for_page(page);
}

}  // namespace

bool is_lead_byte(int page, unsigned char b) {
  switch (page) {
    case 932:
    case 10001:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    case 1361:
      return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    case 10003:
    case 10008:
      return b >= 0xA1 && b <= 0xFE;
    default:
      return false;
  }
}

void append_code_page_text(int page, std::string_view bytes, std::string &out) {
  const iconv_t cd = converter_for(page);
  if (cd == kNoConverter) {
    // No converter at all (a C library without the page): ASCII stays, the rest is marked.
    for (const char c : bytes) {
      if (static_cast<unsigned char>(c) < 0x80)
        out += c;
      else
        append_replacement(out);
    }
    return;
  }
  char buffer[1024];
  char *in = const_cast<char *>(bytes.data());
  size_t in_left = bytes.size();
  while (in_left > 0) {
    char *to = buffer;
    size_t to_left = sizeof buffer;
    const size_t done = iconv(cd, &in, &in_left, &to, &to_left);
    const int error = done == size_t(-1) ? errno : 0;
    out.append(buffer, size_t(to - buffer));
    if (error == 0 || error == E2BIG) continue;
    // A byte the page does not define, or a character cut off at the end: mark it and go on
    // with the next byte, from a clean converter state.
    append_replacement(out);
    ++in;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Pages that combine marks (1258) hold the last character back until told the run ended.
  char *to = buffer;
  size_t to_left = sizeof buffer;
  iconv(cd, nullptr, nullptr, &to, &to_left);
  out.append(buffer, size_t(to - buffer));
}
