#include "file/pak_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>

namespace pak_writer {

namespace {

// zlib's own choices for everything but the level: a 32 KiB window (15
// bits) and its default memory level. Negative window bits: raw deflate
// data, the header and trailer being written here.
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;

// A sync flush ends a block with an empty stored block: 3 bits, up to 7
// bits to the byte boundary, 4 bytes of lengths.
constexpr size_t kSyncFlushBytes = 6;

// zlib level -> libdeflate level: the fastest libdeflate level whose
// output, on 1.4 MB of C++ source and 11 MB of programs cut into 128 KiB
// pieces, is no larger than zlib's at the level (sizes relative to zlib's,
// text / programs, and time, for pieces compressed whole), and that stays
// no larger on the writer's tests' repetitive text:
//   1 -> 1 (0.909 / 0.976, 0.5x)   2 -> 1 (0.956 / 0.999)
//   3 -> 2 (0.955 / 0.978)          4 -> 3 (0.996 / 0.995)
//   5 -> 6 (0.985 / 0.983, 0.5-0.7x)
//   6 -> 7 (0.995 / 0.989, 0.45-0.63x)
//   7 -> 7 (0.997 / 0.992, 0.35-0.5x)
// libdeflate's own 6 is 1.0006x zlib's 6 on the text, a hair larger, and
// its 5 1% larger than zlib's 5 on repetitive text. At 8 and 9 zlib's long
// searches find repeats that libdeflate's 8 and 9 miss (10% larger on
// repetitive text) and its 10 costs twice zlib's time: those levels, and
// 0 (stored blocks either way), stay zlib's (-1). The blocks of large
// entries, primed with the 32 KiB before, keep the map: against zlib's
// primed blocks on 2.4 MB of C++ and 12 MB of programs in 128 KiB blocks,
//   1 -> 1 (0.906 / 0.972, 0.5x)   2 -> 1 (0.957 / 0.997)
//   3 -> 2 (0.960 / 0.979)          4 -> 3 (0.994 / 0.993)
//   5 -> 6 (0.985 / 0.981, 0.5-0.6x)
//   6 -> 7 (0.995 / 0.988, 0.4-0.55x)
//   7 -> 7 (0.998 / 0.991, 0.3-0.45x)
// (libdeflate's 6 again a hair larger than zlib's 6 on the C++, 1.003).
constexpr int kLibdeflateLevels[10] = {-1, 1, 1, 2, 3, 6, 7, 7, -1, -1};

// libdeflate stores inputs of up to 55 - 4 x level bytes as they are,
// where zlib still finds a repeat or two; at level 0 both store. Below
// this size zlib compresses the entry whole. (Blocks are never stored so:
// libdeflate_deflate_compress_block() compresses whatever its size.)
constexpr size_t kSmallestForLibdeflate = 64;

// libdeflate_deflate_compress_block() needs this much beyond
// libdeflate_deflate_compress_bound() for the sync flush.
constexpr size_t kBlockBoundExtra = 5;

}  // namespace

struct BlockDeflater::State {
  z_stream stream{};
  libdeflate_compressor* libdeflate = nullptr;  // null where zlib stays
};

int libdeflateLevel(int level) { return kLibdeflateLevels[level < 0 ? 0 : level > 9 ? 9 : level]; }

uint64_t blockCount(uint64_t size) { return size == 0 ? 1 : (size + kBlockSize - 1) / kBlockSize; }

std::array<unsigned char, 2> zlibHeader(int level) {
  // zlib's FLEVEL: 0 for levels 0 and 1, 1 for 2-5, 2 for 6, 3 for 7-9.
  const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  const unsigned method = 0x78;  // deflate (8) with a 32 KiB window (7)
  unsigned header = method << 8 | levelClass << 6;
  header += 31 - header % 31;  // FCHECK: the 16-bit value is a multiple of 31
  return {static_cast<unsigned char>(header >> 8), static_cast<unsigned char>(header)};
}

std::array<unsigned char, 4> zlibTrailer(uint32_t adler) {
  return {static_cast<unsigned char>(adler >> 24), static_cast<unsigned char>(adler >> 16),
          static_cast<unsigned char>(adler >> 8), static_cast<unsigned char>(adler)};
}

uint32_t adlerOf(const unsigned char* data, size_t size) {
  // libdeflate's Adler-32 is the same function, with vector code.
  return libdeflate_adler32(1, data, size);
}

uint32_t combineAdler(uint32_t adlerA, uint32_t adlerB, size_t sizeB) {
  // z_off_t may be a 32-bit long (Windows); B is one block, far below that.
  return static_cast<uint32_t>(adler32_combine(adlerA, adlerB, static_cast<z_off_t>(sizeB)));
}

void ByteBuffer::ensure(size_t bytes) {
  if (bytes <= capacity) return;
  std::unique_ptr<unsigned char[]> larger(new unsigned char[bytes]);
  if (size > 0) std::memcpy(larger.get(), data.get(), size);
  data.swap(larger);
  capacity = bytes;
}

void ByteBuffer::append(const void* bytes, size_t count) {
  ensure(size + count);
  if (count > 0) std::memcpy(data.get() + size, bytes, count);
  size += count;
}

BlockDeflater::BlockDeflater(int level) : level_(level), state_(new State) {
  if (deflateInit2(&state_->stream, level, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw WriteError(WriteFailure::ZlibCannotStart);
  }
  if (libdeflateLevel(level) < 0) return;
  state_->libdeflate = libdeflate_alloc_compressor(libdeflateLevel(level));
  if (state_->libdeflate == nullptr) {
    deflateEnd(&state_->stream);
    throw WriteError(WriteFailure::ZlibCannotStart);
  }
}

BlockDeflater::~BlockDeflater() {
  libdeflate_free_compressor(state_->libdeflate);
  deflateEnd(&state_->stream);
}

void BlockDeflater::deflateBlock(const unsigned char* data, size_t dictionarySize, size_t size, bool last,
                                 ByteBuffer& out) {
  if (state_->libdeflate == nullptr) {
    deflateBlockWithZlib(data, dictionarySize, size, last, out);
    return;
  }
  const size_t bound = libdeflate_deflate_compress_bound(state_->libdeflate, size) + kBlockBoundExtra;
  out.ensure(out.size + bound);
  const size_t made = libdeflate_deflate_compress_block(state_->libdeflate, data, size, dictionarySize, last ? 1 : 0,
                                                        out.data.get() + out.size, bound);
  if (made == 0) throw WriteError(WriteFailure::ZlibCannotCompress);
  out.size += made;
}

void BlockDeflater::deflateBlockWithZlib(const unsigned char* data, size_t dictionarySize, size_t size, bool last,
                                         ByteBuffer& out) {
  z_stream& stream = state_->stream;
  if (deflateReset(&stream) != Z_OK) throw WriteError(WriteFailure::ZlibCannotCompress);
  if (dictionarySize > 0 &&
      deflateSetDictionary(&stream, data - dictionarySize, static_cast<uInt>(dictionarySize)) != Z_OK) {
    throw WriteError(WriteFailure::ZlibCannotCompress);
  }
  // deflateBound covers the deflate data of `size` bytes finished in one
  // call; a sync flush adds its empty stored block. Should zlib still want
  // more room, the buffer grows and deflate goes on.
  out.ensure(out.size + deflateBound(&stream, static_cast<uLong>(size)) + kSyncFlushBytes);
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    stream.next_out = out.data.get() + out.size;
    stream.avail_out = static_cast<uInt>(out.capacity - out.size);
    const int result = deflate(&stream, flush);
    out.size = out.capacity - stream.avail_out;
    if (result == Z_STREAM_ERROR) throw WriteError(WriteFailure::ZlibCannotCompress);
    // Done: the stream ended, or, after a sync flush, all input taken and
    // room left over (with no room left zlib may still hold output).
    if (last ? result == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out > 0)) return;
    out.ensure(out.capacity * 2);
  }
}

