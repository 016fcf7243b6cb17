/*
 * Gives fuzz targets real paths to hand to readers, and an address callback that aborts on a
 * broken rule. Paths sit under one root made once per process, so reusing a name replaces what the
 * previous input left there. A file or folder that cannot be made comes back as an empty path.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz_support {
namespace {

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return std::remove(path); }

// Made on first use; removed when the process ends normally (a crashing run leaves it inside
// the TMPDIR that scripts/fuzz.sh gives the fuzzer and removes afterwards).
const std::string &scratch_root() {
  static const std::string root = [] {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvane-fuzz-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern then holds the real folder name.
    if (!mkdtemp(pattern.data())) fail("cannot make the scratch folder", pattern.c_str());
    std::atexit([] { remove_tree(scratch_root()); });
    return pattern;
  }();
  return root;
}

}  // namespace

std::string scratch_file(const char *name, const uint8_t *data, size_t size) {
  const std::string path = scratch_root() + "/" + name;
  // O_EXCL below refuses an existing name, so the previous input's file must go first.
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  size_t done = 0;
  // write may take only part of the bytes; an empty input skips the loop and still yields a path.
  while (done < size) {
    const ssize_t wrote = write(fd, data + done, size - done);
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  close(fd);
  return done == size ? path : std::string();
}

std::string scratch_folder(const char *name) {
  const std::string path = scratch_root() + "/" + name;
  remove_tree(path);
  return mkdir(path.c_str(), 0700) == 0 ? path : std::string();
}

void remove_tree(const std::string &path) {
  // Contents come before their folder, since remove fails on a non-empty one; links are removed,
  // not followed.
  if (!path.empty()) nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void fail(const char *why, const char *detail) {
  std::fprintf(stderr, "fuzz check failed: %s [%s]\n", why, detail);
  std::abort();
}

int check_address(const char *address, void *context) {
  if (!address) fail("null address");
  const size_t length = strnlen(address, 64);
  // This must precede the strchr calls: a length of at most 40 proves there is a NUL to stop them.
  if (length < 9 || length > 40) fail("address length outside 9..40", address);
  const char *at = std::strchr(address, '@');
  if (!at || std::strchr(at + 1, '@')) fail("address without exactly one '@'", address);
  for (const char *p = address; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') fail("address not lower-case", address);
  if (context) ++*static_cast<int *>(context);
  return 1;
}

}  // namespace fuzz_support
