// The one narrow door between the system and the operating system.
//
// Every call the launcher, the file layer, the data SDK, the text layer and
// the error objects make to the platform goes through this header (the file
// layer's and the SDK's file calls by way of file_system.h, whose default
// is these calls and which tests replace). Two implementations stand
// behind it:
//   platform_win32.cpp  calls the real Win32 API (the wide calls, with the
//                       text converted from code page 932 explicitly);
//   platform_posix.cpp  our own code for the native build (fast tests,
//                       sanitizers, fuzzing, benchmarks), which follows the
//                       Win32 behaviour the system relies on.
// No header of ours includes <windows.h>; the Win32 names and values the
// system needs are repeated here as constants.
//
// Paths given as `const char*` are code page 932 text with `\` as the
// separator: the names inside the game folder. On POSIX a `\` becomes `/`
// only at the system call; the caller's text is never changed. A folder's
// path as the host holds it (the working folder) is a HostPath, which may
// hold any character; see "Paths as the host holds them".
//
// Text is code page 932 (Shift_JIS) in both builds, whatever the system's
// ANSI code page is: lead bytes 0x81-0x9F and 0xE0-0xFC, trail bytes
// 0x40-0x7E and 0x80-0xFC. Each operation gives what the Win32 `A` call or
// runtime routine it names gives on a Japanese Windows (ANSI code page 932);
// on Win32 the text reaches Windows as UTF-16, converted from code page 932
// (platform/wide_text_win32.h), so a Chinese, Korean, English or UTF-8
// Windows sees the same names and shows the same Japanese text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// A path as the host holds it: UTF-16 on Win32, bytes on POSIX (see "Paths
// as the host holds them" below).
#ifdef _WIN32
using HostPath = std::wstring;
#else
using HostPath = std::string;
#endif

// ---------------------------------------------------------------------------
// Files and directories
// ---------------------------------------------------------------------------

// The value `fileAttributes` gives for a path that does not exist or cannot
// be queried (INVALID_FILE_ATTRIBUTES).
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
// The attribute bit of a directory (FILE_ATTRIBUTE_DIRECTORY).
constexpr uint32_t kAttributeDirectory = 0x10u;

// GetFileAttributesA: the attribute bits of `path`, or
// kInvalidFileAttributes. On POSIX a directory gives kAttributeDirectory,
// a regular file FILE_ATTRIBUTE_ARCHIVE (0x20) or, when it cannot be
// written, FILE_ATTRIBUTE_READONLY (0x01) as well. Sets the last-error code
// on failure.
uint32_t fileAttributes(const char* path);

// GetVolumeInformationA(root, NULL, 0, NULL, &maxLength, &flags, NULL, 0):
// true when the volume that `root` (such as "C:\" or "C:a") names can be
// queried. POSIX has no drive letters: always false.
bool probeVolume(const char* root);

// CreateDirectoryA(path, NULL): true when the directory was made. Sets the
// last-error code on failure (an existing directory is a failure).
bool createDirectory(const char* path);

// GetCurrentDirectoryA(size, buffer): on success the length of the path
// written (without its NUL); when the buffer is too small, the size needed
// including the NUL, and the buffer is left as it was; 0 on failure (on
// Win32 also when the path has a character without a code page 932 form:
// last error ERROR_NO_UNICODE_TRANSLATION, 1113). On
// POSIX the path is given as the system reports it (with `/`).
uint32_t currentDirectory(char* buffer, uint32_t size);

// fopen(path, mode) of the C runtime. On POSIX every `\` of the path is
// turned into `/` first.
FILE* openStream(const char* path, const char* mode);

// Reads up to `count` bytes from byte `offset` of the file `stream` is open
// on, straight from the system into `dest` (ReadFile at an offset; pread
// on POSIX): no copy through the stream's buffer, no seek first. The bytes
// read: fewer than `count` only at the end of the file or on a failure
// (which sets the last-error code). The stream's buffer and position no
// longer agree with the file afterwards (on Win32 the system's file pointer
// moves, on POSIX it stays): use such a stream only for readAt and fclose.
size_t readAt(FILE* stream, uint64_t offset, void* dest, size_t count);

