#pragma once
// Text in a Windows (or DOS, Mac, ISO) code page to UTF-8, through the C library's iconv.
#include <string>
#include <string_view>

// Appends bytes, read in code page `page`, to out as UTF-8. A byte the page does not define
// becomes U+FFFD and decoding goes on after it; a page nobody here knows is read as
// Windows-1252.
void append_code_page_text(int page, std::string_view bytes, std::string &out);

// True when byte starts a two-byte character in page (Shift-JIS, GBK, UHC, Big5, Johab,
// and the Mac and EUC pages of the same scripts).
bool is_lead_byte(int page, unsigned char byte);
