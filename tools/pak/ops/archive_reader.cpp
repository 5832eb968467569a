/*
 * Turns an archive's header and index into a list of entries, and collects what is wrong as
 * message keys with their arguments instead of throwing or printing. open() checks the header,
 * then hands over to the plain or the packed index reader, and both pass decoded records through
 * addEntry(), which derives name, position and stored size. Sizes taken from the archive are
 * compared with the file's size, or with what the stored bytes can inflate to, before memory is
 * allocated for them. A fault that stops the reading returns false and keeps the entries found so
 * far; a milder one is noted and reading goes on. The data checks and readContents() use the file
 * and header that open() left behind, so open() has to come first.
 */
#include "tools/pak/ops/archive_reader.h"

#include <algorithm>

#include "error/oc_error_exception.h"
#include "file/oc_file.h"
#include "tools/pak/host/entry_names.h"
#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/entry_contents.h"

namespace pak_tool {

namespace {

std::string number(uint64_t value) { return std::to_string(value); }

// Inflates `packed` through the launcher's reader into `out`, which has the
// size the data should inflate to. The bytes produced, or -1 when the data
// does not inflate into `out` (corrupt, cut short, or larger).
int64_t inflateInto(std::string& packed, unsigned char* out, uint32_t outSize) {
  OCFile source;
  unsigned char empty = 0;
  // For empty input the pointer goes to a local byte, with a size of 0, so attachBuffer gets a
  // real address in that case too.
  unsigned char* bytes = packed.empty() ? &empty : reinterpret_cast<unsigned char*>(&packed[0]);
  source.attachBuffer(bytes, 0, static_cast<uint32_t>(packed.size()));
  try {
    return source.readCompressed(static_cast<uint32_t>(packed.size()), out, outSize);
  } catch (const OCErrorException&) {
    // Turning the exception into -1 lets the caller report damaged data as one more problem.
    // Exceptions of other types still pass through.
    return -1;
  }
}

}  // namespace

// The product is taken in 64 bits: a 32-bit packed size times 1032 would not fit in 32. Five
// packed bytes allow 5160; none allow 0, so a size above zero with no stored bytes is always
// refused.
uint64_t largestInflatedSize(uint64_t packedSize) { return packedSize * 1032; }

// Problems are appended, not cleared first, and entries_ grows in the same way, so use one reader
// for one archive.
bool ArchiveReader::open(const std::string& path, std::vector<Message>& problems) {
  path_ = path;
  std::string error;
  if (!file_.open(path, error)) {
    problems.push_back({"reader.cannot_open", {error}});
    return false;
  }
  const uint64_t size = file_.size();
  // Noted without stopping, because the index may still be readable. A file of exactly 2147483648
  // bytes is already too large.
  if (size >= kPositionLimit) {
    problems.push_back({"reader.file_too_large"});
  }

  unsigned char head[pak::kLargestHeaderSize] = {};
  // Reads no more than the file has: a 100-byte file gives at most 100 header bytes, and
  // decodeHeader is told how many are real.
  const size_t headBytes = static_cast<size_t>(std::min<uint64_t>(size, sizeof head));
  if (headBytes > 0 && !file_.readAt(0, head, headBytes)) {
    problems.push_back({"reader.header_unreadable"});
    return false;
  }
  // Four bytes hold the version, without which nothing else can be interpreted. An empty file
  // skips the read above and ends up here with size 0.
  if (headBytes < 4) {
    problems.push_back({"reader.too_short", {number(size)}});
    return false;
  }
  // A length of 0 means that the header is incomplete, but it is looked at only after the version.
  // That order lets an unknown version be reported as such, and means headerSize() below is asked
  // only about known versions.
  const uint32_t headerLength = pak::decodeHeader(head, headBytes, header_);
  if (!pak::isKnownVersion(header_.version)) {
    problems.push_back({"reader.unknown_version", {number(header_.version)}});
    return false;
  }
  if (headerLength == 0) {
    problems.push_back(
        {"reader.header_cut_short", {number(header_.version), number(pak::headerSize(header_.version)), number(size)}});
    return false;
  }
  return pak::hasPackedIndex(header_.version) ? readPackedIndex(problems) : readPlainIndex(problems);
}

// A plain index (version 0): entryCount entries after the header, each
// read as far as the file goes.
bool ArchiveReader::readPlainIndex(std::vector<Message>& problems) {
  uint64_t at = pak::headerSize(header_.version);
  // The claimed count does not size any allocation. A count far beyond the real entries ends at
  // the first record that does not fit.
  for (uint32_t i = 0; i < header_.entryCount; ++i) {
    unsigned char lengthBytes[4];
    const bool haveLength = file_.readAt(at, lengthBytes, sizeof lengthBytes);
    // A record begins with its name's length, and the fixed part is added in 64 bits, so a length
    // near the 32-bit limit cannot wrap round to a small one.
    const uint64_t length =
        haveLength ? uint64_t{pak::entrySize(header_.version, 0)} + pak::getU32(lengthBytes) : 0;
    std::string record;
    // Comparing with the bytes left, before resizing, keeps the allocation within the file. The
    // subtraction cannot go below zero, since four bytes were just read at `at`.
    if (haveLength && length <= file_.size() - at) {
      record.resize(static_cast<size_t>(length));
      // A failed read empties the record, so it takes the same way out as a record that does not
      // fit.
      if (!file_.readAt(at, &record[0], record.size())) record.clear();
    }
    pak::EntryFields fields;
    if (record.empty() || pak::decodeEntry(header_.version,
                                           reinterpret_cast<const unsigned char*>(record.data()),
                                           record.size(), fields) == 0) {
      // `i` counts from 0 and equals the number of entries already added. With five claimed and
      // one present, the message says entry 1 of 5.
      problems.push_back({"reader.plain_index_ends_early", {number(i), number(header_.entryCount)}});
      return false;
    }
    addEntry(fields);
    at += length;
  }
  return true;
}

// A packed index (versions 1 and 2): the stored index is inflated into
// indexSize bytes, as the lookup does, after checking that the file and the
// sizes can back it.
bool ArchiveReader::readPackedIndex(std::vector<Message>& problems) {
  const uint32_t headerLength = pak::headerSize(header_.version);
  const uint64_t packedSize = header_.packedIndexSize;
  const uint64_t indexSize = header_.indexSize;
  // The header was decoded whole, so the file is at least headerLength long and the subtraction
  // cannot wrap.
  if (packedSize > file_.size() - headerLength) {
    problems.push_back({"reader.index_past_end", {number(packedSize)}});
    return false;
  }
  if (indexSize == 0) {
    problems.push_back({"reader.index_size_zero"});
    return false;
  }
  // Bounds the buffer allocated below. With 10 stored bytes, an index size of 10320 passes and
  // 10321 is refused.
  if (indexSize > largestInflatedSize(packedSize)) {
    problems.push_back({"reader.index_too_large", {number(indexSize), number(packedSize)}});
    return false;
  }
  // A record with an empty name is the smallest possible, so the quotient is the highest count
  // that could fit. Dividing avoids a product that might overflow. Long names can still make the
  // real limit lower, which the decoding loop finds.
  if (header_.entryCount > indexSize / pak::entrySize(header_.version, 0)) {
    problems.push_back({"reader.too_many_entries", {number(header_.entryCount), number(indexSize)}});
    return false;
  }

  std::string packed(static_cast<size_t>(packedSize), '\0');
  if (!packed.empty() && !file_.readAt(headerLength, &packed[0], packed.size())) {
    problems.push_back({"reader.index_unreadable"});
    return false;
  }
  std::vector<unsigned char> index(static_cast<size_t>(indexSize));
  const int64_t produced = inflateInto(packed, index.data(), static_cast<uint32_t>(indexSize));
  if (produced < 0) {
    problems.push_back({"reader.index_does_not_inflate", {number(indexSize)}});
    return false;
  }
  // Too few bytes is noted but not fatal: the entries that did come out are still decoded.
  if (static_cast<uint64_t>(produced) != indexSize) {
    problems.push_back({"reader.index_size_differs", {number(static_cast<uint64_t>(produced)), number(indexSize)}});
  }

  size_t at = 0;
  // The end is what was produced, not what the header promised, so the zero bytes left in the
  // buffer are not decoded as records.
  const size_t end = static_cast<size_t>(produced);
  for (uint32_t i = 0; i < header_.entryCount; ++i) {
    pak::EntryFields fields;
    const size_t length = pak::decodeEntry(header_.version, index.data() + at, end - at, fields);
    if (length == 0) {
      problems.push_back({"reader.packed_index_ends_early", {number(i), number(header_.entryCount), number(end)}});
      return false;
    }
    addEntry(fields);
    at += length;
  }
  // Leftover bytes mean that the header's count is lower than the index holds. The counted entries
  // were read, so the result stays true.
  if (at < end) {
    problems.push_back({"reader.bytes_after_index", {number(end - at)}});
  }
  return true;
}

void ArchiveReader::addEntry(const pak::EntryFields& fields) {
  IndexEntry entry;
  // Taken before the push, so the first entry gets 0 and numbers match places in entries_.
  entry.number = static_cast<uint32_t>(entries_.size());
  entry.fields = fields;
  entry.name = effectiveName(fields.name);
  // Worked out in 64 bits so that a large offset stays large and dataProblemMessages() can refuse
  // it.
  entry.position = pak::entryDataPosition64(header_.version, header_.packedIndexSize, fields.offset);
  // compressed() looks at `fields`, so they must be assigned before this line.
  entry.storedSize = entry.compressed() ? fields.packedSize : fields.size;
  entries_.push_back(std::move(entry));
}

std::vector<Message> ArchiveReader::nameProblemMessages(const IndexEntry& entry) {
  std::vector<Message> problems;
  if (entry.fields.name.empty()) {
    problems.push_back({"reader.name_empty"});
  } else if (entry.name.size() != entry.fields.name.size()) {
    problems.push_back({"reader.name_holds_nul"});
  }
  return problems;
}

std::vector<Message> ArchiveReader::dataProblemMessages(const IndexEntry& entry) const {
  std::vector<Message> problems;
  if (entry.fields.size >= kPositionLimit) {
    problems.push_back({"reader.entry_too_large"});
  }
  if (entry.position >= kPositionLimit) {
    // The stored size is compared first, so the subtraction cannot wrap. In a file of 1000 bytes,
    // 200 bytes of data may begin at 800 but not at 801. A position past the 2 GiB limit is
    // reported once, not also as past the end.
    problems.push_back({"reader.data_beyond_positions", {number(entry.position)}});
  } else if (entry.storedSize > file_.size() || entry.position > file_.size() - entry.storedSize) {
    problems.push_back(
        {"reader.data_past_end", {number(entry.storedSize), number(entry.position), number(file_.size())}});
  }
  if (entry.compressed() && entry.fields.size > largestInflatedSize(entry.fields.packedSize)) {
    problems.push_back({"reader.data_too_large", {number(entry.fields.size), number(entry.fields.packedSize)}});
  }
  return problems;
}

bool ArchiveReader::readContents(const IndexEntry& entry, std::string& out, Message& problem) {
  const std::vector<Message> problems = dataProblemMessages(entry);
  // Refusing here keeps a false size from reaching the code that reads the data. Only the first
  // problem is handed back, and `out` is left as it was.
  if (!problems.empty()) {
    problem = problems.front();
    return false;
  }
  return readWholeContents(file_, entry, out, problem);
}

}  // namespace pak_tool
