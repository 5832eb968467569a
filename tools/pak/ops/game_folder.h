// A game folder as the launcher sees it: the loose files below it, its
// archives in the order the launcher tries them, and, for any name the game
// asks for, what the launcher opens.
//
// The answers are the launcher's because they come from its own rules and
// code:
//   - a loose file comes first. The Windows build asks the launcher's own
//     call (platform::fileAttributes, GetFileAttributesA); on POSIX the
//     folder's files are listed once and a name is found in that list
//     without regard to case as NTFS (and Wine) ignore it
//     (pak_host::sameFileKey), with `\` and `/` both separating;
//   - the archives are the folder's "*.pak" files (not folders), listed by
//     platform::DirectoryListing and sorted by platform::compareForOrdering
//     over their paths, as findInArchives lists and sorts them;
//   - in each archive, in that order, the first entry in index order whose
//     name begins with the request (archiveNameMatches, file/pak_name_match.h)
//     is opened.
// The per-archive search stands in for findInArchives only over an index
// read whole and without a fault. For an archive whose index the tool finds
// damaged, only the lookup knows what it makes of it: a request that gets
// that far is answered by findInArchives itself (with the failure dialog
// silenced, as its Ignore would go on), its thrown errors included.
//
// Host paths are the system's own (UTF-8 on POSIX); names are stored names
// (code page 932 bytes, `\` between components), as the game asks for them.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/content_source.h"

namespace pak_tool {

// One archive of a folder, its index read, and the search the lookup makes
// in it.
class FolderArchive {
 public:
  // Reads the archive at `path`, listed under the file name `fileName` (the
  // launcher's code page 932 form; `hostFileName` is the same name as the
  // host spells it, for showing to a person).
  FolderArchive(std::string fileName, std::string hostFileName, std::string path);

  const std::string& fileName() const { return fileName_; }
  const std::string& hostFileName() const { return hostFileName_; }
  const std::string& path() const { return path_; }
  const ArchiveReader& reader() const { return reader_; }
  const std::vector<IndexEntry>& entries() const { return reader_.entries(); }
  // What is wrong with the index (ArchiveReader::open).
  const std::vector<Message>& problemMessages() const { return problems_; }
  // The index was read to its end without a fault, so the tool's search
  // gives the lookup's answer.
  bool readWhole() const { return readWhole_ && problems_.empty(); }

  // The first entry in index order whose name begins with the request the
  // lookup makes of `asked` (archiveRequest, file/pak_lookup.h: a doubled
  // backslash counts as one) without regard to case, as the lookup takes
  // it; null when none does.
  const IndexEntry* firstMatch(const std::string& asked) const;

  // Where the content of `entry` lies.
  ContentSource contentOf(const IndexEntry& entry) const;

 private:
  std::string fileName_;
  std::string hostFileName_;
  std::string path_;
  ArchiveReader reader_;
  std::vector<Message> problems_;
  bool readWhole_ = false;
  // (lookup key, index number) of every entry, sorted: the entries that can
  // match a request have keys that begin with the request's key, so they lie
  // together.
  std::vector<std::pair<std::string, uint32_t>> byKey_;
};

// A file below the folder, under the name the game asks for it by.
struct LooseFile {
  std::string name;      // stored name
  std::string hostPath;  // as listed
  std::string hostName;  // its last component
  uint64_t size = 0;
};

// What the launcher does when the game asks for one name.
struct Served {
  enum class Kind {
    Nothing,      // no loose file, no entry: the launcher shows its failure dialog
    LooseFile,    // a loose file: `hostPath`
    LooseFolder,  // a folder has the name: the launcher takes it for the
                  // loose file, cannot open it and shows its failure dialog
    Entry,        // the entry `entry` of archive number `archive`
    LookupFails,  // the lookup stops with an error at archive number `archive`
  };
  Kind kind = Kind::Nothing;
  std::string hostPath;
  size_t archive = 0;
  // The entry as the lookup read it. Its number is its place in the
  // archive's index; kNoNumber when only a damaged index made it up (no
  // entry of the index as the tool reads it has these fields).
  IndexEntry entry;
  Message failure;  // LookupFails: what the launcher does
};
constexpr uint32_t kNoNumber = 0xFFFFFFFFu;

class GameFolder {
 public:
  GameFolder();
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  // Lists the folder and reads the index of every archive. `leaveOut`, when
  // not empty, is the file name of an archive to take as absent (one about
  // to be replaced); it is compared without regard to case. False, with
  // `error`, when the folder cannot be listed. Damaged archives are no
  // failure: their problems are in archives(), and noteMessages() says what
  // else was met (names the launcher cannot be asked for, links not
  // entered).
  bool open(const std::string& directory, Message& error, const std::string& leaveOut = "");

