// The pak tool's host services on POSIX: glibc's iconv for code page 932
// names, and the file system through POSIX calls (not the platform layer,
// whose paths are Windows paths: a host path here may hold any byte).

// File positions are 64-bit on every POSIX build, a 32-bit one included.
#define _FILE_OFFSET_BITS 64

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "tools/pak/host.h"

namespace pak_host {

namespace {

// Reads errno, so it must run before any other call that could change it.
std::string describeErrno(const std::string& path) { return path + ": " + std::strerror(errno); }

// iconv between two encodings; false at the first sequence that does not
// convert, with `*failedAt` set to its offset in the input.
bool convert(const char* to, const char* from, const std::string& in, std::string& out,
             size_t* failedAt) {
  iconv_t cd = iconv_open(to, from);
  // With no converter, offset 0 is reported, so toUtf8With still moves on a byte at a time and
  // ends.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *failedAt = 0;
    return false;
  }
  // Code page 932 to UTF-8 grows a character at most from 1 byte to 3
  // (half-width katakana); the other way never grows.
  out.assign(in.size() * 3 + 4, '\0');
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outPtr = &out[0];
  size_t outLeft = out.size();
  const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  bool ok = result != static_cast<size_t>(-1);
  // A call with no input flushes what the converter still holds; without it the end of the text
  // could be missing from `out`.
  if (ok) ok = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  *failedAt = in.size() - inLeft;
  // Cut to what was written. After a failure this is the text before the bad sequence, which
  // toUtf8With keeps.
  out.resize(out.size() - outLeft);
  return ok;
}

// Stored bytes as UTF-8, each byte that does not convert replaced by
// `replace(byte)`.
template <typename Replace>
std::string toUtf8With(const std::string& stored, Replace replace) {
  std::string result;
  std::string rest = stored;
  // Each pass converts up to the first bad byte, replaces that byte alone and starts again behind
  // it. For "a\x81", the first pass gives "a" and fails at offset 1, 0x81 goes to `replace`, and
  // nothing is left.
  while (!rest.empty()) {
    std::string piece;
    size_t failedAt = 0;
    const bool ok = convert("UTF-8", "CP932", rest, piece, &failedAt);
    result += piece;
    if (ok) break;
    // A failure with all input consumed leaves no byte to replace, and `rest[failedAt]` would be
    // out of range.
    if (failedAt >= rest.size()) break;
    result += replace(static_cast<unsigned char>(rest[failedAt]));
    rest.erase(0, failedAt + 1);
  }
  return result;
}

// ---- Removing a temporary file when a signal ends the run ---------------------

// The temporary files being written, for the signal handler: the archive
// and the spool of its data area.
constexpr int kPendingSlots = 4;
// Fixed arrays, because a signal handler must not allocate or touch a std::string that may be half
// changed.
char g_pendingPaths[kPendingSlots][4096];
volatile sig_atomic_t g_pendingUsed[kPendingSlots] = {};

// Calls only unlink, signal and raise, which POSIX allows in a handler. Anything added here must
// be on that list too.
extern "C" void removePendingAndReraise(int signal) {
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pendingUsed[i]) unlink(g_pendingPaths[i]);
  }
  ::signal(signal, SIG_DFL);
  // With the default action back in place, the process ends by the signal itself, and its parent
  // sees that rather than an ordinary exit.
  raise(signal);
}

// The slot now holding `path`, or -1 when there is none free (the file is
// then left to the normal ways out only).
int notePending(const std::string& path) {
  // The handlers are installed once, when the first temporary file is noted.
  static bool installed = false;
  if (!installed) {
    installed = true;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, removePendingAndReraise);
  }
  // The terminating NUL must fit as well, so the longest path held is 4095 bytes.
  if (path.size() >= sizeof g_pendingPaths[0]) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pendingUsed[i]) continue;
    // The path is copied before the flag is set, since the handler unlinks whatever a set flag
    // stands for.
    std::memcpy(g_pendingPaths[i], path.c_str(), path.size() + 1);
    g_pendingUsed[i] = 1;
    return i;
  }
  return -1;
}

// Accepts the -1 of a file that got no slot, so callers need not check.
void clearPending(int slot) {
  if (slot >= 0) g_pendingUsed[slot] = 0;
}

}  // namespace

