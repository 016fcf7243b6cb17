#pragma once
// Short words of the letters a to z, each packed into one number (five bits a letter, 'a' as 1, so
// words of different lengths differ and 0 is no word), and a fixed open-addressing set of them: a
// lookup is one probe, mostly, where trying words one by one or walking a letter tree costs a
// comparison or a cache miss per letter.
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kLongestLetterKey = 12;  // 60 bits

// The key of text[0, length); 0 when it is empty, longer than 12 letters or holds another byte.
// fold_case: 'A' to 'Z' count as 'a' to 'z'.
inline uint64_t letter_key(const char *text, size_t length, bool fold_case) {
    if (length == 0 || length > kLongestLetterKey) return 0;
    uint64_t key = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (fold_case) c |= 0x20;
        if (c < 'a' || c > 'z') return 0;
        key = key << 5 | static_cast<uint64_t>(c - 'a' + 1);
    }
    return key;
}

// At most kSlots / 2 keys, so that every probe ends soon at an empty slot.
template <size_t kSlots>
class letter_key_set {
public:
    // False (nothing added) for key 0 or when the set is full.
    bool insert(uint64_t key) {
        if (key == 0) return false;
        size_t i = slot_of(key);
        for (; slots_[i] != 0; i = (i + 1) % kSlots)
            if (slots_[i] == key) return true;
        if (used_ >= kSlots / 2) return false;
        slots_[i] = key;
        ++used_;
        return true;
    }
    bool contains(uint64_t key) const {
        if (key == 0) return false;
        for (size_t i = slot_of(key);; i = (i + 1) % kSlots) {
            if (slots_[i] == key) return true;
            if (slots_[i] == 0) return false;
        }
    }
    void clear() {
        slots_.fill(0);
        used_ = 0;
    }

private:
    static size_t slot_of(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 40) % kSlots; }
    std::array<uint64_t, kSlots> slots_{};
    size_t used_ = 0;
};
