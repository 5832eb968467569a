// What the pak tool needs from the system it runs on, with one
// implementation for POSIX (host_posix.cpp) and one for Windows
// (host_win32.cpp).
//
// Host paths and host names are UTF-8 on every system, with the system's
// separator (Windows converts them to UTF-16 for its wide calls, never
// through the ANSI code page). Stored names are the archive's: code page
// 932 bytes with `\` between components, converted explicitly whatever
// the system's code page.
//
// Failures come back as false (or an empty optional) with a message that
// names the path; nothing here throws but std::bad_alloc.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/pak/messages/messages.h"

namespace pak_host {

// ---- Names -----------------------------------------------------------------

// One host file name (a single component) as stored bytes: UTF-8
// converted to code page 932, composed (NFC) when a character has no form
// as it is (names from macOS arrive decomposed; a name whose characters all
// have forms is kept as it is, as composing would turn code page 932's own
// U+212B ANGSTROM SIGN into U+00C5, which it lacks); refused when a character has no code page 932 form or
// does not come back as itself (U+00A5 YEN SIGN, for one, would come back
// as a backslash; Windows' best-fit forms, 'e' for U+00E9, are not taken),
// and when it holds a backslash. `why` then names the character (U+301C
// WAVE DASH) and, for the well-known pairs, the code page 932 character to
// use instead (U+FF5E FULLWIDTH TILDE). So two host names never become one
// stored name but for names that only composing makes equal.
bool storedFromHost(const std::string& hostName, std::string& stored, pak_tool::Message& why);

// One stored component as a host file name: code page 932 converted to
// UTF-8. Refused when the bytes are not code page 932 text, or hold a
// character with no Unicode form.
bool hostFromStored(const std::string& stored, std::string& hostName, pak_tool::Message& why);

// A name given on the command line (the NAME of find and extract) as
// stored bytes, converted part by part as storedFromHost does. The parts
// are separated by `\`, and also by `/` when `slashSeparates` (extract
// takes either; find asks exactly what the launcher would be asked).
bool storedFromArgument(const std::string& text, std::string& stored, pak_tool::Message& why,
                        bool slashSeparates = false);

// The one way names reach a terminal. A stored name shown in a message or
// a listing: its characters in the output's encoding (UTF-8), and every byte that a terminal could act on
// or that is no printable text written as \xNN: the control bytes 0x00-0x1F
// and 0x7F, bytes that are not code page 932 text, characters without a
// form in the output, and the user-defined characters 0xF040-0xF9FC.
std::string forTerminal(const std::string& stored);

// The same for host text (a path or an argument): the control characters
// (C0, DEL, C1), the bidirectional formatting characters and the bytes that
// are not UTF-8 are escaped.
std::string hostForTerminal(const std::string& hostText);

// A stored name as UTF-8 (for JSON): a character that does not convert
// becomes one U+FFFD, a well-formed pair as a whole (so its trail byte,
// which may be 0x5C, never shows as a character of its own), a byte that
// is no text alone.
std::string toUtf8(const std::string& stored);

// A host path as UTF-8 (for JSON): it is UTF-8 already.
std::string hostToUtf8(const std::string& hostText);

// A host path as the launcher's file calls take it (platform/, file/):
// Windows: code page 932, converted as storedFromHost converts names, each
// component (false, `why` naming the character, when one has no form);
// POSIX: as it is, as the launcher's POSIX calls take host paths.
bool launcherFromHost(const std::string& hostPath, std::string& launcherPath, pak_tool::Message& why);
// A host path as the launcher's folder calls take it (platform.h's
// HostPath, which may hold any character): UTF-16 on Windows, as it is on
// POSIX. The folder a command is given reaches the launcher's lookup so,
// whatever its name.
platform::HostPath launcherFolderFromHost(const std::string& hostPath);
// A name the launcher's calls gave (a listing's) as a host path: Windows:
// code page 932 to UTF-8, false when it is not code page 932 text; POSIX:
// as it is.
bool hostFromLauncher(const std::string& launcherPath, std::string& hostPath);

// The key under which a file system that ignores case files a host name:
// its Unicode characters, upper-cased by Unicode's simple mapping (as NTFS
// does). Two names with one key are one file on Windows, which is also why
// the two code page 932 forms of one character (0xED40 and 0xFA5C, both
// U+7E8A) share a key.
std::string sameFileKey(const std::string& hostName);

// Whether a file below `root` at `components` (host names) can have that
// path: each component within the file system's limit for a name (POSIX:
// NAME_MAX bytes of the nearest existing folder of root; Windows: 255
// UTF-16 units) and, on Windows, the whole path below MAX_PATH. `why` says
// which component or path is too long.
bool pathFits(const std::string& root, const std::vector<std::string>& components, pak_tool::Message& why);

// ---- Files and directories ----------------------------------------------------

// The separator of host paths: '/' on POSIX, '\' on Windows.
char separator();
// `a` and `b` joined by the separator; `b` alone when `a` is empty.
std::string joinPath(const std::string& a, const std::string& b);

// The components of a relative path given on the command line (a PATH of
// create), without `.` and empty components. Refused, with `why`: an
// absolute path, a drive letter (Windows), a `..` component.
bool relativeComponents(const std::string& hostPath, std::vector<std::string>& components,
                        pak_tool::Message& why);

enum class NodeKind {
  Missing,
  File,              // a regular file, or a symbolic link to one
  Directory,         // a directory that is not a link
  LinkedDirectory,   // a symbolic link or junction to a directory: not followed
  DanglingLink,      // a symbolic link to nothing
  Other,             // anything else (a device, a socket)
  Link,              // nodeKindNoFollow only: a link of any kind
};
NodeKind nodeKind(const std::string& path);

// What a node of kind Other is, for a message: "a named pipe (FIFO)", "a
// character device" (/dev/zero, or a link to it), "a block device", "a
// socket", or "neither a file nor a directory" when the system does not say.
pak_tool::Message otherKind(const std::string& path);

// The language of the system's own words in the errors below (`error`
// texts: "path: reason"). English until a front end chooses, once at
// start, before any other thread runs (pak from --lang and the user's
// language, a window from its own). In Japanese the common reasons (no
// such file, access denied, disk full, sharing violation...) are the
// catalogue's (system_errors.h); the rest are the system's text, on
// Windows in Japanese where it has it (FormatMessage), its closing "。"
// left to the sentence around it. In English the reasons are the system's
// own words (strerror, FormatMessage), as they always were.
void setSystemTextLanguage(pak_tool::Language language);
pak_tool::Language systemTextLanguage();

// The system's words for an errno value (strerror), in the language chosen
// above.
std::string systemErrorText(int errnoValue);

// Reasons as Messages, for the functions below that report one: the front
// end renders them in its user's language, and nothing is rendered here.
//
// What the system says of errno value `errnoValue`: its English words and
// its Japanese ones, as described above, both taken now (the system's text
// cannot be asked for later, once the call that failed is gone).
pak_tool::Message systemReason(int errnoValue);
// "path: reason", the path made safe for a terminal.
pak_tool::Message pathReason(const std::string& path, pak_tool::Message reason);

// The names in directory `path` (not "." and ".."), in no particular order.
bool listDirectory(const std::string& path, std::vector<std::string>& names, pak_tool::Message& error);

// One name of a directory with what the listing says of it.
struct ListedNode {
  std::string name;
  NodeKind kind = NodeKind::Missing;  // what nodeKind() of its path says
  // For a File (a link to one: the file it points to):
  uint64_t size = 0;                   // what probeInput() says
  std::optional<int64_t> time;         // what modificationTime() says
  std::optional<std::string> identity; // what fileIdentity() says, where the listing tells it for free (POSIX)
};

// The names in directory `path` (not "." and "..") with their kinds, in no
// particular order, for pak create's walk: at most one stat per name, none
// for a folder (POSIX: the listing's d_type, then fstatat relative to the
// open folder; Windows: the attributes, size and time FindFirstFileEx gives
// with each name, a path asked again only for a link, a device or an empty
// file, which under Wine may be a FIFO). A name that went between the
// listing and its stat is Missing.
bool listDirectoryNodes(const std::string& path, std::vector<ListedNode>& nodes, pak_tool::Message& error);

// Creates `path` and the directories above it that are missing.
bool makeDirectories(const std::string& path, pak_tool::Message& error);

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
  // Writes its `size` bytes at `position` into `out` (a file written by
  // position, as create writes its archive) at `outPosition`, and leaves
  // `out` positioned after them: on Linux in the kernel (copy_file_range,
  // which on a file system that shares blocks shares them), else, or where
  // that call is refused, through a buffer of 1 MiB. False (errno set) when
  // a read or a write fails or the bytes are not all there.
  bool copyTo(uint64_t position, uint64_t size, FILE* out, uint64_t outPosition);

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
  // The same at `position`, without moving where read() goes on: safe
  // from several threads at once (the blocks of a large input are read so,
  // each on the thread that compresses it).
  bool readAt(uint64_t position, void* dest, size_t count, size_t& got, std::string& error);

