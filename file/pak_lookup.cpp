#include "file/pak_lookup.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "file/memory_block.h"
#include "file/pak_index_reader.h"
#include "file/pak_name_match.h"
#include "file/path_helpers.h"
#include "platform/file_system.h"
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

// pak::transferHeader's io for the header at the file's position: each
// field with its own read, so that a short read leaves what it delivered
// and zeros after it. The walk always goes on: the fields a short file does
// not deliver read as zeros too.
class HeaderFromFile {
 public:
  explicit HeaderFromFile(OCFile& file) : file_(file) {}
  bool u32(uint32_t& value) {
    unsigned char raw[4] = {0, 0, 0, 0};
    file_.read(raw, sizeof raw);
    value = pak::getU32(raw);
    return true;
  }
  bool bytes(unsigned char* block, size_t size) {
    file_.read(block, static_cast<uint32_t>(size));
    return true;
  }

 private:
  OCFile& file_;
};

// Takes entries from `reader` until one matches the request or `count` of
// them are taken; the index may end before that. The record receives the
// entry the scan ends on: the match, or after a miss the last entry taken
// (as when every entry is read into it in turn). 1 on a match.
template <typename Reader>
int scanIndex(Reader& reader, uint32_t count, uint32_t version, const ArchiveNameMatcher& request,
              OCPakEntry& record) {
  const uint32_t before = count;
  const bool found = reader.takeUntil(
      count, [&request](const unsigned char* name, size_t length) { return request.matches(name, length); });
  if (found || count != before) putIntoRecord(reader.current(), version, record);
  return found ? 1 : 0;
}

// A plain index (version 0) lies in the archive after the header and
// ends, at the latest, with the file.
int scanPlainIndex(OCFile& file, const OCPakHeader& header, const ArchiveNameMatcher& request) {
  if (header.entryCount == 0) return 0;
  PlainIndexReader reader(file, header.version);
  return scanIndex(reader, header.entryCount, header.version, request, *file.entry);
}

// A packed index (versions 1 and 2, and every version the format does not
// know, whose indexSize stays 0 so that the block is refused): the index is
// inflated into committed pages of indexSize bytes and its entries are
// taken from there. The count inflated is not checked: pages it did not
// reach read as zeros.
int scanPackedIndex(OCFile& file, const OCPakHeader& header, const ArchiveNameMatcher& request) {
  OCMemoryBlock block(header.indexSize);
  file.readCompressed(header.packedIndexSize, block.data, header.indexSize);
  MemoryIndexReader reader(block.data, block.size, header.version);
  return scanIndex(reader, header.entryCount, header.version, request, *file.entry);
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
  if (!pak::allowsCompressedEntries(header.version)) return;

  file.compressed = entry.compressed != 0 ? 1 : 0;
  if (entry.compressed == 0) return;

  if (entry.size > kLargestEntry) throw std::bad_alloc();
  // Owned at once, so that close() releases it should inflating fail.
  file.buffer = new unsigned char[entry.size];
  file.ownsBuffer = 1;
  const uint32_t produced = file.readCompressed(entry.packedSize, file.buffer, entry.size);
  // A stream shorter than the entry claims leaves the rest defined.
  if (produced < entry.size) memset(file.buffer + produced, 0, entry.size - produced);
  // The state attachBuffer(buffer, 1, entry.size) leaves.
  file.bufferCursor = file.buffer;
  file.bufferSize = entry.size;
  file.dataOffset = 0;
  file.position = 0;
  file.inMemory = 1;
}

// The archives of `folder`, in the order they are tried. `shownFolder` is
// the folder's code page 932 spelling without a trailing backslash: the
// archives' shown paths begin with it.
std::vector<ArchiveFile> listArchives(const platform::HostPath& folder, const OCString& shownFolder,
                                      bool shownIsExact) {
  std::vector<ArchiveFile> archives;
  platform::DirectoryEntry found;
  if (const std::unique_ptr<platform::FolderListing> listing =
          platform::fileSystem().list(platform::joinHostPath(folder, "*.pak"), &found)) {
    do {
      if (found.attributes & platform::kAttributeDirectory) continue;
      ArchiveFile archive;
      archive.path = platform::joinHostPath(folder, found.name);
      archive.shown.format("%s\\%s", shownFolder.text(), found.name);
      archive.shownIsExact = shownIsExact;
      archives.push_back(std::move(archive));
    } while (listing->next(&found));
  }
  // The folder part is the same for all: this is the order of the file
  // names.
  std::sort(archives.begin(), archives.end(), [](const ArchiveFile& a, const ArchiveFile& b) {
    return platform::compareForOrdering(a.shown.text(), b.shown.text()) < 0;
  });
  return archives;
}

