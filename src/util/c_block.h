#pragma once
// A growable array of trivially copyable elements in memory from the C library, or from the
// system's large pages for a block of megabytes. A zeroed block comes fresh from the system,
// whose pages need no clearing: for tables of millions of entries that saves a pass over all of
// memory that std::vector would make. A bigger block's pages are made present ahead of use, many
// in one call, instead of faulting in one by one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "util/memory_pages.h"

template <typename T>
class CBlock {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  CBlock() = default;
  CBlock(const CBlock &other) { *this = other; }
  CBlock(CBlock &&other) noexcept { swap(other); }
  CBlock &operator=(const CBlock &other) {
    if (this != &other && reserve(other.size_)) {
      if (other.size_) std::memcpy(data_, other.data_, other.size_ * sizeof(T));
      size_ = other.size_;
    }
    return *this;
  }
  CBlock &operator=(CBlock &&other) noexcept {
    CBlock taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~CBlock() { release(data_, capacity_); }

  void swap(CBlock &other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(prefaulted_, other.prefaulted_);
  }

  T *data() { return data_; }
  const T *data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T &operator[](size_t i) { return data_[i]; }
  const T &operator[](size_t i) const { return data_[i]; }

  // count zeroed elements in place of the contents; false (contents kept) when out of memory.
  bool assign_zeroed(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) return false;
    const size_t room = room_for(count);
    T *fresh = static_cast<T *>(is_large(room) ? allocate_large_block(room * sizeof(T))
                                               : std::calloc(count ? count : 1, sizeof(T)));
    if (!fresh) return false;
    release(data_, capacity_);
    data_ = fresh;
    size_ = count;
    capacity_ = room;
    prefaulted_ = 0;
    return true;
  }
  // Room for count elements; false when out of memory.
  bool reserve(size_t count) {
    if (count <= capacity_) return true;
    if (count > SIZE_MAX / sizeof(T)) return false;
    const size_t used = size_ * sizeof(T);
    const size_t room = room_for(count);
    T *grown = nullptr;
    if (room * sizeof(T) < kPrefaultFrom) {
      grown = static_cast<T *>(std::realloc(data_, room * sizeof(T)));
      if (!grown) return false;
    } else {
      // A bigger block is copied into fresh pages made present at once, not moved by realloc:
      // realloc remaps its pages, and on a virtual machine every remapped page then costs about
      // 5 us on its first touch, several times what copying it does.
      grown = static_cast<T *>(is_large(room) ? allocate_large_block(room * sizeof(T)) : std::malloc(room * sizeof(T)));
      if (!grown) return false;
      prefault_pages(grown, used);
      if (used) std::memcpy(grown, data_, used);
      release(data_, capacity_);
    }
    data_ = grown;
    capacity_ = room;
    prefaulted_ = std::min(prefaulted_, used);  // what was copied over is present
    return true;
  }
  // Grows (new elements zeroed) or shrinks to count, the room at least doubling; false when out of memory.
  bool resize(size_t count) {
    if (count > capacity_ && !reserve(count > 2 * capacity_ ? count : 2 * capacity_)) return false;
    if (count * sizeof(T) > prefaulted_ && capacity_ * sizeof(T) >= kPrefaultFrom) {
      // Filled from the front: the pages a while ahead as well.
      const size_t end = std::min(capacity_ * sizeof(T), count * sizeof(T) + std::max(kPrefaultFrom / 4, count * sizeof(T) / 4));
      prefault_pages(reinterpret_cast<char *>(data_) + prefaulted_, end - prefaulted_);
      prefaulted_ = end;
    }
    if (count > size_) std::memset(data_ + size_, 0, (count - size_) * sizeof(T));
    size_ = count;
    return true;
  }
  // Makes every page of a large block present at once: for a table touched all over.
  void prefault_all() {
    const size_t bytes = capacity_ * sizeof(T);
    if (bytes < kPrefaultFrom || prefaulted_ >= bytes) return;
    prefault_pages(data_, bytes);
    prefaulted_ = bytes;
  }

 private:
  // Smaller blocks come from the C library's heap, mostly present already; larger ones are
  // mapped afresh.
  static constexpr size_t kPrefaultFrom = size_t{128} << 10;

  static bool is_large(size_t count) { return count * sizeof(T) >= kLargeBlockFrom; }
  // Elements a block asked for with count holds: a large block's pages are used to the end.
  static size_t room_for(size_t count) {
    return is_large(count) ? large_block_size(count * sizeof(T)) / sizeof(T) : count;
  }
  static void release(T *data, size_t capacity) {
    if (is_large(capacity))
      free_large_block(data, capacity * sizeof(T));
    else
      std::free(data);
  }

  T *data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t prefaulted_ = 0;  // bytes from the front known to be present
};
