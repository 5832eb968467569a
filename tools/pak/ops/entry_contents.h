// An entry's contents, piece by piece, in bounded memory: its stored bytes
// are read from the archive in chunks and, for a compressed entry,
// inflated into a piece buffer that is handed out and refilled, however
// large the entry.
//
// A compressed entry is accepted exactly when the launcher's reader
// (OCFile::readCompressed, which inflates into a buffer of the entry's
// size) would accept it and produce its size: one zlib stream with a
// 32 KiB window that ends within packedSize bytes (bytes after its end are
// never looked at), that never inflates to more than size bytes, and that
// inflates to exactly size. Both use zlib's inflate on the same stream,
// the launcher's in one buffer and this one in pieces; a stream's output
// and where it ends do not depend on how the output room is handed out.
//
// States: reading (pieces handed out), done (every byte handed out, the
// stream ended at size bytes), failed (problem() says why; nothing more is
// handed out). The pieces handed out before a failure are not to be
// trusted as the entry's contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/pak/host/host.h"
#include "tools/pak/ops/archive_reader.h"

namespace pak_tool {

class EntryContents {
 public:
  // Pieces are at most this many bytes; the stored bytes are read in
  // chunks of this size.
  static constexpr size_t kPieceSize = size_t{256} << 10;

  // Reads `entry` from `file`, the archive. The entry's record must place
  // its data inside the file (ArchiveReader::dataProblems() empty).
  EntryContents(pak_host::InputFile& file, const IndexEntry& entry);
  // Buffers that one thread keeps from one entry to the next, so that
  // reading many large entries allocates (and maps) them once.
  struct Buffers {
    std::unique_ptr<unsigned char[]> input;
    std::unique_ptr<unsigned char[]> piece;
  };
  // The same, with `buffers`' (made here when empty) instead of its own.
  EntryContents(pak_host::InputFile& file, const IndexEntry& entry, Buffers& buffers);
  ~EntryContents();
  EntryContents(const EntryContents&) = delete;
  EntryContents& operator=(const EntryContents&) = delete;

  // The next piece: `data` and `size` point at up to kPieceSize bytes of
  // the contents, valid until the next call. False when there are no more:
  // all were handed out (problem() empty), or the data is at fault.
  bool next(const unsigned char*& data, size_t& size);

  // Empty, or what is wrong with the entry's data.
  const Message& problem() const { return problem_; }
  // Whether the zlib stream reached its end: a compressed entry whose only
  // fault is that it inflates to fewer bytes than its size (which the
  // launcher opens, zero-filling the rest).
  bool streamEnded() const { return ended_; }

 private:
  bool nextStored(const unsigned char*& data, size_t& size);
  bool nextInflated(const unsigned char*& data, size_t& size);
  // Reads the next chunk of stored bytes into the input buffer.
  bool readChunk(size_t& got);
  bool fail(const std::string& key, std::vector<std::string> args = {});

  struct Inflater;
  pak_host::InputFile& file_;
  const IndexEntry& entry_;
  uint64_t storedRead_ = 0;   // stored bytes read so far
  uint64_t produced_ = 0;     // content bytes handed out so far
  Buffers own_;             // unless the caller lends its own
  unsigned char* input_ = nullptr;  // kPieceSize bytes each
  unsigned char* piece_ = nullptr;
  std::unique_ptr<Inflater> inflater_;
  bool ended_ = false;        // the zlib stream has ended
  Message problem_;
};

// The whole contents of `entry` into `out` (through EntryContents), for
// callers that want them in memory; false with `problem` as above.
bool readWholeContents(pak_host::InputFile& file, const IndexEntry& entry, std::string& out,
                       Message& problem);

}  // namespace pak_tool