// The folder's code page 932 spelling as the archives' shown paths begin
// with it: a trailing backslash dropped.
OCString shownFolderOf(const platform::HostPath& folder) {
  OCString shown(platform::shown932FromHostPath(folder).c_str());
  shown.cursorToLastChar();
  if (charAtCursor(shown) == '\\') shown.erase(0, -1);
  return shown;
}

// The archives of the code page 932 directory `directory`, with or without
// one trailing backslash; none when it does not exist (pathExists).
std::vector<ArchiveFile> archiveFilesOf932(const char* directory) {
  OCString dir(directory != nullptr ? directory : "");
  dir.cursorToLastChar();
  if (charAtCursor(dir) == '\\') dir.erase(0, -1);
  if (!pathExists(dir.text())) return {};
  return listArchives(platform::hostPathFrom932(dir.text()), dir, true);
}

}  // namespace

OCPakHeader::OCPakHeader() = default;
OCPakHeader::~OCPakHeader() = default;

void OCPakHeader::readFrom(OCFile& file) {
  HeaderFromFile io(file);
  pak::transferHeader(*this, io);
}

namespace {

// The search of findInArchives up to the entry found: `file` left open on
// its archive with the entry in its record, `header` that archive's.
int searchArchives(OCFile& file, const std::vector<ArchiveFile>& archives, const char* name, OCPakHeader& header) {
  const OCString request = archiveRequest(name);
  const ArchiveNameMatcher matcher(request.text());
  for (const ArchiveFile& archive : archives) {
    // An archive that cannot be opened reads as empty: every read delivers
    // nothing, so it looks like a version-0 archive without entries.
    openArchiveFile(file, archive);
    header = OCPakHeader();
    header.readFrom(file);
    const int hit = pak::hasPackedIndex(header.version) ? scanPackedIndex(file, header, matcher)
                                                        : scanPlainIndex(file, header, matcher);
    if (hit) return 1;
    file.close();
  }
  return 0;
}

int findIn(OCFile& file, const std::vector<ArchiveFile>& archives, const char* name) {
  OCPakHeader header;
  if (!searchArchives(file, archives, name, header)) return 0;
  openEntry(file, header);
  return 1;
}

// The longest working folder the launcher's buffer holds, with its NUL.
constexpr size_t kLauncherFolderBuffer = 512;

}  // namespace

std::vector<OCString> archivesOf(const char* directory) {
  std::vector<OCString> paths;
  for (const ArchiveFile& archive : archiveFilesOf932(directory)) paths.push_back(archive.shown);
  return paths;
}

std::vector<ArchiveFile> archiveFilesOf(const platform::HostPath& folder) {
  if (platform::fileSystem().fileAttributes(folder) == platform::kInvalidFileAttributes) return {};
  std::string exact;
  const bool shownIsExact = platform::exact932FromHostPath(folder, &exact);
  return listArchives(folder, shownFolderOf(folder), shownIsExact);
}

std::string archiveFileNameOf(const OCFile& file, const platform::HostPath& folder) {
  // As open records a path: `/` turned into `\`. No file name holds `/`.
  OCString prefix = shownFolderOf(folder);
  replaceAll(prefix, "/", "\\");
  const std::string recorded = file.path.text() != nullptr ? file.path.text() : "";
  const std::string start = std::string(prefix.text() != nullptr ? prefix.text() : "") + "\\";
  if (recorded.size() <= start.size() || recorded.compare(0, start.size(), start) != 0) return std::string();
  return recorded.substr(start.size());
}

bool workingFolderForLookup(platform::HostPath* folder) {
  if (!platform::fileSystem().workingFolder(folder)) return false;
  if (platform::shown932FromHostPath(*folder).size() + 1 > kLauncherFolderBuffer) {
    folder->clear();
    return false;
  }
  return true;
}

OCString archiveRequest(const char* name) {
  OCString request(name != nullptr ? name : "");
  replaceAll(request, "\\\\", "\\");
  return request;
}

int findInArchives(OCFile& file, const char* directory, const char* name) {
  return findIn(file, archiveFilesOf932(directory), name);
}

int findInArchivesOfFolder(OCFile& file, const platform::HostPath& folder, const char* name) {
  return findIn(file, archiveFilesOf(folder), name);
}

int locateInArchives(OCFile& file, const char* directory, const char* name, OCPakHeader& header) {
  return searchArchives(file, archiveFilesOf932(directory), name, header);
}

int locateInArchivesOfFolder(OCFile& file, const platform::HostPath& folder, const char* name, OCPakHeader& header) {
  return searchArchives(file, archiveFilesOf(folder), name, header);
}
