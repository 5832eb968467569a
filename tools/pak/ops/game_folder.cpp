#include "tools/pak/ops/game_folder.h"

#include <algorithm>
#include <new>
#include <set>

#include "error/oc_error_exception.h"
#include "file/file_settings.h"
#include "file/memory_block.h"
#include "file/oc_file.h"
#include "file/pak_lookup.h"
#include "file/pak_name_match.h"
#include "platform/platform.h"
#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/folder_probe.h"
#include "tools/pak/host/host.h"
#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/windows_path.h"

namespace pak_tool {

namespace {

// The folder's code page 932 spelling as the lookup's archive paths begin
// with it: one trailing backslash removed, found by stepping back a whole
// character (a trail byte 0x5C is no separator). An empty folder is the
// current one.
std::string launcherDirectory(const std::string& directory) {
  if (directory.empty()) return ".";
  const char* start = directory.c_str();
  const char* last = platform::charPrev(start, start + directory.size());
  if (*last == '\\' && last != start) return directory.substr(0, static_cast<size_t>(last - start));
  return directory;
}

// A file name from the platform's listing (code page 932 on Windows) as the
// host spells it; a name with no host form stays as listed and then opens
// as nothing, which the caller reports.
std::string hostNameOf(const std::string& listedName) {
  std::string hostName;
  if (!pak_host::hostFromLauncher(listedName, hostName)) return listedName;
  return hostName;
}

bool sameFields(const pak::EntryFields& stored, const OCPakEntry& read) {
  const std::string name = read.name.text() != nullptr ? read.name.text() : "";
  return effectiveName(stored.name) == name && stored.offset == read.offset && stored.size == read.size &&
         stored.compressed == read.compressed && stored.packedSize == read.packedSize;
}

template <typename Pair>
bool keyLess(const Pair& a, const std::string& key) {
  return a.first < key;
}

}  // namespace

// ---- FolderArchive ------------------------------------------------------------

FolderArchive::FolderArchive(std::string fileName, std::string hostFileName, std::string path)
    : fileName_(std::move(fileName)), hostFileName_(std::move(hostFileName)), path_(std::move(path)) {
  readWhole_ = reader_.open(path_, problems_);
  for (const IndexEntry& e : reader_.entries()) byKey_.emplace_back(lookupKey(e.name), e.number);
  std::sort(byKey_.begin(), byKey_.end());
}

const IndexEntry* FolderArchive::firstMatch(const std::string& asked) const {
  // The lookup matches what it makes of the name asked for, not the name.
  const OCString launcherRequest = archiveRequest(asked.c_str());
  const std::string request = launcherRequest.text() != nullptr ? launcherRequest.text() : "";
  const std::string key = lookupKey(request);
  const IndexEntry* first = nullptr;
  auto it = std::lower_bound(byKey_.begin(), byKey_.end(), key, keyLess<std::pair<std::string, uint32_t>>);
  for (; it != byKey_.end() && it->first.compare(0, key.size(), key) == 0; ++it) {
    const IndexEntry& candidate = reader_.entries()[it->second];
    if (first != nullptr && candidate.number > first->number) continue;
    if (archiveNameMatches(candidate.name.c_str(), request.c_str())) first = &candidate;
  }
  return first;
}

ContentSource FolderArchive::contentOf(const IndexEntry& entry) const {
  ContentSource source;
  source.kind = entry.compressed() ? ContentSource::Kind::CompressedEntry : ContentSource::Kind::StoredEntry;
  source.path = path_;
  source.position = entry.position;
  source.storedSize = entry.storedSize;
  source.size = entry.fields.size;
  return source;
}

// ---- GameFolder -----------------------------------------------------------------

GameFolder::GameFolder() = default;
GameFolder::~GameFolder() = default;

bool GameFolder::open(const std::string& directory, Message& error, const std::string& leaveOut) {
  directory_ = directory.empty() ? "." : directory;
  const pak_host::NodeKind kind = pak_host::nodeKind(directory_);
  if (kind != pak_host::NodeKind::Directory && kind != pak_host::NodeKind::LinkedDirectory) {
    error = {"folder.open.not_a_folder", {shownHostName(directory_)}};
    return false;
  }
  // The folder as the launcher's lookup takes it: as the host holds it,
  // whatever its characters; the lookup spells its archives' paths in code
  // page 932 from it.
  hostFolder_ = pak_host::launcherFolderFromHost(directory_);
  launcherDirectory_ = launcherDirectory(platform::shown932FromHostPath(hostFolder_));
  if (!listLooseFiles(error)) return false;
  listArchives(leaveOut);
  return true;
}

bool GameFolder::listLooseFiles(Message& error) {
  // Folders still to list. A folder reached twice (through a link) is
  // listed once.
  struct Pending {
    std::string path;    // host path
    std::string stored;  // stored name below the game folder
    std::string key;     // the file system's key of the path below it
  };
  std::vector<Pending> pending = {{directory_, "", ""}};
  std::set<std::string> seen;
  while (!pending.empty()) {
    const Pending folder = pending.back();
    const std::string& path = folder.path;
    const std::string& stored = folder.stored;
    pending.pop_back();
    if (const std::optional<std::string> identity = pak_host::fileIdentity(path)) {
      if (!seen.insert(*identity).second) continue;
    }
    std::vector<std::string> names;
    Message listError;
    if (!pak_host::listDirectory(path, names, listError)) {
      if (stored.empty()) {
        error = listError;
        return false;
      }
      note("folder.not_looked_into", {}, {listError});
      continue;
    }
    for (const std::string& hostName : names) {
      const std::string hostPath = pak_host::joinPath(path, hostName);
      std::string storedPart;
      Message why;
      if (!pak_host::storedFromHost(hostName, storedPart, why)) {
        note("folder.name_unaskable", {shownHostName(hostPath)}, {why});
        continue;
      }
      const std::string name = stored.empty() ? storedPart : stored + "\\" + storedPart;
      const std::string key =
          folder.key.empty() ? pak_host::sameFileKey(hostName) : folder.key + "/" + pak_host::sameFileKey(hostName);
      switch (pak_host::nodeKind(hostPath)) {
        case pak_host::NodeKind::File: {
          pak_host::InputFile file;
          std::string openError;
          LooseFile loose{name, hostPath, hostName, 0};
          if (file.open(hostPath, openError)) loose.size = file.size();
          looseByKey_.emplace_back(key, hostPath);
          looseFiles_.push_back(std::move(loose));
          break;
        }
        case pak_host::NodeKind::Directory:
        case pak_host::NodeKind::LinkedDirectory:
          folderKeys_.emplace_back(key, hostPath);
          pending.push_back({hostPath, name, key});
          break;
        default: break;
      }
    }
  }
  std::sort(looseFiles_.begin(), looseFiles_.end(),
            [](const LooseFile& a, const LooseFile& b) { return lookupOrderLess(a.name, b.name); });
  std::sort(looseByKey_.begin(), looseByKey_.end());
  std::sort(folderKeys_.begin(), folderKeys_.end());
  return true;
}

void GameFolder::listArchives(const std::string& leaveOut) {
  std::vector<std::string> names;
  platform::DirectoryListing listing;
  platform::DirectoryEntry found;
  if (listing.first(platform::joinHostPath(hostFolder_, "*.pak"), &found)) {
    do {
      if (found.attributes & platform::kAttributeDirectory) continue;
      if (!leaveOut.empty() && platform::compareNoCaseMultibyte(found.name, leaveOut.c_str()) == 0) {
        leftOut_ = found.name;
        continue;
      }
      if (const std::optional<Reason> why = unusableArchiveReason(found.name)) {
        std::vector<std::string> args = {shownHostName(hostNameOf(found.name))};
        args.insert(args.end(), why->second.begin(), why->second.end());
        unusable_.push_back({why->first, args});
        continue;
      }
      names.push_back(found.name);
    } while (listing.next(&found));
  }
  listing.close();

  // The lookup sorts the paths, whose folder part is the same for all.
  const auto pathOf = [this](const std::string& name) { return orderingPath(name); };
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return platform::compareForOrdering(pathOf(a).c_str(), pathOf(b).c_str()) < 0;
  });
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0 && platform::compareForOrdering(pathOf(names[i - 1]).c_str(), pathOf(names[i]).c_str()) == 0) {
      unordered_.emplace_back(i - 1, i);
    }
    const std::string hostName = hostNameOf(names[i]);
    archives_.push_back(std::make_unique<FolderArchive>(names[i], hostName, pak_host::joinPath(directory_, hostName)));
  }
  noteShortNameArchives();
}

