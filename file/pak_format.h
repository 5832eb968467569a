// The PAK archive format: every version's layout, in the table kVersions
// below, and the one codec of headers and index entries that the lookup,
// the writer, the pak tool, pakw and the SDK read and write them with.
// Adding a version is a row of the table (its tests and its messages
// aside): code elsewhere asks the table what a version allows instead of
// comparing version numbers.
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

// ---- The versions ------------------------------------------------------------

// The fields a header may carry. Each is a u32 but the extra block.
enum class HeaderField : uint8_t {
  Version,          // first in every version: it says which layout follows
  EntryCount,
  IndexSize,        // with a packed index: its size once inflated
  PackedIndexSize,  // with a packed index: its size as stored
  ExtraValue,       // read, no meaning
  ExtraBlock,       // kExtraBlockSize bytes, read, no meaning
};

// The fields an index entry may carry after its name length and name. Each
// is a u32.
enum class EntryField : uint8_t {
  Offset,      // where the data begins (see OffsetBase)
  Unused,      // readers give it no meaning; the writer puts a signature in it
  Size,        // bytes of the contents (once inflated)
  Compressed,  // 0: stored plainly; else one zlib stream
  PackedSize,  // bytes of that zlib stream
};

// What an entry's offset counts from.
enum class OffsetBase : uint8_t {
  FileStart,  // the start of the archive file
  DataArea,   // the data area, right after the stored index: headerSize + packedIndexSize
};

constexpr uint32_t kExtraBlockSize = 256;

// Fields in file order; room for more than any version has.
template <typename Field>
struct FieldList {
  static constexpr size_t kRoom = 8;
  uint8_t count;
  Field at[kRoom];

  constexpr bool has(Field field) const {
    for (size_t i = 0; i < count; ++i) {
      if (at[i] == field) return true;
    }
    return false;
  }
  // Each field at most once, within the room. (A count above the fields
  // written out reads the first enumerator again, which this catches.)
  constexpr bool wellFormed() const {
    if (count > kRoom) return false;
    for (size_t i = 0; i < count; ++i) {
      for (size_t j = i + 1; j < count; ++j) {
        if (at[i] == at[j]) return false;
      }
    }
    return true;
  }
};

// One version of the format.
struct VersionLayout {
  uint32_t version;
  FieldList<HeaderField> header;  // in file order, Version first
  bool packedIndex;               // the index is one zlib stream; the header sizes it
  bool compressedEntries;         // an entry may be stored as one zlib stream
  FieldList<EntryField> entry;    // after the name, in file order
  OffsetBase offsets;
};

// Every version the format has, row i for version i.
constexpr VersionLayout kVersions[] = {
    {0,
     {2, {HeaderField::Version, HeaderField::EntryCount}},
     false,
     false,
     {3, {EntryField::Offset, EntryField::Unused, EntryField::Size}},
     OffsetBase::FileStart},
    {1,
     {4, {HeaderField::Version, HeaderField::EntryCount, HeaderField::IndexSize, HeaderField::PackedIndexSize}},
     true,
     true,
     {5, {EntryField::Offset, EntryField::Unused, EntryField::Size, EntryField::Compressed, EntryField::PackedSize}},
     OffsetBase::DataArea},
    {2,
     {6,
      {HeaderField::Version, HeaderField::EntryCount, HeaderField::IndexSize, HeaderField::PackedIndexSize,
       HeaderField::ExtraValue, HeaderField::ExtraBlock}},
     true,
     true,
     {5, {EntryField::Offset, EntryField::Unused, EntryField::Size, EntryField::Compressed, EntryField::PackedSize}},
     OffsetBase::DataArea},
};

constexpr uint32_t kVersionCount = sizeof kVersions / sizeof kVersions[0];
constexpr uint32_t kNewestVersion = kVersionCount - 1;

// The version the tools write unless told otherwise.
constexpr uint32_t kDefaultVersion = 2;

// How the launcher's lookup takes a version the format does not know: as
// every version but 0, a packed index, but with a header that stops at the
// version field, so indexSize stays 0 and the index's pages are refused
// (kStatusNoMemory). The other readers refuse such an archive outright.
constexpr VersionLayout kUnknownVersion = {
    0xFFFFFFFFu,
    {1, {HeaderField::Version}},
    true,
    true,
    {5, {EntryField::Offset, EntryField::Unused, EntryField::Size, EntryField::Compressed, EntryField::PackedSize}},
    OffsetBase::DataArea};

