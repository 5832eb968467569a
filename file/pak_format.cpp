/*
 * Converts archive headers and index entries between their field structs and their stored bytes,
 * and computes the sizes and positions that depend on the format version. The header goes through
 * transferHeader in both directions, with a small encoder or decoder object as its io, so one
 * field order serves reading and writing. Entries follow the field list of the version's layout,
 * with entryValue turning a field's tag into the struct member. Both decoders return the number of
 * bytes taken, or 0 when the input is too short.
 */
#include "file/pak_format.h"

#include <cstring>

namespace pak {

namespace {

// transferHeader's io for encoding: appends each field.
class HeaderEncoder {
 public:
  explicit HeaderEncoder(std::string& out) : out_(out) {}
  bool u32(const uint32_t& value) {
    unsigned char bytes[4];
    putU32(bytes, value);
    out_.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return true;
  }
  bool bytes(const unsigned char* block, size_t size) {
    out_.append(reinterpret_cast<const char*>(block), size);
    return true;
  }

 private:
  std::string& out_;
};

// transferHeader's io for decoding: takes each field that lies whole in the
// bytes, and stops at the first that does not.
class HeaderDecoder {
 public:
  HeaderDecoder(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  bool u32(uint32_t& value) {
    // at_ moves only after this check passes, so at_ <= size_ holds and the unsigned subtraction
    // cannot wrap.
    if (size_ - at_ < 4) return false;
    value = getU32(data_ + at_);
    at_ += 4;
    return true;
  }
  bool bytes(unsigned char* block, size_t size) {
    if (size_ - at_ < size) return false;
    std::memcpy(block, data_ + at_, size);
    at_ += size;
    return true;
  }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t at_ = 0;
};

void appendU32(std::string& out, uint32_t value) {
  unsigned char bytes[4];
  putU32(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

// ExtraBlock has no single 32-bit value, so it gives null and callers must check for that.
uint32_t* headerValue(HeaderFields& fields, HeaderField field) {
  switch (field) {
    case HeaderField::Version: return &fields.version;
    case HeaderField::EntryCount: return &fields.entryCount;
    case HeaderField::IndexSize: return &fields.indexSize;
    case HeaderField::PackedIndexSize: return &fields.packedIndexSize;
    case HeaderField::ExtraValue: return &fields.extraValue;
    case HeaderField::ExtraBlock: break;
  }
  return nullptr;
}

uint32_t& entryValue(EntryFields& fields, EntryField field) {
  switch (field) {
    case EntryField::Offset: return fields.offset;
    case EntryField::Unused: return fields.unused;
    case EntryField::Size: return fields.size;
    case EntryField::Compressed: return fields.compressed;
    // Leaves the switch for the return below, which gives the function a reference to return on
    // every path.
    case EntryField::PackedSize: break;
  }
  return fields.packedSize;
}

uint32_t headerSize(uint32_t version) { return headerBytes(layoutOf(version)); }

uint32_t dataAreaStart(uint32_t version, uint32_t packedIndexSize) {
  return headerSize(version) + packedIndexSize;
}

// Offsets count either from the start of the file or from the end of the packed index. In the
// second case a 16-byte header, a 100-byte packed index and offset 8 give 124.
uint32_t entryDataPosition(uint32_t version, uint32_t packedIndexSize, uint32_t offset) {
  if (layoutOf(version).offsets == OffsetBase::FileStart) return offset;
  return dataAreaStart(version, packedIndexSize) + offset;
}

uint64_t entryDataPosition64(uint32_t version, uint32_t packedIndexSize, uint32_t offset) {
  if (layoutOf(version).offsets == OffsetBase::FileStart) return offset;
  // Widening the first operand makes the whole sum 64-bit: a packed index size of 0xFFFFFFF0 plus
  // offset 0x20 stays above 4 GiB instead of wrapping to a small position.
  return uint64_t{headerSize(version)} + packedIndexSize + offset;
}

uint32_t entrySize(uint32_t version, uint32_t nameLength) {
  return 4 + fieldsAfterName(layoutOf(version)) + nameLength;
}

std::string versionList(const char* between) {
  std::string list;
  for (const VersionLayout& layout : kVersions) {
    if (!list.empty()) list += between;
    list += std::to_string(layout.version);
  }
  return list;
}

std::string encodeHeader(const HeaderFields& fields) {
  std::string out;
  // transferHeader takes fields it can also write to, for decoding, so the const input is copied.
  HeaderFields copy = fields;
  HeaderEncoder encoder(out);
  transferHeader(copy, encoder);
  return out;
}

std::string encodeEntry(uint32_t version, const EntryFields& fields) {
  const VersionLayout& layout = layoutOf(version);
  std::string out;
  appendU32(out, static_cast<uint32_t>(fields.name.size()));
  out += fields.name;
  EntryFields values = fields;
  for (size_t i = 0; i < layout.entry.count; ++i) appendU32(out, entryValue(values, layout.entry.at[i]));
  return out;
}

uint32_t decodeHeader(const unsigned char* data, size_t size, HeaderFields& fields) {
  HeaderDecoder decoder(data, size);
  // The decoder writes straight into the values it is handed, so a 0 return may leave some fields
  // already overwritten.
  if (!transferHeader(fields, decoder)) return 0;
  return headerSize(fields.version);
}

size_t decodeEntry(uint32_t version, const unsigned char* data, size_t size, EntryFields& fields) {
  if (size < 4) return 0;
  const VersionLayout& layout = layoutOf(version);
  const uint32_t nameLength = getU32(data);
  // Summed in 64 bits so that a name length near 0xFFFFFFFF cannot wrap to a small total and pass
  // the check below.
  const uint64_t length = uint64_t{4} + fieldsAfterName(layout) + nameLength;
  if (length > size) return 0;
  fields.name.assign(reinterpret_cast<const char*>(data + 4), nameLength);
  // Fields the layout lacks read 0.
  fields.offset = fields.unused = fields.size = fields.compressed = fields.packedSize = 0;
  eachEntryField(layout, data + 4 + nameLength,
                 [&fields](EntryField field, uint32_t value) { entryValue(fields, field) = value; });
  return static_cast<size_t>(length);
}

}  // namespace pak
