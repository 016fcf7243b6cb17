#pragma once
// Read-only access to Compound File Binary documents (the container of Outlook .msg files),
// behind our own small interface.
//
// Every cost is linear: opening reads the allocation tables and the directory once; a storage
// lists its elements by one walk of its part of the directory tree (no recursion, whatever the
// tree's shape); an element is opened by its listing in constant time, by name through a table
// built once per storage. Damaged documents give what can be read: a chain that loops or leaves
// the file ends the stream there, directory links that loop or are shared are followed once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace compound {

enum class ElementKind { storage, stream };

// One element of a storage as the document's directory states it.
struct Element {
  std::string name;  // UTF-8
  ElementKind kind;
  uint64_t size;  // stated stream size in bytes; 0 for a storage
  uint32_t entry = 0;  // its directory entry, for opening it without a lookup by name
};

// True when the file begins with the compound-document signature.
bool is_compound_document(const char *path);

class Document;
class Stream;

// A storage (folder) inside an open document. Every storage keeps the document open.
class Storage {
 public:
  Storage(std::shared_ptr<Document> document, uint32_t entry);
  ~Storage();
  Storage(const Storage &) = delete;
  Storage &operator=(const Storage &) = delete;

  // Root storage of a compound document; nullptr when the file is not one or is too damaged to open.
  static std::unique_ptr<Storage> open_root(const char *path);

  // How many elements the storage holds.
  size_t element_count() const;
  // Its first `most` elements (all of them by default), in the order of the directory tree.
  std::vector<Element> elements(size_t most = SIZE_MAX) const;
  // An element of this storage's listing; nullptr when it is of the other kind.
  std::unique_ptr<Storage> open_storage(const Element &element) const;
  std::unique_ptr<Stream> open_stream(const Element &element) const;
  // A sub-storage or stream by name, compared without regard to case (the first match wins);
  // nullptr when missing, of the other kind or unreadable.
  std::unique_ptr<Storage> open_storage(const char *name) const;
  std::unique_ptr<Stream> open_stream(const char *name) const;

 private:
  // The entry of the element with that name, or kNoEntry.
  uint32_t find(const char *name) const;

  std::shared_ptr<Document> document_;
  // The storage's elements (their directory entries), kept by the document.
  const std::vector<uint32_t> &children_;
  // Folded name -> entry, made on the first lookup by name.
  mutable std::unordered_map<std::string, uint32_t> by_name_;
};

class Stream {
 public:
  Stream(std::shared_ptr<Document> document, uint32_t entry);
  ~Stream();
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;

  // The stated size in bytes.
  uint64_t size() const;
  // Reads up to count bytes from the current position; returns how many were read
  // (fewer at the end of the stream or where the document is damaged).
  size_t read(void *buffer, size_t count);

 private:
  std::shared_ptr<Document> document_;
  uint64_t stated_size_;
  uint64_t readable_size_;
  bool in_mini_stream_;
  std::vector<uint32_t> sectors_;
  uint64_t position_ = 0;
};

}  // namespace compound
