#include "sdk/mounted_view.h"

#include <algorithm>
#include <new>
#include <utility>

#include "error/oc_error_exception.h"
#include "file/memory_block.h"
#include "file/oc_file.h"
#include "file/pak_format.h"
#include "file/pak_index_reader.h"
#include "file/pak_lookup.h"
#include "file/pak_name_match.h"
#include "platform/file_system.h"

namespace ocdata {

const char* const kArchiveChanged = "the archive was changed by another program while the game read it";
const char* const kReadFailed = "the file cannot be read";

namespace {

// The last byte the launcher's stream can reach is at 2 GiB - 1.
constexpr uint64_t kLauncherReach = 0x80000000ull;
// An archive that changes while its index is read is read again, this many
// times at most; after that it is taken as read the last time (the reads
// of its entries then notice the change).
constexpr int kIndexReadings = 3;

// Feeds every entry of the open archive `file` to `take`, as the launcher's
// scan meets them. Throws as that scan does.
template <typename Take>
void eachEntry(OCFile& file, const OCPakHeader& header, const Take& take) {
  if (pak::hasPackedIndex(header.version)) {
    OCMemoryBlock block(header.indexSize);
    file.readCompressed(header.packedIndexSize, block.data, header.indexSize);
    MemoryIndexReader reader(block.data, block.size, header.version);
    for (uint32_t i = 0; i < header.entryCount && reader.next(); ++i) take(reader.current());
    return;
  }
  if (header.entryCount == 0) return;
  PlainIndexReader reader(file, header.version);
  for (uint32_t i = 0; i < header.entryCount && reader.next(); ++i) take(reader.current());
}

// The paths of the working folder's archives in lookup order, relative to
// it: the file layer lists ".", and its ".\" is taken off. None when the
// launcher's search would find none there: a working folder longer than its
// buffer (workingFolderForLookup) is not searched.
std::vector<std::string> listArchivePaths() {
  std::vector<std::string> paths;
  platform::HostPath folder;
  if (!workingFolderForLookup(&folder)) return paths;
  for (const OCString& path : archivesOf(".")) {
    const std::string text = path.text();
    paths.push_back(text.compare(0, 2, ".\\") == 0 ? text.substr(2) : text);
  }
  return paths;
}

}  // namespace

// ---- HeldArchive --------------------------------------------------------------

HeldArchive::HeldArchive(std::string path, platform::HeldFile file, const platform::FileStamp& stamp)
    : path_(std::move(path)),
      file_(file),
      stamp_(stamp),
      files_(platform::fileSystem()),
      checkEachRead_(!files_.heldFilesExcludeWriters()) {}

HeldArchive::~HeldArchive() { files_.releaseHeld(file_); }

size_t HeldArchive::readAt(uint64_t offset, void* dest, size_t count, const char** fault) {
  const uint32_t before = platform::lastError();
  platform::setLastError(0);
  const size_t got = files_.readHeld(file_, offset, dest, count);
  if (checkEachRead_ && files_.stampOfHeld(file_) != stamp_) {
    *fault = kArchiveChanged;
    return 0;
  }
  // A short read before the archive's end is the system failing to read
  // it, not an archive that ends inside the entry.
  if (got < count && platform::lastError() != 0 && offset + got < stamp_.size) {
    *fault = kReadFailed;
    return got;
  }
  platform::setLastError(before);
  return got;
}

size_t HeldLooseFile::readAt(uint64_t offset, void* dest, size_t count, const char** fault) {
  const uint32_t before = platform::lastError();
  platform::setLastError(0);
  const size_t got = files_.readHeld(file_, offset, dest, count);
  // A short read is the end of the file unless the system said otherwise.
  if (got < count && platform::lastError() != 0) {
    const platform::FileStamp now = files_.stampOfHeld(file_);
    if (!now.exists || offset + got < now.size) *fault = kReadFailed;
  }
  if (*fault == nullptr) platform::setLastError(before);
  return got;
}

// ---- MountedView ----------------------------------------------------------------

std::shared_ptr<const MountedView> MountedView::read(const std::string& folderKey) {
  std::shared_ptr<MountedView> view(new MountedView);
  view->folderKey_ = folderKey;
  // The stamp before the listing: a change during the listing makes the
  // next check read again.
  view->folderStamp_ = platform::fileSystem().stampOf(".");
  view->listed_ = listArchivePaths();
  for (const std::string& path : view->listed_) {
    view->listedStamps_.push_back(platform::fileSystem().stampOf(path.c_str()));
    if (view->damagedArchive_.empty()) view->readArchive(path);
  }
  view->buildIndex();
  // A folder written in the last moments may change again within the same
  // tick of its clock, leaving its stamp as it was: such a view lists the
  // folder on every check.
  view->racyFolder_.store(view->folderStamp_.written + kRacyWindow > platform::stampTimeNow());
  return view;
}

void MountedView::readArchive(const std::string& path) {
  for (int reading = 1;; ++reading) {
    platform::HoldFailure why = platform::HoldFailure::none;
    platform::FileStamp stamp;
    const platform::HeldFile held = platform::fileSystem().holdFile(path.c_str(), true, &why, &stamp);
    if (held == platform::kNoHeldFile) {
      // As the launcher: an archive that cannot be opened reads as empty.
      if (unreadable_.empty()) {
        unreadable_ = path;
        unreadableTooMany_ = why == platform::HoldFailure::tooMany;
        unreadableInUse_ = why == platform::HoldFailure::inUse;
      }
      return;
    }
    std::shared_ptr<HeldArchive> archive = std::make_shared<HeldArchive>(path, held, stamp);
    OCFile file;
    file.handle = platform::fileSystem().openStream(path.c_str(), "rb");
    if (file.handle == nullptr) {
      if (unreadable_.empty()) unreadable_ = path;
      return;
    }
    file.path.assign(path.c_str());
    const size_t entriesBefore = entries_.size();
    const size_t namesBefore = names_.size();
    OCPakHeader header;
    header.readFrom(file);
    const uint32_t number = static_cast<uint32_t>(archives_.size());
    bool damaged = false;
    try {
      eachEntry(file, header, [&](const IndexEntryView& view) {
        OCPakEntry record;
        putIntoRecord(view, header.version, record);
        MountedEntry entry;
        entry.archive = number;
        entry.nameAt = static_cast<uint32_t>(names_.size());
        const char* name = record.name.text();
        if (name != nullptr) names_ += name;
        entry.nameLength = static_cast<uint32_t>(names_.size() - entry.nameAt);
        // The launcher forms the position in 32 bits.
        entry.start = pak::entryDataPosition(header.version, header.packedIndexSize, record.offset);
        entry.size = record.size;
        entry.compressed = pak::allowsCompressedEntries(header.version) && record.compressed != 0;
        entry.packedSize = record.packedSize;
        const uint64_t unwrapped = pak::entryDataPosition64(header.version, header.packedIndexSize, record.offset);
        const uint64_t stored = entry.compressed ? entry.packedSize : entry.size;
        entry.beyondLauncher = unwrapped >= kLauncherReach || entry.size >= kLauncherReach ||
                               (!entry.compressed && unwrapped + stored > kLauncherReach);
        entries_.push_back(entry);
      });
    } catch (const OCErrorException&) {
      damaged = true;
    } catch (const OCStatusCode&) {
      damaged = true;
    }
    if (!platform::fileSystem().heldFilesExcludeWriters() && reading < kIndexReadings &&
        platform::fileSystem().stampOfHeld(held) != stamp) {
      entries_.resize(entriesBefore);
      names_.resize(namesBefore);
      continue;
    }
    if (damaged) {
      // Its entries, if any were met, are not served: the launcher throws
      // before it compares any of them.
      entries_.resize(entriesBefore);
      names_.resize(namesBefore);
      damagedArchive_ = path;
    }
    archives_.push_back(std::move(archive));
    return;
  }
}

void MountedView::buildIndex() {
  const size_t count = entries_.size();
  foldedAt_.resize(count + 1);
  for (size_t i = 0; i < count; ++i) {
    foldedAt_[i] = static_cast<uint32_t>(folded_.size());
    folded_ += foldedArchiveName(names_.data() + entries_[i].nameAt, entries_[i].nameLength);
  }
  foldedAt_[count] = static_cast<uint32_t>(folded_.size());
  sorted_.resize(count);
  for (size_t i = 0; i < count; ++i) sorted_[i] = static_cast<uint32_t>(i);
  std::stable_sort(sorted_.begin(), sorted_.end(), [this](uint32_t a, uint32_t b) {
    return folded_.compare(foldedAt_[a], foldedAt_[a + 1] - foldedAt_[a], folded_, foldedAt_[b],
                           foldedAt_[b + 1] - foldedAt_[b]) < 0;
  });
  // Bottom-up segment tree: leaves at count + i.
  smallest_.assign(2 * count, 0);
  for (size_t i = 0; i < count; ++i) smallest_[count + i] = sorted_[i];
  for (size_t i = count; i-- > 1;) smallest_[i] = std::min(smallest_[2 * i], smallest_[2 * i + 1]);
}

MountedView::Outcome MountedView::find(const char* request, const MountedEntry** entry) const {
  const std::string want = foldedArchiveName(request, std::string::traits_type::length(request));
  const size_t count = sorted_.size();
  auto foldedOf = [this](uint32_t i, size_t* length) {
    *length = foldedAt_[i + 1] - foldedAt_[i];
    return folded_.data() + foldedAt_[i];
  };
  // The first name not below the request, then the end of those that
  // begin with it.
  const auto from = std::partition_point(sorted_.begin(), sorted_.end(), [&](uint32_t i) {
    size_t length;
    const char* name = foldedOf(i, &length);
    return std::string::traits_type::compare(name, want.data(), std::min(length, want.size())) < 0 ||
           (length < want.size() &&
            std::string::traits_type::compare(name, want.data(), length) == 0);
  });
  const auto to = std::partition_point(from, sorted_.end(), [&](uint32_t i) {
    size_t length;
    const char* name = foldedOf(i, &length);
    return length >= want.size() && std::string::traits_type::compare(name, want.data(), want.size()) == 0;
  });
  if (from == to) {
    *entry = nullptr;
    if (!damagedArchive_.empty()) return Outcome::damaged;
    return unreadable_.empty() ? Outcome::missing : Outcome::missingUnreadable;
  }
  size_t low = static_cast<size_t>(from - sorted_.begin()) + count;
  size_t high = static_cast<size_t>(to - sorted_.begin()) + count;
  uint32_t best = UINT32_MAX;
  for (; low < high; low /= 2, high /= 2) {
    if (low & 1) best = std::min(best, smallest_[low++]);
    if (high & 1) best = std::min(best, smallest_[--high]);
  }
  *entry = &entries_[best];
  return Outcome::found;
}

std::shared_ptr<SeekPoints> MountedView::seekPointsOf(const MountedEntry& entry) const {
  if (!entry.compressed || entry.size <= SeekPoints::kInterval) return nullptr;
  const uint32_t index = static_cast<uint32_t>(&entry - entries_.data());
  const std::lock_guard<std::mutex> hold(pointsLock_);
  std::shared_ptr<SeekPoints>& points = points_[index];
  if (points == nullptr) points = std::make_shared<SeekPoints>();
  return points;
}

bool MountedView::listingMatches() const { return listArchivePaths() == listed_; }

bool MountedView::stillCurrent(const std::string& folderKey, const platform::FileStamp& folder) const {
  if (folderKey != folderKey_) return false;
  if (folder != folderStamp_) return false;
  // An archive that could not be opened may become readable without a new
  // stamp (its permissions, a writer on Windows letting go): until every
  // archive opens, each lookup reads the folder again, as the launcher does.
  if (!unreadable_.empty()) return false;
  for (size_t i = 0; i < listed_.size(); ++i) {
    if (platform::fileSystem().stampOf(listed_[i].c_str()) != listedStamps_[i]) return false;
  }
  if (!racyFolder_.load(std::memory_order_relaxed)) return true;
  const uint64_t checkedAt = platform::stampTimeNow();
  if (!listingMatches()) return false;
  if (checkedAt >= folderStamp_.written + kRacyWindow) racyFolder_.store(false, std::memory_order_relaxed);
  return true;
}

}  // namespace ocdata
