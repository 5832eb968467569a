// The system's own file system: the calls of platform.h and the C
// runtime's streams, nothing added.
#include "platform/file_system.h"

namespace platform {

namespace {

class SystemListing final : public FolderListing {
 public:
  bool next(DirectoryEntry* entry) override { return listing.next(entry); }
  DirectoryListing listing;
};

// One body serves both kinds of path. The search's first match is already in `first` when this
// returns, so a caller handles that entry before asking next() for more; starting with next()
// would miss it.
template <typename Pattern>
std::unique_ptr<FolderListing> startListing(const Pattern& pattern, DirectoryEntry* first) {
  std::unique_ptr<SystemListing> listing(new SystemListing);
  // On failure the unique_ptr destroys the unused object on the way out, so null leaves nothing to
  // release.
  if (!listing->listing.first(pattern, first)) return nullptr;
  return listing;
}

// Holds no state of its own. The `platform::` in the forwarding calls is needed: the members hide
// the free functions of the same name, so an unqualified fileAttributes(path) would call itself
// without end.
class SystemFileSystem final : public FileSystem {
 public:
  constexpr SystemFileSystem() = default;

  uint32_t fileAttributes(const char* path) override { return platform::fileAttributes(path); }
  uint32_t fileAttributes(const HostPath& path) override { return platform::fileAttributes(path); }
  bool probeVolume(const char* root) override { return platform::probeVolume(root); }
  bool createDirectory(const char* path) override { return platform::createDirectory(path); }
  bool workingFolder(HostPath* out) override { return platform::workingFolder(out); }
  FILE* openStream(const char* path, const char* mode) override { return platform::openStream(path, mode); }
  FILE* openStream(const HostPath& path, const char* mode) override { return platform::openStream(path, mode); }
  // With an item size of 1 the result counts bytes: asking for 100 with 40 left gives 40, not 0.
  size_t read(FILE* stream, void* dest, size_t count) override { return fread(dest, 1, count, stream); }
  int seek(FILE* stream, long offset, int whence) override { return fseek(stream, offset, whence); }
  long tell(FILE* stream) override { return ftell(stream); }
  void close(FILE* stream) override {
    // The stream must not be null: fflush(nullptr) flushes every open output stream, and fclose
    // needs a real one.
    fflush(stream);
    fclose(stream);
  }
  std::unique_ptr<FolderListing> list(const char* pattern, DirectoryEntry* first) override {
    return startListing(pattern, first);
  }
  std::unique_ptr<FolderListing> list(const HostPath& pattern, DirectoryEntry* first) override {
    return startListing(pattern, first);
  }
  HeldFile holdFile(const char* path, bool excludeWriters, HoldFailure* why, FileStamp* stamp) override {
    return platform::holdFile(path, excludeWriters, why, stamp);
  }
  bool heldFilesExcludeWriters() override { return platform::heldFilesExcludeWriters(); }
  FileStamp stampOf(const char* path) override { return platform::stampOf(path); }
  FileStamp stampOfHeld(HeldFile file) override { return platform::stampOfHeld(file); }
  size_t readHeld(HeldFile file, uint64_t offset, void* dest, size_t count) override {
    return platform::readHeld(file, offset, dest, count);
  }
  void releaseHeld(HeldFile file) override { platform::releaseHeld(file); }
};

// Both constant-initialised: in place before any code of the program runs.
SystemFileSystem theSystem;
// Never null, since replaceFileSystem stores &theSystem in place of null; fileSystem() can
// therefore dereference it unchecked. It does not own what it points to.
std::atomic<FileSystem*> current{&theSystem};

}  // namespace

// Relaxed order makes only the pointer's load atomic; it does not make a replacement's contents
// visible to other threads.
FileSystem& fileSystem() { return *current.load(std::memory_order_relaxed); }

FileSystem& systemFileSystem() { return theSystem; }

FileSystem* replaceFileSystem(FileSystem* replacement) {
  // Swaps and fetches in one step, so nested replacements unwind in reverse: with A, then B in
  // place, ending B restores A.
  return current.exchange(replacement != nullptr ? replacement : &theSystem);
}

}  // namespace platform
