#pragma once
// Fixed tables of the address filter: lower-case byte strings, null-terminated lists.
#include <cstddef>

namespace filter_tables {

inline constexpr size_t kTldCount = 738;
inline constexpr size_t kExcludedDomainCount = 146;
inline constexpr size_t kExcludedPrefixCount = 18;
inline constexpr size_t kExcludedSubstringCount = 31;
inline constexpr size_t kLocalPartWordCount = 5;
inline constexpr size_t kFreeMailACount = 3;
inline constexpr size_t kFreeMailBCount = 7;
inline constexpr size_t kOneLetterDomainCount = 2;

// Each list holds its counted entries followed by a null pointer.
extern const char *const tld_table[];
extern const char *const single_letter_tld_list;
extern const char *const excluded_domains[];
extern const char *const excluded_prefixes[];
extern const char *const excluded_substrings[];
extern const char *const local_part_words[];
extern const char *const free_mail_list_a[];
extern const char *const free_mail_list_b[];
extern const char *const alias_domain;
extern const char *const one_letter_domains[];

}  // namespace filter_tables
