/*
 * Judges a lower-cased address by seventeen numbered rules and returns the number of the first
 * that rejects it, or 0 when none does. The order of the rules is therefore part of the result:
 * moving one can change the number even where the address is still refused. Later rules also lean
 * on earlier ones, which have already established the length, the '@' and a dot after it. The
 * parts under test are views into the caller's string, and the word lists come from filter_tables.
 */
#include "reference_filter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/filter_tables.h"

namespace reference_filter {
namespace {

using std::string_view;
using namespace filter_tables;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool contains(string_view text, string_view part) { return text.find(part) != string_view::npos; }

// The list must end with a null pointer. The test is a plain function pointer, so the lambdas
// given here cannot capture anything and get the text as their second argument.
bool any_entry(const char *const *list, bool (*test)(string_view entry, string_view text), string_view text) {
  for (; *list; ++list)
    if (test(*list, text)) return true;
  return false;
}

// The label has to be the beginning of an entry, not the whole of it: an entry "com" would also
// let "co" through.
bool known_tld(string_view label) {
  return label.size() >= 2 && label.size() <= 11 &&
         any_entry(tld_table, [](string_view entry, string_view l) { return entry.starts_with(l); }, label);
}

// An empty domain is ruled out first, since every entry begins with the empty string.
bool domain_begins_any(const char *const *list, string_view domain) {
  return !domain.empty() &&
         any_entry(list, [](string_view entry, string_view d) { return entry.starts_with(d); }, domain);
}

int local_part_rule(string_view local) {
  int digits = 0, runs = 0, hex_letters = 0, other_letters = 0, others = 0;
  for (size_t i = 0; i < local.size(); ++i) {
    const char c = local[i];
    if (is_digit(c)) {
      ++digits;
      // A run is counted at its first digit, so "a1b22c3" has three runs and is rejected below.
      if (i == 0 || !is_digit(local[i - 1])) ++runs;
    } else if (c >= 'a' && c <= 'f') {
      ++hex_letters;
    } else if (c >= 'g' && c <= 'z') {
      ++other_letters;
    } else {
      ++others;
    }
  }
  if (runs >= 3) return 1;
  // "1234567890ab" is rejected for ten digits and two letters from a to f; "1234567890" alone
  // passes this line.
  if (digits >= 10 && other_letters == 0 && (hex_letters >= 2 || others >= 1)) return 1;
  if (contains(local, "no") && (contains(local, "reply") || contains(local, "spam"))) return 1;
  if (any_entry(local_part_words, [](string_view w, string_view l) { return contains(l, w); }, local)) return 1;
  if (local.size() > 4 && local.starts_with("part") && is_digit(local[4])) return 1;
  return 0;
}

}  // namespace

int is_illegal_email_lowercased(const char *address) {
  if (!address) return 1;
  // Stopping at 41 bytes is enough to tell that an address is over 40 without reading the rest.
  const size_t n = strnlen(address, 41);
  if (n < 9 || n > 40) return 1;
  const string_view a(address, n);

  const size_t label_dot = a.rfind('.');
  if (label_dot == string_view::npos || !known_tld(a.substr(label_dot + 1))) return 2;
  if (n == 36 && a.starts_with("outlook_") && contains(a, std::string("@") + alias_domain)) return 3;
  if (contains(a, "static") && contains(a, "ip")) return 4;
  const size_t at = a.find('@');
  if (at == string_view::npos) return 5;
  const string_view local = a.substr(0, at), domain = a.substr(at + 1);

  int runs = 0;
  const string_view window = a.substr(0, domain.size());
  for (size_t i = 0; i < window.size(); ++i)
    if (is_digit(window[i]) && (i == 0 || !is_digit(window[i - 1]))) ++runs;
  if (runs > 2) return 6;
  const auto dots = std::count(domain.begin(), domain.end(), '.');
  if (dots > 3) return 7;
  const size_t last_dot = a.rfind('.');
  if (last_dot <= at) return 8;
  const string_view middle = a.substr(at + 1, last_dot - at - 1);
  const size_t middle_dot = middle.rfind('.');
  const string_view second_level = middle_dot == string_view::npos ? middle : middle.substr(middle_dot + 1);
  if (second_level.empty()) return 8;
  if (local.empty() || local.size() > 30) return 9;
  const string_view tld = a.substr(last_dot + 1);
  if (second_level.size() == 1) {
    if (tld.size() > 3 || dots > 1) return 10;
    if (tld.size() == 3 &&
        !any_entry(one_letter_domains, [](string_view e, string_view d) { return e == d; }, domain))
      return 10;
    // Commas around both the list and the label make only a whole list item match.
    if (tld.size() == 2 && !contains("," + std::string(single_letter_tld_list) + ",", "," + std::string(tld) + ","))
      return 10;
  }
  if (middle.size() <= 3 && local.size() <= 2) return 11;
  if (domain.starts_with("mail") && domain.size() > 4 && is_digit(domain[4])) return 12;
  if (local_part_rule(local)) return 13;

  const size_t p = local.size();
  if (p >= 1 && p <= 4 && (domain_begins_any(free_mail_list_a, domain) || domain_begins_any(free_mail_list_b, domain)))
    return 14;
  if (p == 5 && domain_begins_any(free_mail_list_b, domain)) return 14;
  // Uses the entry at index 3 of free_mail_list_b, so the order of that table matters.
  if (p >= 9 && !domain.empty() && string_view(free_mail_list_b[3]).starts_with(domain) &&
      std::all_of(local.begin(), local.end(), is_digit))
    return 14;

  if (any_entry(excluded_prefixes, [](string_view e, string_view t) { return t.starts_with(e); }, a)) return 15;
  if (any_entry(excluded_domains, [](string_view e, string_view t) { return t.ends_with(e); }, a)) return 16;
  if (any_entry(excluded_substrings, [](string_view e, string_view t) { return contains(t, e); }, a)) return 17;
  return 0;
}

}  // namespace reference_filter
