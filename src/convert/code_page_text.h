#pragma once
// Text in a Windows (or DOS, Mac, ISO) code page to UTF-8, through the C library's iconv.
#include <string>
#include <string_view>
#include <vector>

class CodePageDecoder {
 public:
  CodePageDecoder() = default;
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder &) = delete;
  CodePageDecoder &operator=(const CodePageDecoder &) = delete;

  // Appends bytes, read in code page `page`, to out as UTF-8. A byte the page does not
  // define becomes U+FFFD and decoding goes on after it; a page nobody here knows is read
  // as Windows-1252.
  void append_utf8(int page, std::string_view bytes, std::string &out);

 private:
  struct Converter {
    int page;
    void *handle;  // iconv_t; (iconv_t)-1 when the library has no converter for the page
  };
  void *converter_for(int page);
  std::vector<Converter> open_;
};

// True when byte starts a two-byte character in page (Shift-JIS, GBK, UHC, Big5, Johab,
// and the Mac and EUC pages of the same scripts).
bool is_lead_byte(int page, unsigned char byte);
