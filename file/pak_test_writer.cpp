/*
 * Turns an Archive description into the bytes of a PAK file, through zlib and the encoders of
 * pak_format.h. build() has layOut() make the plain index and the data area side by side, lets
 * headerOf() derive the header from the result, and joins header, stored index and data. An
 * override replaces the derived value just where it is written, so one field can disagree with the
 * rest of the archive. zlibStream(), rawDeflate() and noise() also serve callers directly.
 */
#include "file/pak_test_writer.h"

#include <zlib.h>

#include <stdexcept>

#include "file/pak_format.h"

namespace pak_test {

namespace {

// The sign of windowBits picks the format: 15 gives a zlib header and trailer, -15 raw deflate
// data.
std::string deflateWith(const std::string& data, int level, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // One deflate() call must take the whole input, so the buffer has to hold the worst case;
  // resize() later cuts it to what was written.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // Anything but Z_STREAM_END means an incomplete stream. Checked after deflateEnd(), so that the
  // zlib state is released before the throw.
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

struct Laid {
  std::string index;
  std::string data;
};

// The stored index and the data area, offsets counted from `base`.
Laid layOut(const Archive& archive, uint32_t base) {
  Laid laid;
  laid.data = archive.padding;
  for (const Entry& e : archive.entries) {
    const bool packed = e.compress && pak::hasPackedIndex(archive.version);
    std::string stored = e.storedData ? *e.storedData : (packed ? zlibStream(e.data) : e.data);
    pak::EntryFields fields;
    fields.name = e.name;
    // Counts the bytes really placed so far, padding included: with base 0, 3 bytes of padding and
    // a first entry stored in 10, the offsets are 3 and 13. An overridden offset moves no data.
    fields.offset = e.offset ? *e.offset : base + static_cast<uint32_t>(laid.data.size());
    fields.unused = 0xDEADBEEF;
    fields.size = e.size ? *e.size : static_cast<uint32_t>(e.data.size());
    fields.compressed = e.compressedFlag ? *e.compressedFlag : (packed ? 1 : 0);
    fields.packedSize = e.packedSize ? *e.packedSize : (packed ? static_cast<uint32_t>(stored.size()) : 0);
    std::string record = pak::encodeEntry(archive.version, fields);
    // Patches the encoded record, whose first four bytes are the name length; the name itself
    // keeps its bytes.
    if (e.nameLength) pak::putU32(reinterpret_cast<unsigned char*>(&record[0]), *e.nameLength);
    laid.index += record;
    laid.data += stored;
  }
  return laid;
}

pak::HeaderFields headerOf(const Archive& archive, const std::string& plainIndex,
                           const std::string& storedIndex) {
  pak::HeaderFields header;
  header.version = archive.version;
  header.entryCount =
      archive.entryCount ? *archive.entryCount : static_cast<uint32_t>(archive.entries.size());
  header.indexSize = archive.indexSize ? *archive.indexSize : static_cast<uint32_t>(plainIndex.size());
  header.packedIndexSize = archive.packedIndexSize ? *archive.packedIndexSize
                                                   : static_cast<uint32_t>(storedIndex.size());
  header.extraValue = archive.extraValue;
  for (unsigned char& b : header.extraBlock) b = archive.extraFill;
  return header;
}

}  // namespace

std::string zlibStream(const std::string& data, int level) { return deflateWith(data, level, 15); }

std::string rawDeflate(const std::string& data) { return deflateWith(data, 6, -15); }

std::string noise(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  // Xorshift would stay at zero forever from a zero state; the + 1 makes seed 0 start from 1.
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

uint32_t dataAreaOf(const Archive& archive) {
  if (!pak::hasPackedIndex(archive.version)) {
    // Version 0: header and the plain index, whose size does not depend on
    // the offsets.
    return pak::kHeaderSizeV0 + static_cast<uint32_t>(layOut(archive, 0).index.size());
  }
  // Base 0 as in build(): other offsets could make the index compress to another length.
  const Laid laid = layOut(archive, 0);
  const std::string stored = archive.storedIndex ? *archive.storedIndex : zlibStream(laid.index);
  return pak::headerSize(archive.version) + static_cast<uint32_t>(stored.size());
}

std::string build(const Archive& archive) {
  if (!pak::hasPackedIndex(archive.version)) {
    // Version-0 offsets count from the start of the file, so the data area's position must be
    // known before the final layout.
    const uint32_t base = dataAreaOf(archive);
    const Laid laid = layOut(archive, base);
    const std::string stored = archive.storedIndex ? *archive.storedIndex : laid.index;
    return pak::encodeHeader(headerOf(archive, laid.index, stored)) + stored + laid.data;
  }
  const Laid laid = layOut(archive, 0);
  const std::string stored = archive.storedIndex ? *archive.storedIndex : zlibStream(laid.index);
  return pak::encodeHeader(headerOf(archive, laid.index, stored)) + stored + laid.data;
}

}  // namespace pak_test
