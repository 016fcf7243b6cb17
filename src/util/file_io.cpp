#include "file_io.h"

#include "qt_files.h"
#include "text_convert.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

FILE *fopen_utf8(const char *path, const char *mode) {
  if (!path || !mode) {
    fprintf(stderr, "Failed. fn_utf8/mode cannot be null\n");
    return nullptr;
  }
  if (!*path || !*mode) {
    fprintf(stderr, "fopen_utf8 failed: fn_utf8=[%s] mode=[%s]\n", path, mode);
    return nullptr;
  }
  // Paths are UTF-8 on this platform and are opened as they are; the conversions
  // only check that path and mode are text at all.
  char16_t *wide_path = utf8_to_utf16(path);
  if (!wide_path) {
    fprintf(stderr, "Failed [utf8 -> utf16] fn_utf8=[%s]\n", path);
    return nullptr;
  }
  char16_t *wide_mode = utf8_to_utf16(mode);
  if (!wide_mode) {
    fprintf(stderr, "Failed [utf8 -> utf16] mode=[%s]\n", mode);
    free(wide_path);
    return nullptr;
  }
  free(wide_path);
  free(wide_mode);
#ifdef __GLIBC__
  // "e": the descriptor is not inherited by the helper programs we start.
  std::string m(mode);
  m.insert(std::min(m.find(','), m.size()), 1, 'e');  // before any ",ccs=" part
  return fopen(path, m.c_str());
#else
  FILE *f = fopen(path, mode);
  if (f) fcntl(fileno(f), F_SETFD, FD_CLOEXEC);
  return f;
#endif
}

long read_regular_file_head(const char *path, void *buf, size_t size, bool *whole, int64_t *file_size) {
  *whole = false;
  // Non-blocking, so a pipe put in a file's place is never waited on; it is refused below.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  if (file_size) *file_size = static_cast<int64_t>(st.st_size);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, static_cast<char *>(buf) + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return -1;
    }
    if (n == 0) {
      *whole = true;
      break;
    }
    got += static_cast<size_t>(n);
    // All the size the file had when opened: no read is needed to learn that it ends there.
    if (got < size && st.st_size >= 0 && got == static_cast<size_t>(st.st_size)) {
      *whole = true;
      break;
    }
  }
  close(fd);
  return static_cast<long>(got);
}

int probe_bom(const char *path) {
  FILE *f = fopen_utf8(path, "rb");
  if (!f) {
    fprintf(stderr, "Failed to open file: %s\n", path ? path : "");
    return 0;
  }
  unsigned char head[3] = {0, 0, 0};
  const size_t n = fread(head, 1, 3, f);
  fclose(f);
  if (n < 2) return 0;
  if (head[0] == 0xFF && head[1] == 0xFE) return 1;
  if (head[0] == 0xFE && head[1] == 0xFF) return 2;
  if (n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return 3;
  return 0;
}

char *read_utf16_file_as_utf8(const char *path) {
  const int bom = probe_bom(path);
  if (bom != 1 && bom != 2) return nullptr;
  FILE *f = fopen_utf8(path, "rb");
  if (!f) return nullptr;
  if (fseeko(f, 0, SEEK_END) != 0) {
    fclose(f);
    return nullptr;
  }
  const off_t length = ftello(f);
  // The whole file is held in memory with a 32-bit length; 2 GiB and more is refused.
  if (length < 2 || length >= (off_t(1) << 31) || fseeko(f, 2, SEEK_SET) != 0) {
    fclose(f);
    return nullptr;
  }
  // length + 2 zero bytes: an odd byte count still ends in a whole zero unit.
  const size_t alloc = static_cast<size_t>(length) + 2;
  auto *buffer = static_cast<char16_t *>(calloc(alloc / 2 + 1, sizeof(char16_t)));
  if (!buffer) {
    fclose(f);
    return nullptr;
  }
  const size_t got = fread(buffer, 1, static_cast<size_t>(length) - 2, f);
  fclose(f);
  char *result = nullptr;
  if (got > 0) {
    if (bom == 2) swap_utf16_bytes(buffer);
    result = utf16_to_utf8(buffer);
  }
  free(buffer);
  return result;
}

void write_file_bytes(const char *path, const void *bytes, size_t count, bool append) {
  FILE *f = fopen_utf8(path, append ? "a" : "w");
  if (!f) return;
  if (bytes && count) fwrite(bytes, 1, count, f);
  fclose(f);
}

char *temp_file_name(char *buf, size_t size) {
  if (!buf || size == 0) return buf;
  memset(buf, 0, size);
  const std::string folder = system_temp_folder().toStdString();
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = folder + "MHC";
    for (int i = 0; i < 8; ++i) name += letters[QRandomGenerator::system()->bounded(62)];
    if (name.size() >= size) return buf;  // a cut name could point anywhere
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 && errno == ENOENT) {
      memcpy(buf, name.data(), name.size());
      return buf;
    }
  }
  return buf;
}

char *file_extension(const char *path, char *buf, size_t size) {
  if (!buf || size == 0) return buf;
  memset(buf, 0, size);
  if (!path) return buf;
  const char *dot = strrchr(path, '.');
  if (!dot) return buf;
  strncpy(buf, dot + 1, size - 1);
  for (char *p = buf; *p; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  return buf;
}

int create_private_file(const char *path) {
  if (!path || !*path) return -1;
  return open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

FILE *create_private_stream(const char *path) {
  const int fd = create_private_file(path);
  if (fd < 0) return nullptr;
  FILE *f = fdopen(fd, "w+b");
  if (!f) close(fd);
  return f;
}

bool write_all_fd(int fd, const void *data, size_t count) {
  const char *bytes = static_cast<const char *>(data);
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}
