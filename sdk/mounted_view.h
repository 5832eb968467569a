// The mounted view: the working folder's archives read once and kept.
//
// A view holds, for the folder it was read from, every archive (*.pak) in
// the order the launcher tries them, each held open (platform::holdFile,
// exclusive of writers where the platform allows it), and the entries of
// their indexes in a table sorted by folded name (foldedArchiveName), so
// that a lookup is a binary search and a range-minimum query instead of a
// walk over every index: "the first entry, in archive order and index
// order, whose name begins with the request" is the entry of the smallest
// lookup order among the folded names that begin with the folded request,
// and those lie together in the sorted table.
//
// What a view answers is what the launcher's lookup answers in the folder
// as it was when the view was read: the same archive order, the same index
// readers (an index that runs past its end ends the archive's entries; a
// damaged packed index stops the search there, as the launcher throws; an
// archive that cannot be opened reads as empty).
//
// Whether a view is still the folder's: `stillCurrent` compares the
// folder's stamp (its last write changes when a file is added, removed or
// renamed in it) and each archive's (size, last write; on POSIX also the
// inode) with those the view was read with. A
// folder written within kRacyWindow of the view's reading is listed again
// on each check, as its stamp alone could miss a change made within the
// file system's clock tick. A view with an archive it could not open is
// never current: it is read again by the next lookup.
//
// Threads: a view never changes once read; it is shared through
// std::shared_ptr, and the handles reading its archives keep it alive.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "file/entry_stream.h"
#include "file/seek_points.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace ocdata {

// The faults the sources name (EntryStream::sourceFault).
extern const char* const kArchiveChanged;
extern const char* const kReadFailed;

// An archive of a view, held open; the source of every entry read from it.
// On a platform where writers cannot be kept out, every read compares the
// file's stamp afterwards with the stamp the view read its index under:
// bytes read from an archive that changed are never given out.
class HeldArchive : public EntrySource {
 public:
  HeldArchive(std::string path, platform::HeldFile file, const platform::FileStamp& stamp);
  ~HeldArchive() override;
  HeldArchive(const HeldArchive&) = delete;
  HeldArchive& operator=(const HeldArchive&) = delete;

  size_t readAt(uint64_t offset, void* dest, size_t count, const char** fault) override;

  const std::string& path() const { return path_; }
  platform::HeldFile file() const { return file_; }

 private:
  std::string path_;
  platform::HeldFile file_;
  platform::FileStamp stamp_;
  // The file system that held it (the one in place then), which alone
  // reads and releases it.
  platform::FileSystem& files_;
  bool checkEachRead_;
};

// A loose file held open for one handle.
class HeldLooseFile : public EntrySource {
 public:
  // `file` held through the file system in place now.
  explicit HeldLooseFile(platform::HeldFile file) : file_(file), files_(platform::fileSystem()) {}
  ~HeldLooseFile() override { files_.releaseHeld(file_); }
  HeldLooseFile(const HeldLooseFile&) = delete;
  HeldLooseFile& operator=(const HeldLooseFile&) = delete;
  size_t readAt(uint64_t offset, void* dest, size_t count, const char** fault) override;

 private:
  platform::HeldFile file_;
  platform::FileSystem& files_;
};

// One entry of a view's archives.
struct MountedEntry {
  uint32_t archive = 0;     // in archives()
  uint32_t nameAt = 0;      // in the view's names, as stored (to its first NUL)
  uint32_t nameLength = 0;
  uint64_t start = 0;       // the byte of the archive where its data begins
  uint32_t size = 0;        // content bytes
  uint32_t packedSize = 0;  // stored bytes of a compressed entry
  bool compressed = false;
  // The data lies beyond what the launcher can read: it ends past 2 GiB
  // (its stream is positioned with a signed 32-bit offset), or it is 2 GiB
  // or more (its buffer, its size() are signed 32-bit).
  bool beyondLauncher = false;
};

class MountedView {
 public:
  // A folder stamp younger than this, when the view was read, makes each
  // check list the folder again (nanoseconds on POSIX, 100 ns on Win32:
  // both give two seconds, FAT's coarsest tick).
#ifdef _WIN32
  static constexpr uint64_t kRacyWindow = 2ull * 10000000ull;
#else
  static constexpr uint64_t kRacyWindow = 2ull * 1000000000ull;
#endif

  // Reads the working folder's archives. `folderKey` names the folder (the
  // current directory as text, or its identity) and is only compared.
  // Throws std::bad_alloc.
  static std::shared_ptr<const MountedView> read(const std::string& folderKey);

  // The cheap check: true while the folder (`folder`: the stamp of "."
  // now) and every archive look as they did when the view was read.
  bool stillCurrent(const std::string& folderKey, const platform::FileStamp& folder) const;
  const std::string& folderKey() const { return folderKey_; }

  enum class Outcome {
    found,
    missing,          // no entry has the name
    missingUnreadable,// none, and an archive could not be opened (unreadable())
    damaged,          // the search met an index that cannot be read (damagedArchive())
  };
  // The entry the launcher serves for `request` (code page 932 text, with
  // doubled backslashes already taken as one: archiveRequest).
  Outcome find(const char* request, const MountedEntry** entry) const;

  // Every entry in lookup order (archive by archive, each in index order),
  // up to the damaged archive, if any.
  const std::vector<MountedEntry>& entries() const { return entries_; }
  std::string nameOf(const MountedEntry& entry) const {
    return names_.substr(entry.nameAt, entry.nameLength);
  }
  const std::vector<std::shared_ptr<HeldArchive>>& archives() const { return archives_; }
  // The seek points of a compressed entry larger than one interval, made
  // on first use and shared by every handle of the entry; null otherwise.
  std::shared_ptr<SeekPoints> seekPointsOf(const MountedEntry& entry) const;
  // The path of the archive whose index stopped the search ("" when none).
  const std::string& damagedArchive() const { return damagedArchive_; }
  // The first archive that could not be opened ("" when none).
  const std::string& unreadable() const { return unreadable_; }
  bool unreadableTooMany() const { return unreadableTooMany_; }
  bool unreadableInUse() const { return unreadableInUse_; }

 private:
  MountedView() = default;
  void readArchive(const std::string& path);
  void buildIndex();
  bool listingMatches() const;

  std::string folderKey_;
  platform::FileStamp folderStamp_;
  // Set while the folder's stamp was too young to trust when the view was
  // read; cleared by the first check that lists the folder, finds it as it
  // was, and comes after kRacyWindow past that stamp.
  mutable std::atomic<bool> racyFolder_{false};
  // Every *.pak path the folder listed, in order, with its stamp as read.
  std::vector<std::string> listed_;
  std::vector<platform::FileStamp> listedStamps_;

  std::vector<std::shared_ptr<HeldArchive>> archives_;
  std::vector<MountedEntry> entries_;
  std::string names_;   // every entry's name as stored, one after another
  std::string folded_;  // the same, folded
  std::vector<uint32_t> foldedAt_;
  // entries_ indices sorted by folded name, and a segment tree over them
  // giving the smallest index (the first in lookup order) of a range.
  std::vector<uint32_t> sorted_;
  std::vector<uint32_t> smallest_;
  mutable std::mutex pointsLock_;
  mutable std::unordered_map<uint32_t, std::shared_ptr<SeekPoints>> points_;  // by entry index
  std::string damagedArchive_;
  std::string unreadable_;
  bool unreadableTooMany_ = false;
  bool unreadableInUse_ = false;
};

}  // namespace ocdata