std::optional<GameFolder::Reason> GameFolder::unusableArchiveReason(const std::string& fileName) {
  const std::string path = pak_host::joinPath(directory_, hostNameOf(fileName));
  // Only a regular file is opened: opening a FIFO would wait for a writer,
  // and a device could be anything.
  switch (pak_host::nodeKind(path)) {
    case pak_host::NodeKind::File: break;
    case pak_host::NodeKind::Missing:
      // Listed, but no file has the name listed: the listing could give the
      // name only in a lossy form (characters outside the code page), and
      // the launcher's listing gives it the same way.
      return Reason{"folder.unusable.no_such_name", {}};
    default:
      nonRegularArchives_ = true;
      return Reason{"folder.unusable.not_regular", {}};
  }
  return std::nullopt;
}

// "*.pak" is also matched against the 8.3 short names that Windows may
// give files and that Wine always makes up: data.pak_old has the short name
// DATAPA~1.PAK. Whether the launcher lists such a file depends on the
// system, so it is pointed out either way.
void GameFolder::noteShortNameArchives() {
  for (const LooseFile& loose : looseFiles_) {
    if (loose.name.find('\\') != std::string::npos) continue;
    const size_t dot = loose.name.rfind('.');
    if (dot == std::string::npos || loose.name.size() - dot <= 4) continue;
    if (platform::compareNoCaseMultibyte(loose.name.substr(dot + 1, 3).c_str(), "pak") != 0) continue;
    std::string launcherName;
    Message why;
    const bool listed = pak_host::launcherFromHost(loose.hostName, launcherName, why) &&
                        archiveNumber(launcherName) < archives_.size();
    if (listed) {
      note("folder.short_name_archive", {shownName(loose.name)});
    } else {
      note("folder.maybe_short_name_archive", {shownName(loose.name)});
    }
  }
}

