#include "address_filter.h"

#include "filter_tables.h"
#include "util/file_io.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using std::string_view;
using namespace filter_tables;

constexpr size_t kMinLength = 9;
constexpr size_t kMaxLength = 40;
constexpr size_t kMaxLocalLength = 30;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool contains(string_view text, string_view part) { return text.find(part) != string_view::npos; }

std::vector<string_view> as_views(const char *const *list) {
  std::vector<string_view> views;
  for (; *list; ++list) views.emplace_back(*list);
  return views;
}

// The table entries with their lengths measured once; scanned in table order.
const std::vector<string_view> &prefix_views() {
  static const std::vector<string_view> views = as_views(excluded_prefixes);
  return views;
}
const std::vector<string_view> &domain_views() {
  static const std::vector<string_view> views = as_views(excluded_domains);
  return views;
}
const std::vector<string_view> &substring_views() {
  static const std::vector<string_view> views = as_views(excluded_substrings);
  return views;
}

// The top-level labels sorted, so that "some entry begins with the label" is one binary search:
// the first entry not less than the label begins with it whenever any entry does.
bool begins_some_tld(string_view label) {
  static const std::vector<string_view> sorted = [] {
    std::vector<string_view> v = as_views(tld_table);
    std::sort(v.begin(), v.end());
    return v;
  }();
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), label);
  return it != sorted.end() && it->starts_with(label);
}