// One entry of a directory listing (WIN32_FIND_DATAA, the parts we use).
struct DirectoryEntry {
  char name[260];       // the file name, without its directory
  uint32_t attributes;  // as fileAttributes gives them
};

// FindFirstFileA / FindNextFileA / FindClose. On Win32 an entry whose name
// has a character without a code page 932 form is not delivered: no code
// page 932 name could open it. The pattern is a path whose
// last component may hold the wildcards `*` (any run of characters) and `?`
// (any one character); matching ignores the case of ASCII letters. The
// listing is closed by `close` or by the destructor.
//
// On POSIX the entries come in a fixed order (case-insensitive by name), so
// that a listing is the same on every run; `.` and `..` are not listed.
class DirectoryListing {
 public:
  DirectoryListing() = default;
  ~DirectoryListing();
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;

  // Starts a listing and delivers its first entry. False when the listing
  // cannot start or nothing matches; nothing is then open.
  bool first(const char* pattern, DirectoryEntry* entry);
  // The same for a pattern in the host's form: a host folder joined with a
  // code page 932 name pattern (joinHostPath). The names delivered are code
  // page 932, as above.
  bool first(const HostPath& pattern, DirectoryEntry* entry);
  // Delivers the next entry; false at the end.
  bool next(DirectoryEntry* entry);
  void close();

 private:
  void* state_ = nullptr;
};

// The match of one code page 932 file name against the last component of
// a listing's pattern, as FindFirstFileA matches the patterns the system
// uses: `*` any run of characters, `?` any one character (a double-byte
// character counts as one), ASCII letters without regard to case, a
// double-byte character only itself; "*.*" matches names without a dot as
// well. The POSIX listing matches with it; Win32 leaves it to the system.
bool matchesWildcard(const char* pattern, const char* name);

// ---------------------------------------------------------------------------
// Paths as the host holds them
// ---------------------------------------------------------------------------
//
// A folder's path (the working folder above all) is the host's own text and
// may hold any character: a player's user folder is often named in Korean,
// Chinese or with accents, which code page 932 cannot spell. Such a path is
// kept in the host's form, UTF-16 on Win32 and bytes on POSIX, from the
// system call that gives it to the one that uses it; only the names inside
// the game folder (requests, archive entries, the `*.pak` file names) are
// code page 932, and they are joined onto a host path here. The calls above
// that take `const char*` paths take code page 932 paths and keep working
// as they are.

// The working folder (GetCurrentDirectoryW; getcwd). False, with the
// last-error code set, when it cannot be asked; `out` is then empty.
bool workingFolder(HostPath* out);

// The host form of the code page 932 path `path` (relative or absolute,
// `\` separated): what the code page 932 calls above do with it. Null
// gives the empty path.
HostPath hostPathFrom932(const char* path);

// `folder`, one separator (none when `folder` is empty or already ends in
// one) and the code page 932 path `name` in the host's form.
HostPath joinHostPath(const HostPath& folder, const char* name);

// The code page 932 spelling of `path` as a Japanese Windows' `A` calls
// give it (GetCurrentDirectoryA there): a character without a code page 932
// form becomes its best fit or `?`. For messages, and for the length the
// launcher's fixed buffers measure; it may not name the same file. On
// POSIX the bytes as they are.
std::string shown932FromHostPath(const HostPath& path);

// The code page 932 spelling of `path` character for character: false when
// a character has none (no best fit), and `out` is then empty. On POSIX
// the bytes as they are, always true.
bool exact932FromHostPath(const HostPath& path, std::string* out);

// GetFileAttributesW / stat of a host path: as fileAttributes above.
uint32_t fileAttributes(const HostPath& path);