  const std::string& directory() const { return directory_; }
  // In the launcher's order.
  const std::vector<std::unique_ptr<FolderArchive>>& archives() const { return archives_; }
  // Sorted by name.
  const std::vector<LooseFile>& looseFiles() const { return looseFiles_; }
  const std::vector<Message>& noteMessages() const { return notes_; }
  // "*.pak" files of the folder that are no archive the launcher can use
  // (not a regular file; on POSIX, a file name without a code page 932
  // form), one sentence each. They are not in archives(): the launcher
  // serves from the rest.
  const std::vector<Message>& unusableArchiveMessages() const { return unusable_; }
  // The file name of the archive left out by open(), as listed; empty when
  // the folder held none of that name.
  const std::string& leftOut() const { return leftOut_; }
  // Pairs of archives (numbers into archives()) whose order the launcher
  // leaves open: their paths compare equal.
  const std::vector<std::pair<size_t, size_t>>& unorderedArchives() const { return unordered_; }
  // Whether every archive's index was read whole: only then does open()
  // with `leaveOut` answer as the folder will once that archive is gone.
  bool allArchivesReadWhole() const;

  // What the launcher opens for `request` (a stored name).
  Served serve(const std::string& request) const;

  // Where the content of a LooseFile or Entry answer lies.
  ContentSource contentOf(const Served& served) const;

  // The archive number of the file name as listed, or archives().size().
  size_t archiveNumber(const std::string& fileName) const;

  // The path the launcher orders an archive of this folder by: the folder
  // as it gives it to the lookup, a backslash, the file name.
  std::string orderingPath(const std::string& fileName) const;

 private:
  bool listLooseFiles(Message& error);
  void listArchives(const std::string& leaveOut);
  void noteShortNameArchives();
  // The reason as a catalogue key and its arguments.
  using Reason = std::pair<std::string, std::vector<std::string>>;
  std::optional<Reason> unusableArchiveReason(const std::string& fileName);
  void note(std::string key, std::vector<std::string> args, std::vector<Message> parts = {});
  Served looseAnswer(const std::string& request) const;
  Served lookupAnswer(const std::string& request) const;

  std::string directory_;          // host path
  platform::HostPath hostFolder_;  // the folder as the launcher's lookup takes it
  std::string launcherDirectory_;  // its code page 932 spelling, as the lookup's paths begin
  std::vector<std::unique_ptr<FolderArchive>> archives_;
  std::vector<LooseFile> looseFiles_;
  std::vector<Message> notes_;
  std::vector<Message> unusable_;
  bool nonRegularArchives_ = false;
  std::string leftOut_;
  std::vector<std::pair<size_t, size_t>> unordered_;
  // POSIX: the host paths of the loose files and folders, by the key under
  // which a file system that ignores case files their paths below the
  // folder (pak_host::sameFileKey of each component, joined by '/').
  std::vector<std::pair<std::string, std::string>> looseByKey_;
  std::vector<std::pair<std::string, std::string>> folderKeys_;
};

// A stored name as the terminal shows it (escaped, see host.h); "(empty
// name)" for the empty name.
std::string shownName(const std::string& stored);

// A host file name (as listed) for the terminal.
std::string shownHostName(const std::string& hostName);

}  // namespace pak_tool
