// The platform layer on POSIX: our own code, following the Win32 behaviour
// the system relies on (see platform.h). The code page's rules are in
// codepage_932.cpp.
//
// Differences from Win32 that are deliberate:
//   - File names are case-sensitive, as the file system is; only the
//     wildcard listing ignores case.
//   - There are no drive letters: probeVolume always fails.
//   - Page memory comes from the heap, so that the sanitizers see every byte
//     of it; requests of 2 GiB or more are refused, as they are in a 32-bit
//     process.
#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/text_conversion_posix.h"

namespace platform {

namespace {

// Win32 error codes the system may see.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorInvalidDrive = 15;
constexpr uint32_t kErrorNoMoreFiles = 18;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorNoUnicodeTranslation = 1113;

constexpr uint32_t kAttributeReadOnly = 0x01u;
constexpr uint32_t kAttributeArchive = 0x20u;

thread_local uint32_t threadLastError = 0;

uint32_t errorFromErrno(int error) {
  switch (error) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM: return kErrorAccessDenied;
    case EEXIST: return kErrorAlreadyExists;
    case ENOMEM: return kErrorNotEnoughMemory;
    default: return kErrorInvalidParameter;
  }
}

// ---------------------------------------------------------------------------
// Names on disk are UTF-8, as the host's other programs write them; the
// system's text is code page 932. As the Win32 build converts at every call
// to UTF-16, this one converts to UTF-8 (glibc's iconv, "CP932": Windows'
// table), so that a folder a player or a tool made holds the same names
// for both builds.
// ---------------------------------------------------------------------------

// The path as the system call wants it: UTF-8, `\` turned into `/`. Only
// ASCII bytes are separators: a trail byte 0x5C of a double-byte
// character is part of its character. A path that is not code page 932
// text goes to the system as its bytes.
std::string systemPath(const char* path) {
  std::string out;
  if (utf8From932(path, &out)) {
    // UTF-8 has no 0x5C inside a character.
    for (char& c : out) c = c == '\\' ? '/' : c;
    return out;
  }
  out = path;
  for (size_t i = 0; i < out.size(); ++i) {
    if (isLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
      ++i;
    } else if (out[i] == '\\') {
      out[i] = '/';
    }
  }
  return out;
}

uint32_t attributesOf(const struct stat& st, const std::string& path) {
  if (S_ISDIR(st.st_mode)) return kAttributeDirectory;
  uint32_t attributes = kAttributeArchive;
  if (access(path.c_str(), W_OK) != 0) attributes |= kAttributeReadOnly;
  return attributes;
}

}  // namespace

uint32_t fileAttributes(const char* path) { return fileAttributes(systemPath(path)); }

bool probeVolume(const char*) {
  threadLastError = kErrorInvalidDrive;
  return false;
}

bool createDirectory(const char* path) {
  const std::string sysPath = systemPath(path);
  if (mkdir(sysPath.c_str(), 0777) != 0) {
    threadLastError = errno == ENOENT ? kErrorPathNotFound : errorFromErrno(errno);
    return false;
  }
  return true;
}

uint32_t currentDirectory(char* buffer, uint32_t size) {
  HostPath folder;
  if (!workingFolder(&folder)) return 0;
  // A folder whose name has no code page 932 form cannot be named in the
  // system's text at all (ERROR_NO_UNICODE_TRANSLATION, as on Win32).
  std::string path;
  if (!exact932FromUtf8(folder, &path)) {
    threadLastError = kErrorNoUnicodeTranslation;
    return 0;
  }
  if (path.size() + 1 > size) return static_cast<uint32_t>(path.size() + 1);
  memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<uint32_t>(path.size());
}

FILE* openStream(const char* path, const char* mode) { return openStream(systemPath(path), mode); }

// ---------------------------------------------------------------------------
// Host paths: the bytes the system gives and takes. The native build keeps
// its names as code page 932 bytes on disk, so a host path and its code
// page 932 spelling are the same bytes but for the separator.
// ---------------------------------------------------------------------------

bool workingFolder(HostPath* out) {
  out->clear();
  std::vector<char> scratch(4096);
  while (getcwd(scratch.data(), scratch.size()) == nullptr) {
    if (errno != ERANGE) {
      threadLastError = errorFromErrno(errno);
      return false;
    }
    scratch.resize(scratch.size() * 2);
  }
  out->assign(scratch.data());
  return true;
}

HostPath hostPathFrom932(const char* path) { return path != nullptr ? systemPath(path) : HostPath(); }

HostPath joinHostPath(const HostPath& folder, const char* name) {
  HostPath joined = folder;
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += hostPathFrom932(name);
  return joined;
}

std::string shown932FromHostPath(const HostPath& path) { return lossy932FromUtf8(path); }

bool exact932FromHostPath(const HostPath& path, std::string* out) { return exact932FromUtf8(path, out); }

