#pragma once
// Files by UTF-8 path, C streams. Messages about failures go to stderr.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Opens with the C mode string ("rb", "wb", "a", ...); the descriptor is close-on-exec.
FILE *fopen_utf8(const char *path, const char *mode);
// Reads up to size first bytes of a regular file, never waiting on a pipe or device: how many,
// with *whole set when they are all the file holds and *file_size (may be null) the file's size;
// -1 when it cannot be opened or is no regular file.
long read_regular_file_head(const char *path, void *buf, size_t size, bool *whole, int64_t *file_size = nullptr);
// 1 for FF FE, 2 for FE FF, 3 for EF BB BF, else 0 (also when unopenable: message on stderr).
int probe_bom(const char *path);
// Whole UTF-16 file (marked FF FE or FE FF) converted to a new UTF-8 string, or nullptr.
// Files of 2 GiB or more are refused (nullptr).
char *read_utf16_file_as_utf8(const char *path);
// Writes (or appends) bytes; nothing happens when the file cannot be opened.
void write_file_bytes(const char *path, const void *bytes, size_t count, bool append);
// Fills buf with a fresh, unused path in the temporary folder whose name begins "MHC".
// The file is not created; whoever creates it must create it exclusively (create_private_file).
// A buffer too small for the whole path is left empty.
char *temp_file_name(char *buf, size_t size);
// Lower-cased text after the last '.' anywhere in the path, at most size-1 bytes.
char *file_extension(const char *path, char *buf, size_t size);

// Creates a new file only we can read (0600), failing when anything (a link included)
// already has that name. Returns a close-on-exec descriptor, or -1.
int create_private_file(const char *path);
// The same as a read/write stream ("w+b"), or nullptr.
FILE *create_private_stream(const char *path);
// Writes all count bytes to a descriptor, retrying short writes; false on any error.
bool write_all_fd(int fd, const void *data, size_t count);
