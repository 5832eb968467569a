// OCFile::readCompressed: one zlib stream (RFC 1950: header, deflate data,
// Adler-32 trailer) read from the file's position and inflated straight
// into the caller's buffer.
//
// The reader is a small state machine over one z_stream:
//   filling    the input buffer is refilled from its start with the next
//              chunk (at most 4096 bytes, never past packedSize), but only
//              once zlib has consumed everything it was handed;
//   feeding    inflate(Z_NO_FLUSH) until it reports the end of the stream;
//              Z_OK goes on (refilling when the input is used up), anything
//              else fails. zlib answers Z_BUF_ERROR when it can make no
//              progress (input exhausted, or the destination full), so the
//              loop always ends;
//   finishing  inflate(Z_FINISH), which never answers Z_OK without progress
//              and so ends in Z_STREAM_END or a failure.
// inflateEnd runs on every way out once inflateInit_ has succeeded.
#include <zlib.h>

#include <algorithm>

#include "error/oc_error_exception.h"
#include "file/oc_file.h"

namespace {

// The input chunk: the stored stream is read through this many bytes at a
// time.
constexpr uint32_t kInputChunk = 4096;

// The zlib interface the system was written against. inflateInit_ checks
// only the first digit, so every 1.x release reads the same streams.
constexpr const char* kZlibInterfaceVersion = "1.1.4";

[[noreturn]] void throwInflateFailure() { throw OCErrorException("データ解凍に失敗しました。"); }

[[noreturn]] void endAndThrow(z_stream& stream) {
  inflateEnd(&stream);
  throwInflateFailure();
}

}  // namespace

uint32_t OCFile::readCompressed(uint32_t packedSize, unsigned char* out, uint32_t outCapacity) {
  unsigned char input[kInputChunk];

  z_stream stream{};
  const uint32_t firstChunk = std::min(packedSize, kInputChunk);
  const uint32_t firstDelivered = read(input, firstChunk);
  stream.next_in = input;
  stream.avail_in = firstDelivered;
  stream.next_out = out;
  stream.avail_out = outCapacity;
  stream.zalloc = Z_NULL;
  stream.zfree = Z_NULL;
  stream.opaque = Z_NULL;

  if (inflateInit_(&stream, kZlibInterfaceVersion, static_cast<int>(sizeof(z_stream))) != Z_OK) {
    throwInflateFailure();
  }

  if (firstDelivered > 0) {
    for (;;) {
      const int result = inflate(&stream, Z_NO_FLUSH);
      if (result == Z_STREAM_END) break;
      if (result != Z_OK) endAndThrow(stream);
      if (stream.avail_in > 0) continue;
      // All consumed: the next chunk. What zlib consumed is what was
      // delivered, which never exceeds packedSize.
      const uint32_t consumed = static_cast<uint32_t>(stream.total_in);
      const uint32_t chunk = std::min(packedSize - consumed, kInputChunk);
      stream.next_in = input;
      stream.avail_in = read(input, chunk);
    }
  }

  int result;
  do {
    result = inflate(&stream, Z_FINISH);
  } while (result == Z_OK);
  if (result != Z_STREAM_END) endAndThrow(stream);
  const uint32_t produced = static_cast<uint32_t>(stream.total_out);
  inflateEnd(&stream);
  return produced;
}
