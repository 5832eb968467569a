// EntryStream: the bytes of one file or archive entry read piece by piece
// from a C stream, in memory that does not grow with the entry.
//
// It reads `size` bytes of content that begin at byte `start` of the
// stream: a loose file (start 0), an entry stored plainly, or an entry
// stored as one zlib stream of `packedSize` bytes that inflates to `size`.
// The file is read with platform::readAt at the offsets wanted, never
// through the stream's own buffer: the stream may come from anywhere (the
// lookup's, already read from) and is kept only to be closed.
//
// One buffer of kChunk bytes (fewer when the entry's stored bytes are
// fewer). A stored entry's requests of that many bytes or more are read
// straight into the caller's memory; smaller ones are served from the
// buffer, which holds the buffer's size of content from where a request
// last missed it (so many small reads cost one system call per
// kChunk, and any seek is free). A compressed entry's stored bytes are
// read into the buffer kChunk at a time and inflated straight into the
// caller's memory; the inflater keeps zlib's 32 KiB window. Moving forward
// inflates and drops the bytes passed over; moving back restarts the
// inflation from the entry's first byte, so a backward seek costs as much
// as reading from the start to the new position.
//
// A compressed entry gives what OCFile::readCompressed gives the launcher
// for it: a stream that ends before `size` bytes is followed by zeros up to
// `size`; a stream that fails to inflate, or that would give more than
// `size` bytes, is a fault. The fault is found when the reading reaches it
// (not at construction: that would mean inflating the whole entry).
//
// Not thread-safe: one object is used by one thread at a time. Never
// throws except std::bad_alloc from the constructor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class EntryStream {
 public:
  static constexpr uint32_t kChunk = 64 * 1024;

  // Takes ownership of `stream` (closed by the destructor). `packedSize`
  // counts only when `compressed`.
  EntryStream(FILE* stream, uint64_t start, uint64_t size, bool compressed, uint32_t packedSize);
  ~EntryStream();
  EntryStream(const EntryStream&) = delete;
  EntryStream& operator=(const EntryStream&) = delete;

  uint64_t size() const { return size_; }
  uint64_t position() const { return position_; }
  bool compressed() const { return compressed_; }

  // Copies up to `count` bytes from the position into `dest` and advances
  // by what was delivered. Fewer than `count` only at the end of the
  // content or at a fault (problem() then says which; the bytes delivered
  // before the fault in this call are returned).
  size_t read(void* dest, size_t count);

  // Moves to `position` (0 to size()). False when beyond the size or when
  // reaching it from the current place met a fault (problem()).
  bool seek(uint64_t position);

  // Empty, or why the last read or seek stopped short.
  const std::string& problem() const { return problem_; }

 private:
  size_t readStored(unsigned char* dest, size_t count);
  size_t copyBuffered(unsigned char* dest, size_t count);
  size_t readInflated(unsigned char* dest, size_t count);
  void refillInput();
  bool restartInflation();
  bool skipInflated(uint64_t count);
  bool fail(const char* why);

  struct Inflater;
  FILE* stream_;
  uint64_t start_;
  uint64_t size_;
  bool compressed_;
  uint32_t packedSize_;
  uint64_t position_ = 0;
  size_t capacity_;  // of buffer_: kChunk, or less for a smaller entry
  // capacity_ bytes: a stored entry's content from bufferFrom_ on, bufferFill_
  // of them valid; a compressed entry's input.
  std::unique_ptr<unsigned char[]> buffer_;
  uint64_t bufferFrom_ = 0;
  size_t bufferFill_ = 0;
  std::unique_ptr<Inflater> inflater_;
  std::string problem_;
};
