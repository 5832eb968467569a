// The pak tool's host services on Windows. Host text is UTF-8, as on
// POSIX: every path and name goes to and comes from the system through the
// wide (UTF-16) calls, so that no name passes through the ANSI code page,
// whose table on a Chinese, Korean or English Windows is not code page 932.
// Stored names are code page 932, converted explicitly (CP 932, without
// best-fit replacements), whatever the system's code page.
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <atomic>
#include <iostream>
#include <mutex>

#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/host/host_text.h"
#include "tools/pak/host/known_character_names.h"
#include "tools/pak/host/wide_text_win32.h"

namespace pak_host {

using detail::utf8FromWide;
using detail::wideFromUtf8;

namespace {

// Code page 932 by number: the ANSI code page (CP_ACP) is 932 only on a
// Japanese Windows.
constexpr UINT kCodePage932 = 932;

// "path: reason", the path escaped for the terminal.
std::string describeErrno(const std::string& path) { return hostForTerminal(path) + ": " + std::strerror(errno); }

// setSystemTextLanguage's choice; read by every thread, set before they run.
std::atomic<pak_tool::Language> g_systemTextLanguage{pak_tool::Language::English};

std::string describeLastError(const std::string& path) {
  wchar_t text[512] = L"";
  const DWORD code = GetLastError();
  // The language chosen (English unless a front end chose), through the
  // wide call, so that no code page stands between the text and the tool.
  DWORD length = 0;
  const bool japanese = g_systemTextLanguage.load() == pak_tool::Language::Japanese;
  if (japanese) {
    length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                            MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), text, 512, nullptr);
    // "アクセスが拒否されました。": the sentence it goes into ends itself.
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r')) --length;
    if (length > 0 && text[length - 1] == L'\u3002') --length;
  }
  if (length == 0) {
    length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                            MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, 512, nullptr);
  }
  if (length == 0) {
    length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                            512, nullptr);
  }
  if (length == 0) return hostForTerminal(path) + ": Windows error " + std::to_string(code);
  std::string message = utf8FromWide(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return hostForTerminal(path) + ": " + hostForTerminal(message);
}

bool isSeparatorAt(const std::string& path, size_t i) { return path[i] == '\\' || path[i] == '/'; }

DWORD attributesOf(const std::string& path) { return GetFileAttributesW(wideFromUtf8(path).c_str()); }

// ---- Removing temporary files on a console Ctrl-C, Ctrl-Break or close -------

// The temporary files being written, by path, for the console control
// handler, which Windows runs on a thread of its own. The files are opened
// with FILE_SHARE_DELETE, so the handler's DeleteFileW succeeds while the
// main thread still writes: the file goes when its last handle closes, at
// the latest when the process ends. After a commit has renamed the file the
// path names nothing and the delete does nothing.
// Enough for every thread of extract (at most 16) to have a file open.
constexpr int kPendingSlots = 32;
wchar_t g_pendingPaths[kPendingSlots][MAX_PATH + 64];
std::atomic<bool> g_pendingUsed[kPendingSlots];

BOOL WINAPI removePendingOnInterrupt(DWORD event) {
  (void)event;  // Ctrl-C, Ctrl-Break, close, logoff, shutdown: all end the run
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pendingUsed[i].load()) DeleteFileW(g_pendingPaths[i]);
  }
  return FALSE;  // the default handler then ends the process
}

// Claims under a lock: extract opens files on several threads. The
// handler takes no lock.
std::mutex g_pendingLock;

int notePending(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_pendingLock);
  static bool installed = false;
  if (!installed) {
    installed = true;
    SetConsoleCtrlHandler(removePendingOnInterrupt, TRUE);
  }
  const std::wstring wide = wideFromUtf8(path);
  if (wide.size() >= sizeof g_pendingPaths[0] / sizeof g_pendingPaths[0][0]) return -1;
  for (int i = 0; i < kPendingSlots; ++i) {
    if (g_pendingUsed[i].load()) continue;
    std::wmemcpy(g_pendingPaths[i], wide.c_str(), wide.size() + 1);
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

// Code page 932 bytes as UTF-16; false when they are not text of it (a
// lead byte without its trail byte, a pair with no character).
bool wideFrom932(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, text.data(), size, &wide[0], length);
  return true;
}

