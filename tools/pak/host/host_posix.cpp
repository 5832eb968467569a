// The pak tool's host services on POSIX: the platform's conversion
// (glibc's iconv) for code page 932 names, ICU for composing names (NFC), naming characters and the case
// folding of file systems, and the file system through POSIX calls (not the
// platform layer, whose paths are Windows paths: a host path here may hold
// any byte).

// File positions are 64-bit on every POSIX build, a 32-bit one included.
#define _FILE_OFFSET_BITS 64
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/text_conversion_posix.h"
#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/host/host_text.h"

namespace pak_host {

namespace {

// "path: reason", the path escaped for the terminal.
std::string describeErrno(const std::string& path) {
  const int code = errno;
  return hostForTerminal(path) + ": " + systemErrorText(code);
}

// ---- Removing temporary files when a signal ends the run ---------------------

// The temporary files being written, for the signal handler: each as its
// folder (an open descriptor) and its name there, so that the handler
// needs only unlinkat, which is safe in a handler. A slot is filled before
// `used` is set and emptied by clearing `used` first.
// Enough for every thread of extract (at most 16) to have a file open.
constexpr int kPendingSlots = 32;
struct PendingFile {
  int folder;
  char name[64];
};
PendingFile g_pending[kPendingSlots];
volatile sig_atomic_t g_pendingUsed[kPendingSlots] = {};

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

extern "C" void removePendingAndReraise(int signal) {
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pendingUsed[i]) unlinkat(g_pending[i].folder, g_pending[i].name, 0);
  }
  // The signal is blocked while its handler runs; raised again with the
  // default action, it ends the process as it would have without us (so
  // the shell sees 130 for SIGINT) once the handler returns.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// Claims and installs under one lock: extract opens files on several
// threads. The handler itself takes no lock.
std::mutex g_pendingLock;

void installInterruptHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int s : kInterrupts) {
    struct sigaction previous;
    if (sigaction(s, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;  // nohup
    struct sigaction action = {};
    action.sa_handler = removePendingAndReraise;
    sigemptyset(&action.sa_mask);
    for (const int other : kInterrupts) sigaddset(&action.sa_mask, other);
    sigaction(s, &action, nullptr);
  }
}

// The slot now holding the file, or -1 when there is none free (the file is
// then left to the normal ways out only).
int notePending(int folder, const std::string& name) {
  std::lock_guard<std::mutex> lock(g_pendingLock);
  installInterruptHandlers();
  if (name.size() >= sizeof g_pending[0].name) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pendingUsed[i]) continue;
    g_pending[i].folder = folder;
    std::memcpy(g_pending[i].name, name.c_str(), name.size() + 1);
    g_pendingUsed[i] = 1;
    return i;
  }
  return -1;
}

void clearPending(int slot) {
  if (slot >= 0) g_pendingUsed[slot] = 0;
}

// ---- Unicode ----------------------------------------------------------------

}  // namespace

namespace detail {

std::string characterName(uint32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  char name[128] = "";
  u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, name, sizeof name, &status);
  return U_SUCCESS(status) ? std::string(name) : std::string();
}

}  // namespace detail

// ---- Names -------------------------------------------------------------------

bool storedFromHost(const std::string& hostName, std::string& stored, pak_tool::Message& why) {
  if (hostName.find('\\') != std::string::npos) {
    why = {"host.name.backslash"};
    return false;
  }
  // ASCII is itself in code page 932 (the backslash aside, refused above).
  bool ascii = true;
  for (const char c : hostName) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    stored = hostName;
    return true;
  }
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(hostName);
  std::string roundTrip;
  unicode.toUTF8String(roundTrip);
  if (roundTrip != hostName) {
    why = {"host.name.not_utf8"};
    return false;
  }
  // Character by character, so that a refusal names the character: false
  // with `c` set at the first one without a code page 932 form.
  const auto convertAll = [](const icu::UnicodeString& text, std::string& out, UChar32& c) {
    out.clear();
    for (int32_t i = 0; i < text.length();) {
      c = text.char32At(i);
      i += U16_LENGTH(c);
      std::string utf8;
      icu::UnicodeString(c).toUTF8String(utf8);
      std::string bytes;
      if (!platform::exact932FromUtf8(utf8, &bytes)) return false;
      out += bytes;
    }
    return true;
  };
  // A name whose every character has a form is taken as it is: composing
  // would turn code page 932's own U+212B ANGSTROM SIGN into U+00C5, which
  // it lacks, and its compatibility ideographs into other characters.
  UChar32 c = 0;
  if (convertAll(unicode, stored, c)) return true;
  // Otherwise composed (NFC): a name from macOS holds "カ" + U+3099 where
  // code page 932 has "ガ".
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  const icu::UnicodeString composed = U_SUCCESS(status) ? nfc->normalize(unicode, status) : unicode;
  if (U_FAILURE(status)) {
    why = {"host.name.not_composable"};
    return false;
  }
  if (convertAll(composed, stored, c)) return true;
  why = detail::whyNotStorable(static_cast<uint32_t>(c));
  return false;
}

