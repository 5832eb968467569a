/*
 * Converts archive headers and index entries between structs and their stored bytes, and works out
 * the sizes and positions that go with them. The encoders append fields in stored order and the
 * decoders read the same fields at fixed offsets, so a layout change has to be made on both sides
 * and in the size functions. The version decides where each layout stops. No state is kept between
 * calls: a caller walking an index advances by the length decodeEntry returns.
 */
#include "file/pak_format.h"

#include <cstring>

namespace pak {

namespace {

void appendU32(std::string& out, uint32_t value) {
  unsigned char bytes[4];
  putU32(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

uint32_t headerSize(uint32_t version) {
  switch (version) {
    case kVersionPlainIndex: return kHeaderSizeV0;
    case kVersionPackedIndex: return kHeaderSizeV1;
    case kVersionPackedIndexExtended: return kHeaderSizeV2;
    default: return 4;
  }
}

uint32_t dataAreaStart(uint32_t version, uint32_t packedIndexSize) {
  // Version 0 has no data area and would get the version 1 size here; entryDataPosition returns
  // before calling this for it.
  const uint32_t stored =
      version == kVersionPackedIndexExtended ? kHeaderSizeV2 : kHeaderSizeV1;
  return stored + packedIndexSize;
}

uint32_t entryDataPosition(uint32_t version, uint32_t packedIndexSize, uint32_t offset) {
  if (!hasPackedIndex(version)) return offset;
  return dataAreaStart(version, packedIndexSize) + offset;
}

uint32_t entrySize(uint32_t version, uint32_t nameLength) {
  return (hasPackedIndex(version) ? kEntryFieldsV1 : kEntryFieldsV0) + nameLength;
}

std::string encodeHeader(const HeaderFields& fields) {
  std::string out;
  appendU32(out, fields.version);
  // The fields are appended in file order, so each version's header is a prefix cut off by an
  // early return.
  if (!isKnownVersion(fields.version)) return out;
  appendU32(out, fields.entryCount);
  if (fields.version == kVersionPlainIndex) return out;
  appendU32(out, fields.indexSize);
  appendU32(out, fields.packedIndexSize);
  if (fields.version == kVersionPackedIndex) return out;
  appendU32(out, fields.extraValue);
  out.append(reinterpret_cast<const char*>(fields.extraBlock), kExtraBlockSize);
  return out;
}

std::string encodeEntry(uint32_t version, const EntryFields& fields) {
  std::string out;
  appendU32(out, static_cast<uint32_t>(fields.name.size()));
  out += fields.name;
  appendU32(out, fields.offset);
  appendU32(out, fields.unused);
  appendU32(out, fields.size);
  if (hasPackedIndex(version)) {
    appendU32(out, fields.compressed);
    appendU32(out, fields.packedSize);
  }
  return out;
}

uint32_t decodeHeader(const unsigned char* data, size_t size, HeaderFields& fields) {
  if (size < 4) return 0;
  fields.version = getU32(data);
  const uint32_t length = headerSize(fields.version);
  if (!isKnownVersion(fields.version)) return length;
  if (size < 8) return 0;
  fields.entryCount = getU32(data + 4);
  if (fields.version == kVersionPlainIndex) return length;
  // Too few bytes for the two index sizes: version and entryCount are already set by now, although
  // the result is 0.
  if (size < 16) return 0;
  fields.indexSize = getU32(data + 8);
  fields.packedIndexSize = getU32(data + 12);
  if (fields.version == kVersionPackedIndex) return length;
  if (size < kHeaderSizeV2) return 0;
  fields.extraValue = getU32(data + 16);
  std::memcpy(fields.extraBlock, data + 20, kExtraBlockSize);
  return length;
}

size_t decodeEntry(uint32_t version, const unsigned char* data, size_t size, EntryFields& fields) {
  if (size < 4) return 0;
  const uint32_t nameLength = getU32(data);
  // Summed in 64 bits because a damaged name length could wrap 32: 0xFFFFFFFF + 24 would become 23
  // and pass the check below.
  const uint64_t length = static_cast<uint64_t>(entrySize(version, 0)) + nameLength;
  if (length > size) return 0;
  const unsigned char* p = data + 4;
  fields.name.assign(reinterpret_cast<const char*>(p), nameLength);
  p += nameLength;
  fields.offset = getU32(p);
  fields.unused = getU32(p + 4);
  fields.size = getU32(p + 8);
  // Cleared so that a struct reused from a packed-index entry does not keep its old values.
  fields.compressed = 0;
  fields.packedSize = 0;
  if (hasPackedIndex(version)) {
    fields.compressed = getU32(p + 12);
    fields.packedSize = getU32(p + 16);
  }
  return static_cast<size_t>(length);
}

}  // namespace pak
