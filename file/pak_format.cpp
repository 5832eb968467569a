#include "file/pak_format.h"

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

}  // namespace pak
