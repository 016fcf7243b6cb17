#pragma once
// The machines on which the diagnostic log is on, by the SHA-256 digest of their
// lower-cased adapter-address text. The shipped list is empty.
#include <string>
#include <vector>

const std::vector<std::string> &debuglog_machine_digests();
// Replaces the list and returns the diagnostic log to its initial, inactive state,
// so a listed machine can be simulated (tests).
void debuglog_reset_for_machines(std::vector<std::string> digests);
