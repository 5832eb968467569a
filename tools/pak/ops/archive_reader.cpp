#include "tools/pak/ops/archive_reader.h"

#include <algorithm>

#include "error/oc_error_exception.h"
#include "file/oc_file.h"
#include "tools/pak/host/entry_names.h"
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
  unsigned char* bytes = packed.empty() ? &empty : reinterpret_cast<unsigned char*>(&packed[0]);
  source.attachBuffer(bytes, 0, static_cast<uint32_t>(packed.size()));
  try {
    return source.readCompressed(static_cast<uint32_t>(packed.size()), out, outSize);
  } catch (const OCErrorException&) {
    return -1;
  }
}

}  // namespace

uint64_t largestInflatedSize(uint64_t packedSize) { return packedSize * 1032; }

bool ArchiveReader::open(const std::string& path, std::vector<std::string>& problems) {
  path_ = path;
  std::string error;
  if (!file_.open(path, error)) {
    problems.push_back("cannot be opened: " + error);
    return false;
  }
  const uint64_t size = file_.size();
  if (size >= kPositionLimit) {
    problems.push_back("the file is 2 GiB or larger, beyond the 32-bit positions of the format");
  }

  unsigned char head[pak::kHeaderSizeV2] = {};
  const size_t headBytes = static_cast<size_t>(std::min<uint64_t>(size, sizeof head));
  if (headBytes > 0 && !file_.readAt(0, head, headBytes)) {
    problems.push_back("the header cannot be read");
    return false;
  }
  if (headBytes < 4) {
    problems.push_back("the file is " + number(size) + " bytes long, too short to hold a version");
    return false;
  }
  const uint32_t headerLength = pak::decodeHeader(head, headBytes, header_);
  if (!pak::isKnownVersion(header_.version)) {
    problems.push_back("unknown version " + number(header_.version) + " (versions 0, 1 and 2 exist)");
    return false;
  }
  if (headerLength == 0) {
    problems.push_back("the header is cut short: version " + number(header_.version) + " needs " +
                       number(pak::headerSize(header_.version)) + " bytes, the file has " +
                       number(size));
    return false;
  }
  return pak::hasPackedIndex(header_.version) ? readPackedIndex(problems) : readPlainIndex(problems);
}

// Version 0: entryCount entries after the header, each read as far as the
// file goes.
bool ArchiveReader::readPlainIndex(std::vector<std::string>& problems) {
  uint64_t at = pak::kHeaderSizeV0;
  for (uint32_t i = 0; i < header_.entryCount; ++i) {
    unsigned char lengthBytes[4];
    const bool haveLength = file_.readAt(at, lengthBytes, sizeof lengthBytes);
    const uint64_t length =
        haveLength ? uint64_t{pak::entrySize(header_.version, 0)} + pak::getU32(lengthBytes) : 0;
    std::string record;
    if (haveLength && length <= file_.size() - at) {
      record.resize(static_cast<size_t>(length));
      if (!file_.readAt(at, &record[0], record.size())) record.clear();
    }
    pak::EntryFields fields;
    if (record.empty() || pak::decodeEntry(header_.version,
                                           reinterpret_cast<const unsigned char*>(record.data()),
                                           record.size(), fields) == 0) {
      problems.push_back("the index ends early: entry " + number(i) + " of " +
                         number(header_.entryCount) + " runs past the end of the file");
      return false;
    }
    addEntry(fields);
    at += length;
  }
  return true;
}