uint32_t fileAttributes(const HostPath& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    threadLastError = path.empty() ? kErrorPathNotFound : errorFromErrno(errno);
    return kInvalidFileAttributes;
  }
  return attributesOf(st, path);
}

FILE* openStream(const HostPath& path, const char* mode) {
  FILE* stream = fopen(path.c_str(), mode);
  if (stream == nullptr) {
    threadLastError = errorFromErrno(errno);
    return nullptr;
  }
  // POSIX lets a directory be opened for reading; the Windows runtime does
  // not, and the file layer relies on that.
  struct stat st;
  if (fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(stream);
    errno = EISDIR;
    threadLastError = kErrorAccessDenied;
    return nullptr;
  }
  return stream;
}

size_t readAt(FILE* stream, uint64_t offset, void* dest, size_t count) {
  // The positioned read of a held file, on the stream's descriptor.
  return readHeld(static_cast<HeldFile>(fileno(stream)), offset, dest, count);
}

// ---------------------------------------------------------------------------
// Directory listing
// ---------------------------------------------------------------------------
namespace {

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

struct Listing {
  std::vector<DirectoryEntry> entries;
  size_t next = 0;
};

bool lessByFoldedName(const DirectoryEntry& a, const DirectoryEntry& b) {
  const char* p = a.name;
  const char* q = b.name;
  while (*p != '\0' && foldAscii(*p) == foldAscii(*q)) {
    ++p;
    ++q;
  }
  return static_cast<unsigned char>(foldAscii(*p)) < static_cast<unsigned char>(foldAscii(*q));
}

}  // namespace

DirectoryListing::~DirectoryListing() { close(); }

bool DirectoryListing::first(const char* pattern, DirectoryEntry* entry) {
  return first(systemPath(pattern), entry);
}

bool DirectoryListing::first(const HostPath& sysPattern, DirectoryEntry* entry) {
  close();
  const size_t cut = sysPattern.rfind('/');
  const std::string directory =
      cut == std::string::npos ? "." : (cut == 0 ? "/" : sysPattern.substr(0, cut));
  const std::string hostNamePattern = cut == std::string::npos ? sysPattern : sysPattern.substr(cut + 1);
  // The names are matched in code page 932, as they are delivered.
  std::string namePattern;
  if (!exact932FromUtf8(hostNamePattern, &namePattern)) namePattern = hostNamePattern;

  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    threadLastError = errno == ENOENT ? kErrorPathNotFound : errorFromErrno(errno);
    return false;
  }
  auto* listing = new Listing;
  while (const struct dirent* d = readdir(dir)) {
    if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
    // As on Win32: a name without a code page 932 form is not delivered, no
    // code page 932 name could open it; the others are matched and
    // delivered as code page 932.
    std::string name;
    if (!exact932FromUtf8(d->d_name, &name)) continue;
    if (name.size() >= sizeof entry->name) continue;
    if (!matchesWildcard(namePattern.c_str(), name.c_str())) continue;
    DirectoryEntry found{};
    strcpy(found.name, name.c_str());
    const std::string full = directory + "/" + d->d_name;
    struct stat st;
    if (stat(full.c_str(), &st) != 0) continue;
    found.attributes = attributesOf(st, full);
    listing->entries.push_back(found);
  }
  closedir(dir);
  if (listing->entries.empty()) {
    delete listing;
    threadLastError = kErrorFileNotFound;
    return false;
  }
  std::sort(listing->entries.begin(), listing->entries.end(), lessByFoldedName);
  state_ = listing;
  return next(entry);
}

bool DirectoryListing::next(DirectoryEntry* entry) {
  auto* listing = static_cast<Listing*>(state_);
  if (listing == nullptr || listing->next >= listing->entries.size()) {
    threadLastError = kErrorNoMoreFiles;
    return false;
  }
  *entry = listing->entries[listing->next++];
  return true;
}

void DirectoryListing::close() {
  delete static_cast<Listing*>(state_);
  state_ = nullptr;
}

// ---------------------------------------------------------------------------
// Errors and memory
// ---------------------------------------------------------------------------

uint32_t lastError() { return threadLastError; }
void setLastError(uint32_t code) { threadLastError = code; }

// The largest request granted: less than 2 GiB, as in a 32-bit process. The
// fuzz build stands in for a machine with little memory, so that hostile
// index sizes are refused at once instead of costing seconds each.
#ifdef OC_FUZZ_MEMORY_LIMIT
constexpr uint32_t kLargestPageRequest = OC_FUZZ_MEMORY_LIMIT;
#else
constexpr uint32_t kLargestPageRequest = 0x7FFFFFFFu;
#endif