// _wfopen / fopen of a host path; `mode` as fopen takes it.
FILE* openStream(const HostPath& path, const char* mode);

// ---------------------------------------------------------------------------
// Errors and memory
// ---------------------------------------------------------------------------

// GetLastError / SetLastError. On POSIX the thread's own value, which the
// calls of this header set on failure.
uint32_t lastError();
void setLastError(uint32_t code);

// VirtualAlloc(NULL, size, MEM_COMMIT, PAGE_READWRITE): zero-filled,
// page-aligned read-write memory, or null when the platform refuses (a size
// of 0 is refused). Released with releasePages (VirtualFree, MEM_RELEASE).
void* allocatePages(uint32_t size);
void releasePages(void* pages);

// ---------------------------------------------------------------------------
// Message box
// ---------------------------------------------------------------------------

using WindowHandle = void*;

// Styles and answers of MessageBoxA.
constexpr unsigned kMbOk = 0x0u;
constexpr unsigned kMbAbortRetryIgnore = 0x2u;
constexpr unsigned kMbTopmost = 0x40000u;
constexpr int kIdOk = 1;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;

// MessageBoxA(owner, text, caption, style): the id of the button pressed, or
// 0 when the box could not be shown. On POSIX the box asks on the terminal
// (stdin and stderr) when stdin is one; otherwise it cannot be shown and
// gives 0.
int messageBox(WindowHandle owner, const char* text, const char* caption, unsigned style);

// The message box with a host path inside its text: `before`, the path and
// `after`, with `before`, `after` and `caption` code page 932. On Win32
// the path reaches MessageBoxW as it is, so a person sees every character
// of it. A handler set by setMessageBoxHandler (below) receives the text
// with the path as shown932FromHostPath spells it.
int messageBoxWithPath(WindowHandle owner, const char* before, const HostPath& path, const char* after,
                       const char* caption, unsigned style);

// Tests replace the message box: while a handler is set, messageBox calls it
// instead of showing anything. Null puts the real box back. Returns the
// handler that was set before.
using MessageBoxHandler = int (*)(WindowHandle owner, const char* text, const char* caption,
                                  unsigned style);
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// ---------------------------------------------------------------------------
// The code page
// ---------------------------------------------------------------------------

// IsDBCSLeadByte / _ismbbtrail.
bool isLeadByte(unsigned char byte);
bool isTrailByte(unsigned char byte);

// The archive lookup's case fold of one character's code (a byte, or lead
// * 256 + trail): A-Z to a-z and the full-width Latin capitals Ａ-Ｚ
// (0x8260-0x8279) to the small letters ａ-ｚ (0x8281-0x829A); every other
// code as it is (not the full-width Greek or Cyrillic letters, not the
// half-width katakana). The same in every build: it does not ask the
// runtime, whose folding differs between platforms.
unsigned foldForLookup(unsigned code);

// CharNextA: the character after the one at `p`. A lead byte followed by a
// byte that is not the NUL is a character of two bytes; at the NUL, `p`
// itself.
const char* charNext(const char* p);

// CharPrevA: the start of the character before `p`, stepping whole
// characters from `start`; `start` itself when `p` is at or before it.
const char* charPrev(const char* start, const char* p);

// lstrlenA: bytes before the first NUL; 0 for null.
size_t textLength(const char* text);

// _mbsicmp: compares two texts character by character without regard to
// case (single-byte letters and the double-byte letters the code page
// folds). A lead byte before the NUL compares as lead * 256. Negative, 0 or
// positive. (The runtime steps past the NUL after such a byte: callers do
// not compare two texts that are equal up to a final lone lead byte.)
int compareNoCaseMultibyte(const char* a, const char* b);

