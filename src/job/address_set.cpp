#include "job/address_set.h"

#include <cstring>

#include "engine/address_hash.h"

namespace {

constexpr size_t kSmallestTable = 16;
constexpr size_t kTypicalRecord = 40;  // header and a 24- to 28-byte address, to the next 8 bytes
// Keys land all over the table: once it holds one for every eight of its pages, most pages will
// be touched, and making them all present at once is cheaper than a fault on each.
constexpr size_t kSlotsPerPrefault = 8 * (4096 / 8);  // eight pages of 8-byte slots
// Records arrive far apart in time, too far apart for the processor to see a stream of writes:
// each asks for the memory of the records some fifty on, which then need not wait for it.
constexpr size_t kWriteAhead = 2048;

// Slots needed so that count keys fill at most half of them.
size_t table_size_for(size_t count) {
  size_t slots = kSmallestTable;
  while (slots / 2 < count) slots *= 2;
  return slots;
}

}  // namespace

AddressSet::AddressSet(std::initializer_list<std::pair<std::string_view, bool>> entries) {
  reserve(entries.size());
  for (const auto &[key, keep] : entries) insert(key, keep);
}

uint64_t AddressSet::hash_of(std::string_view key) { return address_hash(key.data(), key.size()); }

void AddressSet::reserve(size_t count) {
  const size_t wanted = table_size_for(count);
  if (wanted > slots_.size()) grow_table(wanted);  // out of memory: the table grows later, as it fills
  // Room for count typical records: the arena then grows without copying itself over and over.
  arena_.reserve(count * kTypicalRecord);
}

size_t AddressSet::find(std::string_view key, uint64_t hash) const {
  if (slots_.empty()) return kAbsent;
  const size_t mask = slots_.size() - 1;
  const auto tag = static_cast<uint32_t>(hash);
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot &slot = slots_[i];
    if (!slot.record) return kAbsent;
    if (slot.tag != tag) continue;
    const size_t offset = (size_t(slot.record) - 1) * kAlign;
    if (length_at(offset) == key.size() && memcmp(arena_.data() + offset + kHeader, key.data(), key.size()) == 0)
      return offset;
  }
}

void AddressSet::place(uint64_t hash, uint32_t record) {
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].record) i = (i + 1) & mask;
  slots_[i] = {static_cast<uint32_t>(hash), record};
}

bool AddressSet::grow_table(size_t slot_count) {
  CBlock<Slot> old;
  if (!old.assign_zeroed(slot_count)) return false;
  old.swap(slots_);
  if (count_ >= slot_count / kSlotsPerPrefault) slots_.prefault_all();
  for (size_t i = 0; i < old.size(); ++i)
    if (old[i].record) place(old[i].tag, old[i].record);
  return true;
}

size_t AddressSet::append(std::string_view key, uint64_t hash, bool keep) {
  const size_t offset = arena_.size();
  const size_t end = (offset + kHeader + key.size() + kAlign - 1) / kAlign * kAlign;
  // A slot names its record with 32 bits; past that (tens of gigabytes of keys) nothing is added.
  if (offset / kAlign + 1 > UINT32_MAX || key.size() > UINT32_MAX || count_ >= UINT32_MAX) return kAbsent;
  if (slots_.size() / 2 < count_ + 1) {
    // A slot keeps the low 32 bits of the hash, which place it again on growth: no bigger table.
    const size_t wanted = table_size_for(count_ + 1);
    if (wanted > size_t(UINT32_MAX) + 1 || !grow_table(wanted)) return kAbsent;
  }
  if (!arena_.resize(end)) return kAbsent;
  if (end + kWriteAhead < arena_.capacity()) __builtin_prefetch(arena_.data() + end + kWriteAhead, 1);
  const auto length = static_cast<uint32_t>(key.size());
  memcpy(arena_.data() + offset, &length, sizeof length);
  const auto ordinal = static_cast<uint32_t>(count_);
  memcpy(arena_.data() + offset + 8, &ordinal, sizeof ordinal);
  set_keep(offset, keep);
  memcpy(arena_.data() + offset + kHeader, key.data(), key.size());
  place(hash, static_cast<uint32_t>(offset / kAlign + 1));
  if (++count_ == slots_.size() / kSlotsPerPrefault) slots_.prefault_all();
  return offset;
}

bool AddressSet::add(std::string_view key, uint64_t hash) {
  const size_t offset = find(key, hash);
  if (offset == kAbsent) return append(key, hash, true) != kAbsent;
  if (keep_at(offset)) return false;
  set_keep(offset, true);
  return true;
}

size_t AddressSet::insert(std::string_view key, bool keep) {
  const uint64_t hash = hash_of(key);
  size_t offset = find(key, hash);
  if (offset == kAbsent) {
    offset = append(key, hash, keep);
    if (offset == kAbsent) return kAbsent;
  } else {
    set_keep(offset, keep);
  }
  return ordinal_at(offset);
}

uint32_t AddressSet::ordinal_at(size_t offset) const {
  uint32_t ordinal = 0;
  memcpy(&ordinal, arena_.data() + offset + 8, sizeof ordinal);
  return ordinal;
}

size_t AddressSet::ordinal_of(std::string_view key, uint64_t hash) const {
  const size_t offset = find(key, hash);
  return offset == kAbsent ? kAbsent : ordinal_at(offset);
}

bool AddressSet::value(std::string_view key) const {
  const size_t offset = find(key, hash_of(key));
  return offset != kAbsent && keep_at(offset);
}

bool AddressSet::holds(std::string_view key, uint64_t hash) const {
  const size_t offset = find(key, hash);
  return offset != kAbsent && keep_at(offset);
}

void AddressSet::prefetch_slot(uint64_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void AddressSet::prefetch_record(uint64_t hash) const {
  if (slots_.empty()) return;
  const Slot &slot = slots_[hash & (slots_.size() - 1)];
  if (slot.record && slot.tag == static_cast<uint32_t>(hash)) {
    const char *record = arena_.data() + (size_t(slot.record) - 1) * kAlign;
    __builtin_prefetch(record);
    __builtin_prefetch(record + kHeader + 40);  // the far end of the longest address the engine hands over
  }
}
