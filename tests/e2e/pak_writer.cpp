/*
 * Builds PAK archives in memory, appending each integer to a string byte by byte, lowest byte
 * first. Version 0 goes over the entries twice, because its absolute offsets depend on the length
 * of the whole index. Versions 1 and 2 need one pass: index and data grow side by side, and the
 * finished index is deflated before the header records both of its sizes. Sizes and offsets are
 * 32-bit, so an archive has to stay below 4 GiB.
 */
#include "tests/e2e/pak_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace e2e {
namespace {

void putU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t size32(const std::string& bytes) { return static_cast<uint32_t>(bytes.size()); }

}  // namespace

std::string zlibCompress(const std::string& data) {
  // compressBound gives the worst-case size, so the buffer has room even for data that does not
  // shrink. compress2 then overwrites packedSize with the length it really used, and the resize
  // cuts the string to that.
  uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not compress the test data");
  }
  packed.resize(packedSize);
  return packed;
}

std::string buildPak(uint32_t version, const std::vector<PakEntry>& entries) {
  const auto count = static_cast<uint32_t>(entries.size());
  std::string out;

  if (version == 0) {
    std::string index;
    for (const PakEntry& e : entries) {
      if (e.compressed) throw std::invalid_argument("version-0 entries are stored plainly");
      index += std::string(16, '\0') + e.name;
    }
    // Offsets are absolute: the data follows the header and the index.
    uint32_t offset = 8 + size32(index);
    index.clear();
    std::string data;
    for (const PakEntry& e : entries) {
      putU32(index, size32(e.name));
      index += e.name;
      putU32(index, offset);
      putU32(index, 0);
      putU32(index, size32(e.data));
      offset += size32(e.data);
      data += e.data;
    }
    putU32(out, 0);
    putU32(out, count);
    return out + index + data;
  }

  if (version != 1 && version != 2) throw std::invalid_argument("versions 0, 1 and 2 only");

  std::string index;
  std::string data;
  for (const PakEntry& e : entries) {
    const std::string stored = e.compressed ? zlibCompress(e.data) : e.data;
    putU32(index, size32(e.name));
    index += e.name;
    // Taken before this entry's bytes are appended: after a first entry stored in 10 bytes, the
    // second gets offset 10.
    putU32(index, size32(data));  // from the start of the data area
    putU32(index, 0);
    putU32(index, size32(e.data));
    putU32(index, e.compressed ? 1 : 0);
    putU32(index, e.compressed ? size32(stored) : 0);
    data += stored;
  }
  const std::string packedIndex = zlibCompress(index);

  putU32(out, version);
  putU32(out, count);
  putU32(out, size32(index));
  putU32(out, size32(packedIndex));
  if (version == 2) {
    // Read and not used by the reader: something other than zeros.
    putU32(out, 0xA5A5A5A5u);
    for (int i = 0; i < 256; ++i) out.push_back(static_cast<char>(i));
  }
  return out + packedIndex + data;
}

}  // namespace e2e