void* allocatePages(uint32_t size) {
  if (size == 0 || size > kLargestPageRequest) {
    threadLastError = size == 0 ? kErrorInvalidParameter : kErrorNotEnoughMemory;
    return nullptr;
  }
  void* pages = calloc(1, size);
  if (pages == nullptr) threadLastError = kErrorNotEnoughMemory;
  return pages;
}

void releasePages(void* pages) { free(pages); }

// ---------------------------------------------------------------------------
// Message box
// ---------------------------------------------------------------------------
namespace {

MessageBoxHandler messageBoxHandler = nullptr;

// The box's words are code page 932; the terminal speaks UTF-8. A byte
// the code page does not know is shown as '?'.
std::string forTerminal(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  std::string rest(text);
  while (!rest.empty()) {
    std::string piece;
    size_t failedAt = 0;
    const bool ok = utf8From932(rest, &piece, &failedAt);
    out += piece;
    if (ok || failedAt >= rest.size()) break;
    out += '?';
    rest.erase(0, failedAt + 1);
  }
  return out;
}

int askOnTerminal(const char* text, const char* caption, unsigned style) {
  if (!isatty(STDIN_FILENO)) return 0;
  const bool abortRetryIgnore = (style & 0xFu) == kMbAbortRetryIgnore;
  fprintf(stderr, "\n[%s]\n%s\n", forTerminal(caption).c_str(), forTerminal(text).c_str());
  for (;;) {
    fputs(abortRetryIgnore ? "(a)bort, (r)etry or (i)gnore? " : "(press Enter) ", stderr);
    fflush(stderr);
    char line[64];
    if (fgets(line, sizeof line, stdin) == nullptr) return 0;
    if (!abortRetryIgnore) return kIdOk;
    switch (foldAscii(line[0])) {
      case 'a': return kIdAbort;
      case 'r': return kIdRetry;
      case 'i': return kIdIgnore;
      default: break;
    }
  }
}

}  // namespace

int messageBox(WindowHandle owner, const char* text, const char* caption, unsigned style) {
  if (messageBoxHandler != nullptr) return messageBoxHandler(owner, text, caption, style);
  return askOnTerminal(text, caption, style);
}

int messageBoxWithPath(WindowHandle owner, const char* before, const HostPath& path, const char* after,
                       const char* caption, unsigned style) {
  const std::string text = std::string(before != nullptr ? before : "") + shown932FromHostPath(path) +
                           (after != nullptr ? after : "");
  return messageBox(owner, text.c_str(), caption, style);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = messageBoxHandler;
  messageBoxHandler = handler;
  return previous;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// Held files (the data SDK): descriptors read with pread.
// ---------------------------------------------------------------------------
namespace platform {

namespace {

FileStamp stampFrom(const struct stat& st) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.directory = S_ISDIR(st.st_mode);
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.written = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec);
  stamp.identity = static_cast<uint64_t>(st.st_ino) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(st.st_dev);
  return stamp;
}

}  // namespace

uint64_t stampTimeNow() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

FileStamp stampOf(const char* path) {
  const std::string sysPath = systemPath(path);
  struct stat st;
  if (sysPath.empty() || stat(sysPath.c_str(), &st) != 0) return FileStamp();
  return stampFrom(st);
}

HeldFile holdFile(const char* path, bool excludeWriters, HoldFailure* why, FileStamp* stamp) {
  return holdFile(systemPath(path), excludeWriters, why, stamp);
}

HeldFile holdFile(const HostPath& sysPath, bool, HoldFailure* why, FileStamp* stamp) {
  const int descriptor = sysPath.empty() ? -1 : open(sysPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    const int error = sysPath.empty() ? ENOENT : errno;
    threadLastError = errorFromErrno(error);
    *why = error == EMFILE || error == ENFILE ? HoldFailure::tooMany
           : error == ENOENT || error == ENOTDIR ? HoldFailure::missing
                                                 : HoldFailure::denied;
    return kNoHeldFile;
  }
  struct stat st;
  if (fstat(descriptor, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(descriptor);
    threadLastError = kErrorAccessDenied;
    *why = HoldFailure::missing;
    return kNoHeldFile;
  }
  if (stamp != nullptr) *stamp = stampFrom(st);
  *why = HoldFailure::none;
  return descriptor;
}

bool heldFilesExcludeWriters() { return false; }

FileStamp stampOfHeld(HeldFile file) {
  struct stat st;
  if (fstat(static_cast<int>(file), &st) != 0) return FileStamp();
  return stampFrom(st);
}

size_t readHeld(HeldFile file, uint64_t offset, void* dest, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(static_cast<int>(file), static_cast<char*>(dest) + done, count - done,
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      threadLastError = errorFromErrno(errno);
      break;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

void releaseHeld(HeldFile file) {
  if (file != kNoHeldFile) ::close(static_cast<int>(file));
}

bool userInterfaceIsJapanese() {
  return localeIsJapanese(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace platform