bool hostFromStored(const std::string& stored, std::string& hostName, pak_tool::Message& why) {
  if (pak_tool::invalidTextAt(stored) != std::string::npos || !platform::utf8From932(stored, &hostName)) {
    why = {"host.name.not_cp932"};
    return false;
  }
  return true;
}

namespace detail {

bool displayCharacter(const char* bytes, size_t length, std::string& out) {
  std::string piece;
  if (!platform::utf8From932(std::string(bytes, length), &piece)) return false;
  out += piece;
  return true;
}

}  // namespace detail

std::string hostToUtf8(const std::string& hostText) { return hostText; }

// The launcher's POSIX calls take code page 932 paths and name the files
// on disk in UTF-8, as its Win32 calls name them in UTF-16: a host path
// reaches them converted component by component.
bool launcherFromHost(const std::string& hostPath, std::string& launcherPath, pak_tool::Message& why) {
  launcherPath.clear();
  size_t start = 0;
  for (;;) {
    const size_t end = hostPath.find('/', start);
    std::string part;
    if (!storedFromHost(hostPath.substr(start, end - start), part, why)) return false;
    launcherPath += part;
    if (end == std::string::npos) return true;
    launcherPath += '/';
    start = end + 1;
  }
}

platform::HostPath launcherFolderFromHost(const std::string& hostPath) { return hostPath; }

bool hostFromLauncher(const std::string& launcherPath, std::string& hostPath) {
  pak_tool::Message why;
  return hostFromStored(launcherPath, hostPath, why);
}

std::string sameFileKey(const std::string& hostName) {
  icu::UnicodeString key = icu::UnicodeString::fromUTF8(hostName);
  icu::UnicodeString upper;
  for (int32_t i = 0; i < key.length();) {
    const UChar32 c = key.char32At(i);
    i += U16_LENGTH(c);
    upper.append(u_toupper(c));
  }
  std::string out;
  upper.toUTF8String(out);
  return out;
}

// The longest name the file system of `root` allows. Asked once per root
// and thread: a plan asks for every entry, with one root.
size_t nameMaxBelow(const std::string& root) {
  thread_local std::string cachedRoot;
  thread_local size_t cachedMax = 0;
  if (cachedMax > 0 && cachedRoot == root) return cachedMax;
  // The limit of the nearest folder of root that exists (root itself may
  // still be made).
  std::string existing = root.empty() ? "." : root;
  struct stat st;
  while (stat(existing.c_str(), &st) != 0) {
    const size_t cut = existing.find_last_of('/');
    if (cut == std::string::npos) {
      existing = ".";
      break;
    }
    existing = cut == 0 ? "/" : existing.substr(0, cut);
  }
  const long limit = pathconf(existing.c_str(), _PC_NAME_MAX);
  cachedRoot = root;
  cachedMax = limit > 0 ? static_cast<size_t>(limit) : 255;
  return cachedMax;
}

bool pathFits(const std::string& root, const std::vector<std::string>& components, pak_tool::Message& why) {
  const size_t nameMax = nameMaxBelow(root);
  for (const std::string& component : components) {
    if (component.size() > nameMax) {
      why = {"host.path.name_too_long_bytes",
             {hostForTerminal(component), std::to_string(component.size()), std::to_string(nameMax)}};
      return false;
    }
  }
  return true;
}

// ---- Files and directories --------------------------------------------------------

