#include "convert/archive_entry_names.h"

#include <QByteArrayView>

#include <iconv.h>
#include <locale.h>

#include <cctype>

namespace {

// Made once, kept for the life of the process: newlocale is not cheap, and the locale is
// never changed.
locale_t utf8_locale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return made ? made : newlocale(LC_ALL_MASK, "C.utf8", static_cast<locale_t>(nullptr));
  }();
  return locale;
}

// Code page 437 to UTF-8 through the C library's converter. Every byte has a character in it,
// so the conversion cannot stop half way; should the converter be missing, bytes outside ASCII
// become '_' so the name is still valid UTF-8.
std::string from_code_page_437(std::string_view raw) {
  std::string out;
  iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter != reinterpret_cast<iconv_t>(-1)) {
    out.resize(raw.size() * 3 + 1);
    std::string input(raw);
    char *in = input.data();
    size_t in_left = input.size();
    char *to = out.data();
    size_t out_left = out.size();
    const size_t done = iconv(converter, &in, &in_left, &to, &out_left);
    iconv_close(converter);
    if (done != static_cast<size_t>(-1) && in_left == 0) {
      out.resize(out.size() - out_left);
      return out;
    }
  }
  out.clear();
  for (char c : raw) out += static_cast<unsigned char>(c) < 0x80 ? c : '_';
  return out;
}

bool starts_with_drive_letter(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

}  // namespace

std::string entry_name_as_utf8(std::string_view raw) {
  if (QByteArrayView(raw.data(), static_cast<qsizetype>(raw.size())).isValidUtf8()) return std::string(raw);
  return from_code_page_437(raw);
}

std::vector<std::string> contained_entry_parts(std::string_view name) {
  std::vector<std::string> parts;
  if (starts_with_drive_letter(name)) name.remove_prefix(2);  // "C:\x" and the drive-relative "C:x"
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

Utf8LocaleScope::Utf8LocaleScope() {
  if (const locale_t locale = utf8_locale()) previous_ = uselocale(locale);
}

Utf8LocaleScope::~Utf8LocaleScope() {
  if (previous_) uselocale(previous_);
}