// One character (1 or 2 UTF-16 units) as code page 932 bytes: false when it
// has none, or when its bytes read back as another character (best-fit
// forms are not taken: U+00E9 is no 'e', U+00A5 no backslash).
bool characterTo932(const wchar_t* units, int count, std::string& bytes) {
  char buffer[8];
  BOOL usedDefault = FALSE;
  const int length =
      WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, units, count, buffer, sizeof buffer, nullptr, &usedDefault);
  if (length <= 0 || usedDefault) return false;
  std::wstring back;
  if (!wideFrom932(std::string(buffer, static_cast<size_t>(length)), back) ||
      back != std::wstring(units, static_cast<size_t>(count))) {
    return false;
  }
  bytes.assign(buffer, static_cast<size_t>(length));
  return true;
}

// A name composed (NFC): a name copied from macOS holds "カ" + U+3099 where
// code page 932 has "ガ". The name as it is when the system cannot.
std::wstring composed(const std::wstring& wide) {
  if (wide.empty()) return wide;
  const int size = static_cast<int>(wide.size());
  int length = NormalizeString(NormalizationC, wide.data(), size, nullptr, 0);
  // The estimate may be short; the call says how much it needs.
  for (int attempt = 0; attempt < 4 && length > 0; ++attempt) {
    std::wstring out(static_cast<size_t>(length), L'\0');
    const int got = NormalizeString(NormalizationC, wide.data(), size, &out[0], length);
    if (got > 0) {
      out.resize(static_cast<size_t>(got));
      return out;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    length = -got;
  }
  return wide;
}

// UTF-16 text as code page 932, character by character: false with
// `failed` set to the first character without a form.
bool convertAllTo932(const std::wstring& wide, std::string& stored, uint32_t& failed) {
  stored.clear();
  for (size_t i = 0; i < wide.size();) {
    const bool pair = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
    const int count = pair ? 2 : 1;
    std::string bytes;
    if (!characterTo932(wide.data() + i, count, bytes)) {
      failed = pair ? 0x10000 + ((static_cast<uint32_t>(wide[i]) - 0xD800) << 10) +
                          (static_cast<uint32_t>(wide[i + 1]) - 0xDC00)
                    : static_cast<uint32_t>(wide[i]);
      return false;
    }
    stored += bytes;
    i += static_cast<size_t>(count);
  }
  return true;
}

}  // namespace

void setSystemTextLanguage(pak_tool::Language language) { g_systemTextLanguage.store(language); }

// ---- Names ---------------------------------------------------------------------

namespace detail {

std::string characterName(uint32_t c) { return pak_tool::knownCharacterName(c); }

}  // namespace detail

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
  std::wstring wide;
  if (!wideFromUtf8(hostName, wide)) {
    why = {"host.name.not_utf8"};
    return false;
  }
  // A name whose every character has a form is taken as it is: composing
  // would turn code page 932's own U+212B ANGSTROM SIGN into U+00C5, which
  // it lacks, and its compatibility ideographs into other characters.
  // Otherwise composed (NFC): a name from macOS holds "カ" + U+3099 where
  // code page 932 has "ガ".
  uint32_t failed = 0;
  if (convertAllTo932(wide, stored, failed)) return true;
  if (convertAllTo932(composed(wide), stored, failed)) return true;
  why = detail::whyNotStorable(failed);
  return false;
}

bool hostFromStored(const std::string& stored, std::string& hostName, pak_tool::Message& why) {
  std::wstring wide;
  if (pak_tool::invalidTextAt(stored) != std::string::npos || !wideFrom932(stored, wide)) {
    why = {"host.name.not_cp932"};
    return false;
  }
  hostName = utf8FromWide(wide);
  return true;
}

namespace detail {

bool displayCharacter(const char* bytes, size_t length, std::string& out) {
  std::wstring wide;
  if (!wideFrom932(std::string(bytes, length), wide)) return false;
  out += utf8FromWide(wide);
  return true;
}

}  // namespace detail

std::string sameFileKey(const std::string& hostName) {
  std::wstring wide = wideFromUtf8(hostName);
  if (!wide.empty()) CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
  return utf8FromWide(wide);
}

