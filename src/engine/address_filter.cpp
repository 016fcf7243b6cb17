#include "address_filter.h"

#include "filter_tables.h"
#include "util/file_io.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

// Byte loop instead of memcmp: table entries are short and nearly always differ within two bytes.
bool begins_with(string_view text, string_view entry) {
  if (entry.size() > text.size()) return false;
  for (size_t i = 0; i < entry.size(); ++i) {
    if (text[i] != entry[i]) return false;
  }
  return true;
}

// The excluded endings as a trie of their reversed bytes: walking the address backwards from its
// last byte meets a finished entry exactly when the address ends with that entry.
class EndingTrie {
 public:
  explicit EndingTrie(const char *const *list) {
    symbol_.fill(kNoSymbol);
    nodes_.emplace_back();
    for (; *list; ++list) {
      const string_view entry(*list);
      uint16_t node = 0;
      for (auto it = entry.rbegin(); it != entry.rend(); ++it) {
        const uint8_t sym = symbol_for(*it);
        if (!nodes_[node].next[sym]) {
          nodes_.emplace_back();
          nodes_[node].next[sym] = static_cast<uint16_t>(nodes_.size() - 1);
        }
        node = nodes_[node].next[sym];
      }
      nodes_[node].ends_entry = true;
    }
  }
  bool matches_end_of(string_view text) const {
    uint16_t node = 0;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
      const uint8_t sym = symbol_[static_cast<unsigned char>(*it)];
      if (sym == kNoSymbol) return false;
      node = nodes_[node].next[sym];
      if (!node) return false;  // the root is never anyone's child
      if (nodes_[node].ends_entry) return true;
    }
    return false;
  }

 private:
  // The table's bytes (letters, digits, '.', '-', '@') numbered densely.
  static constexpr uint8_t kNoSymbol = 0xFF;
  static constexpr size_t kMaxSymbols = 48;
  struct Node {
    std::array<uint16_t, kMaxSymbols> next{};
    bool ends_entry = false;
  };
  uint8_t symbol_for(char c) {
    uint8_t &sym = symbol_[static_cast<unsigned char>(c)];
    if (sym == kNoSymbol) sym = static_cast<uint8_t>(symbols_used_++);
    return sym;
  }
  std::array<uint8_t, 256> symbol_{};
  size_t symbols_used_ = 0;
  std::vector<Node> nodes_;
};

bool ends_with_excluded_domain(string_view address) {
  static const EndingTrie trie(excluded_domains);
  return trie.matches_end_of(address);
}

// A list of words grouped by their first two bytes, so that each position of a text costs one bit
// test and only a position where some word's first two bytes stand is compared with those words;
// "found" means the text contains one of them. A one-byte word has a byte table of its own.
class WordSet {
 public:
  explicit WordSet(const char *const *list) {
    bucket_of_pair_.fill(kNoBucket);
    for (; *list; ++list) {
      const string_view word(*list);
      if (word.empty()) continue;
      if (word.size() == 1) {
        single_byte_[static_cast<unsigned char>(word[0])] = 1;
        continue;
      }
      const uint16_t pair = pair_at(word.data());
      uint8_t &bucket = bucket_of_pair_[pair];
      if (bucket == kNoBucket) {
        bucket = static_cast<uint8_t>(buckets_.size());
        buckets_.emplace_back();
      }
      // Each word is kept without its first two bytes, which the bucket already names.
      buckets_[bucket].push_back(word.substr(2));
      pair_bits_[pair / 64] |= uint64_t(1) << (pair % 64);
    }
  }
  // True when the text begins with one of the words.
  bool starts(string_view text) const { return !text.empty() && starts_at(text, 0); }
  bool found_in(string_view text) const {
    if (text.empty()) return false;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (single_byte_[static_cast<unsigned char>(text[i])]) return true;
      const uint16_t pair = pair_at(text.data() + i);
      if ((pair_bits_[pair / 64] >> (pair % 64)) & 1 && tail_follows(text, i, pair)) return true;
    }
    return single_byte_[static_cast<unsigned char>(text.back())] != 0;
  }

 private:
  // The fixed lists start with far fewer than 255 different pairs.
  static constexpr uint8_t kNoBucket = 0xFF;
  static uint16_t pair_at(const char *p) {
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) << 8 | static_cast<unsigned char>(p[1]));
  }
  bool starts_at(string_view text, size_t i) const {
    if (single_byte_[static_cast<unsigned char>(text[i])]) return true;
    if (i + 1 >= text.size()) return false;
    const uint16_t pair = pair_at(text.data() + i);
    return bucket_of_pair_[pair] != kNoBucket && tail_follows(text, i, pair);
  }
  bool tail_follows(string_view text, size_t i, uint16_t pair) const {
    const string_view rest(text.data() + i + 2, text.size() - i - 2);
    for (string_view tail : buckets_[bucket_of_pair_[pair]]) {
      if (begins_with(rest, tail)) return true;
    }
    return false;
  }
  std::array<uint64_t, 65536 / 64> pair_bits_{};
  std::array<uint8_t, 65536> bucket_of_pair_{};
  std::array<uint8_t, 256> single_byte_{};
  std::vector<std::vector<string_view>> buckets_;
};

bool contains_excluded_substring(string_view address) {
  static const WordSet substrings(excluded_substrings);
  return substrings.found_in(address);
}

// Every beginning of every top-level label as a letter trie: a label passes when it can be
// walked from the root to the end. Labels hold only the letters a to z.
class LabelTrie {
 public:
  explicit LabelTrie(const char *const *list) {
    nodes_.emplace_back();
    for (; *list; ++list) {
      uint16_t node = 0;
      for (const char *c = *list; *c; ++c) {
        const int letter = *c - 'a';
        if (letter < 0 || letter >= 26) break;  // cannot happen with the fixed table
        if (!nodes_[node][letter]) {
          nodes_.emplace_back();
          nodes_[node][letter] = static_cast<uint16_t>(nodes_.size() - 1);
        }
        node = nodes_[node][letter];
      }
    }
  }
  bool has_beginning(string_view label) const {
    uint16_t node = 0;
    for (char c : label) {
      if (c < 'a' || c > 'z') return false;
      node = nodes_[node][c - 'a'];
      if (!node) return false;
    }
    return true;
  }

 private:
  std::vector<std::array<uint16_t, 26>> nodes_;
};

bool begins_some_tld(string_view label) {
  static const LabelTrie trie(tld_table);
  return trie.has_beginning(label);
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

bool known_tld(string_view label) { return label.size() >= 2 && label.size() <= 11 && begins_some_tld(label); }

}  // namespace

int is_valid_tld(const char *address) {
  if (!address) return 0;
  char label[128];
  file_extension(address, label, sizeof label);
  return known_tld(label) ? 1 : 0;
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
  static const WordSet words(local_part_words);
  if (words.found_in(local)) return 1;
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

  // 2. Known top-level label (the address is short and lower-case, so no copy is needed).
  const size_t label_dot = a.rfind('.');
  if (label_dot == string_view::npos || !known_tld(a.substr(label_dot + 1))) return 2;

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
  static const WordSet prefixes(excluded_prefixes);
  if (prefixes.starts(a)) return 15;
  if (ends_with_excluded_domain(a)) return 16;
  if (contains_excluded_substring(a)) return 17;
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
