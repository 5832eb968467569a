// The pak tool's host services on Windows: ANSI names as they are, files
// through the C runtime and the few Win32 calls the runtime has no
// equivalent for (replacing a file by renaming, file identity, reparse
// points, the conversion of names to UTF-8).
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "tools/pak/host.h"

namespace pak_host {

namespace {

std::string describeErrno(const std::string& path) { return path + ": " + std::strerror(errno); }

std::string describeLastError(const std::string& path) {
  char text[512] = "";
  const DWORD code = GetLastError();
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     text, sizeof text, nullptr) == 0) {
    return path + ": Windows error " + std::to_string(code);
  }
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return path + ": " + message;
}

bool isSeparatorAt(const std::string& path, size_t i) { return path[i] == '\\' || path[i] == '/'; }

// A new file, opened exclusively, named `base` plus a suffix of its own.
int createExclusive(const std::string& base, std::string& path) {
  static std::atomic<unsigned> counter{0};  // extract writes on several threads
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = base + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    const int fd = _open(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool isReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

// ---- Names ---------------------------------------------------------------------

bool storedFromHost(const std::string& hostName, std::string& stored, std::string& why) {
  // The ANSI listing puts '?' for every character outside the code page;
  // no real file name holds one.
  if (hostName.find('?') != std::string::npos) {
    why = "has a character outside the ANSI code page";
    return false;
  }
  stored = hostName;
  return true;
}

bool hostFromStored(const std::string& stored, std::string& hostName, std::string&) {
  hostName = stored;
  return true;
}

bool storedFromArgument(const std::string& text, std::string& stored, std::string&) {
  stored = text;
  return true;
}

std::string forTerminal(const std::string& stored) { return stored; }

std::string toUtf8(const std::string& stored) {
  if (stored.empty()) return stored;
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, stored.data(), static_cast<int>(stored.size()),
                                             nullptr, 0);
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, 0, stored.data(), static_cast<int>(stored.size()), &wide[0], wideLength);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &out[0], length, nullptr, nullptr);
  return out;
}

std::string hostToUtf8(const std::string& hostText) { return toUtf8(hostText); }

// ---- Files and directories ----------------------------------------------------------

char separator() { return '\\'; }

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  // The last character, stepped as characters: a trail byte 0x5C is no
  // separator.
  const char* last = platform::charPrev(a.c_str(), a.c_str() + a.size());
  if (*last == '\\' || *last == '/') return a + b;
  return a + '\\' + b;
}

bool relativeComponents(const std::string& hostPath, std::vector<std::string>& components,
                        std::string& why) {
  components.clear();
  if (!hostPath.empty() && isSeparatorAt(hostPath, 0)) {
    why = "is an absolute path";
    return false;
  }
  if (hostPath.size() >= 2 && hostPath[1] == ':') {
    why = "begins with a drive letter";
    return false;
  }
  std::string part;
  for (size_t i = 0; i <= hostPath.size();) {
    if (i == hostPath.size() || isSeparatorAt(hostPath, i)) {
      if (part == "..") {
        why = "has a '..' component";
        return false;
      }
      if (!part.empty() && part != ".") components.push_back(part);
      part.clear();
      if (i == hostPath.size()) break;
      ++i;
      continue;
    }
    const size_t next = static_cast<size_t>(platform::charNext(hostPath.c_str() + i) - hostPath.c_str());
    part.append(hostPath, i, next - i);
    i = next;
  }
  return true;
}

NodeKind nodeKind(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return NodeKind::Missing;
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (isReparsePoint(attributes) && directory) return NodeKind::LinkedDirectory;
  if (directory) return NodeKind::Directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return NodeKind::Other;
  return NodeKind::File;
}

bool listDirectory(const std::string& path, std::vector<std::string>& names, std::string& error) {
  names.clear();
  platform::DirectoryListing listing;
  platform::DirectoryEntry entry;
  if (!listing.first(joinPath(path, "*").c_str(), &entry)) {
    error = describeLastError(path);
    return false;
  }
  do {
    const std::string name = entry.name;
    if (name != "." && name != "..") names.push_back(name);
  } while (listing.next(&entry));
  return true;
}

bool makeDirectories(const std::string& path, std::string& error) {
  for (size_t i = 0; i <= path.size();) {
    if (i == path.size() || (i > 0 && isSeparatorAt(path, i))) {
      const std::string prefix = path.substr(0, i);
      // A drive ("C:") or the root needs no creating.
      const bool drive = prefix.size() == 2 && prefix[1] == ':';
      if (!drive && !prefix.empty() && GetFileAttributesA(prefix.c_str()) == INVALID_FILE_ATTRIBUTES &&
          !CreateDirectoryA(prefix.c_str(), nullptr)) {
        error = describeLastError(prefix);
        return false;
      }
    }
    if (i == path.size()) break;
    i = static_cast<size_t>(platform::charNext(path.c_str() + i) - path.c_str());
  }
  if (nodeKind(path) != NodeKind::Directory) {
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
  if (_fseeki64(stream_, 0, SEEK_END) != 0) {
    error = describeErrno(path);
    return false;
  }
  const __int64 end = _ftelli64(stream_);
  if (end < 0) {
    error = describeErrno(path);
    return false;
  }
  size_ = static_cast<uint64_t>(end);
  return true;
}

bool InputFile::readAt(uint64_t position, void* dest, size_t count) {
  if (position > size_ || count > size_ - position) return false;
  if (_fseeki64(stream_, static_cast<__int64>(position), SEEK_SET) != 0) return false;
  return fread(dest, 1, count, stream_) == count;
}

SequentialReader::~SequentialReader() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool SequentialReader::open(const std::string& path, std::string& error) {
  path_ = path;
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = describeLastError(path);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(handle);
  return true;
}

bool SequentialReader::read(void* dest, size_t count, size_t& got, std::string& error) {
  got = 0;
  while (got < count) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(count - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), static_cast<char*>(dest) + got, piece, &n, nullptr)) {
      error = describeLastError(path_);
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  return true;
}