void GameFolder::note(std::string key, std::vector<std::string> args, std::vector<Message> parts) {
  notes_.push_back({std::move(key), std::move(args), std::move(parts)});
}

bool GameFolder::allArchivesReadWhole() const {
  for (const auto& archive : archives_) {
    if (!archive->readWhole()) return false;
  }
  return true;
}

std::string GameFolder::orderingPath(const std::string& fileName) const {
  return launcherDirectory_ + "\\" + fileName;
}

size_t GameFolder::archiveNumber(const std::string& fileName) const {
  for (size_t i = 0; i < archives_.size(); ++i) {
    if (archives_[i]->fileName() == fileName) return i;
  }
  return archives_.size();
}

Served GameFolder::looseAnswer(const std::string& request) const {
  Served served;
  // The launcher asks the system about the name as given; an empty name
  // names no file.
  if (request.empty()) return served;
#ifdef _WIN32
  std::string hostRequest;
  if (!pak_host::hostFromLauncher(request, hostRequest)) return served;
  const std::string path = pak_host::joinPath(directory_, hostRequest);
  const uint32_t attributes = attributesIn(directory_, request);
  // Attributes of 0 count as no file, as the launcher takes them.
  if (attributes == platform::kInvalidFileAttributes || attributes == 0) return served;
  served.kind = (attributes & platform::kAttributeDirectory) ? Served::Kind::LooseFolder : Served::Kind::LooseFile;
  served.hostPath = path;
#else
  // The request as Windows takes it apart (windows_path.h), each component
  // keyed as a file system that ignores case keys a name.
  WindowsPath path;
  if (!windowsPath(request, path)) return served;
  if (path.components.empty()) {
    // The game folder itself.
    served.kind = Served::Kind::LooseFolder;
    served.hostPath = directory_;
    return served;
  }
  std::string key;
  for (const std::string& component : path.components) {
    std::string host;
    Message why;
    if (!pak_host::hostFromStored(component, host, why)) return served;
    key += (key.empty() ? "" : "/") + pak_host::sameFileKey(host);
  }
  const auto find = [&key](const std::vector<std::pair<std::string, std::string>>& keys) -> const std::string* {
    auto it = std::lower_bound(keys.begin(), keys.end(), key, keyLess<std::pair<std::string, std::string>>);
    return it != keys.end() && it->first == key ? &it->second : nullptr;
  };
  const std::string* file = path.folderOnly ? nullptr : find(looseByKey_);
  if (file != nullptr) {
    served.kind = Served::Kind::LooseFile;
    served.hostPath = *file;
  } else if (const std::string* folder = find(folderKeys_)) {
    served.kind = Served::Kind::LooseFolder;
    served.hostPath = *folder;
  }
#endif
  return served;
}

