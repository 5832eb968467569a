/*
 * Takes an archive apart into header fields, entries, stored index and data, lets a caller falsify
 * single parts, and joins them again without repairing the contradictions. The ArchiveDamage
 * constructor throws if the header or index cannot be decoded; the changing methods then return
 * the object for chaining, and bytes() builds the result from the current state without altering
 * it. The layout found at construction governs decoding and encoding throughout, whatever version
 * number is set later. Two free functions supply raw deflate data and repeatable noise.
 */
#include "file/pak_test_damage.h"

#include <zlib.h>

#include <stdexcept>

#include "file/pak_writer.h"

namespace pak_test {

namespace {

const unsigned char* bytesOf(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The zlib stream `stored` inflated, when it inflates to exactly `size`
// bytes and ends there.
std::string inflateExactly(const std::string& stored, uint32_t size) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::runtime_error("inflateInit");
  // One byte more than wanted, so that a longer stream shows.
  std::string out(size_t{size} + 1, '\0');
  stream.next_in = const_cast<Bytef*>(bytesOf(stored));
  stream.avail_in = static_cast<uInt>(stored.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const uLong produced = stream.total_out;
  inflateEnd(&stream);
  // A stream longer than `size` fails either way: with size 100 the buffer holds 101 bytes, so a
  // 150-byte stream does not reach its end and a 101-byte one produces too much. The zlib state is
  // already released, so the throw does not leak it.
  if (result != Z_STREAM_END || produced != size) {
    throw std::invalid_argument("the stored index does not inflate to its indexSize");
  }
  out.resize(size);
  return out;
}

// The entries of a plain index from its start: exactly `count` of them, or
// std::invalid_argument. Returns the bytes they take.
size_t decodeEntries(uint32_t version, const unsigned char* data, size_t size, uint32_t count,
                     std::vector<pak::EntryFields>& entries) {
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    pak::EntryFields fields;
    const size_t length = pak::decodeEntry(version, data + at, size - at, fields);
    // A length of 0 is decodeEntry's failure; going on would decode the same place again.
    if (length == 0) throw std::invalid_argument("an index entry runs past the index");
    entries.push_back(std::move(fields));
    at += length;
  }
  return at;
}

}  // namespace

std::string rawDeflate(const std::string& data) {
  z_stream stream{};
  // Negative window bits: deflate data without the zlib wrapping.
  if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound gives the largest possible output for these settings, so a single Z_FINISH call
  // has room to complete. The string is cut to the real length afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = const_cast<Bytef*>(bytesOf(data));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::string noise(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  // A xorshift state of zero would stay zero for good; the + 1 makes seed 0 start from 1. A
  // shorter result is the beginning of a longer one with the same seed.
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

ArchiveDamage::ArchiveDamage(const std::string& archive) {
  const unsigned char* const bytes = bytesOf(archive);
  const uint32_t headerLength = pak::decodeHeader(bytes, archive.size(), header_);
  if (headerLength == 0 || !pak::isKnownVersion(header_.version)) {
    throw std::invalid_argument("not the header of a version the format knows");
  }
  layoutVersion_ = header_.version;
  size_t dataStart = 0;
  // A plain index has no stored length, so its end, where the data begins, is known only after
  // decoding the entries.
  if (!pak::hasPackedIndex(layoutVersion_)) {
    const size_t indexLength = decodeEntries(layoutVersion_, bytes + headerLength,
                                             archive.size() - headerLength, header_.entryCount,
                                             entries_);
    dataStart = headerLength + indexLength;
    plainDataStart_ = static_cast<uint32_t>(dataStart);
  } else {
    // Without this check substr would quietly return a shortened index. Subtracting from the
    // archive's size avoids a sum that could wrap at 32 bits.
    if (header_.packedIndexSize > archive.size() - headerLength) {
      throw std::invalid_argument("the stored index runs past the archive");
    }
    storedIndex_ = archive.substr(headerLength, header_.packedIndexSize);
    const std::string plain = inflateExactly(storedIndex_, header_.indexSize);
    if (decodeEntries(layoutVersion_, bytesOf(plain), plain.size(), header_.entryCount,
                      entries_) != plain.size()) {
      throw std::invalid_argument("the index holds more than its entries");
    }
    dataStart = headerLength + storedIndex_.size();
  }
  // One empty override per entry: until set, the record keeps the name length that encodeEntry
  // wrote.
  nameLengths_.resize(entries_.size());
  data_ = archive.substr(dataStart);
}

// Changes just the number written at the front; entries and header keep the layout of the original
// version.
ArchiveDamage& ArchiveDamage::setVersion(uint32_t version) {
  header_.version = version;
  return *this;
}

// No entry is added or removed, so the header can claim more or fewer than the index holds.
ArchiveDamage& ArchiveDamage::setEntryCount(uint32_t count) {
  header_.entryCount = count;
  return *this;
}

// Overrides the computed size, in layouts with a packed index only; bytes() ignores it for a plain
// one.
ArchiveDamage& ArchiveDamage::setIndexSize(uint32_t size) {
  indexSize_ = size;
  return *this;
}

ArchiveDamage& ArchiveDamage::setPackedIndexSize(uint32_t size) {
  packedIndexSize_ = size;
  return *this;
}

// The checks throw before anything is written, so a refused call leaves the object as it was.
ArchiveDamage& ArchiveDamage::setEntryField(size_t entry, EntryField field, uint32_t value) {
  if (entry >= entries_.size()) throw std::out_of_range("no such entry");
  pak::EntryFields& e = entries_[entry];
  const bool packed = pak::hasPackedIndex(layoutVersion_);
  switch (field) {
    // Kept apart from the entry because it contradicts the name: plainIndex() overwrites the
    // record's length field and leaves its other bytes alone.
    case EntryField::NameLength: nameLengths_[entry] = value; break;
    case EntryField::Offset: e.offset = value; break;
    case EntryField::Unused: e.unused = value; break;
    case EntryField::Size: e.size = value; break;
    case EntryField::Compressed:
      if (!packed) throw std::out_of_range("version-0 entries have no compressed flag");
      e.compressed = value;
      break;
    case EntryField::PackedSize:
      if (!packed) throw std::out_of_range("version-0 entries have no packedSize");
      e.packedSize = value;
      break;
  }
  indexChanged_ = true;
  return *this;
}

// From here on the replacement wins over entry changes, earlier or later, since storedIndex()
// looks at indexReplaced_ first. Entry offsets are not adjusted to its length.
ArchiveDamage& ArchiveDamage::replaceStoredIndex(const std::string& stored) {
  storedIndex_ = stored;
  indexReplaced_ = true;
  return *this;
}

// Turns an entry's offset into a position in data_. Packed layouts count offsets from the data
// area, plain ones from the start of the archive: offset 300 with data starting at 120 gives 180.
// The caller must have checked `entry`.
size_t ArchiveDamage::dataPlace(size_t entry) const {
  const uint32_t offset = entries_[entry].offset;
  if (pak::hasPackedIndex(layoutVersion_)) return offset;
  if (offset < plainDataStart_) throw std::out_of_range("the entry's data lies before the data area");
  return offset - plainDataStart_;
}

ArchiveDamage& ArchiveDamage::replaceStoredData(size_t entry, const std::string& stored) {
  if (entry >= entries_.size()) throw std::out_of_range("no such entry");
  pak::EntryFields& e = entries_[entry];
  const size_t place = dataPlace(entry);
  const size_t length = e.compressed != 0 ? e.packedSize : e.size;
  // The first test keeps the subtraction in the second from wrapping.
  if (place > data_.size() || length > data_.size() - place) {
    throw std::out_of_range("the entry's data lies outside the data area");
  }
  data_.replace(place, length, stored);
  const uint32_t moved = static_cast<uint32_t>(stored.size() - length);  // modulo 2^32
  // Relies on data lying in index order. Replacing 10 bytes by 4 makes `moved` 0xFFFFFFFA, and
  // adding that to offset 100 wraps to 94.
  for (size_t i = entry + 1; i < entries_.size(); ++i) entries_[i].offset += moved;
  // An uncompressed entry keeps its size field even if the new data has another length.
  if (e.compressed != 0) e.packedSize = static_cast<uint32_t>(stored.size());
  indexChanged_ = true;
  return *this;
}

ArchiveDamage& ArchiveDamage::insertBeforeData(const std::string& bytes) {
  data_.insert(0, bytes);
  // All offsets shift alike, so each entry still points at its own bytes and the inserted ones
  // belong to none.
  for (pak::EntryFields& e : entries_) e.offset += static_cast<uint32_t>(bytes.size());
  indexChanged_ = true;
  return *this;
}

std::string ArchiveDamage::plainIndex() const {
  std::string index;
  for (size_t i = 0; i < entries_.size(); ++i) {
    std::string record = pak::encodeEntry(layoutVersion_, entries_[i]);
    // The name length is the record's first field.
    if (nameLengths_[i]) pak::putU32(reinterpret_cast<unsigned char*>(&record[0]), *nameLengths_[i]);
    index += record;
  }
  return index;
}

std::string ArchiveDamage::storedIndex() const {
  if (indexReplaced_) return storedIndex_;
  if (!pak::hasPackedIndex(layoutVersion_)) return plainIndex();
  // Unchanged, the writer's own stream; changed, deflated as the writer
  // does.
  return indexChanged_ ? pak_writer::zlibStream(plainIndex()) : storedIndex_;
}

// Follows the index as it would be written now, so later changes to the index can move it.
uint32_t ArchiveDamage::dataAreaStart() const {
  return pak::headerSize(layoutVersion_) + static_cast<uint32_t>(storedIndex().size());
}

std::string ArchiveDamage::bytes() const {
  const std::string stored = storedIndex();
  pak::HeaderFields header = header_;
  // encodeHeader gets the original version so that the header keeps its shape; the version from
  // setVersion then replaces the first four bytes.
  header.version = layoutVersion_;
  if (pak::hasPackedIndex(layoutVersion_)) {
    header.indexSize = indexSize_ ? *indexSize_ : static_cast<uint32_t>(plainIndex().size());
    header.packedIndexSize =
        packedIndexSize_ ? *packedIndexSize_ : static_cast<uint32_t>(stored.size());
  }
  std::string head = pak::encodeHeader(header);
  pak::putU32(reinterpret_cast<unsigned char*>(&head[0]), header_.version);
  return head + stored + data_;
}

}  // namespace pak_test