 private:
  std::string path_;
  intptr_t handle_ = -1;  // a file descriptor, or a Windows HANDLE
};

// The size of the file at `path`, asked without opening it: pak create
// collects every input's size first and opens each once, when it reads it
// (a file that cannot be opened then fails the run, with nothing written).
// False with `error` (the path and the system's reason).
bool probeInput(const std::string& path, uint64_t& size, pak_tool::Message& error);

// When the file at `path` was last modified, in the system's own units
// (nanoseconds since 1970 on POSIX, 100 ns since 1601 on Windows): values
// of two files compare, nothing more. False when it cannot be asked.
// (create --trust-times compares its inputs' with the old archive's.)
bool modificationTime(const std::string& path, int64_t& time);

// Whether an archive can be written at `path`: it is no directory, and the
// folder it goes into exists and is a folder. False with `error` (the path
// as given and the system's reason).
bool checkOutputPath(const std::string& path, pak_tool::Message& error);

// Writes all `size` bytes to `stream`, a file written through this
// function only: on POSIX straight to its descriptor, one system call per
// piece and no buffer of the C library (extract writes files of every size
// in pieces of 256 KiB at most). False when the system fails (errno set).
bool writeAll(FILE* stream, const void* data, size_t size);

// Moves `stream` to byte `position` (64-bit); makes the file `size` bytes
// long. For the archive being written, which is positioned and cut as a
// whole.
bool seekStream(FILE* stream, uint64_t position);
bool truncateStream(FILE* stream, uint64_t size);

