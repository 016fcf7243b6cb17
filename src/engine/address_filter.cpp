#include "address_filter.h"

#include "byte_positions.h"
#include "filter_tables.h"
#include "letter_keys.h"
#include "sse2_bytes.h"
#include "util/file_io.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using std::string_view;
using namespace filter_tables;

constexpr size_t kMinLength = 9;
constexpr size_t kMaxLength = 40;
constexpr size_t kMaxLocalLength = 30;
constexpr size_t kCandidateBytes = 48;  // what is_illegal_candidate may read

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
    std::vector<full_node> full(1);
    for (; *list; ++list) {
      const string_view entry(*list);
      uint16_t node = 0;
      for (auto it = entry.rbegin(); it != entry.rend(); ++it) {
        const uint8_t sym = symbol_for(*it);
        if (!full[node].next[sym]) {
          full.emplace_back();
          full[node].next[sym] = static_cast<uint16_t>(full.size() - 1);
        }
        node = full[node].next[sym];
      }
      full[node].ends_entry = true;
    }
    // Most nodes have one child: they keep it inline, and only the others a table of their own,
    // so the walk stays within a few kilobytes.
    nodes_.resize(full.size());
    for (size_t i = 0; i < full.size(); ++i) {
      node &n = nodes_[i];
      n.ends_entry = full[i].ends_entry;
      const auto children = std::count_if(full[i].next.begin(), full[i].next.end(), [](uint16_t c) { return c != 0; });
      if (children == 1) {
        const auto only = std::find_if(full[i].next.begin(), full[i].next.end(), [](uint16_t c) { return c != 0; });
        n.only_symbol = static_cast<uint8_t>(only - full[i].next.begin());
        n.only_child = *only;
      } else if (children > 1) {
        n.table = static_cast<uint16_t>(tables_.size());
        tables_.push_back(full[i].next);
      }
    }
  }
  bool matches_end_of(string_view text) const {
    uint16_t at = 0;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
      const uint8_t sym = symbol_[static_cast<unsigned char>(*it)];
      if (sym == kNoSymbol) return false;
      const node &n = nodes_[at];
      at = n.table != kNoTable ? tables_[n.table][sym] : n.only_symbol == sym ? n.only_child : 0;
      if (!at) return false;  // the root is never anyone's child
      if (nodes_[at].ends_entry) return true;
    }
    return false;
  }

 private:
  // The table's bytes (letters, digits, '.', '-', '@') numbered densely.
  static constexpr uint8_t kNoSymbol = 0xFF;
  static constexpr size_t kMaxSymbols = 48;
  static constexpr uint16_t kNoTable = 0xFFFF;
  using child_table = std::array<uint16_t, kMaxSymbols>;
  struct full_node {
    child_table next{};
    bool ends_entry = false;
  };
  struct node {
    uint16_t only_child = 0;
    uint16_t table = kNoTable;
    uint8_t only_symbol = kNoSymbol;
    bool ends_entry = false;
  };
  uint8_t symbol_for(char c) {
    uint8_t &sym = symbol_[static_cast<unsigned char>(c)];
    if (sym == kNoSymbol) sym = static_cast<uint8_t>(symbols_used_++);
    return sym;
  }
  std::array<uint8_t, 256> symbol_{};
  size_t symbols_used_ = 0;
  std::vector<node> nodes_;
  std::vector<child_table> tables_;
};

bool ends_with_excluded_domain(string_view address) {
  static const EndingTrie trie(excluded_domains);
  return trie.matches_end_of(address);
}