// lstrcmpiA: the ordering of names without regard to case that a Japanese
// Windows gives (not byte order: `_` and `~` come before digits, digits
// before letters, a hyphen weighs less than other characters, ＤＡＴＡ
// with DATA, katakana before hiragana). It is Windows' Japanese collation
// under every locale: on Win32 named explicitly rather than the user's
// locale; on POSIX our own code of it (japanese_collation.h), held to
// Windows by the Win32 tests.
int compareForOrdering(const char* a, const char* b);

// _mbsnbcpy: copies at most `count` bytes of `source` (fewer at its NUL)
// into `dest`; when the last byte copied is the lead byte of a character
// cut in two, that byte becomes NUL. The rest of the `count` bytes of
// `dest` are filled with NUL. No NUL is added after `count` bytes.
void copyCounted(char* dest, const char* source, size_t count);

// _mbschr: the first character of `text` whose code (a byte, or lead*256 +
// trail) is `code`, or null. A code of 0 finds the terminating NUL. A lead
// byte before the NUL is a character of its own, and the search ends at the
// NUL (the runtime would step over the NUL there and read on).
const char* findChar(const char* text, unsigned code);

// _mbsstr: the first place in `text` where `find` begins at the first byte
// of a character, or null. An empty `find` gives `text`.
const char* findText(const char* text, const char* find);

// ---------------------------------------------------------------------------
// Files held open for positioned reads (the data SDK's view of the game
// folder). A held file is the system's own handle, not a C stream: the
// runtime's limit of open streams (512 in msvcrt) does not apply, only the
// system's. Reads at an offset need no seek, so one held file may be read
// by several threads at once.
// ---------------------------------------------------------------------------

