// Damaged PAK archives for the file layer's tests.
//
// Valid archives come from the format's writer (file/pak_writer.h).
// ArchiveDamage takes one of them apart and changes what the writer never
// writes: header fields that disagree with the index, index fields that
// point outside the archive, a replaced stored index or entry data, bytes
// between the index and the data. It lays nothing out itself: the entries,
// their data and its order are the writer's, and the layout of every field
// is file/pak_format.h's.
//
// Besides, the other bytes those tests craft: raw deflate data (no zlib
// header and trailer) and data that does not compress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file/pak_format.h"

namespace pak_test {

// Raw deflate data of `data`, without the zlib header and trailer.
std::string rawDeflate(const std::string& data);

// Bytes that do not compress: a fixed pseudo-random sequence, the same as
// noise() in testdata/pak_samples.py.
std::string noise(size_t size, uint32_t seed = 1);

// A field of an index entry, as stored.
enum class EntryField {
  NameLength,
  Offset,
  Unused,
  Size,
  Compressed,  // versions 1 and 2
  PackedSize,  // versions 1 and 2
};

class ArchiveDamage {
 public:
  // Takes `archive` apart into its header, its index (inflated in versions
  // 1 and 2) and its data area, everything after the stored index. The
  // archive must be whole, of version 0, 1 or 2, with an index that holds
  // exactly entryCount entries, as the writer makes them; anything else
  // throws std::invalid_argument.
  explicit ArchiveDamage(const std::string& archive);

  // Each change applies to the archive as the changes before it left it.

  // The version field. The rest keeps the layout of the version the
  // archive was written with.
  ArchiveDamage& setVersion(uint32_t version);
  // Header fields, written as given from now on. Unset, indexSize and
  // packedIndexSize are those of the index as stored; version 0 has
  // neither, and its header does not change.
  ArchiveDamage& setEntryCount(uint32_t count);
  ArchiveDamage& setIndexSize(uint32_t size);
  ArchiveDamage& setPackedIndexSize(uint32_t size);

  // One field of entry `entry` (from 0, in index order). A changed name
  // length leaves the name's bytes, and so the place of every field, as
  // they were. Versions 1 and 2 deflate the changed index again, so the
  // data area may begin elsewhere (dataAreaStart()); offsets count from it
  // and stay valid. Throws std::out_of_range for an entry or a field the
  // archive does not have.
  ArchiveDamage& setEntryField(size_t entry, EntryField field, uint32_t value);

  // Stores `stored` instead of the index: the plain index in version 0, in
  // place of its zlib stream in versions 1 and 2. Later changes to entry
  // fields are then not written.
  ArchiveDamage& replaceStoredIndex(const std::string& stored);

  // Puts `stored` in the data area in place of the data of entry `entry`,
  // found where its offset points now. A compressed entry's packedSize
  // follows; its other fields stay. The data of the entries after it in
  // the index, which the writer put behind it, moves, and so do their
  // offsets. Throws std::out_of_range for an entry the archive does not
  // have or data outside the data area.
  ArchiveDamage& replaceStoredData(size_t entry, const std::string& stored);

  // Puts `bytes` at the start of the data area, before the first entry's
  // data; every offset moves with the data.
  ArchiveDamage& insertBeforeData(const std::string& bytes);

  // The archive with the changes.
  std::string bytes() const;

  // Where the data area begins in bytes(): after the header and the stored
  // index. Version-0 offsets count from the start of the file, the others
  // from here.
  uint32_t dataAreaStart() const;

 private:
  std::string storedIndex() const;
  std::string plainIndex() const;
  // Where the data of entry `entry` begins in data_.
  size_t dataPlace(size_t entry) const;

  uint32_t layoutVersion_ = 0;   // the version the archive was written with
  uint32_t plainDataStart_ = 0;  // version 0: where the data area began as read
  pak::HeaderFields header_;
  std::optional<uint32_t> indexSize_;
  std::optional<uint32_t> packedIndexSize_;
  std::vector<pak::EntryFields> entries_;
  std::vector<std::optional<uint32_t>> nameLengths_;
  bool indexChanged_ = false;
  std::string storedIndex_;  // as read, or as replaced
  bool indexReplaced_ = false;
  std::string data_;
};

}  // namespace pak_test