// A list of words grouped by their first two bytes: only a position where some word's first two
// bytes stand is compared with those words; "found" means the text contains one of them. Such
// positions are found for all of a short text at once (every candidate is short), or position by
// position in a small bit table. A one-byte word has a byte table of its own.
class WordSet {
 public:
  explicit WordSet(const char *const *list) {
    bucket_of_pair_.fill(kNoBucket);
    std::vector<std::pair<uint8_t, uint8_t>> pairs;
    for (; *list; ++list) {
      const string_view word(*list);
      if (word.empty()) continue;
      if (word.size() == 1) {
        single_byte_[static_cast<unsigned char>(word[0])] = 1;
        has_single_bytes_ = true;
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
      folded_bits_[folded(pair) / 64] |= uint64_t(1) << (folded(pair) % 64);
      pairs.emplace_back(index_of_byte(word[0]), index_of_byte(word[1]));
    }
    group_pairs(std::move(pairs));
  }
  // True when the text begins with one of the words.
  bool starts(string_view text) const { return !text.empty() && starts_at(text, 0); }
  bool found_in(string_view text) const {
    if (text.size() < 64) {
      char block[64] = {};
      memcpy(block, text.data(), text.size());
      return found_in_block(string_view(block, text.size()));
    }
    return found_by_table(text);
  }
  // The same for a text shorter than 64 bytes with 64 bytes readable from its start (the bytes
  // after it need not be zeros).
  bool found_in_block(string_view text) const {
    if (text.size() < 2 || has_single_bytes_ || pair_bytes_.size() > kMostPairBytes) return found_by_table(text);
    // All first and second bytes of the words are looked for at once; the pairs are put together
    // from their positions.
    uint64_t at[kMostPairBytes];
    byte_positions(text.data(), pair_bytes_.data(), pair_bytes_.size(), at);
    uint64_t marked = 0;
    for (const first_byte &first : firsts_) {
      uint64_t seconds = 0;
      for (size_t k = first.seconds_begin; k < first.seconds_end; ++k) seconds |= at[seconds_[k]];
      marked |= at[first.index] & (seconds >> 1);
    }
    marked &= (uint64_t(1) << (text.size() - 1)) - 1;  // a pair within the text
    return found_at_marks(text, 0, marked);
  }

 private:
  // The fixed lists start with far fewer than 255 different pairs.
  static constexpr uint8_t kNoBucket = 0xFF;
  static constexpr size_t kMostPairBytes = 64;

  bool found_by_table(string_view text) const {
    if (text.empty()) return false;
    if (has_single_bytes_)
      for (char c : text)
        if (single_byte_[static_cast<unsigned char>(c)]) return true;
    // First mark every position where some word's first two bytes stand, without a branch per
    // position (whether a pair begins a word is as good as random in names); then compare only there.
    for (size_t base = 0; base + 1 < text.size(); base += 64) {
      const size_t end = std::min(text.size() - 1, base + 64);
      uint64_t marked = 0;
      for (size_t i = base; i < end; ++i) {
        const uint16_t pair = folded(pair_at(text.data() + i));
        marked |= ((folded_bits_[pair / 64] >> (pair % 64)) & 1) << (i - base);
      }
      if (found_at_marks(text, base, marked)) return true;
    }
    return false;
  }
  // Compares the words at the marked positions (bit i: position base + i).
  bool found_at_marks(string_view text, size_t base, uint64_t marked) const {
    for (; marked; marked &= marked - 1) {
      const size_t i = base + static_cast<size_t>(__builtin_ctzll(marked));
      const uint16_t pair = pair_at(text.data() + i);
      if (bucket_of_pair_[pair] != kNoBucket && tail_follows(text, i, pair)) return true;
    }
    return false;
  }

  uint8_t index_of_byte(char byte) {
    const auto found = std::find(pair_bytes_.begin(), pair_bytes_.end(), byte);
    if (found != pair_bytes_.end()) return static_cast<uint8_t>(found - pair_bytes_.begin());
    pair_bytes_.push_back(byte);
    return static_cast<uint8_t>(pair_bytes_.size() - 1);
  }
  // The words' first bytes, each with the second bytes that follow it in some word (indexes into
  // pair_bytes_, which holds every first and second byte once).
  struct first_byte {
    uint8_t index;
    size_t seconds_begin, seconds_end;  // in seconds_
  };
  // Groups the pairs by first byte, each group's seconds together in seconds_.
  void group_pairs(std::vector<std::pair<uint8_t, uint8_t>> pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const auto &[first, second] : pairs) {
      if (firsts_.empty() || firsts_.back().index != first) firsts_.push_back({first, seconds_.size(), seconds_.size()});
      seconds_.push_back(second);
      ++firsts_.back().seconds_end;
    }
  }
  std::vector<char> pair_bytes_;
  std::vector<first_byte> firsts_;
  std::vector<uint8_t> seconds_;

  // A pair folded to 12 bits (6 of each byte): the marking pass reads a 512-byte table that stays
  // in the nearest cache; the few pairs it confuses are told apart by the full table afterwards.
  static uint16_t folded(uint16_t pair) { return static_cast<uint16_t>((pair >> 8 & 63) << 6 | (pair & 63)); }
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
  std::array<uint64_t, 4096 / 64> folded_bits_{};
  std::array<uint8_t, 65536> bucket_of_pair_{};
  std::array<uint8_t, 256> single_byte_{};
  bool has_single_bytes_ = false;
  std::vector<std::vector<string_view>> buckets_;
};

// address: shorter than 64 bytes, with 64 bytes readable from its start.
bool contains_excluded_substring(string_view address) {
  static const WordSet substrings(excluded_substrings);
  return substrings.found_in_block(address);
}

