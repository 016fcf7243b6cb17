/*
 * Turns counts, sizes, times, digests and processor names into text in a buffer the caller
 * supplies, and returns that buffer so that a call can stand inside a print statement. Failures
 * show as an empty string, because the buffer is cleared before the work that may fail. The two
 * CPUID functions share one helper that copies register bytes and stops at the end of the buffer.
 */
#include "text_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <QByteArrayView>
#include <QCryptographicHash>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

char *format_grouped_count(int64_t count, char *buf, size_t size) {
  if (!buf || size == 0) return buf;
  char digits[24];
  // Negated as unsigned, since the lowest int64_t has no positive counterpart: it prints as
  // 9223372036854775808 behind the sign.
  const int length = snprintf(digits, sizeof digits, "%llu",
                              count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count));
  char grouped[32];
  size_t at = 0;
  if (count < 0) grouped[at++] = '-';
  for (int i = 0; i < length; ++i) {
    // For 1234567 the length is 7, so commas go in at i = 1 and i = 4, where 6 and 3 digits
    // remain.
    if (i > 0 && (length - i) % 3 == 0) grouped[at++] = ',';
    grouped[at++] = digits[i];
  }
  grouped[at] = '\0';
  snprintf(buf, size, "%s", grouped);
  return buf;
}

char *format_file_size(int64_t bytes, char *buf, size_t size) {
  if (!buf || size == 0) return buf;
  memset(buf, 0, size);
  if (bytes < 0) return buf;
  if (bytes < 1000) {
    snprintf(buf, size, "%lld B", static_cast<long long>(bytes));
  } else if (bytes < 1024000) {
    // "%.0f" of (bytes + 511) / 1024, a quotient a double holds exactly: rounded half to even
    // as printf rounds it, but without printf's floating-point path (this runs for every file).
    const int64_t scaled = bytes + 511;
    int64_t kilobytes = scaled / 1024;
    const int64_t rest = scaled % 1024;
    // 1025 bytes give scaled 1536, so 1 with rest 512: a tie on an odd number, rounded up to 2 KB.
    // 2049 bytes give 2 with rest 512, and the even 2 stays.
    if (rest > 512 || (rest == 512 && (kilobytes & 1))) ++kilobytes;
    snprintf(buf, size, "%lld KB", static_cast<long long>(kilobytes));
  } else if (bytes < 1048576000) {
    snprintf(buf, size, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
  } else {
    snprintf(buf, size, "%.1f GB", static_cast<double>(bytes) / 1073741824.0);
  }
  return buf;
}

char *format_timestamp(char *buf, size_t size) {
  if (!buf || size == 0) return buf;
  memset(buf, 0, size);
  const time_t now = time(nullptr);
  struct tm local;
  if (!localtime_r(&now, &local)) return buf;
  // When the text does not fit, strftime returns 0 and leaves the buffer's content unspecified, so
  // it is cleared again.
  if (strftime(buf, size, "%Y-%m-%d %H:%M:%S", &local) == 0) memset(buf, 0, size);
  return buf;
}

char *sha256_hex(const void *bytes, size_t count, char *out65) {
  if (!out65) return out65;
  memset(out65, 0, 65);
  if (!bytes || count == 0) return out65;
  // Qt's own digest: no cryptography library is loaded at every start for one log line.
  const QByteArray digest =
      QCryptographicHash::hash(QByteArrayView(static_cast<const char *>(bytes), static_cast<qsizetype>(count)),
                               QCryptographicHash::Sha256);
  if (digest.size() != 32) return out65;
  // Each call writes two digits and a terminator that the next call overwrites; the last
  // terminator lands in out65[64].
  for (int i = 0; i < 32; ++i) snprintf(out65 + 2 * i, 3, "%02x", static_cast<unsigned char>(digest[i]));
  return out65;
}

char *sha256_hex(const char *text, char *out65) {
  return sha256_hex(text, text ? strlen(text) : 0, out65);
}

double seconds_now() {
  struct timespec ts;
  if (timespec_get(&ts, TIME_UTC) != TIME_UTC) return static_cast<double>(time(nullptr));
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int print_stdout(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vprintf(format, args);
  va_end(args);
  return n;
}

namespace {

// Copies up to room bytes of the four registers' little-endian bytes, in the order given.
[[maybe_unused]] size_t copy_registers(char *dest, size_t room, const unsigned *regs, int count) {
  size_t written = 0;
  for (int r = 0; r < count && written < room; ++r) {
    const size_t n = room - written < 4 ? room - written : 4;
    memcpy(dest + written, &regs[r], n);
    written += n;
  }
  return written;
}

}  // namespace

char *cpu_vendor_string(char *buf, size_t size) {
  if (!buf || size < 1) return nullptr;
  memset(buf, 0, size);
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
    // CPUID leaf 0 spreads the vendor text over ebx, edx and ecx, in that order.
    const unsigned regs[3] = {ebx, edx, ecx};
    copy_registers(buf, size, regs, 3);
  }
#endif
  buf[size - 1] = 0;
  return buf;
}

char *cpu_brand_string(char *buf, size_t size) {
  if (!buf || size < 1) return nullptr;
  memset(buf, 0, size);
#if defined(__i386__) || defined(__x86_64__)
  const unsigned highest = __get_cpuid_max(0x80000000u, nullptr);
  if (highest >= 0x80000004u) {
    size_t used = 0;
    // The brand text comes in three leaves of 16 bytes each, 48 in all; a smaller buffer ends the
    // loop early.
    for (unsigned leaf = 0x80000002u; leaf <= 0x80000004u && used < size; ++leaf) {
      unsigned regs[4] = {0, 0, 0, 0};
      __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
      used += copy_registers(buf + used, size - used, regs, 4);
    }
  }
#endif
  buf[size - 1] = 0;
  return buf;
}
