#pragma once
// Where given bytes stand in a block of 64: out[k] gets bit i set when block[i] == bytes[k]. Uses
// the widest vector instructions the processor has, so a short text is searched for many bytes at
// once instead of one position at a time.
#include <cstddef>
#include <cstdint>

void byte_positions(const char *block, const char *bytes, size_t count, uint64_t *out);
