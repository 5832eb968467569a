// Readers of an archive's index: each yields the index's entries one at a
// time, as views of the bytes where they lie, so that the lookup compares
// names without copying them and fills the file's entry record only for the
// entry its scan ends on.
//
// Both readers end the index where the next entry does not lie whole in the
// bytes that are there (the inflated index, or the archive file); the
// lookup counts the entries it takes against the header's entryCount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "file/oc_file.h"
#include "file/pak_format.h"

// One index entry where it lies.
struct IndexEntryView {
  const unsigned char* name = nullptr;    // nameLength bytes, no terminator
  uint32_t nameLength = 0;
  const unsigned char* fields = nullptr;  // the fields after the name, as the version lays them out
};

// Puts `view`, an entry of an index of `version`, into `record`: the name
// up to its first NUL (no buffer for an empty one), the fields as stored;
// those the version lacks are 0 (version-0 entries are always stored
// plainly).
void putIntoRecord(const IndexEntryView& view, uint32_t version, OCPakEntry& record);

// A stop for takeUntil that takes the first entry: next().
inline bool takeAny(const unsigned char*, size_t) { return true; }

// An index held whole in memory (a packed index once inflated: versions 1
// and 2), its entries in the layout of `version`.
class MemoryIndexReader {
 public:
  MemoryIndexReader(const unsigned char* bytes, size_t size, uint32_t version);

  // Moves to the next entry: true when it lies whole in the bytes. False at
  // the end; current() then stays the last entry taken.
  bool next() {
    uint32_t one = 1;
    return takeUntil(one, takeAny);
  }
  // The entry taken last; valid (and its bytes too) once next() has been
  // true, for as long as the bytes given to the constructor.
  const IndexEntryView& current() const { return current_; }

  // Takes entries as next() would, at most `count` (counted down), until
  // `stop(name, nameLength)` is true for one: true then, with that entry
  // current(). False when `count` runs out or the index ends; current() is
  // then the last entry taken. The lookup's scan: its state stays in locals
  // while the entries lie whole in the bytes.
  template <typename Stop>
  bool takeUntil(uint32_t& count, const Stop& stop) {
    const unsigned char* const bytes = bytes_;
    const size_t size = size_;
    const uint32_t fields = fields_;
    size_t at = nextAt_;
    const unsigned char* lastName = nullptr;
    uint32_t lastLength = 0;
    bool found = false;
    while (count > 0 && size - at >= 4) {
      const uint32_t nameLength = pak::getU32(bytes + at);
      if (static_cast<uint64_t>(nameLength) + fields > size - at - 4) break;
      --count;
      lastName = bytes + at + 4;
      lastLength = nameLength;
      at += 4 + static_cast<size_t>(nameLength) + fields;
      if (stop(lastName, static_cast<size_t>(nameLength))) {
        found = true;
        break;
      }
    }
    if (lastName != nullptr) {
      current_.name = lastName;
      current_.nameLength = lastLength;
      current_.fields = lastName + lastLength;
    }
    nextAt_ = at;
    return found;
  }

 private:
  const unsigned char* bytes_;
  size_t size_;
  size_t nextAt_ = 0;  // where the next entry begins
  uint32_t fields_;    // bytes after an entry's name
  IndexEntryView current_;
};

// A plain index (version 0), read from the archive's stream from the file's
// position on, its entries in the layout of `version`. The index ends, at
// the latest, with the file.
//
// The bytes are read through a buffer of kChunk bytes, which grows only for
// an entry that does not fit in it (and only when the file still holds that
// many bytes). Invariants, between calls:
//   - buffer_[0, held_) are the bytes of the file from offset heldFrom_ on;
//     the stream stands right after them: file.position == heldFrom_ + held_.
//   - The current entry lies whole in buffer_[currentAt_, nextAt_), and
//     nextAt_ <= held_. Bytes before currentAt_ are no longer needed.
//   - atEnd_ once a read delivered fewer bytes than it asked for: the held
//     bytes reach the end of the file, and nothing more is read.
// More bytes are read only when the entry at nextAt_ is not whole in the
// held bytes and atEnd_ is false. Before reading, the bytes from currentAt_
// on move to the front of the buffer (the current view moves with them), so
// the current entry stays valid however much is read after it.
//
// Each read ends on a multiple of kStreamBlock in the file: the C stream
// fills its buffer in blocks of that size from such multiples, so a read
// that ends on one goes to the system whole, without a partial block through
// the stream's buffer and a second system call for it.
class PlainIndexReader {
 public:
  static constexpr size_t kChunk = 64 * 1024;
  static constexpr int64_t kStreamBlock = 4096;

  PlainIndexReader(OCFile& file, uint32_t version);
  PlainIndexReader(const PlainIndexReader&) = delete;
  PlainIndexReader& operator=(const PlainIndexReader&) = delete;

  // As MemoryIndexReader::next; an entry is taken only when all its bytes
  // are in the file (takeUntil reads more when it is not whole in the held
  // bytes).
  bool next() {
    uint32_t one = 1;
    return takeUntil(one, takeAny);
  }
  // The entry taken last; valid once next() has been true, until the
  // reader is destroyed.
  const IndexEntryView& current() const { return current_; }

  // As MemoryIndexReader::takeUntil. The entries that lie whole in the held
  // bytes are taken with the position in locals; the reader's members are
  // brought up to date before more is read and before it returns.
  template <typename Stop>
  bool takeUntil(uint32_t& count, const Stop& stop) {
    while (count > 0) {
      const unsigned char* const base = buffer_.get();
      const size_t held = held_;
      const uint32_t fields = fields_;
      size_t at = nextAt_;
      size_t lastAt = 0;
      uint32_t lastLength = 0;
      bool took = false;
      bool found = false;
      while (count > 0 && held - at >= 4) {
        const uint32_t nameLength = pak::getU32(base + at);
        if (held - at - 4 < static_cast<uint64_t>(nameLength) + fields) break;
        --count;
        took = true;
        lastAt = at;
        lastLength = nameLength;
        at += 4 + static_cast<size_t>(nameLength) + fields;
        if (stop(base + lastAt + 4, static_cast<size_t>(nameLength))) {
          found = true;
          break;
        }
      }
      if (took) takeEntryAt(lastAt, lastLength);
      if (found) return true;
      if (count == 0) return false;
      // The next entry is not whole in the held bytes.
      if (!nextAfterReading()) return false;
      --count;
      if (stop(current_.name, static_cast<size_t>(current_.nameLength))) return true;
    }
    return false;
  }

 private:
  // next() when the entry at nextAt_ is not whole in the held bytes.
  bool nextAfterReading();
  // The bytes the entry at nextAt_ takes, when enough of it is held to know
  // (its name length); otherwise 0.
  uint64_t nextEntrySize() const;
  // Makes room for `needed` bytes from nextAt_ on (moving the current entry
  // to the front, growing the buffer when the file can still hold them) and
  // reads more. False when no more bytes can come.
  bool readMore(uint64_t needed);
  void takeEntryAt(size_t at, uint32_t nameLength) {
    currentAt_ = at;
    current_.name = buffer_.get() + at + 4;
    current_.nameLength = nameLength;
    current_.fields = current_.name + nameLength;
    nextAt_ = at + 4 + static_cast<size_t>(nameLength) + fields_;
  }

  OCFile& file_;
  uint32_t fields_;
  std::unique_ptr<unsigned char[]> buffer_;
  size_t capacity_ = 0;
  size_t held_ = 0;
  int64_t heldFrom_;
  size_t currentAt_ = 0;
  size_t nextAt_ = 0;
  bool atEnd_ = false;
  IndexEntryView current_;
};