// ---- Names -------------------------------------------------------------------

bool storedFromHost(const std::string& hostName, std::string& stored, std::string& why) {
  // Checked before converting, and on the host name: in code page 932 the byte 0x5C can also be
  // the second half of a character.
  if (hostName.find('\\') != std::string::npos) {
    why = "holds a backslash, which an archive takes as a separator";
    return false;
  }
  size_t failedAt = 0;
  std::string back;
  if (!convert("CP932", "UTF-8", hostName, stored, &failedAt)) {
    why = "has a character with no code page 932 form";
    return false;
  }
  // Converting must be reversible, or a file would come back from the archive under another name;
  // so the stored form is read back and compared byte for byte.
  if (!convert("UTF-8", "CP932", stored, back, &failedAt) || back != hostName) {
    why = "has a character whose code page 932 form reads back as another character";
    return false;
  }
  return true;
}

// Strict, unlike toUtf8: one bad byte refuses the whole name, and `hostName` is then not to be
// used.
bool hostFromStored(const std::string& stored, std::string& hostName, std::string& why) {
  size_t failedAt = 0;
  if (!convert("UTF-8", "CP932", stored, hostName, &failedAt)) {
    why = "is not valid code page 932 text";
    return false;
  }
  return true;
}

// Splits at backslashes, because storedFromHost refuses them, and puts them back between the
// converted parts: "a\b" is converted as "a" and "b". On failure `stored` holds only the parts
// before the refused one.
bool storedFromArgument(const std::string& text, std::string& stored, std::string& why) {
  stored.clear();
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\\', start);
    std::string part;
    if (!storedFromHost(text.substr(start, end - start), part, why)) return false;
    stored += part;
    if (end == std::string::npos) return true;
    stored += '\\';
    start = end + 1;
  }
}

std::string forTerminal(const std::string& stored) {
  return toUtf8With(stored, [](unsigned char byte) {
    static const char kHex[] = "0123456789ABCDEF";
    return std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
  });
}

std::string toUtf8(const std::string& stored) {
  // One U+FFFD, three bytes in UTF-8, for each byte that does not convert.
  return toUtf8With(stored, [](unsigned char) { return std::string("\xEF\xBF\xBD"); });
}

std::string hostToUtf8(const std::string& hostText) { return hostText; }

// ---- Files and directories --------------------------------------------------------

char separator() { return '/'; }

// An empty `a` gives `b` alone; adding a slash there would turn a relative path into an absolute
// one.
std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + '/' + b;
}

// Empty and "." parts are dropped, so "a//./b" gives "a" and "b", and an empty path succeeds with
// no components. Callers that need a file name must check for that.
bool relativeComponents(const std::string& hostPath, std::vector<std::string>& components,
                        std::string& why) {
  components.clear();
  if (!hostPath.empty() && hostPath[0] == '/') {
    why = "is an absolute path";
    return false;
  }
  size_t start = 0;
  for (;;) {
    const size_t end = hostPath.find('/', start);
    // At the last part `end` is npos, and the large count that results makes substr take the rest.
    const std::string part = hostPath.substr(start, end - start);
    if (part == "..") {
      why = "has a '..' component";
      return false;
    }
    if (!part.empty() && part != ".") components.push_back(part);
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// lstat looks at the name itself, and only a link is then followed with stat. A link to a file
// counts as File, one to a directory as LinkedDirectory, and a dangling one as Other, not Missing.
NodeKind nodeKind(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return NodeKind::Missing;
  if (S_ISREG(st.st_mode)) return NodeKind::File;
  if (S_ISDIR(st.st_mode)) return NodeKind::Directory;
  if (!S_ISLNK(st.st_mode)) return NodeKind::Other;
  if (stat(path.c_str(), &st) != 0) return NodeKind::Other;
  if (S_ISREG(st.st_mode)) return NodeKind::File;
  if (S_ISDIR(st.st_mode)) return NodeKind::LinkedDirectory;
  return NodeKind::Other;
}

bool listDirectory(const std::string& path, std::vector<std::string>& names, std::string& error) {
  names.clear();
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    error = describeErrno(path);
    return false;
  }
  // readdir returns null both at the end and on an error, and only errno tells them apart. It is
  // cleared before each call, as the work in the loop may set it.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  const bool ok = errno == 0;
  if (!ok) error = describeErrno(path);
  closedir(dir);
  return ok;
}

bool makeDirectories(const std::string& path, std::string& error) {
  // Makes each prefix that ends before a slash, then the whole path: "a/b" makes "a" and "a/b".
  // Starting at 1 keeps the empty prefix of an absolute path out.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      error = describeErrno(prefix);
      return false;
    }
  }
  struct stat st;
  // EEXIST was accepted above for whatever holds the name, so the result must be checked to be a
  // directory.
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = path + ": not a directory";
    return false;
  }
  return true;
}

