// EntryStream: the bytes of one file or archive entry read piece by piece
// from a source of positioned reads, in memory that does not grow with the
// entry.
//
// It reads `size` bytes of content that begin at byte `start` of the
// stream: a loose file (start 0), an entry stored plainly, or an entry
// stored as one zlib stream of `packedSize` bytes that inflates to `size`.
// The file is read through an EntrySource at the offsets wanted; the source
// may be shared by many streams (one held archive serves every entry open
// in it) and is released with the last of them.
//
// One buffer of kChunk bytes (fewer when the entry's stored bytes are
// fewer). A stored entry's requests of that many bytes or more are read
// straight into the caller's memory; smaller ones are served from the
// buffer, which holds the buffer's size of content from where a request
// last missed it (so many small reads cost one system call per kChunk, and
// any seek is free). A compressed entry's stored bytes are read into the
// buffer kChunk at a time; requests of kInflateAhead bytes or more are
// inflated straight into the caller's memory, smaller ones are served from
// kInflateAhead bytes inflated ahead (zlib's fast path needs room, and
// every call copies its output into the window and reaches back into it
// for matches: the fewer and larger the calls, the less that costs). The
// inflater keeps zlib's 32 KiB window. A seek costs nothing by itself: the
// next read moves the inflater there, forward from where it stands, or
// from the entry's seek point nearest before the position (seek_points.h;
// raw inflation from a saved window), or from the entry's first byte when
// there is none; the bytes passed over are inflated and dropped. The
// stream's check value (Adler-32) is verified at its end either way (a
// seek point keeps the check of the bytes before it).
//
// A compressed entry gives what OCFile::readCompressed gives the launcher
// for it: a stream that ends before `size` bytes is followed by zeros up to
// `size`; a stream that fails to inflate, or that would give more than
// `size` bytes, is a fault. The fault is found when the reading reaches it
// (not at construction: that would mean inflating the whole entry; nor
// when inflating ahead meets it: the bytes before it are given first). A
// fault that shows only at the end (the stream does not end with the
// entry) fails the read that would give the entry's last byte: it gives
// nothing.
//
// Not thread-safe: one object is used by one thread at a time. Never
// throws except std::bad_alloc from the constructor and from the first
// read, which allocates the buffers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "file/seek_points.h"

// Positioned reads of one file, safe to call from several threads at once.
class EntrySource {
 public:
  virtual ~EntrySource() = default;
  // Up to `count` bytes from byte `offset` into `dest`: fewer at the end of
  // the file, or at a fault, which `*fault` then names (it stays null when
  // the file merely ends).
  virtual size_t readAt(uint64_t offset, void* dest, size_t count, const char** fault) = 0;
};

class EntryStream {
 public:
  static constexpr uint32_t kChunk = 64 * 1024;
  // A compressed entry's requests smaller than this are served from bytes
  // inflated this many at a time.
  static constexpr uint32_t kInflateAhead = 64 * 1024;

  // Shares `source`. `packedSize` counts only when `compressed`.
  // `points`: the entry's seek points, shared by every stream of the
  // entry (seek_points.h); null for none.
  EntryStream(std::shared_ptr<EntrySource> source, uint64_t start, uint64_t size, bool compressed,
              uint32_t packedSize, std::shared_ptr<SeekPoints> points = nullptr);
  ~EntryStream();
  EntryStream(const EntryStream&) = delete;
  EntryStream& operator=(const EntryStream&) = delete;

  uint64_t size() const { return size_; }
  uint64_t position() const { return position_; }
  bool compressed() const { return compressed_; }
  // Bytes this stream has inflated so far, those passed over included.
  uint64_t inflated() const { return inflated_; }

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

  // The kind of that problem: none; the data ends early (the archive is
  // cut); the compressed data is damaged; it inflates to more than the
  // entry's size; the source named a fault of its own (problem() is its
  // text); the position asked for lies beyond the end.
  enum class Fault { none, truncated, damaged, tooLong, source, beyondEnd };
  Fault fault() const { return fault_; }
  // For Fault::source: the source's own fault, as it gave it.
  const char* sourceFault() const { return sourceFault_; }

 private:
  size_t readStored(unsigned char* dest, size_t count);
  size_t readInflated(unsigned char* dest, size_t count);
  // Inflates up to `count` bytes into `dest` from where the inflater
  // stands (inflaterAt_, which moves with them), noting seek points.
  size_t inflateInto(unsigned char* dest, size_t count, const char** fault, const char** endFault);
  void refillInput();
  bool restartInflation();
  bool restoreAt(const SeekPoints::Point& point);
  bool resumeInflation(uint64_t from);
  bool reposition(uint64_t target);
  const char* rawEndFault();
  void notePoint();
  bool fail(const char* why);

  size_t readSource(uint64_t offset, void* dest, size_t count);

  struct Inflater;
  std::shared_ptr<EntrySource> source_;
  std::shared_ptr<SeekPoints> points_;
  // A fault the source named (not the mere end of the file): every later
  // shortfall is put down to it.
  const char* sourceFault_ = nullptr;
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
  // The inflated position the inflater stands at (its next byte). With no
  // seek pending it is position_ + aheadLeft_.
  uint64_t inflaterAt_ = 0;
  uint64_t inflated_ = 0;
  // A seek moved position_ away from the staged bytes: the next read puts
  // the inflater there first.
  bool pending_ = false;
  // A compressed entry's staged bytes: inflated, not yet given. While the
  // inflater runs, it stands at position_ + aheadLeft_. aheadFault_: the
  // fault that stopped the staging, found after the staged bytes;
  // endFault_: the stream does not end with the entry, found by the read
  // that would give the entry's last byte.
  std::unique_ptr<unsigned char[]> ahead_;
  size_t aheadCapacity_;
  size_t aheadAt_ = 0;
  size_t aheadLeft_ = 0;
  const char* aheadFault_ = nullptr;
  const char* endFault_ = nullptr;
  std::string problem_;
  Fault fault_ = Fault::none;
};
