#include "sdk/data_lookup.h"

#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "error/oc_error_exception.h"
#include "file/file_settings.h"
#include "file/memory_block.h"
#include "file/oc_file.h"
#include "file/pak_format.h"
#include "file/pak_index_reader.h"
#include "file/pak_lookup.h"
#include "file/pak_name_match.h"
#include "platform/platform.h"
#include "text/oc_string.h"

namespace ocdata {

namespace {

std::mutex& lookupLock() {
  static std::mutex lock;
  return lock;
}

// The working folder as the host holds it (any character), as the
// launcher's lookup searches it; empty (no archives) when it searches
// nothing there.
platform::HostPath currentFolder() {
  platform::HostPath folder;
  workingFolderForLookup(&folder);
  return folder;
}

enum class Attempt { found, missing, failed };

Attempt attempt(const char* name, FoundData& found, std::string& why) {
  const uint32_t attributes = platform::fileAttributes(name);
  if (attributes != platform::kInvalidFileAttributes && attributes != 0) {
    found = FoundData();
    found.path = name;
    return Attempt::found;
  }
  OCFile file;
  OCPakHeader header;
  const platform::HostPath folder = currentFolder();
  try {
    if (!locateInArchivesOfFolder(file, folder, name, header)) return Attempt::missing;
  } catch (const OCErrorException&) {
    why = "an archive's index is damaged (it cannot be inflated): " + std::string(file.path.text());
    return Attempt::failed;
  } catch (const OCStatusCode&) {
    why = "an archive's index is damaged (its size cannot be held): " + std::string(file.path.text());
    return Attempt::failed;
  } catch (const std::bad_alloc&) {
    why = "out of memory while reading an archive's index";
    return Attempt::failed;
  }
  const OCPakEntry& entry = *file.entry;
  found = FoundData();
  found.inArchive = true;
  found.path = file.path.text();
  found.entryName = entry.name.text();
  found.start = pak::entryDataPosition(header.version, header.packedIndexSize, entry.offset);
  found.size = entry.size;
  found.compressed = pak::hasPackedIndex(header.version) && entry.compressed != 0;
  found.packedSize = entry.packedSize;
  found.archive.reset(file.handle);
  file.handle = nullptr;
  return Attempt::found;
}

}  // namespace

bool lookUp(const char* name, bool allowDialog, FoundData& found, std::string& why) {
  try {
    const std::lock_guard<std::mutex> hold(lookupLock());
    const fileSettings::SilencedReadFailures silent;
    for (;;) {
      why.clear();
      const Attempt result = attempt(name, found, why);
      if (result == Attempt::found) return true;
      if (result == Attempt::failed) return false;
      why = "not found: no loose file and no archive entry of the working folder has this name";
      if (!allowDialog) return false;
      OCString message;
      message.format("ファイル %s が開けません。", name);
      const int answer = platform::messageBox(fileSettings::dialogOwner, message.text(), "ファイルエラー",
                                              platform::kMbAbortRetryIgnore | platform::kMbTopmost);
      if (answer != platform::kIdRetry) return false;
    }
  } catch (...) {
    why = "out of memory";
    return false;
  }
}

namespace {

// The name with the letters the lookup folds (A-Z, the full-width Latin
// capitals) in lower case: two names are the same name to the lookup
// exactly when their keys are equal.
std::string foldedKey(const std::string& name) {
  std::string key = name;
  for (size_t i = 0; i < key.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    if (platform::isLeadByte(c) && i + 1 < key.size()) {
      const unsigned char trail = static_cast<unsigned char>(key[i + 1]);
      if (c == 0x82 && trail >= 0x60 && trail <= 0x79) key[i + 1] = static_cast<char>(trail + 0x21);
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      key[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return key;
}

// Feeds every entry of the open archive `file` to `take`; false when the
// index cannot be read. Throws as the lookup's scan does.
template <typename Take>
bool eachEntry(OCFile& file, const OCPakHeader& header, const Take& take) {
  if (pak::hasPackedIndex(header.version)) {
    OCMemoryBlock block(header.indexSize);
    file.readCompressed(header.packedIndexSize, block.data, header.indexSize);
    MemoryIndexReader reader(block.data, block.size, header.version);
    for (uint32_t i = 0; i < header.entryCount && reader.next(); ++i) {
      if (!take(reader.current())) return true;
    }
    return true;
  }
  if (header.entryCount == 0) return true;
  PlainIndexReader reader(file);
  for (uint32_t i = 0; i < header.entryCount && reader.next(); ++i) {
    if (!take(reader.current())) return true;
  }
  return true;
}

}  // namespace

long long listNames(const char* prefix, const std::function<bool(const char*)>& visit,
                    std::string& why) {
  try {
    const std::lock_guard<std::mutex> hold(lookupLock());
    const fileSettings::SilencedReadFailures silent;
    const OCString request = archiveRequest(prefix);
    const ArchiveNameMatcher matcher(request.text());
    std::unordered_set<std::string> given;
    long long count = 0;
    bool stopped = false;
    const platform::HostPath folder = currentFolder();
    for (const ArchiveFile& entryArchive : archiveFilesOf(folder)) {
      const OCString& archive = entryArchive.shown;
      OCFile file;
      openArchiveFile(file, entryArchive);
      OCPakHeader header;
      header.readFrom(file);
      try {
        eachEntry(file, header, [&](const IndexEntryView& view) {
          if (!matcher.matches(view.name, view.nameLength)) return true;
          OCPakEntry record;
          putIntoRecord(view, header.version, record);
          const std::string name = record.name.text();
          if (!given.insert(foldedKey(name)).second) return true;
          ++count;
          if (!visit(name.c_str())) {
            stopped = true;
            return false;
          }
          return true;
        });
      } catch (const OCErrorException&) {
        why = "an archive's index is damaged (it cannot be inflated): " + std::string(archive.text());
        return -1;
      } catch (const OCStatusCode&) {
        why = "an archive's index is damaged (its size cannot be held): " + std::string(archive.text());
        return -1;
      }
      if (stopped) break;
    }
    why.clear();
    return count;
  } catch (...) {
    why = "out of memory";
    return -1;
  }
}

}  // namespace ocdata
