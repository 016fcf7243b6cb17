#pragma once
// Archive entry names as they may be written below an extraction folder: always UTF-8 (so the
// name the folder walk finds is the name that was written), never leading outside.
#include <clocale>
#include <string>
#include <string_view>
#include <vector>

// The name as UTF-8: kept when it is valid UTF-8 already (UTF-8-flagged ZIP names, 7z, pax and
// most tar names), else read as code page 437, which DOS and Windows tools write into ZIP
// archives without saying so.
std::string entry_name_as_utf8(std::string_view raw);

// The parts of an entry name that may be created below the folder ('/' and '\' both separate).
// Whatever would lead elsewhere is left out and the rest kept: "..", "." and empty parts, and a
// leading '/' or drive letter, so "../../x" and "/etc/x" become "x" and "etc/x". Empty when
// nothing is left.
std::vector<std::string> contained_entry_parts(std::string_view name);

// While it lives, this thread reads and writes multibyte text as UTF-8, whatever the process
// locale: libarchive converts entry names through the thread's locale, and under "C" it loses
// every name that is not ASCII.
class Utf8LocaleScope {
 public:
  Utf8LocaleScope();
  ~Utf8LocaleScope();
  Utf8LocaleScope(const Utf8LocaleScope &) = delete;
  Utf8LocaleScope &operator=(const Utf8LocaleScope &) = delete;

 private:
  locale_t previous_ = nullptr;
};
