// Builds PAK archives for tests, with the layout definitions of
// pak_format.h and zlib's own deflate. Fields can be overridden to make
// damaged archives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pak_test {

// A zlib stream (RFC 1950) of `data`.
std::string zlibStream(const std::string& data, int level = 6);
// Raw deflate data of `data`, without the zlib header and trailer.
std::string rawDeflate(const std::string& data);
// Bytes that do not compress: a fixed pseudo-random sequence.
std::string noise(size_t size, uint32_t seed = 1);

struct Entry {
  std::string name;
  std::string data;          // the contents
  bool compress = false;     // stored as a zlib stream (versions 1, 2)
  // Overrides of the stored fields; unset: what the data gives.
  std::optional<uint32_t> offset;
  std::optional<uint32_t> size;
  std::optional<uint32_t> compressedFlag;
  std::optional<uint32_t> packedSize;
  std::optional<uint32_t> nameLength;
  std::optional<std::string> storedData;  // the bytes placed in the data area
};

struct Archive {
  uint32_t version = 0;
  std::vector<Entry> entries;
  uint32_t extraValue = 0;
  unsigned char extraFill = 0;  // every byte of the version-2 extra block
  // Overrides of the header; unset: what the index gives.
  std::optional<uint32_t> entryCount;
  std::optional<uint32_t> indexSize;
  std::optional<uint32_t> packedIndexSize;
  std::optional<std::string> storedIndex;  // replaces the stored index
  std::string padding;  // bytes between the index and the first entry's data
};

// The archive's bytes.
std::string build(const Archive& archive);

// Where the data area begins in `build(archive)` (the absolute position of
// offset 0): the header and the stored index.
uint32_t dataAreaOf(const Archive& archive);

}  // namespace pak_test
