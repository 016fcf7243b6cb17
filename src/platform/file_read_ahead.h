#pragma once
// Reads many small files whole at once. Where the kernel offers io_uring, one submission opens,
// reads and closes a whole row of files: in a tree of small files, the four system calls each
// file costs otherwise (open, fstat, read, close) are most of the job's time. Where it does not
// (another system, a kernel without it, a sandbox that forbids it), nothing is read ahead and
// callers read each file as before.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class FileReadAhead {
 public:
  // Files of fewer than limit bytes are held whole; larger ones are left to the caller.
  explicit FileReadAhead(size_t limit);
  // Files read at once; of a longer list only the first ones are read ahead.
  static constexpr size_t kMaxRow = 64;
  ~FileReadAhead();
  FileReadAhead(const FileReadAhead &) = delete;
  FileReadAhead &operator=(const FileReadAhead &) = delete;

  // Forgets the last row and reads the files at paths (opened as they are, without waiting on
  // a pipe or device). False when nothing could be read ahead this way.
  bool read(std::span<const std::string> paths);
  // All the bytes of the file at path, when the last read() found them all: the file ended
  // within limit bytes, confirmed by a read at its end. Otherwise (not in the row, cannot be
  // opened, empty, larger, not yet in memory, a pipe or folder) false, and the caller reads it
  // itself.
  bool whole(std::string_view path, std::span<const unsigned char> *bytes) const;

 private:
  struct Ring;
  struct File {
    std::string path;
    long size = -1;  // bytes of the file, or -1 when not read whole
  };
  size_t limit_;
  struct BuffersFree {
    size_t bytes;
    void operator()(unsigned char *buffers) const;
  };
  // Room for kMaxRow files, made on first use, as one large block: the files' first pages are
  // then written without a fault each (out of memory: nothing is read ahead).
  std::unique_ptr<unsigned char, BuffersFree> buffers_{nullptr, BuffersFree{kMaxRow * (limit_ + 1)}};
  // Null or not ready: reading ahead is not possible here. After the buffers, so it ends first.
  std::unique_ptr<Ring> ring_;
  std::vector<File> files_;
  mutable size_t next_ = 0;  // where the next lookup starts: files are asked for in order
};
