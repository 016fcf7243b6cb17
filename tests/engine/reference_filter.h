#pragma once
// The address filter's rules written out literally: every table scanned entry by entry with plain
// string searches. The oracle the fast filter is compared with, so it stays plain and slow on purpose.
namespace reference_filter {

// Same contract as is_illegal_email_lowercased: 0 accepts, else the number of the first failed rule.
int is_illegal_email_lowercased(const char *address);

}  // namespace reference_filter
