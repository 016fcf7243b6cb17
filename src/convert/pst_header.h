#pragma once
// The first bytes of an Outlook data file: what kind it is and how long it says it is, so a file
// cut short is reported as such even where the library reads what is left without complaint.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Bytes of the header read here.
constexpr size_t kPstHeaderSize = 512;

struct PstHeader {
  bool unicode = false;  // the 64-bit format of Outlook 2003 and later (and its 4 KiB-page form)
  uint64_t stated_size = 0;
};

// True for the first bytes of an Outlook data file ("!BDN").
bool looks_like_pst(const unsigned char *head, size_t length);

// Nothing when head is not the header of a format version this reader knows.
std::optional<PstHeader> read_pst_header(std::span<const uint8_t> head);
