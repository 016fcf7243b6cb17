#pragma once
// Read-only access to Compound File Binary documents (the container of Outlook .msg files),
// behind our own small interface so the engine does not depend on the library that reads them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace compound {

enum class ElementKind { storage, stream };

// One element of a storage as the document's directory states it.
struct Element {
  std::string name;  // UTF-8
  ElementKind kind;
  uint64_t size;  // stated stream size in bytes; 0 for a storage
};

// True when the file begins with the compound-document signature.
bool is_compound_document(const char *path);

class Stream;

// A storage (folder) inside an open document. Every storage keeps the document open.
class Storage {
 public:
  struct Impl;
  explicit Storage(std::unique_ptr<Impl> impl);
  ~Storage();
  Storage(const Storage &) = delete;
  Storage &operator=(const Storage &) = delete;

  // Root storage of a compound document; nullptr when the file is not one or is too damaged to open.
  static std::unique_ptr<Storage> open_root(const char *path);

  // The storage's elements; an element that cannot be opened is left out.
  std::vector<Element> elements() const;
  // A sub-storage or stream by name, compared without regard to case (the first match wins);
  // nullptr when missing, of the other kind or unreadable.
  std::unique_ptr<Storage> open_storage(const char *name) const;
  std::unique_ptr<Stream> open_stream(const char *name) const;

 private:
  std::unique_ptr<Impl> impl_;
};

class Stream {
 public:
  struct Impl;
  explicit Stream(std::unique_ptr<Impl> impl);
  ~Stream();
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;

  // The stated size in bytes.
  uint64_t size() const;
  // Reads up to count bytes from the current position; returns how many were read
  // (fewer at the end of the stream or where the document is damaged).
  size_t read(void *buffer, size_t count);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace compound