// A version the format knows.
constexpr bool isKnownVersion(uint32_t version) { return version < kVersionCount; }

// The layout of `version`: its row, or kUnknownVersion.
constexpr const VersionLayout& layoutOf(uint32_t version) {
  return isKnownVersion(version) ? kVersions[version] : kUnknownVersion;
}

constexpr uint32_t headerFieldBytes(HeaderField field) { return field == HeaderField::ExtraBlock ? kExtraBlockSize : 4; }

// Bytes of a layout's stored header.
constexpr uint32_t headerBytes(const VersionLayout& layout) {
  uint32_t bytes = 0;
  for (size_t i = 0; i < layout.header.count; ++i) bytes += headerFieldBytes(layout.header.at[i]);
  return bytes;
}

// Bytes of an entry of a layout after its name: its fields.
constexpr uint32_t fieldsAfterName(const VersionLayout& layout) { return 4u * layout.entry.count; }

// Where `field` lies among the fields after the name, in bytes; -1 when the
// layout has no such field.
constexpr int entryFieldAt(const VersionLayout& layout, EntryField field) {
  for (size_t i = 0; i < layout.entry.count; ++i) {
    if (layout.entry.at[i] == field) return static_cast<int>(4 * i);
  }
  return -1;
}

// The largest header of any version: room enough to decode any of them.
constexpr uint32_t largestHeaderBytes() {
  uint32_t most = 0;
  for (const VersionLayout& layout : kVersions) most = headerBytes(layout) > most ? headerBytes(layout) : most;
  return most;
}
constexpr uint32_t kLargestHeaderSize = largestHeaderBytes();

// What the rest of the code takes for granted of the table.
constexpr bool tableHolds() {
  for (uint32_t v = 0; v < kVersionCount; ++v) {
    const VersionLayout& layout = kVersions[v];
    // Row i is version i: a version's layout is found by its number, and
    // pakw's list shows them in that order.
    if (layout.version != v) return false;
    if (!layout.header.wellFormed() || !layout.entry.wellFormed()) return false;
    // The version comes first: it says which layout the rest has.
    if (layout.header.count == 0 || layout.header.at[0] != HeaderField::Version) return false;
    // A packed index is sized by its header.
    if (layout.packedIndex != (layout.header.has(HeaderField::IndexSize) &&
                               layout.header.has(HeaderField::PackedIndexSize))) {
      return false;
    }
    // A compressed entry says so, and how long its stream is.
    if (layout.compressedEntries != (layout.entry.has(EntryField::Compressed) &&
                                     layout.entry.has(EntryField::PackedSize))) {
      return false;
    }
    // Every entry has its data's place and size.
    if (!layout.entry.has(EntryField::Offset) || !layout.entry.has(EntryField::Size)) return false;
    // The data area's start is known from the header only after a packed
    // index (a plain one is as long as its entries).
    if (layout.offsets == OffsetBase::DataArea && !layout.packedIndex) return false;
  }
  return isKnownVersion(kDefaultVersion);
}
static_assert(tableHolds(), "the table of versions breaks a rule its readers rely on");

// Names for code and tests that mean one version in particular.
constexpr uint32_t kVersionPlainIndex = 0;
constexpr uint32_t kVersionPackedIndex = 1;
constexpr uint32_t kVersionPackedIndexExtended = 2;

constexpr uint32_t kHeaderSizeV0 = headerBytes(kVersions[0]);  // 8
constexpr uint32_t kHeaderSizeV1 = headerBytes(kVersions[1]);  // 16
constexpr uint32_t kHeaderSizeV2 = headerBytes(kVersions[2]);  // 276

// Bytes of an index entry around its name: the length before it and the
// fields after it.
constexpr uint32_t kEntryFieldsV0 = 4 + fieldsAfterName(kVersions[0]);  // 16
constexpr uint32_t kEntryFieldsV1 = 4 + fieldsAfterName(kVersions[1]);  // 24

// Whether the index is stored as a zlib stream. The reader takes every
// version but 0 this way, so an unknown version fails there (its indexSize
// stays 0).
constexpr bool hasPackedIndex(uint32_t version) { return layoutOf(version).packedIndex; }

