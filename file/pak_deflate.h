// The zlib streams of an archive's entries, made in pieces that can be
// compressed on different threads and still join into one stream.
//
// An entry of up to kBlockSize bytes is one zlib stream (RFC 1950) whose
// deflate data libdeflate makes, in one call. A larger entry is cut into
// blocks of kBlockSize bytes (the last one shorter). Each block is deflated
// on its own, the blocks after the first primed with the last
// kDictionarySize bytes of the block before, so that matches reach back
// across the cut as they would in one stream. Every block but the last
// ends with a sync flush (an empty stored block), which leaves the deflate
// data on a byte boundary; the last ends the deflate stream. The zlib
// header goes before the first block and the Adler-32 of the whole
// contents after the last, combined from the blocks' own values
// (adler32_combine).
//
// Both kinds are libdeflate's, at the libdeflate level that
// libdeflateLevel() gives for the zlib level: about twice as fast as zlib,
// and no larger. The blocks use libdeflate_deflate_compress_block(), which
// our copy of libdeflate adds (third_party/libdeflate/PATCHES.md): it primes
// the matchfinder with the bytes before the block and ends a block that is
// not the last with a sync flush instead of a final block. Levels 0, 8 and
// 9, and entries under 64 bytes, stay zlib's (deflateSetDictionary and
// Z_SYNC_FLUSH for blocks). The zlib header is zlib's for the level asked
// for. Any inflater reads the result as one zlib stream, and its bytes
// depend on the contents and the level alone: never on the thread that
// compressed a block, or on how many there were.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include "file/pak_writer.h"

namespace pak_writer {

// The size of the blocks of a large entry, and so the largest entry that is
// one block. 128 KiB, as pigz: a block takes 3-4 ms to deflate at level 6,
// long enough that handing it to a thread costs little, short enough that a
// thread the system leaves waiting holds the others up only briefly.
constexpr size_t kBlockSize = size_t{128} << 10;
// Deflate looks back at most 32 KiB, so that much of the block before is
// all a block needs.
constexpr size_t kDictionarySize = size_t{32} << 10;

// The blocks of an entry of `size` bytes (at least 1: an empty entry is one
// empty block).
uint64_t blockCount(uint64_t size);

// The two bytes of the zlib header that zlib writes at `level`: a 32 KiB
// window, no dictionary, the level's class in FLEVEL, the check bits.
std::array<unsigned char, 2> zlibHeader(int level);

// The zlib trailer of a stream whose contents have Adler-32 `adler`: the
// value, big-endian.
std::array<unsigned char, 4> zlibTrailer(uint32_t adler);

// Adler-32 of `size` bytes at `data`.
uint32_t adlerOf(const unsigned char* data, size_t size);
// Adler-32 of A followed by B, from the values of A and of B (B has
// `sizeB` bytes, at most kBlockSize).
uint32_t combineAdler(uint32_t adlerA, uint32_t adlerB, size_t sizeB);

// The libdeflate level that compresses entries and blocks for the zlib
// level `level` (0-9): the fastest one that, measured on text and on
// programs in pieces of up to kBlockSize bytes, whole and primed, comes out
// no larger than zlib at `level`, so that a level keeps its meaning; -1
// where zlib itself stays (0, 8 and 9).
int libdeflateLevel(int level);

// What the writer stores in the field of a compressed entry's index record
// that readers give no meaning: which compressor made the stream, at what
// level and whether auto chose it. A stream is a function of the contents
// and of this value alone, so that a rebuild may copy an old entry whose
// value and contents match instead of compressing it again, and get the
// bytes it would have made. The top byte tags the value as this writer's;
// the next two hold a hash of what decides the bytes (this file's layout
// of blocks and levels, zlib's and libdeflate's versions), to be changed
// with anything that changes them; then the choice (1 auto, 2 always)
// and the level.
uint32_t streamSignature(int level, bool chosenByAuto);

// A growable byte buffer that keeps its memory from one use to the next
// (the writer reuses a fixed set of them).
struct ByteBuffer {
  std::unique_ptr<unsigned char[]> data;
  size_t capacity = 0;
  size_t size = 0;
  // Room for `bytes` bytes in all, keeping the `size` bytes held.
  void ensure(size_t bytes);
  void append(const void* bytes, size_t count);
};

// The compressors of one thread at a fixed level: libdeflate's where the
// level has one, else zlib's raw deflate stream, reset for every block
// (zlib's also for entries under 64 bytes). Not shared between threads:
// each compressing thread owns one.
class BlockDeflater {
 public:
  // Throws WriteError when zlib or libdeflate cannot start.
  explicit BlockDeflater(int level);
  ~BlockDeflater();
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // Deflates `size` bytes at `data` as one block, appending the deflate
  // data to `out`: primed with the `dictionarySize` bytes just before
  // `data` (at most kDictionarySize; none for the first block of an
  // entry), ended with a sync flush, or, when `last`, with the end of the
  // deflate stream. Neither the zlib header nor the trailer. Throws
  // WriteError when compressing fails.
  void deflateBlock(const unsigned char* data, size_t dictionarySize, size_t size, bool last, ByteBuffer& out);

  // The whole zlib stream of `size` bytes at `data`, appended to `out`:
  // zlib's header for the level, libdeflate's deflate data at
  // libdeflateLevel(level) (zlib's below 64 bytes and where that is -1), the
  // Adler-32 of the contents. Throws WriteError when compressing fails.
  void appendZlibStream(const unsigned char* data, size_t size, ByteBuffer& out);

  int level() const { return level_; }

 private:
  // libdeflate's raw deflate data of the contents, appended.
  void appendLibdeflate(const unsigned char* data, size_t size, ByteBuffer& out);
  // zlib's, the same, for a block (see deflateBlock).
  void deflateBlockWithZlib(const unsigned char* data, size_t dictionarySize, size_t size, bool last,
                            ByteBuffer& out);

  int level_;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pak_writer
