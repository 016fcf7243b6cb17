#pragma once
// A growable array of trivially copyable elements in memory from the C library. Growth goes
// through realloc, which moves a large block by remapping its pages instead of copying them, and a
// zeroed block comes from calloc, whose fresh pages need no clearing: for tables of millions of
// entries both save a pass over all of memory that std::vector would make.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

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
  ~CBlock() { std::free(data_); }

  void swap(CBlock &other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  T *data() { return data_; }
  const T *data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T &operator[](size_t i) { return data_[i]; }
  const T &operator[](size_t i) const { return data_[i]; }

  // count zeroed elements in place of the contents; false (contents kept) when out of memory.
  bool assign_zeroed(size_t count) {
    T *fresh = static_cast<T *>(std::calloc(count ? count : 1, sizeof(T)));
    if (!fresh) return false;
    std::free(data_);
    data_ = fresh;
    size_ = capacity_ = count;
    return true;
  }
  // Room for count elements; false when out of memory.
  bool reserve(size_t count) {
    if (count <= capacity_) return true;
    if (count > SIZE_MAX / sizeof(T)) return false;
    T *grown = static_cast<T *>(std::realloc(data_, count * sizeof(T)));
    if (!grown) return false;
    data_ = grown;
    capacity_ = count;
    return true;
  }
  // Grows (new elements zeroed) or shrinks to count, the room at least doubling; false when out of memory.
  bool resize(size_t count) {
    if (count > capacity_ && !reserve(count > 2 * capacity_ ? count : 2 * capacity_)) return false;
    if (count > size_) std::memset(data_ + size_, 0, (count - size_) * sizeof(T));
    size_ = count;
    return true;
  }

 private:
  T *data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