char separator() { return '/'; }

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + '/' + b;
}

bool relativeComponents(const std::string& hostPath, std::vector<std::string>& components,
                        pak_tool::Message& why) {
  components.clear();
  if (!hostPath.empty() && hostPath[0] == '/') {
    why = {"host.path.absolute"};
    return false;
  }
  size_t start = 0;
  for (;;) {
    const size_t end = hostPath.find('/', start);
    const std::string part = hostPath.substr(start, end - start);
    if (part == "..") {
      why = {"host.path.dot_dot"};
      return false;
    }
    if (!part.empty() && part != ".") components.push_back(part);
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

NodeKind nodeKind(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return NodeKind::Missing;
  if (S_ISREG(st.st_mode)) return NodeKind::File;
  if (S_ISDIR(st.st_mode)) return NodeKind::Directory;
  if (!S_ISLNK(st.st_mode)) return NodeKind::Other;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? NodeKind::DanglingLink : NodeKind::Other;
  if (S_ISREG(st.st_mode)) return NodeKind::File;
  if (S_ISDIR(st.st_mode)) return NodeKind::LinkedDirectory;
  return NodeKind::Other;
}

pak_tool::Message otherKind(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) return {"host.kind.other"};
  if (S_ISFIFO(st.st_mode)) return {"host.kind.pipe"};
  if (S_ISCHR(st.st_mode)) return {"host.kind.character_device"};
  if (S_ISBLK(st.st_mode)) return {"host.kind.block_device"};
  if (S_ISSOCK(st.st_mode)) return {"host.kind.socket"};
  return {"host.kind.other"};
}

bool listDirectory(const std::string& path, std::vector<std::string>& names, pak_tool::Message& error) {
  names.clear();
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    error = pathReason(path, systemReason(errno));
    return false;
  }
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
    errno = 0;
  }
  const bool ok = errno == 0;
  if (!ok) error = pathReason(path, systemReason(errno));
  closedir(dir);
  return ok;
}

namespace {

// What nodeKind() says of a node whose lstat is `st`, with `folder` the
// open folder it is in (a link is asked again, followed). A File's size,
// time and identity go into `node`.
void classify(int folder, const char* name, struct stat& st, ListedNode& node) {
  if (S_ISLNK(st.st_mode)) {
    if (fstatat(folder, name, &st, 0) != 0) {
      node.kind = errno == ENOENT ? NodeKind::DanglingLink : NodeKind::Other;
      return;
    }
    node.kind = S_ISREG(st.st_mode) ? NodeKind::File : S_ISDIR(st.st_mode) ? NodeKind::LinkedDirectory : NodeKind::Other;
  } else {
    node.kind = S_ISREG(st.st_mode) ? NodeKind::File : S_ISDIR(st.st_mode) ? NodeKind::Directory : NodeKind::Other;
  }
  if (node.kind != NodeKind::File) return;
  node.size = static_cast<uint64_t>(st.st_size);
  node.time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  node.identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace

bool listDirectoryNodes(const std::string& path, std::vector<ListedNode>& nodes, pak_tool::Message& error) {
  nodes.clear();
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    error = pathReason(path, systemReason(errno));
    return false;
  }
  const int folder = dirfd(dir);
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
      errno = 0;
      continue;
    }
    ListedNode node;
    node.name = name;
    if (entry->d_type == DT_DIR) {
      node.kind = NodeKind::Directory;  // no stat: the walk asks a folder its identity
    } else {
      struct stat st;
      if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) classify(folder, name, st, node);
    }
    nodes.push_back(std::move(node));
    errno = 0;
  }
  const bool ok = errno == 0;
  if (!ok) error = pathReason(path, systemReason(errno));
  closedir(dir);
  return ok;
}

bool makeDirectories(const std::string& path, pak_tool::Message& error) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      error = pathReason(prefix, systemReason(errno));
      return false;
    }
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = pathReason(path, {"host.reason.not_a_directory"});
    return false;
  }
  return true;
}

