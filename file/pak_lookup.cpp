#include "file/pak_lookup.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "file/memory_block.h"
#include "file/pak_name_match.h"
#include "file/path_helpers.h"
#include "platform/platform.h"
#include "text/text_helpers.h"

namespace {

// An entry of 2 GiB or more is beyond what the file object can address
// (size() is a signed 32-bit value) and beyond what the 32-bit program can
// allocate; every build refuses its buffer alike. The fuzz build stands in
// for a machine with little memory, so that hostile sizes cost no time.
#ifdef OC_FUZZ_MEMORY_LIMIT
constexpr uint32_t kLargestEntry = OC_FUZZ_MEMORY_LIMIT;
#else
constexpr uint32_t kLargestEntry = 0x7FFFFFFFu;
#endif

uint32_t readU32(OCFile& file, uint32_t* value) {
  unsigned char raw[4] = {0, 0, 0, 0};
  const uint32_t got = file.read(raw, sizeof raw);
  *value = pak::getU32(raw);
  return got;
}

// Bytes of an index entry after its name: offset, unused, size and, with a
// packed index, compressed and packedSize.
uint32_t fieldsAfterName(uint32_t version) { return pak::entrySize(version, 0) - 4; }

// Reads one index entry of `version` from `source` into `entry`, field by
// field. `limit` is where the index ends, as a position of `source`. 0 when
// the entry does not fit before that end: the scan of the archive ends
// there. The scans below read entries out of memory instead; this reader
// serves the entries they cannot hold (see scanPlainIndex).
int readIndexEntry(OCFile& source, uint32_t version, int64_t limit, OCPakEntry& entry) {
  uint32_t nameLength = 0;
  if (readU32(source, &nameLength) != 4) return 0;
  const int64_t left = limit - source.position;
  const uint32_t fields = fieldsAfterName(version);
  if (left < 0 || static_cast<uint64_t>(nameLength) + fields > static_cast<uint64_t>(left)) {
    return 0;
  }
  if (!readCountedBytes(source, nameLength, entry.name)) return 0;

  uint32_t unused = 0;
  uint32_t got = readU32(source, &entry.offset);
  got += readU32(source, &unused);
  got += readU32(source, &entry.size);
  if (pak::hasPackedIndex(version)) {
    got += readU32(source, &entry.compressed);
    got += readU32(source, &entry.packedSize);
  } else {
    // Version-0 entries are always stored plainly.
    entry.compressed = 0;
    entry.packedSize = 0;
  }
  return got == fields ? 1 : 0;
}

// One index entry where it lies in memory, not yet put into a record.
struct EntryInMemory {
  const unsigned char* name = nullptr;  // nameLength bytes, no terminator
  uint32_t nameLength = 0;
  const unsigned char* fields = nullptr;  // offset, unused, size[, compressed, packedSize]
};

// Puts `view` into `entry` exactly as readIndexEntry would have read it.
void putIntoRecord(const EntryInMemory& view, uint32_t version, OCPakEntry& entry) {
  OCFile nameBytes;
  nameBytes.attachBuffer(const_cast<unsigned char*>(view.name), 0, view.nameLength);
  readCountedBytes(nameBytes, view.nameLength, entry.name);
  entry.offset = pak::getU32(view.fields);
  entry.size = pak::getU32(view.fields + 8);
  if (pak::hasPackedIndex(version)) {
    entry.compressed = pak::getU32(view.fields + 12);
    entry.packedSize = pak::getU32(view.fields + 16);
  } else {
    entry.compressed = 0;
    entry.packedSize = 0;
  }
}

// The entries of an index, read from memory. The file's record receives
// the entry that readIndexEntry would have left in it, but only once it is
// wanted: an entry is compared where it lies, and only the last entry read
// is put into the record, when the scan ends or before the memory under it
// is reused. So a scan allocates nothing per entry.
class IndexScan {
 public:
  IndexScan(uint32_t version, OCPakEntry& record, const ArchiveNameMatcher& request)
      : version_(version), fields_(fieldsAfterName(version)), record_(record), request_(request) {}
  IndexScan(const IndexScan&) = delete;
  IndexScan& operator=(const IndexScan&) = delete;