bool in_comma_list(string_view list, string_view code) {
  while (!list.empty()) {
    const size_t comma = list.find(',');
    if (list.substr(0, comma) == code) return true;
    if (comma == string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

bool in_list(const char *const *list, string_view text) {
  for (; *list; ++list) {
    if (text == *list) return true;
  }
  return false;
}

// The domain, over its own length, equals the beginning of the provider's domain.
bool domain_begins(const char *provider, string_view domain) {
  return !domain.empty() && string_view(provider).starts_with(domain);
}

bool domain_begins_any(const char *const *list, string_view domain) {
  for (; *list; ++list) {
    if (domain_begins(*list, domain)) return true;
  }
  return false;
}

int count_digit_runs(string_view text) {
  int runs = 0;
  bool in_run = false;
  for (char c : text) {
    if (is_digit(c)) {
      if (!in_run) ++runs;
      in_run = true;
    } else {
      in_run = false;
    }
  }
  return runs;
}

bool free_mail_rule(string_view local, string_view domain) {
  const size_t p = local.size();
  if (p >= 1 && p <= 4) {
    return domain_begins_any(free_mail_list_a, domain) || domain_begins_any(free_mail_list_b, domain);
  }
  if (p == 5) return domain_begins_any(free_mail_list_b, domain);
  if (p >= 9) {
    // Mailboxes of this provider are numbers; long numeric ones are machine-made.
    return domain_begins(free_mail_list_b[3], domain) &&
           std::all_of(local.begin(), local.end(), is_digit);
  }
  return false;
}

}  // namespace

int is_valid_tld(const char *address) {
  if (!address) return 0;
  char label[128];
  file_extension(address, label, sizeof label);
  const string_view view(label);
  if (view.size() < 2 || view.size() > 11) return 0;
  return begins_some_tld(view) ? 1 : 0;
}

int is_illegal_local_part(const char *address, int local_length) {
  if (!address || local_length <= 0) return 0;
  size_t length = 0;
  int digits = 0, runs = 0, hex_letters = 0, other_letters = 0, others = 0;
  bool in_run = false;
  for (; length < static_cast<size_t>(local_length) && address[length] && address[length] != '@'; ++length) {
    const char c = address[length];
    const bool digit = is_digit(c);
    if (digit) {
      ++digits;
      if (!in_run) ++runs;
    } else if (c >= 'a' && c <= 'f') {
      ++hex_letters;
    } else if (c >= 'g' && c <= 'z') {
      ++other_letters;
    } else {
      ++others;
    }
    in_run = digit;
  }
  const string_view local(address, length);
  if (runs >= 3) return 1;
  if (digits >= 10 && other_letters == 0 && (hex_letters >= 2 || others >= 1)) return 1;
  if (contains(local, "no") && (contains(local, "reply") || contains(local, "spam"))) return 1;
  for (const char *const *word = local_part_words; *word; ++word) {
    if (contains(local, *word)) return 1;
  }
  // Message part identifiers such as part1.06010503@...
  if (local_length > 4 && strncmp(address, "part", 4) == 0 && is_digit(address[4])) return 1;
  return 0;
}

int is_illegal_email_lowercased(const char *address) {
  // 1. Length.
  if (!address) return 1;
  const size_t n = strnlen(address, kMaxLength + 1);
  if (n < kMinLength || n > kMaxLength) return 1;
  const string_view a(address, n);

  // 2. Known top-level label.
  if (!is_valid_tld(address)) return 2;

  // 3. Alias addresses handed out by one web-mail service: "outlook_" + 16 characters + "@" + domain.
  static const std::string alias_host = std::string("@") + alias_domain;
  if (n == 36 && a.starts_with("outlook_") && contains(a, alias_host)) return 3;

  // 4. Static IP pool host names.
  if (contains(a, "static") && contains(a, "ip")) return 4;

  // 5. An address has an "@".
  const size_t at = a.find('@');
  if (at == string_view::npos) return 5;
  const string_view local = a.substr(0, at);
  const string_view domain = a.substr(at + 1);

  // 6. Digit runs in a window as long as the domain, starting at the first byte.
  if (count_digit_runs(a.substr(0, domain.size())) > 2) return 6;

  // 7. At most three dots in the domain.
  const size_t dots = static_cast<size_t>(std::count(domain.begin(), domain.end(), '.'));
  if (dots > 3) return 7;

  // 8. A non-empty second-level label. After rule 2 the last dot lies in the domain.
  const size_t last_dot = a.rfind('.');
  if (last_dot == string_view::npos || last_dot <= at) return 8;
  const string_view middle = a.substr(at + 1, last_dot - at - 1);
  const size_t middle_dot = middle.rfind('.');
  const string_view second_level = middle_dot == string_view::npos ? middle : middle.substr(middle_dot + 1);
  if (second_level.empty()) return 8;

  // 9. Local part length.
  if (local.empty() || local.size() > kMaxLocalLength) return 9;

  // 10. One-character second-level labels exist only under a few top-level labels.
  const string_view tld = a.substr(last_dot + 1);
  if (second_level.size() == 1) {
    if (tld.size() > 3) return 10;
    if (dots > 1) return 10;
    if (tld.size() == 3 && !in_list(one_letter_domains, domain)) return 10;
    if (tld.size() == 2 && !in_comma_list(single_letter_tld_list, tld)) return 10;
  }

  // 11. Very short local part under a very short name.
  if (middle.size() <= 3 && local.size() <= 2) return 11;

  // 12. Numbered mail servers (mail1., mail02.).
  if (domain.starts_with("mail") && domain.size() > 4 && is_digit(domain[4])) return 12;

  // 13. Machine-made local parts and automated senders.
  if (is_illegal_local_part(address, static_cast<int>(local.size()))) return 13;

  // 14. Patterns of free-mail providers.
  if (free_mail_rule(local, domain)) return 14;

  // 15-17. Table lookups on the whole address.
  for (string_view prefix : prefix_views()) {
    if (a.starts_with(prefix)) return 15;
  }
  for (string_view ending : domain_views()) {
    if (a.ends_with(ending)) return 16;
  }
  for (string_view part : substring_views()) {
    if (contains(a, part)) return 17;
  }
  return 0;
}

int is_illegal_email(const char *address) {
  if (!address) return 1;
  const size_t n = strnlen(address, kMaxLength + 1);
  if (n < kMinLength || n > kMaxLength) return 1;
  char lowered[kMaxLength + 1] = {};
  for (size_t i = 0; i < n; ++i) {
    const char c = address[i];
    lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return is_illegal_email_lowercased(lowered);
}
