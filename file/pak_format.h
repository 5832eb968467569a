// The PAK archive format: layouts, sizes and version rules, shared by the
// reader (pak_lookup.cpp) and by anything that writes archives.
//
// All integers are unsigned 32-bit little-endian.
//
// Header (offsets from the start of the file):
//    0  version          0, 1 or 2
//    4  entryCount       number of index entries
//    8  indexSize        v1, v2: bytes of the index once inflated
//   12  packedIndexSize  v1, v2: bytes of the index as stored
//   16  extraValue       v2: read, no meaning
//   20  extraBlock       v2: 256 bytes, read, no meaning
// so the header is 8 bytes in version 0, 16 in version 1, 276 in version 2.
// Of a version above 2 only the version field is read.
//
// Index: right after the header. Version 0 stores it plainly; versions 1
// and 2 store it as one zlib stream of packedIndexSize bytes that inflates
// to indexSize bytes. Either way it holds entryCount entries back to back:
//   version 0 (16 + n bytes)        versions 1, 2 (24 + n bytes)
//    0      nameLength n             0      nameLength n
//    4      name (n bytes, no NUL)   4      name
//    4+n    offset                   4+n    offset
//    8+n    (unused)                 8+n    (unused)
//   12+n    size                    12+n    size (once inflated)
//                                   16+n    compressed (0: stored plainly)
//                                   20+n    packedSize (of the zlib stream)
// A NUL inside a stored name ends the name.
//
// Data: in version 0 an entry's offset counts from the start of the file.
// In versions 1 and 2 it counts from the data area, which begins right
// after the stored index, at headerSize + packedIndexSize. A compressed
// entry is one zlib stream of packedSize bytes inflating to size bytes.
// Positions are 32-bit and taken as signed once formed: every data position
// lies below 2 GiB. Entries and their data may come in any order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pak {

constexpr uint32_t kVersionPlainIndex = 0;
constexpr uint32_t kVersionPackedIndex = 1;
constexpr uint32_t kVersionPackedIndexExtended = 2;
constexpr uint32_t kNewestVersion = kVersionPackedIndexExtended;

constexpr uint32_t kHeaderSizeV0 = 8;
constexpr uint32_t kHeaderSizeV1 = 16;
constexpr uint32_t kExtraBlockSize = 256;
constexpr uint32_t kHeaderSizeV2 = kHeaderSizeV1 + 4 + kExtraBlockSize;  // 276

// Bytes of an index entry around its name: the length before it and the
// fields after it.
constexpr uint32_t kEntryFieldsV0 = 4 + 3 * 4;  // 16
constexpr uint32_t kEntryFieldsV1 = 4 + 5 * 4;  // 24

// A version the format knows (0, 1, 2).
inline bool isKnownVersion(uint32_t version) { return version <= kNewestVersion; }

// Whether the index is stored as a zlib stream. The reader takes every
// version but 0 this way, so an unknown version fails there (its indexSize
// stays 0).
inline bool hasPackedIndex(uint32_t version) { return version != kVersionPlainIndex; }

// Bytes of the stored header: 8, 16 or 276; 4 (the version alone) for a
// version the format does not know.
uint32_t headerSize(uint32_t version);

// Where the data area of a packed-index archive begins: 276 + P for
// version 2, 16 + P otherwise (P = packedIndexSize). Formed in 32 bits.
uint32_t dataAreaStart(uint32_t version, uint32_t packedIndexSize);

// The file position of an entry's data: `offset` itself in version 0,
// dataAreaStart + offset otherwise. Formed in 32 bits.
uint32_t entryDataPosition(uint32_t version, uint32_t packedIndexSize, uint32_t offset);

// Bytes of one index entry whose name has `nameLength` bytes.
uint32_t entrySize(uint32_t version, uint32_t nameLength);

// Little-endian 32-bit values.
inline uint32_t getU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void putU32(unsigned char* p, uint32_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value >> 16);
  p[3] = static_cast<unsigned char>(value >> 24);
}

// ---- Writing ---------------------------------------------------------------

struct HeaderFields {
  uint32_t version = 0;
  uint32_t entryCount = 0;
  uint32_t indexSize = 0;        // v1, v2
  uint32_t packedIndexSize = 0;  // v1, v2
  uint32_t extraValue = 0;       // v2
  unsigned char extraBlock[kExtraBlockSize] = {};  // v2
};

struct EntryFields {
  std::string name;  // stored without a terminator
  uint32_t offset = 0;
  uint32_t unused = 0;
  uint32_t size = 0;
  uint32_t compressed = 0;  // v1, v2
  uint32_t packedSize = 0;  // v1, v2
};

// The stored header of `fields.version`: headerSize(version) bytes.
std::string encodeHeader(const HeaderFields& fields);

// One stored index entry in the layout of `version`.
std::string encodeEntry(uint32_t version, const EntryFields& fields);

// ---- Reading ---------------------------------------------------------------
// For tools that take an archive apart (the lookup reads field by field
// through OCFile instead).

// Decodes the stored header at `data`, of which `size` bytes are there.
// Returns the header's length, headerSize(version), when all of it is
// there; 0 when it is not (fields the bytes did cover are set, the others
// left as they were). A version the format does not know decodes to the
// version alone.
uint32_t decodeHeader(const unsigned char* data, size_t size, HeaderFields& fields);

// Decodes one stored index entry in the layout of `version` at `data`, of
// which `size` bytes are there: the entry's length, or 0 when it does not
// fit in `size` (`fields` then unchanged). The name is taken whole, NUL
// bytes and all. Version-0 entries leave compressed and packedSize at 0.
size_t decodeEntry(uint32_t version, const unsigned char* data, size_t size, EntryFields& fields);

}  // namespace pak