// Every beginning of every top-level label (its first 1 to 12 letters), as letter keys.
class LabelBeginnings {
 public:
  explicit LabelBeginnings(const char *const *list) {
    for (; *list; ++list)
      for (size_t length = 1; length <= std::min(strlen(*list), kLongestLetterKey); ++length)
        beginnings_.insert(letter_key(*list, length, false));  // the fixed table has under 1,900
  }
  // Lower-case letters only, as the table's labels.
  bool has_beginning(string_view label) const {
    return beginnings_.contains(letter_key(label.data(), label.size(), false));
  }

 private:
  letter_key_set<4096> beginnings_;
};

bool begins_some_tld(string_view label) {
  static const LabelBeginnings beginnings(tld_table);
  return beginnings.has_beginning(label);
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

size_t longest_in(const char *const *list) {
  size_t longest = 0;
  for (; *list; ++list) longest = std::max(longest, strlen(*list));
  return longest;
}

bool free_mail_rule(string_view local, string_view domain) {
  // A domain longer than every provider's begins none of them: most domains, decided at once.
  static const size_t longest = std::max(longest_in(free_mail_list_a), longest_in(free_mail_list_b));
  if (domain.size() > longest) return false;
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

// Where the bytes the rules count stand in an address of at most 40 bytes: bit i for byte i. The
// rules then count and find with a few bit operations instead of loops whose exits, different for
// every address, the branch predictor cannot learn.
struct byte_masks {
  uint64_t at = 0, dot = 0, digit = 0, hex_letter = 0, other_letter = 0;
};

uint64_t low_bits(size_t count) { return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1; }

#if defined(__SSE2__)
// block: the address's n bytes (n at most 40) and more readable bytes up to 48.
byte_masks masks_in_block(const char *address_block, size_t n) {
  byte_masks m;
  for (size_t block = 0; block * 16 < n; ++block) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(address_block + 16 * block));
    m.at |= sse2_bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('@')), block);
    m.dot |= sse2_bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('.')), block);
    m.digit |= sse2_bits(sse2_in_range(x, '0', '9'), block);
    m.hex_letter |= sse2_bits(sse2_in_range(x, 'a', 'f'), block);
    m.other_letter |= sse2_bits(sse2_in_range(x, 'g', 'z'), block);
  }
  const uint64_t within = low_bits(n);
  m.at &= within;
  m.dot &= within;
  m.digit &= within;
  m.hex_letter &= within;
  m.other_letter &= within;
  return m;
}
#else
byte_masks masks_in_block(const char *address, size_t n) {
  byte_masks m;
  for (size_t i = 0; i < n; ++i) {
    const char c = address[i];
    const uint64_t bit = uint64_t(1) << i;
    m.at |= c == '@' ? bit : 0;
    m.dot |= c == '.' ? bit : 0;
    m.digit |= is_digit(c) ? bit : 0;
    m.hex_letter |= (c >= 'a' && c <= 'f') ? bit : 0;
    m.other_letter |= (c >= 'g' && c <= 'z') ? bit : 0;
  }
  return m;
}
#endif

// The address copied into a block of 64 bytes, which the searches above may read whole.
struct address_block {
  alignas(16) char bytes[64] = {};
  address_block() = default;
  address_block(const char *address, size_t n) { memcpy(bytes, address, n); }
};

int highest_bit(uint64_t bits) { return 63 - __builtin_clzll(bits); }
int lowest_bit(uint64_t bits) { return __builtin_ctzll(bits); }
// Counted by hand: without a processor-specific build the compiler would call a library routine.
int bit_count(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}
// Runs of set bits: the set bits whose lower neighbour is clear.
int run_count(uint64_t bits) { return bit_count(bits & ~(bits << 1)); }

// What the local-part rule counts.
struct local_counts {
  int digits = 0, runs = 0, hex_letters = 0, other_letters = 0, others = 0;
};

local_counts counts_in_first(const byte_masks &m, size_t length) {
  const uint64_t within = low_bits(length);
  local_counts c;
  c.digits = bit_count(m.digit & within);
  c.runs = run_count(m.digit & within);
  c.hex_letters = bit_count(m.hex_letter & within);
  c.other_letters = bit_count(m.other_letter & within);
  c.others = static_cast<int>(length) - c.digits - c.hex_letters - c.other_letters;
  return c;
}