bool pathFits(const std::string& root, const std::vector<std::string>& components, pak_tool::Message& why) {
  // NTFS takes 255 UTF-16 units in a name; the calls without the long-path
  // prefix (\\?\) take paths below MAX_PATH (260 with its NUL) in all.
  constexpr size_t kNameMax = 255;
  std::string path = root;
  for (const std::string& component : components) {
    const std::wstring wide = wideFromUtf8(component);
    if (wide.size() > kNameMax) {
      why = {"host.path.name_too_long_characters",
             {hostForTerminal(component), std::to_string(wide.size()), std::to_string(kNameMax)}};
      return false;
    }
    path = joinPath(path, component);
  }
  wchar_t full[MAX_PATH * 2];
  const DWORD length = GetFullPathNameW(wideFromUtf8(path).c_str(), MAX_PATH * 2, full, nullptr);
  if (length == 0 || length >= MAX_PATH) {
    why = {"host.path.too_long",
           {hostForTerminal(length == 0 || length >= MAX_PATH * 2 ? path : utf8FromWide(full, length)),
            std::to_string(MAX_PATH - 1)}};
    return false;
  }
  return true;
}

std::string toUtf8(const std::string& stored) {
  // Character by character, so that a byte that does not convert costs
  // only itself.
  std::string out;
  for (size_t i = 0; i < stored.size();) {
    const auto byte = static_cast<unsigned char>(stored[i]);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    const size_t length = lead && i + 1 < stored.size() ? 2 : 1;
    std::wstring wide;
    if (pak_tool::invalidTextAt(stored.substr(i, length)) == std::string::npos &&
        wideFrom932(stored.substr(i, length), wide)) {
      out += utf8FromWide(wide);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string hostToUtf8(const std::string& hostText) { return hostText; }

bool launcherFromHost(const std::string& hostPath, std::string& launcherPath, std::string& why) {
  pak_tool::Message reason;
  if (launcherFromHost(hostPath, launcherPath, reason)) return true;
  why = pak_tool::render(pak_tool::Language::English, reason);
  return false;
}

bool launcherFromHost(const std::string& hostPath, std::string& launcherPath, pak_tool::Message& why) {
  launcherPath.clear();
  size_t start = 0;
  for (;;) {
    const size_t end = hostPath.find_first_of("\\/", start);
    std::string part;
    if (!storedFromHost(hostPath.substr(start, end - start), part, why)) return false;
    launcherPath += part;
    if (end == std::string::npos) return true;
    launcherPath += hostPath[end];
    start = end + 1;
  }
}

bool hostFromLauncher(const std::string& launcherPath, std::string& hostPath) {
  std::string why;
  return hostFromStored(launcherPath, hostPath, why);
}

// ---- Files and directories ----------------------------------------------------------

// Host paths are UTF-8, in which the bytes of '\\', '/' and ':' never
// belong to another character: they are found byte by byte.

char separator() { return '\\'; }

std::string joinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '\\' || a.back() == '/') return a + b;
  return a + '\\' + b;
}

bool relativeComponents(const std::string& hostPath, std::vector<std::string>& components,
                        pak_tool::Message& why) {
  components.clear();
  if (!hostPath.empty() && isSeparatorAt(hostPath, 0)) {
    why = {"host.path.absolute"};
    return false;
  }
  if (hostPath.size() >= 2 && hostPath[1] == ':') {
    why = {"host.path.drive_letter"};
    return false;
  }
  size_t start = 0;
  for (;;) {
    const size_t end = hostPath.find_first_of("\\/", start);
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
  const DWORD attributes = attributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return NodeKind::Missing;
  const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (isReparsePoint(attributes) && directory) return NodeKind::LinkedDirectory;
  if (directory) return NodeKind::Directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return NodeKind::Other;
  if (isReparsePoint(attributes)) {
    // A link to a file: opening it follows it.
    HANDLE handle = CreateFileW(wideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return NodeKind::DanglingLink;
    CloseHandle(handle);
  }
  return NodeKind::File;
}

NodeKind nodeKindNoFollow(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return NodeKind::Missing;
  if (isReparsePoint(attributes)) return NodeKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NodeKind::Directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return NodeKind::Other;
  return NodeKind::File;
}

bool listDirectory(const std::string& path, std::vector<std::string>& names, std::string& error) {
  names.clear();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wideFromUtf8(joinPath(path, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    error = describeLastError(path);
    return false;
  }
  do {
    const std::string name = utf8FromWide(found.cFileName, std::wcslen(found.cFileName));
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) {
    SetLastError(code);
    error = describeLastError(path);
    return false;
  }
  return true;
}

bool makeDirectories(const std::string& path, std::string& error) {
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (i > 0 && isSeparatorAt(path, i))) {
      const std::string prefix = path.substr(0, i);
      // A drive ("C:") or the root needs no creating.
      const bool drive = prefix.size() == 2 && prefix[1] == ':';
      if (!drive && !prefix.empty() && attributesOf(prefix) == INVALID_FILE_ATTRIBUTES &&
          !CreateDirectoryW(wideFromUtf8(prefix).c_str(), nullptr)) {
        error = describeLastError(prefix);
        return false;
      }
    }
  }
  if (nodeKind(path) != NodeKind::Directory) {
    error = hostForTerminal(path) + ": not a directory";
    return false;
  }
  return true;
}

bool InputFile::open(const std::string& path, std::string& error) {
  path_ = path;
  stream_ = _wfopen(wideFromUtf8(path).c_str(), L"rb");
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
  HANDLE handle = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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
  HANDLE handle = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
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
    error = hostForTerminal(path) + ": is a directory";
    return false;
  }
  const size_t cut = path.find_last_of("\\/:");
  std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
  const DWORD attributes = attributesOf(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = describeLastError(path + ": the folder " + folder + " cannot be used");
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = hostForTerminal(path) + ": " + hostForTerminal(folder) + " is not a folder";
    return false;
  }
  return true;
}

bool writeAll(FILE* stream, const void* data, size_t size) {
  return size == 0 || fwrite(data, 1, size, stream) == size;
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
  HANDLE handle = CreateFileW(wideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
  static std::atomic<unsigned> counter{0};  // extract opens files on several threads
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string path;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    tempName_ = ".pak-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    path = joinPath(folder_, tempName_);
    handle = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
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
  flushToDisk_ = true;
  finalPath_ = finalPath;
  std::string target = finalPath;
  const DWORD attributes = attributesOf(target);
  if (isReparsePoint(attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // Written through, as tar does: the file the link points to is replaced.
    HANDLE handle = CreateFileW(wideFromUtf8(target).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    wchar_t resolved[MAX_PATH * 2] = L"";
    const DWORD length = handle == INVALID_HANDLE_VALUE
                             ? 0
                             : GetFinalPathNameByHandleW(handle, resolved, MAX_PATH * 2, FILE_NAME_NORMALIZED);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (length == 0 || length >= MAX_PATH * 2) {
      error = hostForTerminal(finalPath) + ": a link to nothing";
      return false;
    }
    target = utf8FromWide(resolved, length);
    if (target.compare(0, 4, "\\\\?\\") == 0) target.erase(0, 4);
  }
  const size_t cut = target.find_last_of("\\/");
  folder_ = cut == std::string::npos ? "." : target.substr(0, cut == 0 || (cut == 2 && target[1] == ':') ? cut + 1 : cut);
  finalName_ = cut == std::string::npos ? target : target.substr(cut + 1);
  return openTemporary(error);
}

bool TempFile::createBelow(const std::string& root, const std::vector<std::string>& components,
                           std::string& error) {
  discard();
  flushToDisk_ = false;
  std::string where = root;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    where = joinPath(where, components[i]);
    DWORD attributes = attributesOf(where);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      // Another thread of extract may make it at the same time.
      if (!CreateDirectoryW(wideFromUtf8(where).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = describeLastError(where);
        return false;
      }
      attributes = attributesOf(where);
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
  bool ok = fflush(stream_) == 0 && (!flushToDisk_ || _commit(_fileno(stream_)) == 0);
  ok = (fclose(stream_) == 0) && ok;
  stream_ = nullptr;
  if (!ok) {
    error = describeErrno(finalPath_);
    discard();
    return false;
  }
  const std::wstring temporary = wideFromUtf8(joinPath(folder_, tempName_));
  const std::wstring final = wideFromUtf8(joinPath(folder_, finalName_));
  // A read-only file cannot be replaced; its attributes are put on the new
  // file instead, as POSIX keeps the mode.
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  const DWORD old = GetFileAttributesW(final.c_str());
  const bool replacingFile = replace && old != INVALID_FILE_ATTRIBUTES &&
                             (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (replacingFile && (old & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(final.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!MoveFileExW(temporary.c_str(), final.c_str(), (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = GetLastError();
    if (replacingFile) SetFileAttributesW(final.c_str(), old);
    SetLastError(code);
    error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? hostForTerminal(finalPath_) + ": exists, kept"
                                                                      : describeLastError(finalPath_);
    discard();
    return false;
  }
  if (replacingFile && (old & kKept) != 0) {
    SetFileAttributesW(final.c_str(), (GetFileAttributesW(final.c_str()) & ~FILE_ATTRIBUTE_NORMAL) | (old & kKept));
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
    DeleteFileW(wideFromUtf8(joinPath(folder_, tempName_)).c_str());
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
  std::cout.flush();
  fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace pak_host
