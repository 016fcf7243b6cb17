#pragma once
// How many bytes unpacking and decompression may still write during the current job.
// Every converter that writes unpacked or decompressed data takes from it before writing;
// when it runs out, the output is cut there and the job reports what was cut.
#include <cstdint>

// Sets the budget for a new job and clears the exhausted mark.
void unpack_budget_reset(int64_t bytes);
// Takes count bytes; false (and nothing taken) when fewer remain: the caller stops writing.
bool unpack_budget_take(int64_t count);
int64_t unpack_budget_remaining();
// True once any take was refused since the last reset.
bool unpack_budget_exhausted();
// The smaller of 8 GiB and what leaves 10% of the disk that holds folder free.
int64_t default_unpack_budget(const char *folder);