namespace {

// Opens `path` for reading only when it is a regular file. The open itself
// does not wait: a FIFO would block a plain open until a writer came (for
// ever, in a game folder), and a device could do anything. Reads on the
// descriptor block as usual afterwards. -1 with `error` otherwise.
int openRegularFile(const std::string& path, std::string& error) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = describeErrno(path);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = detail::describe(path, {"host.reason.not_regular_file"});
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = describeErrno(path);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool InputFile::open(const std::string& path, std::string& error) {
  path_ = path;
  const int fd = openRegularFile(path, error);
  if (fd < 0) return false;
  stream_ = fdopen(fd, "rb");
  if (stream_ == nullptr) {
    error = describeErrno(path);
    ::close(fd);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = describeErrno(path);
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

bool InputFile::readAt(uint64_t position, void* dest, size_t count) {
  if (position > size_ || count > size_ - position) return false;
  // One system call, no seek: entries are read in pieces of 256 KiB or
  // whole when smaller, which the stream's buffer would only copy.
  const int fd = fileno(stream_);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = pread(fd, static_cast<char*>(dest) + got, count - got, static_cast<off_t>(position + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool InputFile::copyTo(uint64_t position, uint64_t size, FILE* out, uint64_t outPosition) {
  if (position > size_ || size > size_ - position) {
    errno = EINVAL;
    return false;
  }
  if (fflush(out) != 0) return false;
  const int from = fileno(stream_);
  const int to = fileno(out);
  loff_t in = static_cast<loff_t>(position);
  loff_t at = static_cast<loff_t>(outPosition);
  uint64_t left = size;
  bool kernel = true;
  while (left > 0 && kernel) {
    const ssize_t n = copy_file_range(from, &in, to, &at, static_cast<size_t>(std::min<uint64_t>(left, 1u << 30)), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      left -= static_cast<uint64_t>(n);
      continue;
    }
    // Refused (another file system, an old kernel, a sandbox), or short:
    // the rest goes through a buffer.
    if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) {
      return false;
    }
    kernel = false;
  }
  if (left > 0) {
    constexpr size_t kPiece = size_t{1} << 20;
    std::unique_ptr<char[]> buffer(new char[kPiece]);
    while (left > 0) {
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, kPiece));
      if (!readAt(static_cast<uint64_t>(in), buffer.get(), piece)) {
        if (errno == 0) errno = EIO;
        return false;
      }
      for (size_t done = 0; done < piece;) {
        const ssize_t n = pwrite(to, buffer.get() + done, piece - done, at + static_cast<loff_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
      }
      in += static_cast<loff_t>(piece);
      at += static_cast<loff_t>(piece);
      left -= piece;
    }
  }
  return fseeko(out, static_cast<off_t>(outPosition + size), SEEK_SET) == 0;
}

SequentialReader::~SequentialReader() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool SequentialReader::open(const std::string& path, std::string& error) {
  path_ = path;
  const int fd = openRegularFile(path, error);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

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

bool SequentialReader::readAt(uint64_t position, void* dest, size_t count, size_t& got, std::string& error) {
  got = 0;
  while (got < count) {
    const ssize_t n =
        pread(static_cast<int>(handle_), static_cast<char*>(dest) + got, count - got, static_cast<off_t>(position + got));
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

bool probeInput(const std::string& path, uint64_t& size, pak_tool::Message& error) {
  // stat, not open: create opens each input once, to read it.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    error = pathReason(path, systemReason(errno));
    return false;
  }
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool checkOutputPath(const std::string& path, pak_tool::Message& error) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = pathReason(path, {"host.reason.is_a_directory"});
    return false;
  }
  const size_t cut = path.rfind('/');
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  if (stat(folder.c_str(), &st) != 0) {
    const int code = errno;
    error = pathReason(path, {"host.reason.folder_unusable", {hostForTerminal(folder)}, {systemReason(code)}});
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = pathReason(path, {"host.reason.not_a_folder", {hostForTerminal(folder)}});
    return false;
  }
  return true;
}

bool writeAll(FILE* stream, const void* data, size_t size) {
  const int fd = fileno(stream);
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool seekStream(FILE* stream, uint64_t position) {
  return fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool truncateStream(FILE* stream, uint64_t size) {
  return fflush(stream) == 0 && ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
}

std::optional<std::string> fileIdentity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

NodeKind nodeKindNoFollow(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return NodeKind::Missing;
  if (S_ISREG(st.st_mode)) return NodeKind::File;
  if (S_ISDIR(st.st_mode)) return NodeKind::Directory;
  if (S_ISLNK(st.st_mode)) return NodeKind::Link;
  return NodeKind::Other;
}

// ---- Unnamed files ---------------------------------------------------------------
//
// Linux makes a file without a name in a folder (O_TMPFILE) and gives it
// one later with linkat, which fails when the name exists and never
// follows a link there. Extract writes each file so: until it is whole it
// has no name, so a run that fails, however it ends (SIGKILL, a crash of
// the machine before the name is written included), leaves no part of a
// file, and there is no temporary name to remove; and a file whose name
// was free costs no rename (a rename of a temporary file searched and
// changed its folder twice: 18 % of extracting 50,000 small files).

// How an unnamed file gets its name here: linkat by the descriptor
// (AT_EMPTY_PATH) needs CAP_DAC_READ_SEARCH; by /proc/self/fd/N it needs
// /proc. Found once, by the first unnamed file.
enum class LinkWay { Unknown, ByDescriptor, ByProc, None };
std::atomic<LinkWay> g_linkWay{LinkWay::Unknown};
std::mutex g_linkWayLock;

int linkUnnamed(int fd, int folder, const char* name, LinkWay way) {
  if (way == LinkWay::ByDescriptor) return linkat(fd, "", folder, name, AT_EMPTY_PATH);
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, path, folder, name, AT_SYMLINK_FOLLOW);
}

// An unnamed file in `folder` open for reading and writing, or -1 when
// the system or this folder's file system makes none (the caller then
// makes a named temporary file). The first call tries the ways to name one
// on a file of its own, named and removed at once.
int openUnnamed(int folder) {
#ifdef O_TMPFILE
  constexpr int kFlags = O_TMPFILE | O_RDWR | O_CLOEXEC;
  if (g_linkWay.load() == LinkWay::Unknown) {
    const std::lock_guard<std::mutex> lock(g_linkWayLock);
    if (g_linkWay.load() == LinkWay::Unknown) {
      const int probe = openat(folder, ".", kFlags, 0600);
      if (probe < 0) return -1;  // not here; another folder may still have them
      const std::string name = ".pak-" + std::to_string(getpid()) + "-link";
      LinkWay found = LinkWay::None;
      for (const LinkWay way : {LinkWay::ByDescriptor, LinkWay::ByProc}) {
        if (linkUnnamed(probe, folder, name.c_str(), way) == 0) {
          unlinkat(folder, name.c_str(), 0);
          found = way;
          break;
        }
      }
      close(probe);
      g_linkWay.store(found);
    }
  }
  if (g_linkWay.load() == LinkWay::None) return -1;
  return openat(folder, ".", kFlags, 0666);
#else
  (void)folder;
  return -1;
#endif
}

// The chain of open folders: [0] the root as given, then one per
// component, each opened relative to the one before without following a
// link.
struct HeldFolders::State {
  std::string root;
  std::vector<std::string> names;  // the components below the root
  std::vector<int> fds;            // the root's, then one per name
  void keep(size_t count) {        // keeps the root and `count` names
    while (fds.size() > count + 1) {
      close(fds.back());
      fds.pop_back();
      if (names.size() > count) names.pop_back();
    }
  }
  void clear() {
    keep(0);
    if (!fds.empty()) close(fds.front());
    fds.clear();
    names.clear();
    root.clear();
  }
};
HeldFolders::HeldFolders() : state_(new State) {}
HeldFolders::~HeldFolders() {
  state_->clear();
  delete state_;
}
void HeldFolders::release() { state_->clear(); }

TempFile::~TempFile() { discard(); }

std::optional<std::string> TempFile::identity() const {
  struct stat st;
  if (stream_ == nullptr || fstat(fileno(stream_), &st) != 0) return std::nullopt;
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

bool TempFile::openTemporary(std::string& error) {
  // A name of fixed length, whatever the final name's, so that a final
  // name near the file system's limit still has a temporary file beside it.
  static std::atomic<unsigned> counter{0};  // extract opens files on several threads
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tempName_ = ".pak-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    fd = openat(folderFd_, tempName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = describeErrno(finalPath_);
    tempName_.clear();
    return false;
  }
  pendingSlot_ = notePending(folderFd_, tempName_);
  stream_ = fdopen(fd, "w+b");
  if (stream_ == nullptr) {
    error = describeErrno(finalPath_);
    close(fd);
    discard();
    return false;
  }
  return true;
}

bool TempFile::create(const std::string& finalPath, std::string& error) {
  discard();
  flushToDisk_ = true;
  finalPath_ = finalPath;
  std::string target = finalPath;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Written through, as tar does: the file the link points to is replaced.
    char* resolved = realpath(target.c_str(), nullptr);
    if (resolved == nullptr) {
      error = detail::describe(finalPath, {"host.reason.dangling_symlink", {systemErrorText(errno)}});
      return false;
    }
    target = resolved;
    std::free(resolved);
  }
  const size_t cut = target.find_last_of('/');
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : target.substr(0, cut);
  finalName_ = cut == std::string::npos ? target : target.substr(cut + 1);
  folderFd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) {
    error = describeErrno(folder);
    return false;
  }
  return openTemporary(error);
}

bool TempFile::createBelow(const std::string& root, const std::vector<std::string>& components,
                           std::string& error, HeldFolders* held, bool nameTaken) {
  discard();
  flushToDisk_ = false;
  if (held == nullptr) {
    ownFolders_ = std::make_unique<HeldFolders>();
    held = ownFolders_.get();
  }
  folders_ = held;
  HeldFolders::State& chain = *held->state();
  std::string where = root;
  for (const std::string& c : components) where = joinPath(where, c);
  finalPath_ = where;
  finalName_ = components.back();
  if (chain.fds.empty() || chain.root != root) {
    chain.clear();
    const int dir = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
      error = describeErrno(root);
      discard();
      return false;
    }
    chain.root = root;
    chain.fds.push_back(dir);
  }
  // The folders the file before went into, as far as this one goes the
  // same way: each is made (when missing) and opened once for them all.
  size_t same = 0;
  while (same < chain.names.size() && same + 1 < components.size() && chain.names[same] == components[same]) ++same;
  chain.keep(same);
  where = root;
  for (size_t i = 0; i < same; ++i) where = joinPath(where, components[i]);
  for (size_t i = same; i + 1 < components.size(); ++i) {
    const std::string& name = components[i];
    where = joinPath(where, name);
    const int dir = chain.fds.back();
    // O_NOFOLLOW: a link in the way fails here instead of being entered.
    constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // Making a folder, even one that exists (EEXIST), and looking up a name
    // still missing both wait for the lock of the folder above while other
    // threads make their folders in it. The file's own folder is mostly new
    // when its run of files begins (extract gives each folder's files to
    // one thread), so it is made first, then opened; the folders above it
    // are shared by many runs and mostly exist, so they are opened first
    // and made only when missing.
    const bool ownFolder = i + 2 == components.size();
    int next = ownFolder ? -1 : openat(dir, name.c_str(), kFolderFlags);
    if (ownFolder || (next < 0 && errno == ENOENT)) {
      if (mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) {
        error = describeErrno(where);
        discard();
        return false;
      }
      next = openat(dir, name.c_str(), kFolderFlags);
    }
    if (next < 0) {
      error = errno == ELOOP || errno == ENOTDIR
                  ? detail::describe(where, {"host.reason.not_a_folder_unfollowed"})
                  : describeErrno(where);
      discard();
      return false;
    }
    chain.fds.push_back(next);
    chain.names.push_back(name);
  }
  folderFd_ = chain.fds.back();
  // A file that replaces another is renamed over it in any case: a
  // temporary name at once spares it the link that would find its name
  // taken.
  const int fd = nameTaken ? -1 : openUnnamed(folderFd_);
  if (fd < 0) return openTemporary(error);
  stream_ = fdopen(fd, "w+b");
  if (stream_ == nullptr) {
    error = describeErrno(finalPath_);
    close(fd);
    discard();
    return false;
  }
  unnamed_ = true;
  return true;
}

bool TempFile::nameTemporary(std::string& error) {
  static std::atomic<unsigned> counter{0};
  const int fd = fileno(stream_);
  const LinkWay way = g_linkWay.load();
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName_ = ".pak-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    if (linkUnnamed(fd, folderFd_, tempName_.c_str(), way) == 0) {
      pendingSlot_ = notePending(folderFd_, tempName_);
      unnamed_ = false;
      return true;
    }
    if (errno != EEXIST) break;
  }
  error = describeErrno(finalPath_);
  tempName_.clear();
  return false;
}

bool TempFile::commitUnnamed(std::string& error, bool replace) {
  if (fflush(stream_) != 0) {
    error = describeErrno(finalPath_);
    discard();
    return false;
  }
  if (linkUnnamed(fileno(stream_), folderFd_, finalName_.c_str(), g_linkWay.load()) == 0) {
    // Named, the name having been free: nothing replaced, nothing to hand on.
    unnamed_ = false;
    const bool closed = fclose(stream_) == 0;
    stream_ = nullptr;
    if (!closed) {
      error = describeErrno(finalPath_);
      unlinkat(folderFd_, finalName_.c_str(), 0);
    }
    discard();
    return closed;
  }
  if (errno != EEXIST) {
    error = describeErrno(finalPath_);
    discard();
    return false;
  }
  // The name is taken (an old file, a link, another name of a file of this
  // run): under a temporary name, the file goes the way of a named one.
  if (!nameTemporary(error)) {
    discard();
    return false;
  }
  return commit(error, replace);
}

bool TempFile::commit(std::string& error, bool replace) {
  if (unnamed_) return commitUnnamed(error, replace);
  const std::string& shown = finalPath_;
  // The permissions of the file replaced go to the new one.
  struct stat st;
  const bool taken = fstatat(folderFd_, finalName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  // A file that this run wrote for another entry, reached by this name too
  // (a file system that ignores case or normalises names): left as it is.
  if (taken && writtenBy_ != nullptr &&
      writtenBy_(writtenByContext_, std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino))) {
    error = pak_tool::render(systemTextLanguage(), {"host.extract.written_twice", {hostForTerminal(shown)}});
    discard();
    return false;
  }
  if (taken && S_ISREG(st.st_mode)) fchmod(fileno(stream_), st.st_mode & 07777);
  bool ok = fflush(stream_) == 0 && (!flushToDisk_ || fsync(fileno(stream_)) == 0);
  ok = (fclose(stream_) == 0) && ok;
  stream_ = nullptr;
  if (!ok) {
    error = describeErrno(shown);
    discard();
    return false;
  }
  if (replace) {
    ok = renameat(folderFd_, tempName_.c_str(), folderFd_, finalName_.c_str()) == 0;
  } else {
    // A link to the new name fails when the name exists, where a rename
    // would replace it.
    ok = linkat(folderFd_, tempName_.c_str(), folderFd_, finalName_.c_str(), 0) == 0;
    if (ok) unlinkat(folderFd_, tempName_.c_str(), 0);
  }
  if (!ok) {
    error = errno == EEXIST ? detail::describe(shown, {"host.reason.exists_kept"}) : describeErrno(shown);
    discard();
    return false;
  }
  clearPending(pendingSlot_);
  pendingSlot_ = -1;
  tempName_.clear();
  discard();
  return true;
}

void TempFile::discard() {
  if (stream_ != nullptr) fclose(stream_);  // an unnamed file goes with it
  stream_ = nullptr;
  unnamed_ = false;
  if (!tempName_.empty()) {
    unlinkat(folderFd_, tempName_.c_str(), 0);
    tempName_.clear();
  }
  clearPending(pendingSlot_);
  pendingSlot_ = -1;
  // A held folder stays open for the thread's next file; create()'s own
  // folder goes.
  if (folderFd_ >= 0 && folders_ == nullptr) close(folderFd_);
  folderFd_ = -1;
  folders_ = nullptr;
  ownFolders_.reset();
}

bool writeBelow(const std::string& root, const std::vector<std::string>& components,
                const std::string& data, std::string& error) {
  TempFile file;
  if (!file.createBelow(root, components, error)) return false;
  if (!data.empty() && fwrite(data.data(), 1, data.size(), file.stream()) != data.size()) {
    error = describeErrno(file.path());
    return false;
  }
  return file.commit(error);
}

void makeStdoutBinary() {}

bool stderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

// create --trust-times.
bool modificationTime(const std::string& path, int64_t& time) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace pak_host
