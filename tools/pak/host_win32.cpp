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
#include <cstdlib>
#include <cstring>

#include <atomic>

#include "platform/platform.h"
#include "tools/pak/entry_names.h"
#include "tools/pak/host.h"
#include "tools/pak/host_text.h"

namespace pak_host {

namespace {

// "path: reason", the path escaped for the terminal.
std::string describeErrno(const std::string& path) { return hostForTerminal(path) + ": " + std::strerror(errno); }

std::string describeLastError(const std::string& path) {
  char text[512] = "";
  const DWORD code = GetLastError();
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     text, sizeof text, nullptr) == 0) {
    return hostForTerminal(path) + ": Windows error " + std::to_string(code);
  }
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return hostForTerminal(path) + ": " + message;
}

bool isSeparatorAt(const std::string& path, size_t i) { return path[i] == '\\' || path[i] == '/'; }

// ---- Removing temporary files on a console Ctrl-C, Ctrl-Break or close -------

// The temporary files being written, by path, for the console control
// handler, which Windows runs on a thread of its own. The files are opened
// with FILE_SHARE_DELETE, so the handler's DeleteFileA succeeds while the
// main thread still writes: the file goes when its last handle closes, at
// the latest when the process ends. After a commit has renamed the file the
// path names nothing and the delete does nothing.
constexpr int kPendingSlots = 8;
char g_pendingPaths[kPendingSlots][MAX_PATH + 64];
std::atomic<bool> g_pendingUsed[kPendingSlots];

BOOL WINAPI removePendingOnInterrupt(DWORD event) {
  (void)event;  // Ctrl-C, Ctrl-Break, close, logoff, shutdown: all end the run
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pendingUsed[i].load()) DeleteFileA(g_pendingPaths[i]);
  }
  return FALSE;  // the default handler then ends the process
}

int notePending(const std::string& path) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    SetConsoleCtrlHandler(removePendingOnInterrupt, TRUE);
  }
  if (path.size() >= sizeof g_pendingPaths[0]) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pendingUsed[i].load()) continue;
    std::memcpy(g_pendingPaths[i], path.c_str(), path.size() + 1);
    g_pendingUsed[i].store(true);
    return i;
  }
  return -1;
}

void clearPending(int slot) {
  if (slot >= 0) g_pendingUsed[slot].store(false);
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

// The stored bytes as UTF-16 by the ANSI code page; false when they are not
// text of it.
bool toWide(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0],
                      length);
  return true;
}

bool hostFromStored(const std::string& stored, std::string& hostName, std::string& why) {
  std::wstring wide;
  if (pak_tool::invalidTextAt(stored) != std::string::npos || !toWide(stored, wide)) {
    why = "is not valid code page 932 text";
    return false;
  }
  hostName = stored;
  return true;
}

bool storedFromArgument(const std::string& text, std::string& stored, std::string&, bool slashSeparates) {
  // A '?' may be the system's stand-in for a character outside the ANSI
  // code page, or a pattern's; no entry name holds one, so either way it
  // matches no name but as a pattern.
  stored.clear();
  // '/' as a separator becomes '\'; a trail byte is never '/' (0x2F).
  for (const char c : text) stored += slashSeparates && c == '/' ? '\\' : c;
  return true;
}

namespace detail {

bool displayCharacter(const char* bytes, size_t length, std::string& out) {
  std::wstring wide;
  if (!toWide(std::string(bytes, length), wide)) return false;
  out.append(bytes, length);
  return true;
}

}  // namespace detail

std::string hostForTerminal(const std::string& hostText) { return forTerminal(hostText); }

std::string sameFileKey(const std::string& hostName) {
  std::wstring wide;
  if (!toWide(hostName, wide)) return hostName;
  if (!wide.empty()) CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
  std::string key;
  for (const wchar_t c : wide) {
    key += static_cast<char>(c >> 8);
    key += static_cast<char>(c & 0xFF);
  }
  return key;
}

bool pathFits(const std::string& root, const std::vector<std::string>& components, std::string& why) {
  // NTFS takes 255 UTF-16 units in a name; the ANSI calls take paths below
  // MAX_PATH (260 with its NUL) in all.
  constexpr size_t kNameMax = 255;
  std::string path = root;
  for (const std::string& component : components) {
    std::wstring wide;
    toWide(component, wide);
    if (wide.size() > kNameMax) {
      why = "the name \"" + forTerminal(component) + "\" is " + std::to_string(wide.size()) +
            " characters long, more than the " + std::to_string(kNameMax) + " Windows allows";
      return false;
    }
    path = joinPath(path, component);
  }
  char full[MAX_PATH * 2];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= MAX_PATH) {
    why = "the path " + forTerminal(length == 0 || length >= sizeof full ? path : std::string(full)) +
          " is longer than the " + std::to_string(MAX_PATH - 1) + " characters Windows programs can use";
    return false;
  }
  return true;
}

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
  if (isReparsePoint(attributes)) {
    // A link to a file: opening it follows it.
    HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return NodeKind::DanglingLink;
    CloseHandle(handle);
  }
  return NodeKind::File;
}

NodeKind nodeKindNoFollow(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return NodeKind::Missing;
  if (isReparsePoint(attributes)) return NodeKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NodeKind::Directory;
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
    error = hostForTerminal(path) + ": not a directory";
    return false;
  }
  return true;
}

