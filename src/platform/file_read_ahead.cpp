#include "file_read_ahead.h"

#include <algorithm>
#include <cerrno>

#include "util/memory_pages.h"

#ifdef CORVANE_IO_URING
#include <fcntl.h>
#include <liburing.h>
#include <sys/uio.h>

#include <mutex>

namespace {

// Four requests a file: open, read, read at the end, close.
constexpr unsigned kRow = FileReadAhead::kMaxRow;
constexpr unsigned kRequestsPerFile = 4;

// Rings are made and ended one at a time. The kernel may give a new ring the very memory of
// one just ended (of another job running in the same process); liburing maps and unmaps it
// with system calls of its own, which a thread checker cannot see, so without an order here it
// would take the old ring's last writes and the new ring's first for a race.
std::mutex ring_turns;

}  // namespace

struct FileReadAhead::Ring {
  io_uring ring{};
  bool made = false;
  bool ready = false;  // made, and not given up on

  Ring() {
    const std::lock_guard<std::mutex> turn(ring_turns);
    io_uring_params params{};
    if (io_uring_queue_init_params(kRow * kRequestsPerFile, &ring, &params) != 0) return;
    // Both reads go on from the file's own position (a second read must start where the first
    // ended), which kernels before 5.6 do not offer.
    std::vector<int> empty(kRow, -1);
    if (!(params.features & IORING_FEAT_RW_CUR_POS) || io_uring_register_files(&ring, empty.data(), kRow) != 0) {
      io_uring_queue_exit(&ring);
      return;
    }
    made = ready = true;
  }
  ~Ring() {
    const std::lock_guard<std::mutex> turn(ring_turns);
    if (made) io_uring_queue_exit(&ring);
  }

  // Reads count files (at most kRow) into buffers of limit + 1 bytes; sizes[i] becomes the
  // size of a file read whole, else -1. False when the kernel refused the requests.
  bool read_row(const std::string *paths, size_t count, unsigned char *buffers, size_t limit, long *sizes) {
    // Requests in flight point into paths and buffers: every answer is taken before returning.
    std::vector<int> first(count, -1), last(count, -1), opened(count, 0);
    for (size_t i = 0; i < count; ++i) {
      unsigned char *buffer = buffers + i * (limit + 1);
      const auto slot = static_cast<unsigned>(i);
      io_uring_sqe *sqe = io_uring_get_sqe(&ring);
      // As the file would be opened one at a time: never waiting on a pipe or device. A
      // direct descriptor is in no descriptor table, so no program we start inherits it.
      io_uring_prep_openat_direct(sqe, AT_FDCWD, paths[i].c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, slot);
      sqe->flags |= IOSQE_IO_LINK;  // not opened: nothing after it runs
      sqe->user_data = i * kRequestsPerFile;
      // Hard links from here on: a short read (the file's end) must not cancel what follows,
      // above all not the close. Neither read waits: io_uring would wait on a pipe put in a
      // file's place despite O_NONBLOCK, and a file not yet in memory is better read by the
      // caller than by a kernel thread. Either is left to the caller.
      sqe = io_uring_get_sqe(&ring);
      io_uring_prep_read(sqe, static_cast<int>(slot), buffer, static_cast<unsigned>(limit), uint64_t(-1));
      sqe->rw_flags = RWF_NOWAIT;
      sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
      sqe->user_data = i * kRequestsPerFile + 1;
      // Nothing more at the position the first read ended: the file ends there. A short read
      // alone does not say that on every file system.
      sqe = io_uring_get_sqe(&ring);
      io_uring_prep_read(sqe, static_cast<int>(slot), buffer + limit, 1, uint64_t(-1));
      sqe->rw_flags = RWF_NOWAIT;
      sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
      sqe->user_data = i * kRequestsPerFile + 2;
      sqe = io_uring_get_sqe(&ring);
      io_uring_prep_close_direct(sqe, slot);
      sqe->user_data = i * kRequestsPerFile + 3;
    }
    const unsigned expected = static_cast<unsigned>(count) * kRequestsPerFile;
    int submitted = io_uring_submit(&ring);
    while (submitted == -EINTR) submitted = io_uring_submit(&ring);
    if (submitted < 0) {
      ready = false;  // the requests stay queued in a ring that is not used again
      return false;
    }
    for (unsigned taken = 0; taken < static_cast<unsigned>(submitted); ++taken) {
      io_uring_cqe *cqe = nullptr;
      int waited = io_uring_wait_cqe(&ring, &cqe);
      while (waited == -EINTR) waited = io_uring_wait_cqe(&ring, &cqe);
      if (waited != 0) {
        // Requests may still be running: this ring is not used again, and its buffers stay
        // as they are until the end.
        ready = false;
        return false;
      }
      const size_t file = cqe->user_data / kRequestsPerFile;
      const auto request = static_cast<unsigned>(cqe->user_data % kRequestsPerFile);
      if (request == 0) opened[file] = cqe->res >= 0;
      if (request == 1) first[file] = cqe->res;
      if (request == 2) last[file] = cqe->res;
      io_uring_cqe_seen(&ring, cqe);
    }
    if (static_cast<unsigned>(submitted) != expected) {
      ready = false;
      return false;
    }
    // Nothing read at all is left to the caller: an empty file, but also a pipe without writer,
    // which the caller's own look at the file's type refuses.
    for (size_t i = 0; i < count; ++i)
      sizes[i] = opened[i] && first[i] > 0 && size_t(first[i]) < limit && last[i] == 0 ? first[i] : -1;
    return true;
  }
};

#else

struct FileReadAhead::Ring {
  bool made = false;
  bool ready = false;
  bool read_row(const std::string *, size_t, unsigned char *, size_t, long *) { return false; }
};

#endif

FileReadAhead::FileReadAhead(size_t limit) : limit_(limit), ring_(std::make_unique<Ring>()) {
  if (!ring_->made) ring_.reset();
}

FileReadAhead::~FileReadAhead() = default;

void FileReadAhead::BuffersFree::operator()(unsigned char *buffers) const { free_large_block(buffers, bytes); }

bool FileReadAhead::read(std::span<const std::string> paths) {
  files_.clear();
  next_ = 0;
  if (!ring_ || !ring_->ready || paths.empty()) return false;
  const size_t row = std::min(paths.size(), kMaxRow);
  if (!buffers_) buffers_.reset(static_cast<unsigned char *>(allocate_large_block(kMaxRow * (limit_ + 1))));
  if (!buffers_) return false;
  std::vector<long> sizes(row, -1);
  if (!ring_->read_row(paths.data(), row, buffers_.get(), limit_, sizes.data())) return false;
  files_.reserve(row);
  for (size_t i = 0; i < row; ++i) files_.push_back({paths[i], sizes[i]});
  return true;
}

bool FileReadAhead::whole(std::string_view path, std::span<const unsigned char> *bytes) const {
  for (size_t tried = 0; tried < files_.size(); ++tried) {
    const size_t i = (next_ + tried) % files_.size();
    if (files_[i].path != path) continue;
    next_ = i + 1;
    if (files_[i].size < 0) return false;
    *bytes = {buffers_.get() + i * (limit_ + 1), size_t(files_[i].size)};
    return true;
  }
  return false;
}