bool probeInput(const std::string& path, uint64_t& size, std::string& error) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = describeLastError(path);
    return false;
  }
  LARGE_INTEGER length;
  const bool ok = GetFileSizeEx(handle, &length) != 0;
  if (!ok) error = describeLastError(path);
  CloseHandle(handle);
  size = ok ? static_cast<uint64_t>(length.QuadPart) : 0;
  return ok;
}

bool checkOutputPath(const std::string& path, std::string& error) {
  if (nodeKind(path) == NodeKind::Directory || nodeKind(path) == NodeKind::LinkedDirectory) {
    error = path + ": is a directory";
    return false;
  }
  // The folder: everything before the last separator, stepped as
  // characters (a trail byte 0x5C is no separator).
  size_t cut = std::string::npos;
  for (size_t i = 0; i < path.size();) {
    if (isSeparatorAt(path, i) || path[i] == ':') cut = i;
    i = static_cast<size_t>(platform::charNext(path.c_str() + i) - path.c_str());
  }
  std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = describeLastError(path + ": the folder " + folder + " cannot be used");
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = path + ": " + folder + " is not a folder";
    return false;
  }
  return true;
}

bool seekStream(FILE* stream, uint64_t position) {
  return _fseeki64(stream, static_cast<__int64>(position), SEEK_SET) == 0;
}

bool truncateStream(FILE* stream, uint64_t size) {
  // mingw-w64 maps _chsize_s onto msvcrt's _chsize in the 32-bit program,
  // which takes a 32-bit size: enough, as an archive stays below 2 GiB.
  return fflush(stream) == 0 && _chsize_s(_fileno(stream), static_cast<__int64>(size)) == 0;
}

std::optional<std::string> fileIdentity(const std::string& path) {
  HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL ok = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!ok) return std::nullopt;
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
         std::to_string(info.nFileIndexLow);
}

TempFile::~TempFile() { discard(); }

bool TempFile::create(const std::string& finalPath, std::string& error) {
  std::string path;
  const int fd = createExclusive(finalPath, path);
  if (fd < 0) {
    // The user knows the archive's name, not the temporary's.
    error = describeErrno(finalPath);
    return false;
  }
  path_ = path;
  finalPath_ = finalPath;
  stream_ = _fdopen(fd, "w+b");
  if (stream_ == nullptr) {
    error = describeErrno(finalPath);
    _close(fd);
    discard();
    return false;
  }
  return true;
}

bool TempFile::commit(std::string& error) {
  bool ok = fflush(stream_) == 0 && _commit(_fileno(stream_)) == 0;
  ok = (fclose(stream_) == 0) && ok;
  stream_ = nullptr;
  if (!ok) {
    error = describeErrno(finalPath_);
    discard();
    return false;
  }
  if (!MoveFileExA(path_.c_str(), finalPath_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = describeLastError(finalPath_);
    discard();
    return false;
  }
  path_.clear();
  return true;
}

void TempFile::discard() {
  if (stream_ != nullptr) fclose(stream_);
  stream_ = nullptr;
  if (!path_.empty()) {
    remove(path_.c_str());
    path_.clear();
  }
}

bool writeBelow(const std::string& root, const std::vector<std::string>& components,
                PieceSource& source, std::string& error) {
  std::string where = root;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    where = joinPath(where, components[i]);
    DWORD attributes = GetFileAttributesA(where.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      // Another thread of extract may make it at the same time.
      if (!CreateDirectoryA(where.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = describeLastError(where);
        return false;
      }
      attributes = GetFileAttributesA(where.c_str());
    }
    if (isReparsePoint(attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      error = where + ": exists and is not a directory (links and junctions are not followed)";
      return false;
    }
  }
  where = joinPath(where, components.back());
  if (isReparsePoint(GetFileAttributesA(where.c_str()))) {
    error = where + ": exists as a link, which is never followed";
    return false;
  }

  // Written under a name of its own and renamed over the final name, so a
  // failed write leaves no part of the file behind.
  std::string temporary;
  const int fd = createExclusive(where, temporary);
  if (fd < 0) {
    error = describeErrno(where);
    return false;
  }
  bool ok = true;
  const unsigned char* piece = nullptr;
  size_t size = 0;
  while (ok && source.next(piece, size)) {
    for (size_t done = 0; ok && done < size;) {
      const unsigned chunk = static_cast<unsigned>(std::min<size_t>(size - done, 1u << 20));
      const int n = _write(fd, piece + done, chunk);
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
  }
  ok = (_close(fd) == 0) && ok;
  if (!ok || source.failed()) {
    if (!ok) error = describeErrno(where);
    remove(temporary.c_str());
    return false;
  }
  if (!MoveFileExA(temporary.c_str(), where.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = describeLastError(where);
    remove(temporary.c_str());
    return false;
  }
  return true;
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace pak_host