bool InputFile::open(const std::string& path, std::string& error) {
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

bool TempFile::openTemporary(std::string& error) {
  static unsigned counter = 0;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string path;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    tempName_ = ".pak-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    path = joinPath(folder_, tempName_);
    handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    error = describeLastError(finalPath_);
    tempName_.clear();
    return false;
  }
  pendingSlot_ = notePending(path);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  stream_ = fd < 0 ? nullptr : _fdopen(fd, "w+b");
  if (stream_ == nullptr) {
    error = describeErrno(finalPath_);
    if (fd >= 0) {
      _close(fd);
    } else {
      CloseHandle(handle);
    }
    discard();
    return false;
  }
  return true;
}

bool TempFile::create(const std::string& finalPath, std::string& error) {
  discard();
  finalPath_ = finalPath;
  std::string target = finalPath;
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (isReparsePoint(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // Written through, as tar does: the file the link points to is replaced.
    HANDLE handle = CreateFileA(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    char resolved[MAX_PATH * 2] = "";
    const DWORD length = handle == INVALID_HANDLE_VALUE
                             ? 0
                             : GetFinalPathNameByHandleA(handle, resolved, sizeof resolved, FILE_NAME_NORMALIZED);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (length == 0 || length >= sizeof resolved) {
      error = hostForTerminal(finalPath) + ": a link to nothing";
      return false;
    }
    target = resolved;
    if (target.compare(0, 4, "\\\\?\\") == 0) target.erase(0, 4);
  }
  // The last separator, stepped as characters: a trail byte 0x5C is none.
  size_t cut = std::string::npos;
  for (const char* p = target.c_str(); *p != '\0'; p = platform::charNext(p)) {
    if (*p == '\\' || *p == '/') cut = static_cast<size_t>(p - target.c_str());
  }
  folder_ = cut == std::string::npos ? "." : target.substr(0, cut == 0 || (cut == 2 && target[1] == ':') ? cut + 1 : cut);
  finalName_ = cut == std::string::npos ? target : target.substr(cut + 1);
  return openTemporary(error);
}

bool TempFile::createBelow(const std::string& root, const std::vector<std::string>& components,
                           std::string& error) {
  discard();
  std::string where = root;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    where = joinPath(where, components[i]);
    const DWORD attributes = GetFileAttributesA(where.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (!CreateDirectoryA(where.c_str(), nullptr)) {
        error = describeLastError(where);
        return false;
      }
      continue;
    }
    if (isReparsePoint(attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      error = hostForTerminal(where) + ": exists and is not a folder (links and junctions are not followed)";
      return false;
    }
  }
  folder_ = where;
  finalName_ = components.back();
  finalPath_ = joinPath(where, finalName_);
  return openTemporary(error);
}

bool TempFile::commit(std::string& error, bool replace) {
  bool ok = fflush(stream_) == 0 && _commit(_fileno(stream_)) == 0;
  ok = (fclose(stream_) == 0) && ok;
  stream_ = nullptr;
  if (!ok) {
    error = describeErrno(finalPath_);
    discard();
    return false;
  }
  const std::string temporary = joinPath(folder_, tempName_);
  const std::string final = joinPath(folder_, finalName_);
  // A read-only file cannot be replaced; its attributes are put on the new
  // file instead, as POSIX keeps the mode.
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const DWORD old = GetFileAttributesA(final.c_str());
  const bool replacingFile = replace && old != INVALID_FILE_ATTRIBUTES &&
                             (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (replacingFile && (old & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesA(final.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!MoveFileExA(temporary.c_str(), final.c_str(), (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = GetLastError();
    if (replacingFile) SetFileAttributesA(final.c_str(), old);
    SetLastError(code);
    error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? hostForTerminal(finalPath_) + ": exists, kept"
                                                                      : describeLastError(finalPath_);
    discard();
    return false;
  }
  if (replacingFile && (old & kKept) != 0) {
    SetFileAttributesA(final.c_str(), (GetFileAttributesA(final.c_str()) & ~FILE_ATTRIBUTE_NORMAL) | (old & kKept));
  }
  clearPending(pendingSlot_);
  pendingSlot_ = -1;
  tempName_.clear();
  return true;
}

void TempFile::discard() {
  if (stream_ != nullptr) fclose(stream_);
  stream_ = nullptr;
  if (!tempName_.empty()) {
    DeleteFileA(joinPath(folder_, tempName_).c_str());
    tempName_.clear();
  }
  clearPending(pendingSlot_);
  pendingSlot_ = -1;
}

bool writeBelow(const std::string& root, const std::vector<std::string>& components,
                const std::string& data, std::string& error) {
  TempFile file;
  if (!file.createBelow(root, components, error)) return false;
  // fwrite in pieces: the runtime's single write takes at most an int.
  for (size_t done = 0; done < data.size();) {
    const size_t chunk = std::min<size_t>(data.size() - done, 1u << 20);
    if (fwrite(data.data() + done, 1, chunk, file.stream()) != chunk) {
      error = describeErrno(file.path());
      return false;
    }
    done += chunk;
  }
  return file.commit(error);
}

void makeStdoutBinary() {
  fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace pak_host