bool InputFile::open(const std::string& path, std::string& error) {
  path_ = path;
  stream_ = fopen(path.c_str(), "rb");
  if (stream_ == nullptr) {
    error = describeErrno(path);
    return false;
  }
  struct stat st;
  // fopen can succeed on a directory when only reading, so the kind is checked on the open stream.
  // After a refusal the stream stays open until the destructor closes it.
  if (fstat(fileno(stream_), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

bool InputFile::readAt(uint64_t position, void* dest, size_t count) {
  // Subtracting avoids the overflow that `position + count` could have. With a size of 100,
  // position 90 and count 20, 20 exceeds the 10 bytes left and the read is refused.
  if (position > size_ || count > size_ - position) return false;
  if (fseeko(stream_, static_cast<off_t>(position), SEEK_SET) != 0) return false;
  return fread(dest, 1, count, stream_) == count;
}

SequentialReader::~SequentialReader() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool SequentialReader::open(const std::string& path, std::string& error) {
  path_ = path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = describeErrno(path);
    return false;
  }
  handle_ = fd;
  return true;
}

// One read may return less than asked, as from a pipe, so it repeats until `count` bytes or the
// end. True with `got` below `count` means the end of the input, not an error.
bool SequentialReader::read(void* dest, size_t count, size_t& got, std::string& error) {
  got = 0;
  while (got < count) {
    const ssize_t n = ::read(static_cast<int>(handle_), static_cast<char*>(dest) + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = describeErrno(path_);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Really opens the file, so missing read permission shows up here. The size is what fstat reports,
// whatever the kind of file.
bool probeInput(const std::string& path, uint64_t& size, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = describeErrno(path);
    return false;
  }
  struct stat st;
  const bool ok = fstat(fd, &st) == 0;
  if (!ok) error = describeErrno(path);
  close(fd);
  size = ok ? static_cast<uint64_t>(st.st_size) : 0;
  return ok;
}

bool checkOutputPath(const std::string& path, std::string& error) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = path + ": is a directory";
    return false;
  }
  const size_t cut = path.rfind('/');
  // "out.pak" is checked against ".", "/out.pak" against "/", and "d/out.pak" against "d".
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  if (stat(folder.c_str(), &st) != 0) {
    error = path + ": the folder " + folder + " cannot be used: " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = path + ": " + folder + " is not a folder";
    return false;
  }
  return true;
}

bool seekStream(FILE* stream, uint64_t position) {
  return fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool truncateStream(FILE* stream, uint64_t size) {
  // Flushed first, or bytes still buffered could be written after the cut and lengthen the file
  // again. The stream position does not move.
  return fflush(stream) == 0 && ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
}

// Device and inode number together identify a file. stat follows links, so a link and its target,
// or two hard links, give the same string.
std::optional<std::string> fileIdentity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

TempFile::~TempFile() { discard(); }

bool TempFile::create(const std::string& finalPath, std::string& error) {
  // Made beside the final file, because rename cannot cross file systems.
  std::string pattern = finalPath + ".tmp-XXXXXX";
  const int fd = mkstemp(&pattern[0]);
  if (fd < 0) {
    // The user knows the archive's name, not the temporary's.
    error = describeErrno(finalPath);
    return false;
  }
  path_ = pattern;
  finalPath_ = finalPath;
  pendingSlot_ = notePending(path_);
  // mkstemp makes the file private; the archive gets the permissions any
  // new file would.
  const mode_t mask = umask(0);
  // umask can only be read by setting it, so the old value goes straight back. With a mask of 022,
  // 0666 becomes 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "w+b");
  if (stream_ == nullptr) {
    error = describeErrno(finalPath);
    // No stream took over the descriptor, so it is closed by hand; discard() then removes the file
    // and frees its slot.
    close(fd);
    discard();
    return false;
  }
  return true;
}

bool TempFile::commit(std::string& error) {
  // The data reaches the disk before the rename, so that a crash does not leave the final name on
  // an incomplete archive.
  bool ok = fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
  // fclose stands first in the expression, so the stream is closed even when the flush failed.
  ok = (fclose(stream_) == 0) && ok;
  stream_ = nullptr;
  if (!ok) {
    error = describeErrno(finalPath_);
    discard();
    return false;
  }
  if (rename(path_.c_str(), finalPath_.c_str()) != 0) {
    error = describeErrno(finalPath_);
    discard();
    return false;
  }
  // Released only after the rename: until then a signal must still remove the temporary file. The
  // cleared path makes the later discard() in the destructor do nothing.
  clearPending(pendingSlot_);
  pendingSlot_ = -1;
  path_.clear();
  return true;
}

// May be called repeatedly and after a commit, since a null stream and an empty path are skipped.
void TempFile::discard() {
  if (stream_ != nullptr) fclose(stream_);
  stream_ = nullptr;
  if (!path_.empty()) {
    unlink(path_.c_str());
    clearPending(pendingSlot_);
    pendingSlot_ = -1;
    path_.clear();
  }
}

// Walks down from `root` one open directory at a time, so each step is relative to a descriptor
// and not looked up again by path. `components` must not be empty, as its last element is the file
// name; ".." is not checked for here.
bool writeBelow(const std::string& root, const std::vector<std::string>& components,
                PieceSource& source, std::string& error) {
  int dir = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0) {
    error = describeErrno(root);
    return false;
  }
  std::string where = root;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    const std::string& name = components[i];
    where = joinPath(where, name);
    if (mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) {
      error = describeErrno(where);
      close(dir);
      return false;
    }
    // O_NOFOLLOW: a link in the way fails here instead of being entered.
    const int next = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    // Kept because close may change errno before the reason is reported.
    const int openErrno = errno;
    close(dir);
    if (next < 0) {
      errno = openErrno;
      error = errno == ELOOP || errno == ENOTDIR
                  ? where + ": exists and is not a directory (links are not followed)"
                  : describeErrno(where);
      return false;
    }
    dir = next;
  }

  // The file is written under a name of its own and renamed over the final
  // name: whatever stood there (a link, a hard link to a file elsewhere, a
  // pipe) is replaced, never opened, and a failed write leaves no part of
  // the file behind.
  const std::string& leaf = components.back();
  where = joinPath(where, leaf);
  static std::atomic<unsigned> counter{0};  // extract writes on several threads
  std::string temporary;
  int fd = -1;
  // O_EXCL fails on a name already taken, for example one left by an earlier process with the same
  // number; the next counter value is then tried. Other errors end the loop at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = ".pak-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    fd = openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = describeErrno(where);
    close(dir);
    return false;
  }
  bool ok = true;
  int failedErrno = 0;
  const unsigned char* piece = nullptr;
  size_t size = 0;
  while (ok && source.next(piece, size)) {
    // write may take only part of a piece, so it goes on from `done`.
    for (size_t done = 0; ok && done < size;) {
      const ssize_t n = write(fd, piece + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failedErrno = errno;
        ok = false;
      } else {
        done += static_cast<size_t>(n);
      }
    }
  }
  // close can report a write error that came late, but an earlier errno is kept as the real cause.
  if (close(fd) != 0 && ok) {
    failedErrno = errno;
    ok = false;
  }
  // next() returns false both at the end and on a failure, so the source is asked before the
  // rename puts the file in place. If only the source failed, `error` is left as it is.
  const bool sourceFailed = source.failed();
  if (ok && !sourceFailed && renameat(dir, temporary.c_str(), dir, leaf.c_str()) != 0) {
    failedErrno = errno;
    ok = false;
  }
  if (!ok || sourceFailed) {
    if (!ok) {
      errno = failedErrno;
      error = describeErrno(where);
    }
    unlinkat(dir, temporary.c_str(), 0);
    ok = false;
  }
  close(dir);
  return ok;
}

bool stderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

}  // namespace pak_host