// The local-part rule given its counts; address holds the local part's length bytes first.
// local_in_block: 64 bytes are readable from local's start.
int local_part_verdict(const char *address, int local_length, string_view local, const local_counts &c,
                       bool local_in_block) {
  if (c.runs >= 3) return 1;
  if (c.digits >= 10 && c.other_letters == 0 && (c.hex_letters >= 2 || c.others >= 1)) return 1;
  if (contains(local, "no") && (contains(local, "reply") || contains(local, "spam"))) return 1;
  static const WordSet words(local_part_words);
  if (local_in_block && local.size() < 64 ? words.found_in_block(local) : words.found_in(local)) return 1;
  // Message part identifiers such as part1.06010503@... ("part" holds no '@' or zero, so it lies
  // within local when it matches).
  if (local_length > 4 && local.size() >= 4 && memcmp(address, "part", 4) == 0 && is_digit(address[4])) return 1;
  return 0;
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
  while (length < static_cast<size_t>(local_length) && address[length] && address[length] != '@') ++length;
  local_counts counts;
  if (length <= kMaxLength) {
    const address_block block(address, length);
    counts = counts_in_first(masks_in_block(block.bytes, length), length);
  } else {
    bool in_run = false;
    for (size_t i = 0; i < length; ++i) {
      const char c = address[i];
      const bool digit = is_digit(c);
      counts.digits += digit;
      counts.runs += digit && !in_run;
      counts.hex_letters += c >= 'a' && c <= 'f';
      counts.other_letters += c >= 'g' && c <= 'z';
      in_run = digit;
    }
    counts.others = static_cast<int>(length) - counts.digits - counts.hex_letters - counts.other_letters;
  }
  return local_part_verdict(address, local_length, string_view(address, length), counts, false);
}

namespace {

// Rules 2 to 17 on an address of n bytes (9 to 40) held in a block.
int verdict_in_block(const address_block &block, size_t n) {
  const string_view a(block.bytes, n);
  const byte_masks m = masks_in_block(block.bytes, n);

  // 2. Known top-level label.
  if (!m.dot) return 2;
  const auto label_dot = static_cast<size_t>(highest_bit(m.dot));
  if (!known_tld(a.substr(label_dot + 1))) return 2;

  // 3. Alias addresses handed out by one web-mail service: "outlook_" + 16 characters + "@" + domain.
  static const std::string alias_host = std::string("@") + alias_domain;
  if (n == 36 && a.starts_with("outlook_") && contains(a, alias_host)) return 3;

  // 4. Static IP pool host names.
  if (contains(a, "static") && contains(a, "ip")) return 4;

  // 5. An address has an "@".
  if (!m.at) return 5;
  const auto at = static_cast<size_t>(lowest_bit(m.at));
  const string_view local = a.substr(0, at);
  const string_view domain = a.substr(at + 1);

  // 6. Digit runs in a window as long as the domain, starting at the first byte.
  if (run_count(m.digit & low_bits(domain.size())) > 2) return 6;

  // 7. At most three dots in the domain.
  const auto dots = static_cast<size_t>(bit_count(m.dot >> (at + 1)));
  if (dots > 3) return 7;

  // 8. A non-empty second-level label. After rule 2 the last dot lies in the domain.
  const size_t last_dot = label_dot;
  if (last_dot <= at) return 8;
  const string_view middle = a.substr(at + 1, last_dot - at - 1);
  const uint64_t middle_dots = m.dot & low_bits(last_dot) & ~low_bits(at + 1);
  const string_view second_level =
      middle_dots ? a.substr(static_cast<size_t>(highest_bit(middle_dots)) + 1,
                             last_dot - static_cast<size_t>(highest_bit(middle_dots)) - 1)
                  : middle;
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
  if (local_part_verdict(block.bytes, static_cast<int>(at), local, counts_in_first(m, at), true)) return 13;

  // 14. Patterns of free-mail providers.
  if (free_mail_rule(local, domain)) return 14;

  // 15-17. Table lookups on the whole address.
  static const WordSet prefixes(excluded_prefixes);
  if (prefixes.starts(a)) return 15;
  if (ends_with_excluded_domain(a)) return 16;
  if (contains_excluded_substring(a)) return 17;
  return 0;
}

}  // namespace

int is_illegal_email_lowercased(const char *address) {
  // 1. Length.
  if (!address) return 1;
  const size_t n = strnlen(address, kMaxLength + 1);
  if (n < kMinLength || n > kMaxLength) return 1;
  return verdict_in_block(address_block(address, n), n);
}

int is_illegal_candidate(const char *candidate, size_t length) {
  if (!candidate || length < kMinLength || length > kMaxLength) return 1;
  address_block block;
  memcpy(block.bytes, candidate, kCandidateBytes);  // a fixed size: a few moves, not a library call
  return verdict_in_block(block, length);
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
