// A small writer of PAK archives for the launcher's tests, written apart
// from the file layer's reader so that the two cannot share a mistake.
//
// The layout (all integers unsigned 32-bit little-endian):
//   version 0: header {version, entryCount}; the index follows plainly, one
//              entry {nameLength, name, offset, unused, size} after another;
//              offsets count from the start of the archive.
//   version 1: header {version, entryCount, indexSize, packedIndexSize};
//   version 2: the same followed by extraValue and a 256-byte extraBlock.
//              The index follows as one zlib stream; inflated, each entry is
//              {nameLength, name, offset, unused, size, compressed,
//              packedSize}, offsets counting from the end of the stored
//              index. A compressed entry's data is one zlib stream that
//              inflates to size bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct PakEntry {
  std::string name;  // code page 932 bytes, `\` separated
  std::string data;
  bool compressed = false;  // versions 1 and 2 only
};

// The bytes of an archive of `version` (0, 1 or 2) holding `entries` in
// index order, their data in the same order after the index.
std::string buildPak(uint32_t version, const std::vector<PakEntry>& entries);

// One zlib stream (RFC 1950) holding `data`.
std::string zlibCompress(const std::string& data);

}  // namespace e2e
