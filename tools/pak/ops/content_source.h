// The bytes the launcher delivers for one name, wherever they lie: a loose
// file, an entry stored plainly in an archive, or a compressed entry. Read
// a piece at a time, so that comparing two contents holds two pieces in
// memory, never a whole file (game data holds movies of gigabytes).
//
// An entry is read by EntryContents (entry_contents.h), which accepts what
// the launcher's reader accepts. A compressed entry reads as the launcher
// makes it: its zlib stream inflated into exactly `size` bytes, zero-filled
// when the stream ends early. What the launcher refuses to read fails here
// too: a stream that is corrupt, cut short or inflates to more than `size`
// bytes (the launcher stops with its inflate error), and data that lies
// past the end of the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/pak/host/host.h"
#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/entry_contents.h"

namespace pak_tool {

struct ContentSource {
  enum class Kind { LooseFile, StoredEntry, CompressedEntry };
  Kind kind = Kind::LooseFile;
  std::string path;         // host path of the loose file or of the archive
  uint64_t position = 0;    // entries: where the data begins in the archive
  uint64_t storedSize = 0;  // entries: bytes of the data in the archive
  uint64_t size = 0;        // bytes of the content (a loose file: its size
                            // when the source was made)
};

// Reads one content from its first byte to its end.
class ContentReader {
 public:
  ContentReader();
  ~ContentReader();
  ContentReader(const ContentReader&) = delete;
  ContentReader& operator=(const ContentReader&) = delete;

  // False, with `error` naming the path, when the file cannot be opened or
  // the data does not lie inside it.
  bool open(const ContentSource& source, Message& error);

  // Bytes of the content (a loose file: as it is now).
  uint64_t size() const { return size_; }

  // Up to `capacity` bytes of what is left into `dest`, their count in
  // `*got` (0 only at the end). False with `error` when the data cannot be
  // read or inflated; the reader is then spent.
  bool read(unsigned char* dest, size_t capacity, size_t* got, Message& error);

 private:
  bool readLoose(unsigned char* dest, size_t want, Message& error);
  bool readEntry(unsigned char* dest, size_t want, Message& error);
  // Takes the entry's next piece into piece_ and pieceLeft_ (0: none, the
  // rest reads as zeros or every byte is out). False with `error` when the
  // launcher would refuse the data.
  bool nextPiece(Message& error);

  ContentSource source_;
  pak_host::InputFile file_;
  uint64_t size_ = 0;
  uint64_t delivered_ = 0;  // bytes of the content handed out
  // Entries: the record EntryContents reads, and what it handed out and the
  // caller has not taken yet.
  IndexEntry entry_;
  std::unique_ptr<EntryContents> contents_;
  const unsigned char* piece_ = nullptr;
  size_t pieceLeft_ = 0;
  bool zeros_ = false;     // the stream ended early: zeros from here on
  bool checked_ = false;   // the stream was followed to its end
};

// Whether two contents are byte for byte the same: the sizes first, then
// both read side by side in pieces. Nothing when either cannot be read
// (`error` says why).
std::optional<bool> sameContent(const ContentSource& a, const ContentSource& b, Message& error);

}  // namespace pak_tool