  // Reads entries from `bytes` (`size` bytes, the end of which is the end
  // of the index when `endOfIndex`) until `*count` of them are read, one
  // matches, or the next one does not lie whole in the bytes. Counts the
  // entries read off `*count`. Result: kHit, kEnd (the index ends here: the
  // next entry does not fit), or kMore (the next entry begins `*used` bytes
  // in and runs past `size`; give more bytes).
  enum Outcome { kHit, kEnd, kMore };
  Outcome scan(const unsigned char* bytes, size_t size, bool endOfIndex, uint32_t* count, size_t* used) {
    size_t at = 0;
    Outcome outcome = kEnd;
    while (*count > 0) {
      const size_t left = size - at;
      if (left < 4) {
        outcome = endOfIndex ? kEnd : kMore;
        break;
      }
      const uint32_t nameLength = pak::getU32(bytes + at);
      if (static_cast<uint64_t>(nameLength) + fields_ > left - 4) {
        outcome = endOfIndex ? kEnd : kMore;
        break;
      }
      last_.name = bytes + at + 4;
      last_.nameLength = nameLength;
      last_.fields = last_.name + nameLength;
      pending_ = true;
      at += 4 + static_cast<size_t>(nameLength) + fields_;
      --*count;
      if (request_.matches(last_.name, nameLength)) {
        outcome = kHit;
        break;
      }
    }
    *used = at;
    return outcome;
  }

  // Puts the last entry read into the record, if that is still to be done.
  // Called before the bytes it lies in change, and when the scan ends.
  // Returns `result`, so that a scan can end with `return settle(result)`.
  int settle(int result = 0) {
    if (!pending_) return result;
    pending_ = false;
    putIntoRecord(last_, version_, record_);
    return result;
  }

 private:
  uint32_t version_;
  uint32_t fields_;
  OCPakEntry& record_;
  const ArchiveNameMatcher& request_;
  EntryInMemory last_;
  bool pending_ = false;
};

// Version 0: the index lies plainly in the archive after the header and
// ends, at the latest, with the file. It is read through the file in
// chunks of up to kPlainIndexChunk bytes and its entries taken from there;
// the end of the file is where a read first delivers less than it asked
// for. An entry larger than a chunk is read field by field from its own
// position instead, as readIndexEntry reads it.
//
// Each read ends on a multiple of kStreamBlock in the file: the C stream
// fills its buffer in blocks of that size from such multiples, so a read
// that ends on one is passed to the system whole, without a partial block
// through the stream's buffer and a second system call for it.
constexpr size_t kPlainIndexChunk = 64 * 1024;
constexpr int64_t kStreamBlock = 4096;

int scanPlainIndex(OCFile& file, const OCPakHeader& header, const ArchiveNameMatcher& request) {
  if (header.entryCount == 0) return 0;
  std::unique_ptr<unsigned char[]> chunk(new unsigned char[kPlainIndexChunk]);
  IndexScan scan(header.version, *file.entry, request);
  uint32_t count = header.entryCount;
  size_t held = 0;                   // bytes of the index in the chunk
  int64_t heldFrom = file.position;  // the file position of chunk[0]
  bool atEnd = false;                // the bytes held reach the end of the file
  while (count > 0) {
    size_t used = 0;
    const IndexScan::Outcome outcome = scan.scan(chunk.get(), held, atEnd, &count, &used);
    if (outcome == IndexScan::kHit) return scan.settle(1);
    if (outcome == IndexScan::kEnd || count == 0) return scan.settle(0);

    // The next entry begins `used` bytes in and is not whole in the chunk.
    // Keep its bytes and fill the chunk up behind them.
    scan.settle();
    std::memmove(chunk.get(), chunk.get() + used, held - used);
    held -= used;
    heldFrom += static_cast<int64_t>(used);
    const uint32_t nameLength = held >= 4 ? pak::getU32(chunk.get()) : 0;
    if (4 + static_cast<uint64_t>(nameLength) + fieldsAfterName(header.version) <= kPlainIndexChunk) {
      const int64_t readFrom = heldFrom + static_cast<int64_t>(held);
      int64_t wanted = static_cast<int64_t>(kPlainIndexChunk - held);
      const int64_t blockEnd = (readFrom + wanted) / kStreamBlock * kStreamBlock;
      if (blockEnd > readFrom) wanted = blockEnd - readFrom;
      const uint32_t got = file.read(chunk.get() + held, static_cast<uint32_t>(wanted));
      held += got;
      if (got < wanted) atEnd = true;
      continue;
    }

    // Larger than a chunk: field by field from the entry's own position,
    // against the end of the file.
    file.seek(static_cast<int32_t>(heldFrom));
    const int64_t fileEnd = file.position + file.remaining();
    if (!readIndexEntry(file, header.version, fileEnd, *file.entry)) return 0;
    --count;
    if (request.matches(reinterpret_cast<const unsigned char*>(file.entry->name.text()),
                        static_cast<size_t>(file.entry->name.length()))) {
      return 1;
    }
    held = 0;
    heldFrom = file.position;
  }
  return 0;
}

// Versions 1 and 2 (and any other but 0): the index is inflated into
// committed pages of indexSize bytes and its entries are taken from there.
// The count inflated is not checked: pages it did not reach read as zeros.
int scanPackedIndex(OCFile& file, const OCPakHeader& header, const ArchiveNameMatcher& request) {
  OCMemoryBlock block(header.indexSize);
  file.readCompressed(header.packedIndexSize, block.data, header.indexSize);
  if (header.entryCount == 0) return 0;
  IndexScan scan(header.version, *file.entry, request);
  uint32_t count = header.entryCount;
  size_t used = 0;
  return scan.settle(scan.scan(block.data, block.size, true, &count, &used) == IndexScan::kHit ? 1 : 0);
}

// Leaves `file` on the entry just matched (file.entry).
void openEntry(OCFile& file, const OCPakHeader& header) {
  OCPakEntry& entry = *file.entry;
  const uint32_t start = pak::entryDataPosition(header.version, header.packedIndexSize, entry.offset);
  // dataOffset is still 0, so this positions the archive's stream at the
  // absolute byte.
  file.seek(static_cast<int32_t>(start));
  file.dataOffset = start;
  file.name.assign(entry.name);
  file.inArchive = 1;
  if (!pak::hasPackedIndex(header.version)) return;

  file.compressed = entry.compressed != 0 ? 1 : 0;
  if (entry.compressed == 0) return;

  if (entry.size > kLargestEntry) throw std::bad_alloc();
  // Owned at once, so that close() releases it should inflating fail.
  file.buffer = new unsigned char[entry.size];
  file.ownsBuffer = 1;
  const uint32_t produced = file.readCompressed(entry.packedSize, file.buffer, entry.size);
  // A stream shorter than the entry claims leaves the rest defined.
  if (produced < entry.size) memset(file.buffer + produced, 0, entry.size - produced);
  // The state attachBuffer(buffer, 1) leaves.
  file.bufferCursor = file.buffer;
  file.bufferSize = entry.size;
  file.dataOffset = 0;
  file.position = 0;
  file.inMemory = 1;
}

// The archives of `directory` (no trailing backslash), in the order they
// are tried.
std::vector<OCString> listArchives(const OCString& directory) {
  std::vector<OCString> paths;
  OCString pattern;
  pattern.format("%s\\*.pak", directory.text());
  platform::DirectoryListing listing;
  platform::DirectoryEntry found;
  if (listing.first(pattern.text(), &found)) {
    do {
      if (found.attributes & platform::kAttributeDirectory) continue;
      OCString path;
      path.format("%s\\%s", directory.text(), found.name);
      paths.push_back(path);
    } while (listing.next(&found));
  }
  listing.close();
  std::sort(paths.begin(), paths.end(), [](const OCString& a, const OCString& b) {
    return platform::compareForOrdering(a.text(), b.text()) < 0;
  });
  return paths;
}

}  // namespace