// Whether an entry of `version` may be stored compressed.
constexpr bool allowsCompressedEntries(uint32_t version) { return layoutOf(version).compressedEntries; }

// Bytes of the stored header: 8, 16 or 276; 4 (the version alone) for a
// version the format does not know.
uint32_t headerSize(uint32_t version);

// Where the data area of a packed-index archive begins: headerSize +
// packedIndexSize (276 + P for version 2, 16 + P for version 1). Formed in
// 32 bits.
uint32_t dataAreaStart(uint32_t version, uint32_t packedIndexSize);

// The file position of an entry's data: `offset` itself where offsets count
// from the start of the file (version 0), dataAreaStart + offset otherwise.
// Formed in 32 bits, as the launcher forms it.
uint32_t entryDataPosition(uint32_t version, uint32_t packedIndexSize, uint32_t offset);

// entryDataPosition without the 32-bit wrap, for tools that tell a position
// beyond the launcher's reach from one within it.
uint64_t entryDataPosition64(uint32_t version, uint32_t packedIndexSize, uint32_t offset);

// Bytes of one index entry whose name has `nameLength` bytes.
uint32_t entrySize(uint32_t version, uint32_t nameLength);

// A list of the versions for messages and help: "0|1|2" with "|".
std::string versionList(const char* between);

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

// ---- Records -----------------------------------------------------------------

// A header as stored; fields its version does not carry stay as they were
// (0 when the record was zeroed).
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

// The record's place for a u32 header field (null for the extra block).
uint32_t* headerValue(HeaderFields& fields, HeaderField field);
// The record's place for an entry field.
uint32_t& entryValue(EntryFields& fields, EntryField field);

// ---- The codec ----------------------------------------------------------------
// Every header and every index entry is read and written by these walks over
// the table, whatever the bytes come from or go to.

// Moves a header's fields, in file order, between `fields` and wherever
// `io` keeps the bytes. `io` offers
//   bool u32(uint32_t& value);                     // one u32 field
//   bool bytes(unsigned char* block, size_t size);  // the extra block
// each false to stop the walk there (the bytes ran out). The version goes
// first and its layout decides the rest: a version the format does not
// know has no more fields. True when every field was moved.
template <typename Io>
bool transferHeader(HeaderFields& fields, Io& io) {
  if (!io.u32(fields.version)) return false;
  const VersionLayout& layout = layoutOf(fields.version);
  for (size_t i = 1; i < layout.header.count; ++i) {
    const HeaderField field = layout.header.at[i];
    const bool moved = field == HeaderField::ExtraBlock ? io.bytes(fields.extraBlock, kExtraBlockSize)
                                                        : io.u32(*headerValue(fields, field));
    if (!moved) return false;
  }
  return true;
}

// Calls take(field, value) for each field after an entry's name in the
// layout, as stored at `at` (fieldsAfterName(layout) bytes there).
template <typename Take>
void eachEntryField(const VersionLayout& layout, const unsigned char* at, const Take& take) {
  for (size_t i = 0; i < layout.entry.count; ++i) take(layout.entry.at[i], getU32(at + 4 * i));
}

// ---- Writing ---------------------------------------------------------------

// The stored header of `fields.version`: headerSize(version) bytes.
std::string encodeHeader(const HeaderFields& fields);

// One stored index entry in the layout of `version`.
std::string encodeEntry(uint32_t version, const EntryFields& fields);

// ---- Reading ---------------------------------------------------------------
// For tools that take an archive apart (the lookup reads the header field
// by field through OCFile with transferHeader, and its entries in place:
// pak_index_reader.h).

// Decodes the stored header at `data`, of which `size` bytes are there.
// Returns the header's length, headerSize(version), when all of it is
// there; 0 when it is not (the fields the bytes cover whole are set, the
// others left as they were). A version the format does not know decodes to the
// version alone.
uint32_t decodeHeader(const unsigned char* data, size_t size, HeaderFields& fields);

// Decodes one stored index entry in the layout of `version` at `data`, of
// which `size` bytes are there: the entry's length, or 0 when it does not
// fit in `size` (`fields` then unchanged). The name is taken whole, NUL
// bytes and all. Fields the layout lacks (compressed and packedSize in
// version 0) are set to 0.
size_t decodeEntry(uint32_t version, const unsigned char* data, size_t size, EntryFields& fields);

}  // namespace pak
