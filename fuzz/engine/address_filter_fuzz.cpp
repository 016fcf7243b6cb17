// The address filter on any bytes (the .msg reader hands it whole streams): the fast filter
// gives the rule number the rules written out literally give, and its doors (any case, lower
// case, candidate block, verdict cache) agree with one another.
#include <cstring>
#include <string>

#include "engine/address_filter.h"
#include "engine/verdict_cache.h"
#include "fuzz_entry.h"
#include "fuzz_support.h"
#include "reference_filter.h"

CORVANE_FUZZ_TARGET(address_filter_fuzz) {
  // The filter reads at most 41 bytes of a C string; longer inputs test nothing more.
  if (size > 64) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  const char *address = text.c_str();  // ends at the first NUL, as every caller's string does
  std::string lower(address);
  for (char &c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  const int verdict = is_illegal_email_lowercased(lower.c_str());
  if (is_illegal_email(address) != verdict) fuzz_support::fail("any-case and lower-case verdicts differ", address);
  if (reference_filter::is_illegal_email_lowercased(lower.c_str()) != verdict)
    fuzz_support::fail("fast and literal filters differ", lower.c_str());
  if (lower.size() >= 9 && lower.size() <= 40) {
    char block[48] = {};
    std::memcpy(block, lower.data(), lower.size());
    if (is_illegal_candidate(block, lower.size()) != verdict)
      fuzz_support::fail("candidate verdict differs", lower.c_str());
    for (int pass = 0; pass < 2; ++pass)  // judged, then remembered
      if (filter_verdict_cached(block, lower.size()) != verdict)
        fuzz_support::fail("cached verdict differs", lower.c_str());
  }
  if (const char *at = std::strchr(lower.c_str(), '@')) {
    is_valid_tld(lower.c_str());
    is_illegal_local_part(lower.c_str(), static_cast<int>(at - lower.c_str()));
  }
  return 0;
}