// Versions 1 and 2: the stored index is inflated into indexSize bytes, as
// the lookup does, after checking that the file and the sizes can back it.
bool ArchiveReader::readPackedIndex(std::vector<std::string>& problems) {
  const uint32_t headerLength = pak::headerSize(header_.version);
  const uint64_t packedSize = header_.packedIndexSize;
  const uint64_t indexSize = header_.indexSize;
  if (packedSize > file_.size() - headerLength) {
    problems.push_back("the stored index (" + number(packedSize) +
                       " bytes) runs past the end of the file");
    return false;
  }
  if (indexSize == 0) {
    problems.push_back(
        "the index size is 0, which the launcher refuses (it stops with an out-of-memory status)");
    return false;
  }
  if (indexSize > largestInflatedSize(packedSize)) {
    problems.push_back("an index of " + number(indexSize) + " bytes cannot come out of " +
                       number(packedSize) + " bytes of zlib data");
    return false;
  }
  if (header_.entryCount > indexSize / pak::entrySize(header_.version, 0)) {
    problems.push_back(number(header_.entryCount) + " entries cannot fit in an index of " +
                       number(indexSize) + " bytes");
    return false;
  }

  std::string packed(static_cast<size_t>(packedSize), '\0');
  if (!packed.empty() && !file_.readAt(headerLength, &packed[0], packed.size())) {
    problems.push_back("the stored index cannot be read");
    return false;
  }
  std::vector<unsigned char> index(static_cast<size_t>(indexSize));
  const int64_t produced = inflateInto(packed, index.data(), static_cast<uint32_t>(indexSize));
  if (produced < 0) {
    problems.push_back("the index does not inflate (corrupt or cut short zlib data, or more than " +
                       number(indexSize) + " bytes)");
    return false;
  }
  if (static_cast<uint64_t>(produced) != indexSize) {
    problems.push_back("the index inflates to " + number(static_cast<uint64_t>(produced)) +
                       " bytes, the header gives " + number(indexSize));
  }

  size_t at = 0;
  const size_t end = static_cast<size_t>(produced);
  for (uint32_t i = 0; i < header_.entryCount; ++i) {
    pak::EntryFields fields;
    const size_t length = pak::decodeEntry(header_.version, index.data() + at, end - at, fields);
    if (length == 0) {
      problems.push_back("the index ends early: entry " + number(i) + " of " +
                         number(header_.entryCount) + " does not fit in its " + number(end) +
                         " bytes");
      return false;
    }
    addEntry(fields);
    at += length;
  }
  if (at < end) {
    problems.push_back("the index has " + number(end - at) + " bytes after its last entry");
  }
  return true;
}

void ArchiveReader::addEntry(const pak::EntryFields& fields) {
  IndexEntry entry;
  entry.number = static_cast<uint32_t>(entries_.size());
  entry.fields = fields;
  entry.name = effectiveName(fields.name);
  entry.position = pak::hasPackedIndex(header_.version)
                       ? uint64_t{pak::headerSize(header_.version)} + header_.packedIndexSize +
                             fields.offset
                       : fields.offset;
  entry.storedSize = entry.compressed() ? fields.packedSize : fields.size;
  entries_.push_back(std::move(entry));
}

std::vector<std::string> ArchiveReader::nameProblems(const IndexEntry& entry) {
  std::vector<std::string> problems;
  if (entry.fields.name.empty()) {
    problems.push_back("the name is empty: only an empty request opens the entry");
  } else if (entry.name.size() != entry.fields.name.size()) {
    problems.push_back("the name holds a NUL byte: the launcher reads it only up to there");
  }
  return problems;
}

std::vector<std::string> ArchiveReader::dataProblems(const IndexEntry& entry) const {
  std::vector<std::string> problems;
  if (entry.fields.size >= kPositionLimit) {
    problems.push_back("the entry is 2 GiB or larger, more than the launcher can open");
  }
  if (entry.position >= kPositionLimit) {
    problems.push_back("the data begins at byte " + number(entry.position) +
                       ", beyond the 2 GiB that positions reach");
  } else if (entry.storedSize > file_.size() || entry.position > file_.size() - entry.storedSize) {
    problems.push_back("the data (" + number(entry.storedSize) + " bytes at byte " +
                       number(entry.position) + ") runs past the end of the file (" +
                       number(file_.size()) + " bytes)");
  }
  if (entry.compressed() && entry.fields.size > largestInflatedSize(entry.fields.packedSize)) {
    problems.push_back(number(entry.fields.size) + " bytes cannot come out of " +
                       number(entry.fields.packedSize) + " bytes of zlib data");
  }
  return problems;
}

bool ArchiveReader::readContents(const IndexEntry& entry, std::string& out, std::string& problem) {
  const std::vector<std::string> problems = dataProblems(entry);
  if (!problems.empty()) {
    problem = problems.front();
    return false;
  }
  return readWholeContents(file_, entry, out, problem);
}

}  // namespace pak_tool
