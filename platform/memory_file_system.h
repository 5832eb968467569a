// A file system in memory for tests and fuzzers (file_system.h), as
// ninja's VirtualFileSystem: files and folders a test puts there, a
// working folder, every call recorded, and any call failing on demand with
// the system error a test names (access denied, disk full, a sharing
// violation...), so that the file layer's failure paths can be walked
// without a real folder and the fuzzers need not write each input to disk.
//
// Paths are code page 932 text, `\` or `/` separated, relative to the
// working folder or absolute (beginning with `\` or a drive, "C:\..."); a
// host path is taken by its code page 932 spelling. As on Windows, ASCII
// letters of names are compared without regard to case, `.` and `..`
// components are resolved, and a listing comes sorted by name without
// regard to case. Streams are tokens of this object, not C streams:
// only this object reads or closes them.
//
// Not for use by several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace platform {

class MemoryFileSystem final : public FileSystem {
 public:
  // Empty but for the working folder, "C:\game".
  MemoryFileSystem();
  // Closes what was left open.
  ~MemoryFileSystem();
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // ---- What is there --------------------------------------------------------

  // Puts a file there (replacing one of that name), with the folders on its
  // way.
  void addFile(const std::string& path, const std::string& bytes);
  // Makes a folder and the ones on its way.
  void addFolder(const std::string& path);
  // Takes a file or an empty folder away; streams open on a file read
  // nothing more.
  void remove(const std::string& path);
  // Moves the working folder (made if missing).
  void setWorkingFolder(const std::string& path);
  // The bytes of a file; empty for none.
  std::string contents(const std::string& path) const;
  bool exists(const std::string& path) const;

  // ---- Failures on demand -----------------------------------------------------

  enum class Call {
    fileAttributes, probeVolume, createDirectory, workingFolder, openStream, read, seek, list, listNext,
    holdFile, readHeld,
  };
  // Asked before each call: the call, the path it concerns as resolved
  // (for read, seek and readHeld the file's; for listNext the entry it is
  // about to deliver; empty for workingFolder). A result other than 0 makes
  // the call fail with that last-error code: fileAttributes gives
  // kInvalidFileAttributes, openStream and list null, read and readHeld 0
  // bytes, seek -1, listNext the end of the listing, holdFile kNoHeldFile
  // (HoldFailure::tooMany for ERROR_TOO_MANY_OPEN_FILES, inUse for
  // ERROR_SHARING_VIOLATION, denied otherwise), the others false.
  using FailureRule = std::function<uint32_t(Call call, const std::string& path)>;
  void failWhen(FailureRule rule);
  // Reads of `path` deliver no byte from `offset` on, as a read failing
  // midway does (last error ERROR_READ_FAULT, 30), though the file keeps
  // its size.
  void cutReadsAt(const std::string& path, uint64_t offset);

  // ---- What was asked ---------------------------------------------------------

  // Every call, one line each: its name and its resolved path, and for an
  // open its mode ("openStream C:\game\a.pak rb").
  const std::vector<std::string>& calls() const { return calls_; }
  // Whether calls are recorded (from the start they are); a fuzzer's long
  // run does without.
  void recordCalls(bool record) { recording_ = record; }
  // Streams open now, and files held.
  size_t openStreams() const { return streams_.size(); }
  size_t heldFiles() const { return held_.size(); }

  // ---- FileSystem ---------------------------------------------------------------
  uint32_t fileAttributes(const char* path) override;
  uint32_t fileAttributes(const HostPath& path) override;
  bool probeVolume(const char* root) override;
  bool createDirectory(const char* path) override;
  bool workingFolder(HostPath* out) override;
  FILE* openStream(const char* path, const char* mode) override;
  FILE* openStream(const HostPath& path, const char* mode) override;
  size_t read(FILE* stream, void* dest, size_t count) override;
  int seek(FILE* stream, long offset, int whence) override;
  long tell(FILE* stream) override;
  void close(FILE* stream) override;
  std::unique_ptr<FolderListing> list(const char* pattern, DirectoryEntry* first) override;
  std::unique_ptr<FolderListing> list(const HostPath& pattern, DirectoryEntry* first) override;
  // Held files keep nobody out (as on POSIX): a file changed while held
  // shows in its stamp.
  HeldFile holdFile(const char* path, bool excludeWriters, HoldFailure* why, FileStamp* stamp) override;
  bool heldFilesExcludeWriters() override { return false; }
  FileStamp stampOf(const char* path) override;
  FileStamp stampOfHeld(HeldFile file) override;
  size_t readHeld(HeldFile file, uint64_t offset, void* dest, size_t count) override;
  void releaseHeld(HeldFile file) override;

 private:
  struct Node {
    bool folder = false;
    std::string path;   // as resolved, in the case it was made with
    std::string bytes;
    uint64_t readableBytes = UINT64_MAX;
    uint64_t written = 0;   // the stamp's last write: a count of changes
    uint64_t identity = 0;  // one for each file or folder made
  };
  struct Stream;
  class Listing;

  // The path as a key: resolved, ASCII letters folded. Empty when the host
  // path has no code page 932 spelling.
  std::string resolve(const std::string& path) const;
  static std::string keyOf(const std::string& resolved);
  static std::string parentOf(const std::string& resolved);
  std::string fromHost(const HostPath& path) const;
  uint32_t failure(Call call, const std::string& path) const;
  void record(const char* call, const std::string& path, const char* extra = nullptr);
  Node* find(const std::string& resolved);
  const Node* find(const std::string& resolved) const;
  void makeFolders(const std::string& resolved);
  Stream* streamOf(FILE* stream) const;
  uint32_t attributesOf(const std::string& resolved);
  FILE* open(const std::string& resolved, const char* mode);
  std::unique_ptr<FolderListing> startListing(const std::string& resolvedPattern, DirectoryEntry* first);
  // Marks `resolved` and its folder as written now.
  void touch(const std::string& resolved);
  FileStamp stampOfNode(const Node* node) const;
  Stream* heldOf(HeldFile file) const;

  std::map<std::string, Node> nodes_;  // by key
  std::string workingFolder_;
  std::set<Stream*> streams_;
  std::set<Stream*> held_;  // a held file is a stream read only at offsets
  uint64_t changes_ = 0;
  uint64_t made_ = 0;
  FailureRule rule_;
  std::vector<std::string> calls_;
  bool recording_ = true;
};

}  // namespace platform