// Which file a path names, so that an archive written into the tree it
// packs is not packed into itself. Empty when the path names nothing.
std::optional<std::string> fileIdentity(const std::string& path);

// The folders that one thread's extract files go into, kept open from one
// file to the next, so that a file in the folder of the one before opens,
// makes and checks none of them again (Windows: the held handles of
// TempFile::createBelow and their final paths; POSIX: their descriptors,
// each opened relative to the one before). Let go when the object goes or
// release() is called. One per thread, used by one TempFile at a time.
class HeldFolders {
 public:
  HeldFolders();
  ~HeldFolders();
  HeldFolders(const HeldFolders&) = delete;
  HeldFolders& operator=(const HeldFolders&) = delete;

  // Lets every folder go: the next file opens its way from the root
  // again. (On POSIX a folder held open can be moved by another program
  // and takes the files made in it along: extract lets go after each
  // folder's run of files, so that a move reaches no more than those.)
  void release();

  struct State;
  State* state() const { return state_; }

 private:
  State* state_ = nullptr;
};

// The one way the tool writes a file: a new file under a name of its own in
// the folder of the final name, renamed to the final name by commit() in
// one step, so that until then the final name is untouched and a failed run
// leaves no part of a file. (On Linux, where the file system makes unnamed
// files, an extract file of createBelow() has no name at all until
// commit() gives it the final one, which fails when the name exists and
// never follows a link there; only a name taken goes the temporary name's
// way. So nothing of it is left whatever ends the run, SIGKILL included.)
// The temporary file is removed on every other way out: the object going
// without a commit (a return, an exception), an
// interrupting signal on POSIX (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE,
// SIGXFSZ; one that is ignored stays ignored), and on Windows a console
// Ctrl-C, Ctrl-Break or close. A file replaced by commit() hands its
// permissions (POSIX mode; Windows read-only and hidden attributes) to the
// new one.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // For a file the user names (create's OUT): beside `finalPath`. When
  // `finalPath` is a symbolic link, the file it points to is the one
  // replaced and the link stays (as tar writes through one); a link that
  // points to nothing is refused.
  bool create(const std::string& finalPath, std::string& error);

  // For a file of an archive (extract): below `root`, at the relative path
  // `components` (host names), making the folders on the way. Nothing is
  // written outside `root`: a folder on the way that exists as a symbolic
  // link, a junction or another reparse point is refused, and every step
  // is taken relative to the folder opened before it, without following
  // links (POSIX: openat with O_NOFOLLOW; Windows: each folder opened by
  // handle as the reparse point it may be, held open without sharing its
  // deletion, so that it cannot be moved or replaced while the file is
  // written, and the temporary file made relative to it). On Windows the
  // system's own path of every folder and of the file (the final path of
  // its handle) must be the one asked for, without regard to case, before
  // the file is renamed into place and after: a folder that another
  // program swapped for a link, or a name that the file system takes for
  // another (an 8.3 short name of a long one), is refused, and a file that
  // landed elsewhere all the same is removed. A link in the final name's
  // place is replaced, never written through.
  // `held`: the folders kept from this thread's file before (none: opened
  // for this file alone). `nameTaken`: the final name was found taken (a
  // file to be replaced), so the file is given a temporary name at once
  // (POSIX) instead of finding the name taken at commit().
  bool createBelow(const std::string& root, const std::vector<std::string>& components,
                   std::string& error, HeldFolders* held = nullptr, bool nameTaken = false);

  // A key for the file this will be, the same for every name the file
  // system takes for it (POSIX: its device and inode, which the rename
  // keeps; Windows, createBelow(): the final path it will have, letters
  // folded, which is what the system gives for any name that reaches it);
  // empty when the system does not say.
  std::optional<std::string> identity() const;

  // Asked by commit() of a file from createBelow() when its final name is
  // taken already: whether the file there (its key, as identity() gives
  // keys) was written by
  // this run for another entry, in which case it is left as it is and the
  // commit fails (two names that the file system takes for one file).
  using WrittenByThisRun = bool (*)(const void* context, const std::string& identity);
  void checkWrittenBy(WrittenByThisRun check, const void* context) {
    writtenBy_ = check;
    writtenByContext_ = context;
  }

  FILE* stream() const { return stream_; }
  // The final path (as given, for messages).
  const std::string& path() const { return finalPath_; }

  // Closes the file and renames it to the final name: replacing a file
  // there, or, with `replace` false, failing when the final name exists.
  // A file made by create() (the archive) is flushed to the disk first, so
  // that a crash leaves the old archive or the new one whole; the many
  // files of an extract are not, as unzip and tar do not (a flush each
  // made extracting 20,000 small files 4 times slower than unzip). On
  // failure the temporary file is removed.
  bool commit(std::string& error, bool replace = true);

  // Removes the temporary file now.
  void discard();

 private:
  bool openTemporary(std::string& error);
  bool commitBelow(std::string& error, bool replace);  // Windows: a file of createBelow()
  bool commitUnnamed(std::string& error, bool replace);  // POSIX: an unnamed file of createBelow()
  bool nameTemporary(std::string& error);                 // POSIX: the unnamed file under a temporary name
  void closeFolders();                                 // Windows: lets the held folders go

  FILE* stream_ = nullptr;
  std::string finalPath_;   // shown in messages
  std::string finalName_;   // its last component
  std::string tempName_;    // the temporary file's name in the same folder
  std::string folder_;      // Windows: the folder, as a path
  int folderFd_ = -1;       // POSIX: the folder, open
  bool below_ = false;              // Windows: made by createBelow()
  HeldFolders* folders_ = nullptr;  // Windows, createBelow(): the folders on the way, held
  std::unique_ptr<HeldFolders> ownFolders_;  // when the caller gave none
  std::wstring expectedFolder_;    // Windows, createBelow(): the final path the last one must have
  WrittenByThisRun writtenBy_ = nullptr;
  const void* writtenByContext_ = nullptr;
  int pendingSlot_ = -1;    // its place in the list the interrupt handler removes
  bool flushToDisk_ = true; // create(): commit() flushes to the disk first
  bool unnamed_ = false;    // POSIX, createBelow(): a file without a name yet (O_TMPFILE), named by commit()
};

// Writes `data` to the file below `root` whose path is `components`
// (TempFile::createBelow, then commit).
bool writeBelow(const std::string& root, const std::vector<std::string>& components,
                const std::string& data, std::string& error);

// What lies at a path, without following a link at its end: Missing,
// File (a regular file), Directory, Link or Other. A plan uses it to tell
// a folder from a file or a link before it writes.
NodeKind nodeKindNoFollow(const std::string& path);

// Standard output takes bytes as they are (Windows: binary mode; POSIX:
// nothing to do).
void makeStdoutBinary();

// ---- Terminal ---------------------------------------------------------------

bool stderrIsTerminal();

}  // namespace pak_host
