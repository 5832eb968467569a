#include "file/pak_lookup.h"

#include <algorithm>
#include <cstring>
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
// allocate; every build refuses its buffer alike.
constexpr uint32_t kLargestEntry = 0x7FFFFFFFu;

uint32_t readU32(OCFile& file, uint32_t* value) {
  unsigned char raw[4] = {0, 0, 0, 0};
  const uint32_t got = file.read(raw, sizeof raw);
  *value = pak::getU32(raw);
  return got;
}

// Reads one index entry of `version` from `source` into `entry`. `limit` is
// where the index ends, as a position of `source`. 0 when the entry does not
// fit before that end: the scan of the archive ends there.
int readIndexEntry(OCFile& source, uint32_t version, int64_t limit, OCPakEntry& entry) {
  uint32_t nameLength = 0;
  if (readU32(source, &nameLength) != 4) return 0;
  const int64_t left = limit - source.position;
  const uint32_t fieldsAfterName =
      pak::entrySize(version, 0) - 4;  // offset, unused, size[, compressed, packedSize]
  if (left < 0 || static_cast<uint64_t>(nameLength) + fieldsAfterName > static_cast<uint64_t>(left)) {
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
  return got == fieldsAfterName ? 1 : 0;
}

// Scans up to `count` entries of `source`, each read into `entry` and
// compared as soon as it is read. 1 on the first match.
int scanIndex(OCFile& source, uint32_t version, uint32_t count, int64_t limit,
              OCPakEntry& entry, const char* request) {
  for (uint32_t i = 0; i < count; ++i) {
    if (!readIndexEntry(source, version, limit, entry)) return 0;
    if (archiveNameMatches(entry.name.text(), request)) return 1;
  }
  return 0;
}

// Version 0: the index lies plainly in the archive after the header and
// ends, at the latest, with the file.
int scanPlainIndex(OCFile& file, const OCPakHeader& header, const char* request) {
  if (header.entryCount == 0) return 0;
  const int64_t fileEnd = file.position + file.remaining();
  return scanIndex(file, header.version, header.entryCount, fileEnd, *file.entry, request);
}

// Versions 1 and 2 (and any other but 0): the index is inflated into
// committed pages of indexSize bytes and read from there, through a reader
// of its own that is gone before the pages are released. The count inflated
// is not checked: pages it did not reach read as zeros.
int scanPackedIndex(OCFile& file, const OCPakHeader& header, const char* request) {
  OCMemoryBlock block(header.indexSize);
  file.readCompressed(header.packedIndexSize, block.data, header.indexSize);
  OCFile reader;
  reader.attachBuffer(block.data, 0, block.size);
  if (header.entryCount == 0) return 0;
  return scanIndex(reader, header.version, header.entryCount, block.size, *file.entry, request);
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

int findInArchives(OCFile& file, const char* directory, const char* name) {
  OCString request(name != nullptr ? name : "");
  replaceAll(request, "\\\\", "\\");

  OCString dir(directory != nullptr ? directory : "");
  dir.cursorToLastChar();
  if (charAtCursor(dir) == '\\') dir.erase(0, -1);
  if (!pathExists(dir.text())) return 0;

  const std::vector<OCString> archives = listArchives(dir);
  for (const OCString& archive : archives) {
    // An archive that cannot be opened reads as empty: every read delivers
    // nothing, so it looks like a version-0 archive without entries.
    file.open(archive.text(), 0);
    OCPakHeader header;
    header.readFrom(file);
    const int hit = pak::hasPackedIndex(header.version)
                        ? scanPackedIndex(file, header, request.text())
                        : scanPlainIndex(file, header, request.text());
    if (hit) {
      openEntry(file, header);
      return 1;
    }
    file.close();
  }
  return 0;
}
