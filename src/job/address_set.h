#pragma once
// The addresses of a job or of one file: a hash map from the address bytes (UTF-8, exactly as the
// engine hands them over) to a keep flag, which only drop_embedded_addresses clears. Keys live one
// after another in a byte arena and an open-addressing table of small slots points into it, so a
// lookup allocates nothing, a new key costs one copy of its bytes, and growth never re-reads a key. Enumeration follows the order
// of first insertion.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "util/c_block.h"

class AddressSet {
 public:
  struct Entry {
    std::string_view key;
    bool keep = false;
  };

  class const_iterator {
   public:
    Entry operator*() const { return owner_->entry_at(offset_); }
    const_iterator &operator++() {
      offset_ = owner_->next_record(offset_);
      return *this;
    }
    bool operator==(const const_iterator &other) const { return offset_ == other.offset_; }

   private:
    friend class AddressSet;
    const_iterator(const AddressSet *owner, size_t offset) : owner_(owner), offset_(offset) {}
    const AddressSet *owner_;
    size_t offset_;
  };

  static constexpr size_t kAbsent = SIZE_MAX;

  AddressSet() = default;
  AddressSet(std::initializer_list<std::pair<std::string_view, bool>> entries);

  // Room for count keys without growing the table.
  void reserve(size_t count);
  size_t size() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  // True when every key's keep flag is set.
  bool all_kept() const { return kept_ == count_; }

  // The hash every lookup of key uses (address_hash); the calls below that take it skip hashing.
  static uint64_t hash_of(std::string_view key);

  // Sets the keep flag of key to true; true when key was absent or its flag was false.
  bool add(std::string_view key) { return add(key, hash_of(key)); }
  bool add(std::string_view key, uint64_t hash);
  // True when add(key) would change nothing: key is present with its keep flag set.
  bool holds(std::string_view key, uint64_t hash) const;
  // Sets key's flag to keep, adding key when absent. Its ordinal (kAbsent when it could not be added).
  size_t insert(std::string_view key, bool keep);
  // Keys are numbered 0, 1, 2, ... in the order they were first added: the ordinal of key, or kAbsent.
  size_t ordinal_of(std::string_view key, uint64_t hash) const;
  bool contains(std::string_view key) const { return find(key, hash_of(key)) != kAbsent; }
  // Start loading what a lookup of hash reads: its first slot, and (once that slot is in the
  // cache) the record it names. Change nothing.
  void prefetch_slot(uint64_t hash) const;
  void prefetch_record(uint64_t hash) const;
  // The keep flag; false when key is absent.
  bool value(std::string_view key) const;

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, arena_.size()}; }

 private:
  // Records are aligned to this many bytes, so a slot can address a large arena with 32 bits.
  static constexpr size_t kAlign = 8;
  static constexpr size_t kHeader = 12;  // uint32 length, keep byte, padding, uint32 ordinal
  struct Slot {
    uint32_t tag;     // low half of the key's hash: growth re-places a slot without its key
    uint32_t record;  // record offset / kAlign + 1; 0 = empty (all zero bytes: an empty slot)
  };

  // Record offset of key, or kAbsent.
  size_t find(std::string_view key, uint64_t hash) const;
  // Adds a record for an absent key and returns its offset.
  size_t append(std::string_view key, uint64_t hash, bool keep);
  bool grow_table(size_t slot_count);  // false when out of memory
  void place(uint64_t hash, uint32_t record);

  // Inline: enumerating a set of millions of keys calls them for every key.
  uint32_t length_at(size_t offset) const {
    uint32_t length = 0;
    std::memcpy(&length, arena_.data() + offset, sizeof length);
    return length;
  }
  Entry entry_at(size_t offset) const {
    return {std::string_view(arena_.data() + offset + kHeader, length_at(offset)), keep_at(offset)};
  }
  size_t next_record(size_t offset) const {
    const size_t end = offset + kHeader + length_at(offset);
    return (end + kAlign - 1) / kAlign * kAlign;
  }
  void set_keep(size_t offset, bool keep) {
    char &flag = arena_[offset + 4];
    if (keep != (flag != 0)) kept_ = keep ? kept_ + 1 : kept_ - 1;
    flag = keep ? 1 : 0;
  }
  bool keep_at(size_t offset) const { return arena_[offset + 4] != 0; }
  uint32_t ordinal_at(size_t offset) const;

  CBlock<char> arena_;
  CBlock<Slot> slots_;  // size 0 or a power of two
  size_t count_ = 0;
  size_t kept_ = 0;  // keys whose flag is set
};