// What a path or a held file looks like now; two stamps are equal when
// nothing about the file changed that a reader could see: its size, its
// last write (and, on POSIX, its inode: a file replaced under the same
// name has another). The status-change time is not compared: renaming a
// file over a held one changes the held one's, not its bytes.
struct FileStamp {
  bool exists = false;
  bool directory = false;
  uint64_t size = 0;
  uint64_t written = 0;   // last write, in the system's units
  uint64_t identity = 0;  // POSIX: device and inode mixed; Win32: 0
  bool operator==(const FileStamp& other) const {
    return exists == other.exists && directory == other.directory && size == other.size &&
           written == other.written && identity == other.identity;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// The system's time now, in the units of FileStamp::written
// (GetSystemTimeAsFileTime; CLOCK_REALTIME in nanoseconds).
uint64_t stampTimeNow();

// GetFileAttributesExW / stat: the stamp of `path` (a missing path gives a
// stamp with exists false). Never fails otherwise.
FileStamp stampOf(const char* path);

// Why a file could not be held.
enum class HoldFailure {
  none,
  missing,      // no such file, or the path is a folder
  tooMany,      // the system's limit of open files is reached
  inUse,        // Win32: another program has it open for writing
  denied,       // no permission, or any other refusal
};

using HeldFile = intptr_t;
constexpr HeldFile kNoHeldFile = -1;

// Opens `path` for reading. With `excludeWriters`, no other program may
// write, rename or delete it while it is held (Win32: shared for reading
// only; POSIX cannot refuse writers: heldFilesExcludeWriters() says so and
// a reader compares stamps instead). Without it writers are shared with,
// as fopen does. kNoHeldFile with `why` on failure; `stamp`
// (when not null) receives the stamp of what was opened.
HeldFile holdFile(const char* path, bool excludeWriters, HoldFailure* why, FileStamp* stamp);

// True when holdFile(..., true) keeps writers out (Win32); false on POSIX.
bool heldFilesExcludeWriters();

// The stamp of a held file as it is now.
FileStamp stampOfHeld(HeldFile file);

// Reads up to `count` bytes from byte `offset` (ReadFile with an offset;
// pread). Fewer only at the end of the file or on a failure. Safe to call
// on one held file from several threads at once.
size_t readHeld(HeldFile file, uint64_t offset, void* dest, size_t count);

void releaseHeld(HeldFile file);

// The same for a path as the host holds it (CreateFileW; open).
HeldFile holdFile(const HostPath& path, bool excludeWriters, HoldFailure* why, FileStamp* stamp);

// The user's interface language is Japanese (Win32: the primary language
// of GetUserDefaultUILanguage, not the code page or the formats: a Japanese
// user of an English Windows with the Japanese code page for old programs
// reads English menus; POSIX: localeIsJapanese of LC_ALL, LC_MESSAGES and
// LANG).
bool userInterfaceIsJapanese();

// The POSIX rule for the three variables' values, in both builds (for
// tests): the first non-empty one decides, Japanese when it begins with
// "ja".
bool localeIsJapanese(const char* lcAll, const char* lcMessages, const char* lang);

// ---------------------------------------------------------------------------
// The launcher's process: its own version block, the Windows folder, the
// engine library, the single-instance event and the running copy's window.
// Names are code page 932 text, converted to UTF-16 for the wide calls.
// ---------------------------------------------------------------------------

// A module of the process (HINSTANCE / HMODULE); null for none.
using ModuleHandle = void*;

// The value `name` (ASCII) of the module's version block (VS_VERSION_INFO),
// in the string table its Translation names first, up to its NUL or its
// counted length, whichever comes first (resource compilers count it
// differently). The block is read where the module lies mapped: no file is
// opened. False when the module has no version block, no such value, an
// empty one, or one without an exact code page 932 form; `value` is then
// empty. POSIX programs carry no version block: always false.
bool versionValueOf(ModuleHandle module, const char* name, std::string* value);

// The Windows folder (GetWindowsDirectoryW), where a bare profile file name
// lies. POSIX has none: false, with ERROR_PATH_NOT_FOUND.
bool windowsFolder(HostPath* out);

// GetModuleHandleW: the library `name` when it is mapped into the process
// already, else null. The library is not loaded, and the handle is not
// counted (do not release it). POSIX: dlopen with RTLD_NOLOAD, whose count
// is given back at once.
ModuleHandle loadedLibrary(const char* name);

// LoadLibraryExW(name, NULL, 0): maps the library `name` with the
// standard search (a bare name: the program's folder first, then the
// system's) and counts one use. Null, with the last-error code set, when
// it cannot be loaded. POSIX: dlopen (a name without `/` is looked for by
// the loader's own search).
ModuleHandle loadLibrary(const char* name);

// GetProcAddress / dlsym: the exported `entry` (its name exactly as
// exported, decorations included), or null.
void* libraryEntry(ModuleHandle library, const char* entry);

// FreeLibrary / dlclose: gives back one use counted by loadLibrary.
void releaseLibrary(ModuleHandle library);

// A named event of the system (HANDLE of CreateEventW).
using EventHandle = void*;

// CreateEventW(NULL, manual reset, initially signalled, name): the event
// `name`, made or, when one of that name exists, opened; `existed` says
// which (ERROR_ALREADY_EXISTS). Null when it can be neither (the last-error
// code says why; `existed` is then false). The name is taken as it is: no
// prefix is added. POSIX: the names are this process's own, which is what
// the native build's tests need; a name exists while a handle to it is open.
EventHandle openNamedEvent(const char* name, bool* existed);

// CloseHandle of an event; null is ignored.
void closeNamedEvent(EventHandle event);

// FindWindowW(class, caption) of the two texts read as code page 932: a
// top-level window whose class and caption are those texts; null when
// there is none. POSIX has no windows: always null.
WindowHandle findWindow(const char* windowClass, const char* caption);

// FindWindowA(class, caption): the same with the texts read in the user's
// ANSI code page, as a program that made its window with the `A` calls
// registered them (on a Japanese Windows the same as findWindow). POSIX:
// always null.
WindowHandle findWindowInAnsiCodePage(const char* windowClass, const char* caption);

// SetForegroundWindow: true when the window was brought to the front.
bool bringToFront(WindowHandle window);

}  // namespace platform
