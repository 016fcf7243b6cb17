#pragma once
// What the fuzz entries share: a private scratch folder for the files a reader is handed, and
// an address sink that checks what every reader promises about the addresses it hands over.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz_support {

// Writes the input into a file of that name in this process's private scratch folder (0700,
// made on first use under TMPDIR, removed at exit); the file is created anew (0600), never
// through a link. Its path, or "" when it could not be written.
std::string scratch_file(const char *name, const uint8_t *data, size_t size);

// A fresh, empty private folder inside the scratch folder; "" when none could be made.
std::string scratch_folder(const char *name);

// Removes a folder made by scratch_folder and everything in it.
void remove_tree(const std::string &path);

// Prints why and aborts, so libFuzzer keeps the input (and a replay fails loudly).
[[noreturn]] void fail(const char *why, const char *detail = "");

// An email_callback: aborts unless the address is what every reader hands over (NUL-terminated,
// 9 to 40 bytes, one '@', no upper-case letter); counts it in *context (an int) when given.
int check_address(const char *address, void *context);

}  // namespace fuzz_support