Served GameFolder::serve(const std::string& request) const {
  Served served = looseAnswer(request);
  if (served.kind != Served::Kind::Nothing) return served;
  for (size_t i = 0; i < archives_.size(); ++i) {
    const FolderArchive& archive = *archives_[i];
    if (!archive.readWhole()) {
      // The launcher's own lookup would open every "*.pak" it lists, a FIFO
      // among them, and wait on it for ever.
      if (nonRegularArchives_) {
        served.kind = Served::Kind::LookupFails;
        served.archive = i;
        served.failure = {"folder.lookup.not_regular"};
        return served;
      }
      return lookupAnswer(request);
    }
    if (const IndexEntry* entry = archive.firstMatch(request)) {
      served.kind = Served::Kind::Entry;
      served.archive = i;
      served.entry = *entry;
      return served;
    }
  }
  return served;
}

Served GameFolder::lookupAnswer(const std::string& request) const {
  Served served;
  // The archive the lookup's file stands on.
  const auto archiveOf = [&](const OCFile& file) {
    const std::string fileName = archiveFileNameOf(file, hostFolder_);
    return fileName.empty() ? archives_.size() : archiveNumber(fileName);
  };
  fileSettings::SilencedReadFailures silent;
  OCFile file;
  served.kind = Served::Kind::LookupFails;
  try {
    if (!findInArchivesOfFolder(file, hostFolder_, request.c_str())) {
      served.kind = Served::Kind::Nothing;
      return served;
    }
  } catch (const OCErrorException& e) {
    const std::string message = e.message.text() != nullptr ? e.message.text() : "";
    served.archive = archiveOf(file);
    // Nothing catches what the lookup throws: it leaves WinMain and the
    // runtime ends the launcher (abort(): exit code 3), before any window.
    served.failure = {"folder.lookup.does_not_inflate", {pak_host::forTerminal(message)}};
    return served;
  } catch (const OCStatusCode&) {
    served.archive = archiveOf(file);
    served.failure = {"folder.lookup.status"};
    return served;
  } catch (const std::bad_alloc&) {
    served.archive = archiveOf(file);
    served.failure = {"folder.lookup.too_large"};
    return served;
  }
  served.archive = archiveOf(file);
  if (served.archive >= archives_.size()) {
    served.failure = {"folder.lookup.unlisted_archive"};
    return served;
  }
  served.kind = Served::Kind::Entry;
  const FolderArchive& archive = *archives_[served.archive];
  for (const IndexEntry& e : archive.entries()) {
    if (sameFields(e.fields, *file.entry)) {
      served.entry = e;
      return served;
    }
  }
  // An entry that only the damaged index gives (its bytes past what the
  // tool could read, say): described as the lookup read it.
  IndexEntry& made = served.entry;
  made.number = kNoNumber;
  made.fields.name = file.entry->name.text() != nullptr ? file.entry->name.text() : "";
  made.name = made.fields.name;
  made.fields.offset = file.entry->offset;
  made.fields.size = file.entry->size;
  made.fields.compressed = file.entry->compressed;
  made.fields.packedSize = file.entry->packedSize;
  const pak::HeaderFields& header = archive.reader().header();
  made.position = pak::entryDataPosition(header.version, header.packedIndexSize, made.fields.offset);
  made.storedSize = made.compressed() ? made.fields.packedSize : made.fields.size;
  return served;
}

ContentSource GameFolder::contentOf(const Served& served) const {
  if (served.kind == Served::Kind::Entry) return archives_[served.archive]->contentOf(served.entry);
  ContentSource source;
  source.kind = ContentSource::Kind::LooseFile;
  source.path = served.hostPath;
  return source;
}

std::string shownName(const std::string& stored) {
  return stored.empty() ? "(empty name)" : pak_host::forTerminal(stored);
}

std::string shownHostName(const std::string& hostName) { return pak_host::hostForTerminal(hostName); }

}  // namespace pak_tool
