// The pak tool's host services on Windows. Host text is UTF-8, as on
// POSIX: every path and name goes to and comes from the system through the
// wide (UTF-16) calls, so that no name passes through the ANSI code page,
// whose table on a Chinese, Korean or English Windows is not code page 932.
// Stored names are code page 932, converted explicitly (CP 932, without
// best-fit replacements), whatever the system's code page.
#include <windows.h>
#include <winternl.h>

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

#include "platform/platform.h"
#include "platform/wide_text_win32.h"
#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/host/host_text.h"
#include "tools/pak/host/known_character_names.h"
#include "tools/pak/messages/system_errors.h"

namespace pak_host {

using platform::utf8FromWide;
using platform::wideFromUtf8;

namespace {

// Code page 932 by number: the ANSI code page (CP_ACP) is 932 only on a
// Japanese Windows.

// "path: reason", the path escaped for the terminal.
std::string describeErrno(const std::string& path) {
  const int code = errno;
  return hostForTerminal(path) + ": " + systemErrorText(code);
}

// The system's words for Win32 error `code` in `language`.
std::string lastErrorTextIn(pak_tool::Language language, DWORD code) {
  wchar_t text[512] = L"";
  // The language chosen (English unless a front end chose): the
  // catalogue's words for the common codes, whatever languages the system
  // has; else the system's text, through the wide call, so that no code
  // page stands between the text and the tool.
  DWORD length = 0;
  const bool japanese = language == pak_tool::Language::Japanese;
  if (japanese) {
    if (const std::optional<pak_tool::Message> known = pak_tool::win32Reason(code)) {
      return pak_tool::render(pak_tool::Language::Japanese, *known);
    }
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
  if (length == 0) return pak_tool::render(language, {"host.reason.windows_error", {std::to_string(code)}});
  std::string message = utf8FromWide(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return hostForTerminal(message);
}

// The system's words for the last error, in the language chosen.
std::string lastErrorText() { return lastErrorTextIn(systemTextLanguage(), GetLastError()); }

// The last error as a Message, in either language (the English and the
// Japanese text both taken now).
pak_tool::Message lastErrorReason() {
  const DWORD code = GetLastError();
  return detail::systemTexts(lastErrorTextIn(pak_tool::Language::English, code),
                             lastErrorTextIn(pak_tool::Language::Japanese, code));
}

std::string describeLastError(const std::string& path) {
  const std::string reason = lastErrorText();
  return hostForTerminal(path) + ": " + reason;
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
bool wideFrom932(const std::string& text, std::wstring& wide) { return platform::exactWideFrom932(text, &wide); }

// One character (1 or 2 UTF-16 units) as code page 932 bytes: false when it
// has none, or when its bytes read back as another character (best-fit
// forms are not taken: U+00E9 is no 'e', U+00A5 no backslash).
bool characterTo932(const wchar_t* units, int count, std::string& bytes) {
  return platform::exactly932From(std::wstring(units, static_cast<size_t>(count)), &bytes);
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
  if (!wideFromUtf8(hostName, &wide)) {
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

std::string hostToUtf8(const std::string& hostText) { return hostText; }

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

platform::HostPath launcherFolderFromHost(const std::string& hostPath) { return wideFromUtf8(hostPath); }

bool hostFromLauncher(const std::string& launcherPath, std::string& hostPath) {
  pak_tool::Message why;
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

namespace {

// The type of file (FILE_TYPE_DISK, _CHAR, _PIPE) a path opens, or
// FILE_TYPE_UNKNOWN when it cannot be opened. Opened for no access, so a
// named pipe is not waited on and a device not read.
DWORD fileTypeAt(const std::string& path) {
  HANDLE handle = CreateFileW(wideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FILE_TYPE_UNKNOWN;
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  return type;
}

// Whether a path whose attributes cannot be read is there all the same:
// Wine answers ERROR_INVALID_PARAMETER, not "not found", for a Unix FIFO
// or device (a link to /dev/zero) and opens it as a pipe or a character
// device.
bool unreadableButThere(const std::string& path) {
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return false;
  const DWORD type = fileTypeAt(path);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

}  // namespace

pak_tool::Message otherKind(const std::string& path) {
  switch (fileTypeAt(path)) {
    case FILE_TYPE_PIPE:
      return {"host.kind.pipe"};
    case FILE_TYPE_CHAR:
      return {"host.kind.character_device"};
    default:
      return {"host.kind.other"};
  }
}

NodeKind nodeKind(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return unreadableButThere(path) ? NodeKind::Other : NodeKind::Missing;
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
  if (attributes == INVALID_FILE_ATTRIBUTES) return unreadableButThere(path) ? NodeKind::Other : NodeKind::Missing;
  if (isReparsePoint(attributes)) return NodeKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return NodeKind::Directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return NodeKind::Other;
  return NodeKind::File;
}

bool listDirectory(const std::string& path, std::vector<std::string>& names, pak_tool::Message& error) {
  names.clear();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wideFromUtf8(joinPath(path, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    error = pathReason(path, lastErrorReason());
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
    error = pathReason(path, lastErrorReason());
    return false;
  }
  return true;
}

bool listDirectoryNodes(const std::string& path, std::vector<ListedNode>& nodes, pak_tool::Message& error) {
  nodes.clear();
  WIN32_FIND_DATAW found;
  // The basic form leaves out the 8.3 name, which the walk does not use.
  HANDLE search = FindFirstFileExW(wideFromUtf8(joinPath(path, "*")).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    error = pathReason(path, lastErrorReason());
    return false;
  }
  do {
    ListedNode node;
    node.name = utf8FromWide(found.cFileName, std::wcslen(found.cFileName));
    if (node.name == "." || node.name == "..") continue;
    const DWORD attributes = found.dwFileAttributes;
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const uint64_t size = uint64_t{found.nFileSizeHigh} << 32 | found.nFileSizeLow;
    if (directory) {
      node.kind = isReparsePoint(attributes) ? NodeKind::LinkedDirectory : NodeKind::Directory;
    } else if (isReparsePoint(attributes) || (attributes & FILE_ATTRIBUTE_DEVICE) != 0 || size == 0) {
      // What the listing says of a link is the link's own size and time,
      // and Wine lists a FIFO or a device as an empty file: asked by path,
      // as a single node is.
      const std::string full = joinPath(path, node.name);
      node.kind = nodeKind(full);
      int64_t time = 0;
      pak_tool::Message ignored;
      if (node.kind == NodeKind::File && probeInput(full, node.size, ignored) && modificationTime(full, time)) {
        node.time = time;
      }
    } else {
      node.kind = NodeKind::File;
      node.size = size;
      node.time = static_cast<int64_t>(uint64_t{found.ftLastWriteTime.dwHighDateTime} << 32 |
                                       found.ftLastWriteTime.dwLowDateTime);
    }
    nodes.push_back(std::move(node));
  } while (FindNextFileW(search, &found));
  const DWORD code = GetLastError();
  FindClose(search);
  if (code != ERROR_NO_MORE_FILES) {
    SetLastError(code);
    error = pathReason(path, lastErrorReason());
    return false;
  }
  return true;
}

bool makeDirectories(const std::string& path, pak_tool::Message& error) {
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (i > 0 && isSeparatorAt(path, i))) {
      const std::string prefix = path.substr(0, i);
      // A drive ("C:") or the root needs no creating.
      const bool drive = prefix.size() == 2 && prefix[1] == ':';
      if (!drive && !prefix.empty() && attributesOf(prefix) == INVALID_FILE_ATTRIBUTES &&
          !CreateDirectoryW(wideFromUtf8(prefix).c_str(), nullptr)) {
        error = pathReason(prefix, lastErrorReason());
        return false;
      }
    }
  }
  if (nodeKind(path) != NodeKind::Directory) {
    error = pathReason(path, {"host.reason.not_a_directory"});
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

bool InputFile::copyTo(uint64_t position, uint64_t size, FILE* out, uint64_t outPosition) {
  if (position > size_ || size > size_ - position) {
    errno = EINVAL;
    return false;
  }
  if (_fseeki64(out, static_cast<__int64>(outPosition), SEEK_SET) != 0) return false;
  constexpr size_t kPiece = size_t{1} << 20;
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  for (uint64_t done = 0; done < size;) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(size - done, kPiece));
    if (!readAt(position + done, buffer.get(), piece)) {
      if (errno == 0) errno = EIO;
      return false;
    }
    if (fwrite(buffer.get(), 1, piece, out) != piece) return false;
    done += piece;
  }
  return true;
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

bool SequentialReader::readAt(uint64_t position, void* dest, size_t count, size_t& got, std::string& error) {
  got = 0;
  while (got < count) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(count - got, 1u << 30));
    // A handle opened without FILE_FLAG_OVERLAPPED reads at the
    // OVERLAPPED's offset and waits for the read; the system serializes
    // such reads of one handle, so threads may share it.
    OVERLAPPED at{};
    const uint64_t from = position + got;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD n = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), static_cast<char*>(dest) + got, piece, &n, &at)) {
      // At or past the end such a read fails with ERROR_HANDLE_EOF.
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      error = describeLastError(path_);
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  return true;
}

bool probeInput(const std::string& path, uint64_t& size, pak_tool::Message& error) {
  // The attributes, not a handle: create opens each input once, to read it.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)) {
    error = pathReason(path, lastErrorReason());
    return false;
  }
  size = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
  return true;
}

bool checkOutputPath(const std::string& path, pak_tool::Message& error) {
  if (nodeKind(path) == NodeKind::Directory || nodeKind(path) == NodeKind::LinkedDirectory) {
    error = pathReason(path, {"host.reason.is_a_directory"});
    return false;
  }
  const size_t cut = path.find_last_of("\\/:");
  std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
  const DWORD attributes = attributesOf(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = pathReason(path, {"host.reason.folder_unusable", {hostForTerminal(folder)}, {lastErrorReason()}});
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = pathReason(path, {"host.reason.not_a_folder", {hostForTerminal(folder)}});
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

// ---- Extract's files, made by handle ------------------------------------------
//
// Every folder on the way to an entry's file is opened relative to the one
// before it (NtCreateFile with a RootDirectory), as the reparse point it
// may be, and held without sharing its deletion: while it is held nobody
// can move it, delete it or put another folder or a link in its name, so
// a path through the held folders names them. The final path of each
// handle, what the system itself says it opened, is checked against the
// path asked for (Wine, where another program can change the Unix folder
// under a held handle, follows a link in place of a folder whatever
// FILE_OPEN_REPARSE_POINT says, but names the link's target as the final
// path).
namespace {

using NtCreateFileFunction = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                          ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using RtlNtStatusToDosErrorFunction = ULONG(NTAPI*)(LONG);
using NtSetInformationFileFunction = LONG(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
constexpr ULONG kFileRenameInformation = 10;  // FILE_INFORMATION_CLASS

// A function of ntdll, which every process has loaded, by name: through
// void (*)() from FARPROC, whose type matches none.
template <typename Function>
Function ntdllFunction(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

constexpr ULONG kDispositionCreate = 2;   // FILE_CREATE
constexpr ULONG kDispositionOpen = 1;     // FILE_OPEN
constexpr ULONG kDispositionOpenIf = 3;   // FILE_OPEN_IF
constexpr ULONG kDirectoryFile = 0x1;     // FILE_DIRECTORY_FILE
constexpr ULONG kSynchronousIo = 0x20;    // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kNonDirectoryFile = 0x40; // FILE_NON_DIRECTORY_FILE
constexpr ULONG kOpenReparsePoint = 0x00200000;  // FILE_OPEN_REPARSE_POINT
constexpr LONG kStatusNameCollision = static_cast<LONG>(0xC0000035);  // STATUS_OBJECT_NAME_COLLISION

// `name` in the folder `folder`, opened or made; INVALID_HANDLE_VALUE with
// the Win32 error set when it fails.
HANDLE openRelative(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                    ULONG options, LONG* status = nullptr) {
  static const auto ntCreateFile = ntdllFunction<NtCreateFileFunction>("NtCreateFile");
  static const auto toDosError = ntdllFunction<RtlNtStatusToDosErrorFunction>("RtlNtStatusToDosError");
  if (ntCreateFile == nullptr || toDosError == nullptr || name.size() > 32767) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  UNICODE_STRING unicode;
  unicode.Buffer = const_cast<wchar_t*>(name.c_str());
  unicode.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  unicode.MaximumLength = unicode.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &unicode, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io;
  HANDLE handle = INVALID_HANDLE_VALUE;
  const LONG result = ntCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                   share, disposition, options | kSynchronousIo | kOpenReparsePoint, nullptr, 0);
  if (status != nullptr) *status = result;
  if (result < 0) {
    SetLastError(toDosError(result));
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// The path the system gives for what `handle` opened; empty when it does
// not say.
std::wstring finalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.assign(length + 1, L'\0');
  }
  return std::wstring();
}

bool sameWithoutCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool isReparsePointHandle(HANDLE handle, bool& directory) {
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  directory = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A final path as a key: upper-cased as the file system folds names.
std::string pathKey(std::wstring path) {
  if (!path.empty()) CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
  return utf8FromWide(path);
}

// Renames the file open as `handle` to `name` in the folder `folder`.
// NtSetInformationFile itself: SetFileInformationByHandle takes the name
// for a DOS path (Wine refuses a relative one with a RootDirectory).
bool renameByHandle(HANDLE handle, HANDLE folder, const std::wstring& name, bool replace) {
  static const auto setInformation = ntdllFunction<NtSetInformationFileFunction>("NtSetInformationFile");
  static const auto toDosError = ntdllFunction<RtlNtStatusToDosErrorFunction>("RtlNtStatusToDosError");
  if (setInformation == nullptr || toDosError == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  // FILE_RENAME_INFORMATION: ReplaceIfExists (a BOOLEAN), RootDirectory,
  // FileNameLength, FileName; FILE_RENAME_INFO has its layout.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
  IO_STATUS_BLOCK io;
  const LONG status =
      setInformation(handle, &io, info, static_cast<ULONG>(buffer.size()), kFileRenameInformation);
  if (status < 0) SetLastError(toDosError(status));
  return status >= 0;
}

// Removes the file open as `handle`, wherever it is now. Marked for
// deletion by its handle, and deleted by the path the system gives for it
// now as well: Wine deletes a marked file by the path it was opened by,
// which names nothing (or something else) once another program has moved
// its folder.
void removeByHandle(HANDLE handle) {
  FILE_DISPOSITION_INFO remove = {TRUE};
  SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove);
  const std::wstring now = finalPathOf(handle);
  if (!now.empty()) DeleteFileW(now.c_str());
}

std::string elsewhere(const std::string& path, const std::wstring& actual) {
  const pak_tool::Language language = systemTextLanguage();
  std::string shown;
  if (actual.empty()) {
    shown = pak_tool::render(language, pak_tool::Message("host.extract.unnamed_place"));
  } else {
    std::wstring name = actual;
    if (name.compare(0, 4, L"\\\\?\\") == 0) name.erase(0, 4);
    shown = hostForTerminal(utf8FromWide(name));
  }
  return pak_tool::render(language, {"host.extract.elsewhere", {hostForTerminal(path), shown}});
}

// Commits that find their name taken go one at a time: the look at the
// file there and the rename over it must not interleave with another's.
std::mutex g_takenNames;

}  // namespace

// The chain of held folders: [0] the root as given, then one per
// component, each with the final path it was checked to have.
struct HeldFolders::State {
  std::string root;
  std::vector<std::string> names;  // the components below the root
  std::vector<HANDLE> handles;     // the root's, then one per name
  std::vector<std::wstring> paths; // their final paths
  void keep(size_t count) {        // keeps the root and `count` names
    while (handles.size() > count + 1) {
      CloseHandle(handles.back());
      handles.pop_back();
      paths.pop_back();
      if (names.size() > count) names.pop_back();
    }
  }
  void clear() {
    keep(0);
    if (!handles.empty()) CloseHandle(handles.front());
    handles.clear();
    paths.clear();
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
  // The final path the file will have once renamed, letters folded: what
  // the system gives as the final path of any name that reaches it (and no
  // system call per file, which under Wine is a round trip to its server).
  if (!below_ || stream_ == nullptr) return std::nullopt;
  return pathKey(expectedFolder_ + L"\\" + wideFromUtf8(finalName_));
}

bool TempFile::openTemporary(std::string& error) {
  static std::atomic<unsigned> counter{0};  // extract opens files on several threads
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string path;
  const bool below = below_;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    tempName_ = ".pak-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    path = joinPath(folder_, tempName_);
    if (below) {
      // In the held folder itself, and with DELETE, so that commit()
      // renames it by its handle.
      LONG status = 0;
      handle = openRelative(folders_->state()->handles.back(), wideFromUtf8(tempName_),
                            GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            kDispositionCreate, kNonDirectoryFile, &status);
      if (handle == INVALID_HANDLE_VALUE && status != kStatusNameCollision) break;
      continue;
    }
    handle = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    error = describeLastError(finalPath_);
    tempName_.clear();
    return false;
  }
  if (below) {
    const std::wstring actual = finalPathOf(handle);
    if (!sameWithoutCase(actual, expectedFolder_ + L"\\" + wideFromUtf8(tempName_))) {
      removeByHandle(handle);
      CloseHandle(handle);
      tempName_.clear();
      error = elsewhere(finalPath_, actual);
      return false;
    }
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
      error = detail::describe(finalPath, {"host.reason.dangling_link"});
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
                           std::string& error, HeldFolders* held, bool /*nameTaken*/) {
  discard();
  flushToDisk_ = false;
  below_ = true;
  if (held == nullptr) {
    ownFolders_ = std::make_unique<HeldFolders>();
    held = ownFolders_.get();
  }
  folders_ = held;
  HeldFolders::State& chain = *held->state();
  // The folders are held without FILE_SHARE_DELETE and asked for no
  // access that sharing checks (FILE_TRAVERSE, FILE_READ_ATTRIBUTES), so
  // that they stop nothing but a move or a deletion of them.
  constexpr DWORD kFolderAccess = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  constexpr DWORD kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // The folders this thread's file before went into, as far as this one
  // goes the same way. (Held, they cannot have moved on Windows; under
  // Wine, where another program may move them all the same, the checks of
  // the file's own final path below find it.)
  if (chain.handles.empty() || chain.root != root) {
    chain.clear();
    HANDLE folder = CreateFileW(wideFromUtf8(root).c_str(), kFolderAccess, kFolderShare, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
      error = describeLastError(root);
      return false;
    }
    const std::wstring path = finalPathOf(folder);
    if (path.empty()) {
      error = describeLastError(root);
      CloseHandle(folder);
      return false;
    }
    chain.root = root;
    chain.handles.push_back(folder);
    chain.paths.push_back(path);
  }
  size_t same = 0;
  while (same < chain.names.size() && same + 1 < components.size() && chain.names[same] == components[same]) ++same;
  chain.keep(same);
  std::string where = root;
  for (size_t i = 0; i < same; ++i) where = joinPath(where, components[i]);
  for (size_t i = same; i + 1 < components.size(); ++i) {
    where = joinPath(where, components[i]);
    const std::wstring name = wideFromUtf8(components[i]);
    HANDLE next =
        openRelative(chain.handles.back(), name, kFolderAccess, kFolderShare, kDispositionOpenIf, kDirectoryFile);
    bool directory = false;
    if (next == INVALID_HANDLE_VALUE || isReparsePointHandle(next, directory) || !directory) {
      const DWORD code = GetLastError();
      if (next != INVALID_HANDLE_VALUE) CloseHandle(next);
      SetLastError(code);
      error = next != INVALID_HANDLE_VALUE || code == ERROR_DIRECTORY || code == ERROR_FILE_EXISTS ||
                      code == ERROR_ALREADY_EXISTS
                  ? hostForTerminal(where) + ": exists and is not a folder (links and junctions are not followed)"
                  : describeLastError(where);
      discard();
      return false;
    }
    const std::wstring expected = chain.paths.back() + L"\\" + name;
    const std::wstring actual = finalPathOf(next);
    chain.handles.push_back(next);
    chain.paths.push_back(expected);
    chain.names.push_back(components[i]);
    if (!sameWithoutCase(actual, expected)) {
      error = elsewhere(where, actual);
      chain.keep(i);  // not kept for the next file
      discard();
      return false;
    }
  }
  expectedFolder_ = chain.paths.back();
  folder_ = where;
  finalName_ = components.back();
  finalPath_ = joinPath(where, finalName_);
  if (!openTemporary(error)) {
    discard();
    return false;
  }
  return true;
}

bool TempFile::commitBelow(std::string& error, bool replace) {
  if (fflush(stream_) != 0) {
    error = describeErrno(finalPath_);
    discard();
    return false;
  }
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_)));
  const HANDLE folder = folders_->state()->handles.back();
  const std::wstring finalName = wideFromUtf8(finalName_);
  const std::wstring expected = expectedFolder_ + L"\\" + finalName;
  // (Where the file was made was checked then. Had its folder moved since,
  // which only Wine lets another program do, the rename by handle fails:
  // Wine renames by the path the file was made by.)
  std::wstring actual;
  bool moved = renameByHandle(file, folder, finalName, false);
  if (!moved && (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS ||
                 GetLastError() == ERROR_ACCESS_DENIED)) {
    // The name is taken: by an old file (replaced unless --keep), by a
    // folder, or by a file of this run that the system reaches by this name
    // too (a short name, a case the planner could not see).
    const std::lock_guard<std::mutex> lock(g_takenNames);
    HANDLE there = openRelative(folder, finalName, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                kDispositionOpen, 0);
    std::string thereIdentity;
    std::wstring therePath;
    bool directory = false;
    bool link = false;
    if (there != INVALID_HANDLE_VALUE) {
      therePath = finalPathOf(there);
      thereIdentity = pathKey(therePath);
      link = isReparsePointHandle(there, directory);
      CloseHandle(there);
    }
    if (there == INVALID_HANDLE_VALUE) {
      error = describeLastError(finalPath_);
    } else if (!thereIdentity.empty() && thereIdentity != identity().value_or("") && writtenBy_ != nullptr &&
               writtenBy_(writtenByContext_, thereIdentity)) {
      // Another entry's file (its key is not this one's own: a file at this
      // very path is an old one, as two entries of one path the plan
      // refuses).
      error = pak_tool::render(systemTextLanguage(), {"host.extract.written_twice", {hostForTerminal(finalPath_)}});
    } else if (directory) {
      error = detail::describe(finalPath_, {"host.reason.exists_as_folder"});
    } else if (!link && !sameWithoutCase(therePath, expected)) {
      error = elsewhere(finalPath_, therePath);
    } else if (!replace) {
      error = detail::describe(finalPath_, {"host.reason.exists_kept"});
    } else {
      // A read-only file cannot be replaced; its attributes are put on the
      // new file instead, as POSIX keeps the mode.
      constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
      const std::wstring path = wideFromUtf8(finalPath_);
      const DWORD old = link ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
      const bool readOnly = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0;
      if (readOnly) SetFileAttributesW(path.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
      moved = renameByHandle(file, folder, finalName, true);
      const DWORD code = GetLastError();
      if (!moved && readOnly) SetFileAttributesW(path.c_str(), old);
      if (moved && old != INVALID_FILE_ATTRIBUTES && (old & kKept) != 0) {
        FILE_BASIC_INFO basic = {};
        if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
          basic.FileAttributes = (basic.FileAttributes & ~FILE_ATTRIBUTE_NORMAL) | (old & kKept);
          SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
        }
      }
      SetLastError(code);
      if (!moved) error = describeLastError(finalPath_);
    }
  } else if (!moved) {
    // Wine renames by the path the file was made by: gone once another
    // program moved the folder (which Windows itself would not allow).
    const DWORD code = GetLastError();
    error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                ? pak_tool::render(systemTextLanguage(), {"host.extract.moved", {hostForTerminal(finalPath_)}})
                : describeLastError(finalPath_);
  }
  if (!moved) {
    discard();
    return false;
  }
  // Where it went: a file that the system put elsewhere goes.
  actual = finalPathOf(file);
  if (!sameWithoutCase(actual, expected)) {
    error = elsewhere(finalPath_, actual);
    discard();
    return false;
  }
  clearPending(pendingSlot_);
  pendingSlot_ = -1;
  tempName_.clear();
  const bool closed = fclose(stream_) == 0;
  stream_ = nullptr;
  closeFolders();
  if (!closed) {
    error = describeErrno(finalPath_);
    return false;
  }
  return true;
}

void TempFile::closeFolders() {
  // The caller's folders stay held for its next file; those opened for
  // this file alone go.
  ownFolders_.reset();
  folders_ = nullptr;
  below_ = false;
}

bool TempFile::commit(std::string& error, bool replace) {
  if (below_) return commitBelow(error, replace);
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
  const DWORD moveFlags = (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
  BOOL moved = MoveFileExW(temporary.c_str(), final.c_str(), moveFlags);
  // A file that another program holds open (the game reading the archive,
  // or a second pak writing the same OUT, renaming its own file into place
  // at this moment) cannot be replaced: Windows says access denied or a
  // sharing violation. Tried again for a short while, as such a hold is
  // mostly brief; then said as what it is.
  const auto heldByAnother = [&] {
    const DWORD code = GetLastError();
    return replacingFile && (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION);
  };
  for (int attempt = 0; !moved && attempt < 20 && heldByAnother(); ++attempt) {
    Sleep(50);
    moved = MoveFileExW(temporary.c_str(), final.c_str(), moveFlags);
  }
  if (!moved) {
    const DWORD code = GetLastError();
    const bool held = heldByAnother();
    if (replacingFile) SetFileAttributesW(final.c_str(), old);
    SetLastError(code);
    error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? detail::describe(finalPath_, {"host.reason.exists_kept"})
            : held ? pak_tool::render(systemTextLanguage(), {"host.held_by_another", {hostForTerminal(finalPath_)}})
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
  if (stream_ != nullptr) {
    // Below a held folder, by its handle: the path may name another file
    // by now.
    if (below_ && !tempName_.empty()) {
      removeByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream_))));
      tempName_.clear();
    }
    fclose(stream_);
  }
  stream_ = nullptr;
  if (!tempName_.empty()) {
    DeleteFileW(wideFromUtf8(joinPath(folder_, tempName_)).c_str());
    tempName_.clear();
  }
  clearPending(pendingSlot_);
  pendingSlot_ = -1;
  closeFolders();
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

// create --trust-times.
bool modificationTime(const std::string& path, int64_t& time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)) return false;
  time = static_cast<int64_t>(uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 | data.ftLastWriteTime.dwLowDateTime);
  return true;
}

}  // namespace pak_host
