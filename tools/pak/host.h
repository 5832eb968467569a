// What the pak tool needs from the system it runs on, with one
// implementation for POSIX (host_posix.cpp) and one for Windows
// (host_win32.cpp).
//
// Host paths and host names are the system's own: UTF-8 on POSIX, ANSI
// code page text on Windows, with the system's separator. Stored names are
// the archive's: code page 932 bytes with `\` between components.
//
// Failures come back as false (or an empty optional) with a message that
// names the path; nothing here throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace pak_host {

// ---- Names -----------------------------------------------------------------

// One host file name (a single component) as stored bytes. POSIX: UTF-8
// converted to code page 932, refused when a character has no code page
// 932 form or does not come back as itself (U+00A5 YEN SIGN, for one, would
// come back as a backslash), and when it holds a backslash. Windows: the
// ANSI name as it is, refused when it holds the '?' that the system puts
// for characters outside the ANSI code page. `why` says what is wrong.
bool storedFromHost(const std::string& hostName, std::string& stored, std::string& why);

// One stored component as a host file name. POSIX: code page 932 converted
// to UTF-8, refused when the bytes are not valid code page 932. Windows: as
// it is.
bool hostFromStored(const std::string& stored, std::string& hostName, std::string& why);

// A name given on the command line (the NAME of find and extract), with
// `\` between its components, as stored bytes: POSIX converts the parts
// between backslashes as storedFromHost does; Windows takes it as it is.
bool storedFromArgument(const std::string& text, std::string& stored, std::string& why);

// A stored name for the terminal: POSIX converts it to UTF-8 and writes
// bytes that do not convert as \xNN; Windows writes it as it is.
std::string forTerminal(const std::string& stored);

// A stored name as UTF-8 (for JSON): bytes that do not convert become
// U+FFFD.
std::string toUtf8(const std::string& stored);

// A host path as UTF-8 (for JSON): POSIX paths are UTF-8 already; Windows
// converts from the ANSI code page.
std::string hostToUtf8(const std::string& hostText);

// ---- Files and directories ----------------------------------------------------

// The separator of host paths: '/' on POSIX, '\' on Windows.
char separator();
// `a` and `b` joined by the separator; `b` alone when `a` is empty.
std::string joinPath(const std::string& a, const std::string& b);

// The components of a relative path given on the command line (a PATH of
// create), without `.` and empty components. Refused, with `why`: an
// absolute path, a drive letter (Windows), a `..` component.
bool relativeComponents(const std::string& hostPath, std::vector<std::string>& components,
                        std::string& why);

enum class NodeKind {
  Missing,
  File,              // a regular file, or a symbolic link to one
  Directory,         // a directory that is not a link
  LinkedDirectory,   // a symbolic link or junction to a directory: not followed
  Other,             // anything else (a device, a socket, a dangling link)
};
NodeKind nodeKind(const std::string& path);

// The names in directory `path` (not "." and ".."), in no particular order.
bool listDirectory(const std::string& path, std::vector<std::string>& names, std::string& error);

// Creates `path` and the directories above it that are missing.
bool makeDirectories(const std::string& path, std::string& error);

// The whole content of a file.
bool readFile(const std::string& path, std::string& out, std::string& error);

// A file opened for reading, closed when the object goes. Positions and
// sizes are 64-bit on every host, the 32-bit Windows program included
// (_fseeki64 there, a 64-bit off_t on POSIX), so that a file of 2 GiB or
// more is seen as such and read as far as wanted.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool open(const std::string& path, std::string& error);
  // Its size in bytes when it was opened.
  uint64_t size() const { return size_; }
  // Reads `count` bytes at `position`; false when they are not all there.
  bool readAt(uint64_t position, void* dest, size_t count);

 private:
  FILE* stream_ = nullptr;
  std::string path_;
  uint64_t size_ = 0;
};

// A file read once, front to back, as create reads its inputs: opening,
// reading and closing and nothing more (straight system calls: the reads
// are of whole blocks and need no buffer of the C library). Positions are
// the system's own, so a file of any size reads to its end.
class SequentialReader {
 public:
  SequentialReader() = default;
  ~SequentialReader();
  SequentialReader(const SequentialReader&) = delete;
  SequentialReader& operator=(const SequentialReader&) = delete;

  // False with `error` (the path and the system's reason).
  bool open(const std::string& path, std::string& error);
  // Reads up to `count` bytes, setting `got`: fewer only at the end of the
  // file. False with `error` when the system fails.
  bool read(void* dest, size_t count, size_t& got, std::string& error);

 private:
  std::string path_;
  intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
};

// The size of the file at `path`, and whether it can be opened for
// reading: pak create checks every input while it collects them, so that a
// file it cannot read stops the run before any work. False with `error`
// (the path and the system's reason).
bool probeInput(const std::string& path, uint64_t& size, std::string& error);

// Whether an archive can be written at `path`: it is no directory, and the
// folder it goes into exists and is a folder. False with `error` (the path
// as given and the system's reason).
bool checkOutputPath(const std::string& path, std::string& error);

// Moves `stream` to byte `position` (64-bit); makes the file `size` bytes
// long. For the archive being written, which is positioned and cut as a
// whole.
bool seekStream(FILE* stream, uint64_t position);
bool truncateStream(FILE* stream, uint64_t size);

// Which file a path names, so that an archive written into the tree it
// packs is not packed into itself. Empty when the path names nothing.
std::optional<std::string> fileIdentity(const std::string& path);

// A new file beside `finalPath` (same directory, a name of its own) that is
// renamed to `finalPath` by commit(), replacing a file of that name in one
// step; until then the final name is untouched. Removed when the object
// goes without a commit, so a failed run leaves nothing behind. On POSIX an
// interrupting signal (SIGINT, SIGTERM, SIGHUP) removes it as well.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool create(const std::string& finalPath, std::string& error);
  FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }
  // Flushes the file to the disk, closes it and renames it to the final
  // name. On failure the temporary file is removed.
  bool commit(std::string& error);

 private:
  void discard();
  FILE* stream_ = nullptr;
  std::string path_;
  std::string finalPath_;
  int pendingSlot_ = -1;  // POSIX: its place in the signal handler's list
};

// Writes `data` to the file below `root` whose path is `components` (host
// names), creating the directories on the way. Nothing is written outside
// `root`: a directory on the way that exists as a symbolic link, a junction
// or another reparse point is refused, and on POSIX every step is taken
// relative to the directory opened before it, without following links. The
// file is written under a temporary name beside it and renamed into place,
// so whatever stood under its name (a file, or a link, which is replaced and
// not followed) is replaced whole, and a failed write leaves nothing.
//
// The bytes come from `source` piece by piece, so that a file of any size
// is written in bounded memory. When the source fails, nothing is written
// and `error` is left empty: the source knows what went wrong.
class PieceSource {
 public:
  virtual ~PieceSource() = default;
  // The next piece (valid until the next call), or false when there is
  // none: at the end, or when the bytes cannot be had (failed()).
  virtual bool next(const unsigned char*& data, size_t& size) = 0;
  virtual bool failed() const = 0;
};
bool writeBelow(const std::string& root, const std::vector<std::string>& components,
                PieceSource& source, std::string& error);
// The same with the bytes in memory.
bool writeBelow(const std::string& root, const std::vector<std::string>& components,
                const std::string& data, std::string& error);

// ---- Terminal ---------------------------------------------------------------

bool stderrIsTerminal();

}  // namespace pak_host