void BlockDeflater::appendZlibStream(const unsigned char* data, size_t size, ByteBuffer& out) {
  const std::array<unsigned char, 2> header = zlibHeader(level_);
  out.append(header.data(), header.size());
  if (state_->libdeflate == nullptr || size < kSmallestForLibdeflate) {
    deflateBlockWithZlib(data, 0, size, true, out);
  } else {
    appendLibdeflate(data, size, out);
  }
  const std::array<unsigned char, 4> trailer = zlibTrailer(adlerOf(data, size));
  out.append(trailer.data(), trailer.size());
}

void BlockDeflater::appendLibdeflate(const unsigned char* data, size_t size, ByteBuffer& out) {
  // The bound covers any input at the compressor's level; libdeflate
  // returns 0 only when the room is too small.
  const size_t bound = libdeflate_deflate_compress_bound(state_->libdeflate, size);
  out.ensure(out.size + bound);
  const size_t made = libdeflate_deflate_compress(state_->libdeflate, data, size, out.data.get() + out.size, bound);
  if (made == 0) throw WriteError(WriteFailure::ZlibCannotCompress);
  out.size += made;
}

uint32_t streamSignature(int level, bool chosenByAuto) {
  // Raise kLayout when the blocks, the dictionary, the level table or the
  // use of either library changes the bytes made at a level. 2: the blocks
  // of large entries are libdeflate's (1: zlib's).
  constexpr uint32_t kLayout = 2;
  uint32_t hash = kLayout;
  for (const uint32_t part : {static_cast<uint32_t>(ZLIB_VERNUM), static_cast<uint32_t>(LIBDEFLATE_VERSION_MAJOR),
                              static_cast<uint32_t>(LIBDEFLATE_VERSION_MINOR), static_cast<uint32_t>(kBlockSize),
                              static_cast<uint32_t>(kSmallestForLibdeflate)}) {
    hash = hash * 0x9E3779B1u + part;
  }
  hash ^= hash >> 16;
  return uint32_t{0xC5} << 24 | (hash & 0xFFFFu) << 8 | (chosenByAuto ? 1u : 2u) << 4 |
         static_cast<uint32_t>(level & 0xF);
}

}  // namespace pak_writer
