#include "engine/verdict_cache.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "engine/address_filter.h"
#include "engine/address_hash.h"

namespace {

constexpr size_t kKeyBytes = 40;  // the longest candidate the matcher hands over
constexpr size_t kSlotCount = size_t(1) << 17;

struct Slot {
    uint8_t length = 0;  // 0: empty
    int8_t verdict = 0;
    char bytes[kKeyBytes];
};

thread_local std::unique_ptr<Slot[]> slots;
thread_local bool allocation_failed = false;

}  // namespace

void prefetch_verdict(uint64_t hash) {
    if (!slots) return;
    // A set spans two or three cache lines.
    const char *set = reinterpret_cast<const char *>(&slots[hash & (kSlotCount - 2)]);
    __builtin_prefetch(set);
    __builtin_prefetch(set + 64);
    __builtin_prefetch(set + 2 * sizeof(Slot) - 1);
}

int filter_verdict_cached(const char *candidate, size_t length) {
    if (length < 9 || length > kKeyBytes) return is_illegal_email_lowercased(candidate);
    return filter_verdict_cached(candidate, length, address_hash(candidate, length));
}

int filter_verdict_cached(const char *candidate, size_t length, uint64_t hash) {
    if (length < 9 || length > kKeyBytes) return is_illegal_email_lowercased(candidate);
    if (!slots) {
        if (!allocation_failed) slots.reset(new (std::nothrow) Slot[kSlotCount]);
        if (!slots) {
            allocation_failed = true;
            return is_illegal_email_lowercased(candidate);
        }
    }
    // Two ways per set, the latest verdict first: a new candidate pushes out the older of the two.
    Slot *set = &slots[hash & (kSlotCount - 2)];
    if (set[0].length == length && memcmp(set[0].bytes, candidate, kKeyBytes) == 0) return set[0].verdict;
    if (set[1].length == length && memcmp(set[1].bytes, candidate, kKeyBytes) == 0) {
        std::swap(set[0], set[1]);
        return set[0].verdict;
    }
    const int verdict = is_illegal_email_lowercased(candidate);
    set[1] = set[0];
    Slot &slot = set[0];
    slot.length = static_cast<uint8_t>(length);
    slot.verdict = static_cast<int8_t>(verdict);
    memcpy(slot.bytes, candidate, kKeyBytes);
    return verdict;
}
