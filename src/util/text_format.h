#pragma once
// Size and time texts, digests, CPU names, stdout printing.
#include <cstddef>
#include <cstdint>

char *format_file_size(int64_t bytes, char *buf, size_t size);
// A count with a comma between each group of three digits ("1,234,567").
char *format_grouped_count(int64_t count, char *buf, size_t size);
// Local time now as "%Y-%m-%d %H:%M:%S".
char *format_timestamp(char *buf, size_t size);
// 64 lower-case hex digits into a 65-byte buffer; empty/null input leaves it empty.
char *sha256_hex(const void *bytes, size_t count, char *out65);
char *sha256_hex(const char *text, char *out65);
// Wall-clock seconds (UTC) with sub-second resolution.
double seconds_now();
int print_stdout(const char *format, ...) __attribute__((format(printf, 1, 2)));
// CPUID strings; empty where the processor has no CPUID; nullptr for a null buffer or size < 1.
char *cpu_vendor_string(char *buf, size_t size);
char *cpu_brand_string(char *buf, size_t size);