OCPakHeader::OCPakHeader() = default;
OCPakHeader::~OCPakHeader() = default;

void OCPakHeader::readFrom(OCFile& file) {
  readU32(file, &version);
  if (version > pak::kNewestVersion) return;
  readU32(file, &entryCount);
  if (version == pak::kVersionPlainIndex) return;
  readU32(file, &indexSize);
  readU32(file, &packedIndexSize);
  if (version == pak::kVersionPackedIndex) return;
  readU32(file, &extraValue);
  file.read(extraBlock, sizeof extraBlock);
}

namespace {

// The search of findInArchives up to the entry found: `file` left open on
// its archive with the entry in its record, `header` that archive's.
int searchArchives(OCFile& file, const char* directory, const char* name, OCPakHeader& header) {
  OCString request(name != nullptr ? name : "");
  replaceAll(request, "\\\\", "\\");

  OCString dir(directory != nullptr ? directory : "");
  dir.cursorToLastChar();
  if (charAtCursor(dir) == '\\') dir.erase(0, -1);
  if (!pathExists(dir.text())) return 0;

  const std::vector<OCString> archives = listArchives(dir);
  const ArchiveNameMatcher matcher(request.text());
  for (const OCString& archive : archives) {
    // An archive that cannot be opened reads as empty: every read delivers
    // nothing, so it looks like a version-0 archive without entries.
    file.open(archive.text(), 0);
    header = OCPakHeader();
    header.readFrom(file);
    const int hit = pak::hasPackedIndex(header.version) ? scanPackedIndex(file, header, matcher)
                                                        : scanPlainIndex(file, header, matcher);
    if (hit) return 1;
    file.close();
  }
  return 0;
}

}  // namespace

int findInArchives(OCFile& file, const char* directory, const char* name) {
  OCPakHeader header;
  if (!searchArchives(file, directory, name, header)) return 0;
  openEntry(file, header);
  return 1;
}

int locateInArchives(OCFile& file, const char* directory, const char* name, OCPakHeader& header) {
  return searchArchives(file, directory, name, header);
}
