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

struct Slot {
    uint8_t length = 0;  // 0: empty
    int8_t verdict = 0;
    char bytes[kKeyBytes];
};

// A fixed table of two-way sets, allocated on first use; without memory it remembers nothing.
template <size_t kSlotCount>
class verdict_table {
public:
    void prefetch(uint64_t hash) const {
        if (!slots_) return;
        // A set spans two or three cache lines.
        const char *set = reinterpret_cast<const char *>(&slots_[hash & (kSlotCount - 2)]);
        __builtin_prefetch(set);
        __builtin_prefetch(set + 64);
        __builtin_prefetch(set + 2 * sizeof(Slot) - 1);
    }

    int verdict(const char *candidate, size_t length, uint64_t hash, bool remember_accepted) {
        if (!slots_) {
            if (!allocation_failed_) slots_.reset(new (std::nothrow) Slot[kSlotCount]);
            if (!slots_) {
                allocation_failed_ = true;
                return is_illegal_candidate(candidate, length);
            }
        }
        // Two ways per set, the latest verdict first: a new candidate pushes out the older of the two.
        Slot *set = &slots_[hash & (kSlotCount - 2)];
        if (set[0].length == length && memcmp(set[0].bytes, candidate, kKeyBytes) == 0) return set[0].verdict;
        if (set[1].length == length && memcmp(set[1].bytes, candidate, kKeyBytes) == 0) {
            std::swap(set[0], set[1]);
            return set[0].verdict;
        }
        const int verdict = is_illegal_candidate(candidate, length);
        if (!verdict && !remember_accepted) return verdict;
        set[1] = set[0];
        Slot &slot = set[0];
        slot.length = static_cast<uint8_t>(length);
        slot.verdict = static_cast<int8_t>(verdict);
        memcpy(slot.bytes, candidate, kKeyBytes);
        return verdict;
    }

    void clear() {
        if (slots_)
            for (size_t i = 0; i < kSlotCount; ++i) slots_[i].length = 0;
    }

private:
    std::unique_ptr<Slot[]> slots_;
    bool allocation_failed_ = false;
};

// Every verdict (about 5.5 MiB per thread), for callers that remember nothing themselves; and the
// rejections alone (about 340 KiB, so it stays in the core's own cache), for callers whose
// receiver remembers the addresses it accepted.
thread_local verdict_table<size_t(1) << 17> every_verdict;
thread_local verdict_table<size_t(1) << 10> rejections;

}  // namespace

void prefetch_verdict(uint64_t hash, bool remember_accepted) {
    if (remember_accepted)
        every_verdict.prefetch(hash);
    else
        rejections.prefetch(hash);
}

int filter_verdict_cached(const char *candidate, size_t length) {
    return filter_verdict_cached(candidate, length, address_hash(candidate, length));
}

int filter_verdict_cached(const char *candidate, size_t length, uint64_t hash, bool remember_accepted) {
    if (length < 9 || length > kKeyBytes) return is_illegal_candidate(candidate, length);
    return remember_accepted ? every_verdict.verdict(candidate, length, hash, true)
                             : rejections.verdict(candidate, length, hash, false);
}

void clear_verdict_cache() {
    every_verdict.clear();
    rejections.clear();
}
