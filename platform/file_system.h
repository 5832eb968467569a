// The file layer's door to the system, as one interface: every call that
// opening, reading and finding a file makes (attributes, opening a stream,
// reading, positioning, measuring, closing, listing a folder, making a
// folder, the working folder), and the data SDK's held files (holding,
// stamps, positioned reads). Two kinds stand behind it:
//   the system's own      (fileSystem() by default): the calls of
//                          platform.h, unchanged;
//   MemoryFileSystem       (memory_file_system.h): files in memory for
//                          tests and fuzzing, which can fail any call on
//                          demand and records every call.
// The file layer asks fileSystem() at each call; a test puts its own in
// place with UseFileSystem for its length. The default needs no
// construction at start (it is initialised with the program's image), so
// no order of static initialisation can find it missing.
//
// The calls mean what their namesakes of platform.h mean: code page 932
// paths with `\`, or host paths; the last-error code set on failure. A
// stream is a FILE* of the file system that opened it, and only that file
// system reads, positions or closes it (the memory one's are tokens, not C
// streams).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/platform.h"

namespace platform {

// A listing started by FileSystem::list: the entries after the first.
class FolderListing {
 public:
  virtual ~FolderListing() = default;
  // The next entry; false at the end (or when the listing fails midway,
  // which the system does not tell apart).
  virtual bool next(DirectoryEntry* entry) = 0;
};

class FileSystem {
 public:
  // fileAttributes: the attribute bits, or kInvalidFileAttributes.
  virtual uint32_t fileAttributes(const char* path) = 0;
  virtual uint32_t fileAttributes(const HostPath& path) = 0;
  // probeVolume, createDirectory, workingFolder.
  virtual bool probeVolume(const char* root) = 0;
  virtual bool createDirectory(const char* path) = 0;
  virtual bool workingFolder(HostPath* out) = 0;
  // openStream: the stream, or null.
  virtual FILE* openStream(const char* path, const char* mode) = 0;
  virtual FILE* openStream(const HostPath& path, const char* mode) = 0;
  // fread(dest, 1, count, stream): the bytes delivered.
  virtual size_t read(FILE* stream, void* dest, size_t count) = 0;
  // fseek: 0 when the position was set.
  virtual int seek(FILE* stream, long offset, int whence) = 0;
  // ftell: the position, or -1.
  virtual long tell(FILE* stream) = 0;
  // fflush and fclose.
  virtual void close(FILE* stream) = 0;
  // DirectoryListing::first: null when the listing cannot start or nothing
  // matches; else the listing, with its first entry in `first`.
  virtual std::unique_ptr<FolderListing> list(const char* pattern, DirectoryEntry* first) = 0;
  virtual std::unique_ptr<FolderListing> list(const HostPath& pattern, DirectoryEntry* first) = 0;

  // Held files: holdFile, heldFilesExcludeWriters, stampOf, stampOfHeld,
  // readHeld (which may be called by several threads at once on the
  // system's own), releaseHeld. A held file is this file system's own.
  virtual HeldFile holdFile(const char* path, bool excludeWriters, HoldFailure* why, FileStamp* stamp) = 0;
  virtual bool heldFilesExcludeWriters() = 0;
  virtual FileStamp stampOf(const char* path) = 0;
  virtual FileStamp stampOfHeld(HeldFile file) = 0;
  virtual size_t readHeld(HeldFile file, uint64_t offset, void* dest, size_t count) = 0;
  virtual void releaseHeld(HeldFile file) = 0;

 protected:
  // Not destroyed through this interface: the default lives as long as the
  // program, a test's lives in the test.
  ~FileSystem() = default;
};

// The file system the file layer uses now: the system's own unless a test
// has put another in place.
FileSystem& fileSystem();

// The system's own, whatever is in place.
FileSystem& systemFileSystem();

// Puts `replacement` in place (null: the system's own) and gives the one
// that was. Not for use while other threads open or read files, nor while
// anything opened through the one in place is still open (the data SDK's
// view holds its archives: drop it with ocd_unmount first).
FileSystem* replaceFileSystem(FileSystem* replacement);

// `replacement` in place while the object lives; the one before it
// afterwards.
class UseFileSystem {
 public:
  explicit UseFileSystem(FileSystem& replacement) : previous_(replaceFileSystem(&replacement)) {}
  ~UseFileSystem() { replaceFileSystem(previous_); }
  UseFileSystem(const UseFileSystem&) = delete;
  UseFileSystem& operator=(const UseFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

}  // namespace platform
