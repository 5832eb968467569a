// The C entry points: argument checks, the thread's last error, and the
// guard that keeps every C++ exception on this side of the interface.
#include "sdk/include/ocdata.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "file/entry_stream.h"
#include "file/pak_lookup.h"
#include "file/pak_name_match.h"
#include "file/seek_points.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "sdk/data_lookup.h"
#include "sdk/error_texts.h"
#include "sdk/handle_table.h"
#include "sdk/mounted_view.h"
#include "sdk/name_text.h"

namespace {

using ocdata::Failure;

// What an ocd_file handle stands for (handle_table.h): ocd_file itself is
// never defined, the handle is a number the table checks.
struct OpenData {
  ocdata::FoundData found;
  std::unique_ptr<EntryStream> stream;
};

ocdata::HandleTable<OpenData>& handles() {
  static ocdata::HandleTable<OpenData> table;
  return table;
}

std::atomic<int> dialogAllowed{0};
std::atomic<int> confined{0};

// The thread's last reason, in plain arrays rather than a std::string: the
// destructor of a thread_local std::string crashed now and then as a
// thread ended (mingw-w64, 32-bit, under Wine: a read of freed memory in
// ~basic_string), and an array has no destructor to run. The room holds
// every reason with the longest name or path it quotes.
constexpr size_t kErrorRoom = 1024;

struct LastError {
  int code;
  char text[kErrorRoom];
  // The UTF-8 form, made when asked for (a character of code page 932
  // takes at most three bytes of UTF-8).
  char utf8[3 * kErrorRoom];
};

LastError& lastError() {
  static thread_local LastError error;
  return error;
}

// Copies `why`, cut at a whole character when it does not fit.
void setError(int code, const std::string& detail = std::string()) {
  LastError& error = lastError();
  error.code = code;
  std::string why;
  try {
    why = ocdata::errorText(code, detail);
  } catch (...) {
    why = "out of memory";
  }
  size_t kept = 0;
  for (const char* p = why.c_str(); *p != '\0';) {
    const char* next = platform::charNext(p);
    const size_t end = static_cast<size_t>(next - why.c_str());
    if (end >= kErrorRoom) break;
    kept = end;
    p = next;
  }
  memcpy(error.text, why.c_str(), kept);
  error.text[kept] = '\0';
}

void setError(const Failure& why) { setError(why.code, why.detail); }

void clearError() {
  LastError& error = lastError();
  error.code = OCD_OK;
  error.text[0] = '\0';
}

// The open file of a handle; null, with the reason set, for a null handle,
// a closed one or a value that was never a handle.
OpenData* openData(ocd_file* f) {
  OpenData* data = f == nullptr ? nullptr : handles().find(reinterpret_cast<uintptr_t>(f));
  if (data == nullptr) setError(OCD_E_HANDLE);
  return data;
}

// A name that could reach outside the working folder: it begins with a
// separator, holds a colon, or has a component "..".
bool reachesOutside(const char* name) {
  if (*name == '\\' || *name == '/') return true;
  const char* componentStart = name;
  for (const char* p = name;; p = platform::charNext(p)) {
    const bool end = *p == '\0';
    if (end || *p == '\\' || *p == '/') {
      if (p - componentStart == 2 && componentStart[0] == '.' && componentStart[1] == '.') return true;
      if (end) return false;
      componentStart = p + 1;
    } else if (*p == ':') {
      return true;
    }
  }
}

// The code page 932 name to look up, or null with the reason set. A UTF-8
// name is converted into `converted`. `allowEmpty` for folders.
const char* checkedName(const char* name, bool utf8, std::string& converted, bool allowEmpty = false) {
  if (name == nullptr || *name == '\0') {
    if (allowEmpty) return "";
    setError(OCD_E_ARGUMENT);
    return nullptr;
  }
  if (utf8) {
    if (!ocdata::codePage932FromUtf8(name, converted)) {
      setError(OCD_E_NAME);
      return nullptr;
    }
    name = converted.c_str();
  }
  if (!ocdata::isCodePage932Text(name)) {
    setError(OCD_E_NAME);
    return nullptr;
  }
  for (const char* p = name; *p != '\0'; p = platform::charNext(p)) {
    if (*p == '*' || *p == '?') {
      setError(OCD_E_NAME);
      return nullptr;
    }
  }
  if (confined.load() != 0 && reachesOutside(name)) {
    setError(OCD_E_CONFINED, name);
    return nullptr;
  }
  return name;
}

// Looks a checked name up; for a loose file also its size. No dialog when
// `dialog` is false.
bool find(const char* name, bool dialog, ocdata::FoundData& found) {
  Failure why;
  if (!ocdata::lookUp(name, dialog, found, why)) {
    setError(why);
    return false;
  }
  return true;
}

ocd_file* openFound(std::unique_ptr<OpenData> file) {
  ocdata::FoundData& found = file->found;
  if (!found.inArchive) {
    platform::HoldFailure why = platform::HoldFailure::none;
    platform::FileStamp stamp;
    const platform::HeldFile held = platform::fileSystem().holdFile(found.path.c_str(), false, &why, &stamp);
    if (held == platform::kNoHeldFile) {
      setError(why == platform::HoldFailure::tooMany  ? OCD_E_SYSTEM_LIMIT
               : why == platform::HoldFailure::missing ? OCD_E_NOT_FOUND
                                                       : OCD_E_LOOSE_UNREADABLE,
               found.path);
      return nullptr;
    }
    found.source = std::make_shared<ocdata::HeldLooseFile>(held);
    found.size = stamp.size;
  }
  file->stream.reset(
      new EntryStream(found.source, found.start, found.size, found.compressed, found.packedSize, found.points));
  const uintptr_t handle = handles().add(file.get());
  if (handle == 0) {
    setError(OCD_E_TOO_MANY_HANDLES);
    return nullptr;
  }
  file.release();
  clearError();
  return reinterpret_cast<ocd_file*>(handle);
}

ocd_file* openName(const char* name, bool utf8) {
  std::string converted;
  const char* checked = checkedName(name, utf8, converted);
  if (checked == nullptr) return nullptr;
  std::unique_ptr<OpenData> file(new OpenData);
  if (!find(checked, dialogAllowed.load() != 0, file->found)) return nullptr;
  return openFound(std::move(file));
}

// The texts ocd_stat gives: each distinct text kept once, for the life of
// the process (a thread's own storage would have to be released as the
// thread ends; see lastError). They cost what the distinct names asked
// about cost.
const char* keptText(const std::string& text) {
  static std::mutex lock;
  static std::unordered_set<std::string>* kept = new std::unordered_set<std::string>;
  const std::lock_guard<std::mutex> hold(lock);
  return kept->insert(text).first->c_str();
}

int statName(const char* name, bool utf8, ocd_stat_info* info) {
  if (info == nullptr) {
    setError(OCD_E_ARGUMENT);
    return -1;
  }
  std::string converted;
  const char* checked = checkedName(name, utf8, converted);
  if (checked == nullptr) return -1;
  ocdata::FoundData found;
  if (!find(checked, false, found)) return -1;
  if (found.inArchive) {
    info->size = static_cast<long long>(found.size);
    info->stored_size = static_cast<long long>(found.compressed ? found.packedSize : found.size);
    info->compressed = found.compressed ? 1 : 0;
    info->origin = OCD_FROM_ARCHIVE;
    info->entry = keptText(found.entryName);
  } else {
    const platform::FileStamp stamp = platform::fileSystem().stampOf(checked);
    info->size = static_cast<long long>(stamp.size);
    info->stored_size = info->size;
    info->compressed = 0;
    info->origin = OCD_FROM_LOOSE_FILE;
    info->entry = nullptr;
  }
  info->path = keptText(found.path);
  clearError();
  return 0;
}

void* readWhole(const char* name, bool utf8, size_t* length) {
  ocd_file* f = openName(name, utf8);
  if (f == nullptr) return nullptr;
  const long long size = ocd_size(f);
  if (static_cast<unsigned long long>(size) >= static_cast<size_t>(-1)) {
    ocd_close(f);
    setError(OCD_E_NO_MEMORY);
    return nullptr;
  }
  unsigned char* data = static_cast<unsigned char*>(malloc(static_cast<size_t>(size) + 1));
  if (data == nullptr) {
    ocd_close(f);
    setError(OCD_E_NO_MEMORY);
    return nullptr;
  }
  const size_t got = ocd_read(f, data, static_cast<size_t>(size));
  const int code = ocd_last_error_code();
  if (got != static_cast<size_t>(size)) {
    ocd_close(f);
    free(data);
    setError(code != OCD_OK ? code : OCD_E_TRUNCATED);
    return nullptr;
  }
  ocd_close(f);
  data[got] = 0;
  if (length != nullptr) *length = got;
  clearError();
  return data;
}

// The last error of a stream's read or seek.
void setStreamError(const EntryStream& stream) {
  switch (stream.fault()) {
    case EntryStream::Fault::none:
      clearError();
      return;
    case EntryStream::Fault::truncated:
      setError(OCD_E_TRUNCATED);
      return;
    case EntryStream::Fault::damaged:
    case EntryStream::Fault::tooLong:
      setError(OCD_E_DAMAGED_DATA);
      return;
    case EntryStream::Fault::beyondEnd:
      setError(OCD_E_POSITION);
      return;
    case EntryStream::Fault::source:
      setError(stream.sourceFault() == ocdata::kArchiveChanged ? OCD_E_ARCHIVE_CHANGED : OCD_E_READ_FAILED);
      return;
  }
}

// ocd_list_names and ocd_list_folder: the working folder's view, or null
// with the reason set.
std::shared_ptr<const ocdata::MountedView> viewOrError() {
  Failure why;
  std::shared_ptr<const ocdata::MountedView> view = ocdata::currentView(why);
  if (view == nullptr) setError(why);
  return view;
}

// The end of a listing that went through the entries of `view`: `count`,
// or -1 when an archive's index stopped the entries short.
long long listingEnd(const std::shared_ptr<const ocdata::MountedView>& view, long long count) {
  if (!view->damagedArchive().empty()) {
    setError(OCD_E_DAMAGED_INDEX, view->damagedArchive());
    return -1;
  }
  clearError();
  return count;
}

long long listNames(const char* prefix, ocd_name_callback callback, void* user) {
  if (callback == nullptr) {
    setError(OCD_E_ARGUMENT);
    return -1;
  }
  if (prefix != nullptr && !ocdata::isCodePage932Text(prefix)) {
    setError(OCD_E_NAME);
    return -1;
  }
  const std::shared_ptr<const ocdata::MountedView> view = viewOrError();
  if (view == nullptr) return -1;
  const OCString request = archiveRequest(prefix);
  const ArchiveNameMatcher matcher(request.text());
  std::unordered_set<std::string> given;
  long long count = 0;
  for (const ocdata::MountedEntry& entry : view->entries()) {
    const std::string name = view->nameOf(entry);
    if (name.empty()) continue;
    if (!matcher.matches(reinterpret_cast<const unsigned char*>(name.data()), name.size())) continue;
    if (!given.insert(foldedArchiveName(name.data(), name.size())).second) continue;
    ++count;
    if (callback(name.c_str(), user) != 0) {
      clearError();
      return count;
    }
  }
  return listingEnd(view, count);
}

// One level of a folder as ocd_open serves it (see ocdata.h).
long long listFolder(const char* folderName, bool utf8, ocd_folder_callback callback, void* user) {
  if (callback == nullptr) {
    setError(OCD_E_ARGUMENT);
    return -1;
  }
  std::string converted;
  const char* checked = checkedName(folderName, utf8, converted, true);
  if (checked == nullptr) return -1;
  // The folder as the archives' lookup reads it, without a final `\`.
  std::string folder = archiveRequest(checked).text() != nullptr ? archiveRequest(checked).text() : "";
  if (!folder.empty()) {
    const char* last = platform::charPrev(folder.c_str(), folder.c_str() + folder.size());
    if (*last == '\\' && last + 1 == folder.c_str() + folder.size()) folder.erase(folder.size() - 1);
  }
  const std::string base = folder.empty() ? std::string() : folder + "\\";
  const std::shared_ptr<const ocdata::MountedView> view = viewOrError();
  if (view == nullptr) return -1;

  std::unordered_set<std::string> given;  // folded name, then 'f' or 'd'
  long long count = 0;
  auto give = [&](const std::string& name, int origin) {
    ++count;
    const std::string shown = utf8 ? ocdata::utf8From932(name) : name;
    return callback(shown.c_str(), origin, user) == 0;
  };

  // Loose files and folders, as the system lists them.
  {
    platform::DirectoryEntry entry;
    const std::string pattern = base + "*";
    if (const std::unique_ptr<platform::FolderListing> listing = platform::fileSystem().list(pattern.c_str(), &entry)) {
      do {
        const std::string name = entry.name;
        if (name == "." || name == "..") continue;
        const bool isFolder = (entry.attributes & platform::kAttributeDirectory) != 0;
        given.insert(foldedArchiveName(name.data(), name.size()) + (isFolder ? 'd' : 'f'));
        if (!give(name, isFolder ? OCD_FROM_LOOSE_FOLDER : OCD_FROM_LOOSE_FILE)) {
          clearError();
          return count;
        }
      } while (listing->next(&entry));
    }
  }

  // The names the archives add below the folder.
  const std::string foldedBase = foldedArchiveName(base.data(), base.size());
  for (const ocdata::MountedEntry& entry : view->entries()) {
    const std::string name = view->nameOf(entry);
    if (name.size() <= base.size()) continue;
    if (foldedArchiveName(name.data(), base.size()) != foldedBase) continue;
    const std::string rest = name.substr(base.size());
    const char* separator = platform::findChar(rest.c_str(), '\\');
    const bool isFolder = separator != nullptr;
    const std::string component = isFolder ? rest.substr(0, static_cast<size_t>(separator - rest.c_str())) : rest;
    if (component.empty()) continue;
    const std::string key = foldedArchiveName(component.data(), component.size()) + (isFolder ? 'd' : 'f');
    if (given.count(key) != 0) continue;
    const std::string path = base + component;
    // A loose file or folder of the name answers it, whatever its case.
    const uint32_t attributes = platform::fileSystem().fileAttributes(path.c_str());
    if (attributes != platform::kInvalidFileAttributes && attributes != 0) continue;
    if (!isFolder) {
      // Only what ocd_open of the name serves as this very name.
      const ocdata::MountedEntry* served = nullptr;
      if (view->find(path.c_str(), &served) != ocdata::MountedView::Outcome::found || served->beyondLauncher) {
        continue;
      }
      const std::string servedName = view->nameOf(*served);
      if (foldedArchiveName(servedName.data(), servedName.size()) != foldedArchiveName(path.data(), path.size())) {
        continue;
      }
    }
    given.insert(key);
    if (!give(component, isFolder ? OCD_FROM_ARCHIVE_FOLDER : OCD_FROM_ARCHIVE)) {
      clearError();
      return count;
    }
  }
  return listingEnd(view, count);
}

// ocd_exists for a code page 932 name, or a UTF-8 one when `utf8`.
int exists(const char* name, bool utf8) {
  try {
    std::string converted;
    const char* checked = checkedName(name, utf8, converted);
    ocdata::FoundData found;
    if (checked == nullptr || !find(checked, false, found)) return 0;
    clearError();
    return 1;
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return 0;
  }
}

}  // namespace

extern "C" {

OCD_API ocd_file* OCD_CALL ocd_open(const char* name) {
  try {
    return openName(name, false);
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return nullptr;
  }
}

OCD_API ocd_file* OCD_CALL ocd_open_utf8(const char* name) {
  try {
    return openName(name, true);
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return nullptr;
  }
}

OCD_API long long OCD_CALL ocd_size(ocd_file* handle) {
  OpenData* f = openData(handle);
  if (f == nullptr) return -1;
  clearError();
  return static_cast<long long>(f->stream->size());
}

OCD_API size_t OCD_CALL ocd_read(ocd_file* handle, void* dest, size_t size) {
  OpenData* f = openData(handle);
  if (f == nullptr) return 0;
  if (dest == nullptr) {
    setError(OCD_E_ARGUMENT);
    return 0;
  }
  try {
    const size_t got = f->stream->read(dest, size);
    setStreamError(*f->stream);
    return got;
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return 0;
  }
}

OCD_API int OCD_CALL ocd_seek(ocd_file* handle, long long offset, int whence) {
  OpenData* f = openData(handle);
  if (f == nullptr) return -1;
  long long base = 0;
  switch (whence) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = static_cast<long long>(f->stream->position());
      break;
    case SEEK_END:
      base = static_cast<long long>(f->stream->size());
      break;
    default:
      setError(OCD_E_ARGUMENT);
      return -1;
  }
  // Both lie within the file's size, far below the limits of long long,
  // except for the offset itself.
  if ((offset < 0 && -(offset + 1) >= base) ||
      (offset > 0 && offset > static_cast<long long>(f->stream->size()) - base)) {
    setError(OCD_E_POSITION);
    return -1;
  }
  try {
    if (!f->stream->seek(static_cast<uint64_t>(base + offset))) {
      setStreamError(*f->stream);
      return -1;
    }
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return -1;
  }
  clearError();
  return 0;
}

OCD_API long long OCD_CALL ocd_tell(ocd_file* handle) {
  OpenData* f = openData(handle);
  if (f == nullptr) return -1;
  clearError();
  return static_cast<long long>(f->stream->position());
}

OCD_API void OCD_CALL ocd_close(ocd_file* handle) {
  if (handle == nullptr) {
    clearError();
    return;
  }
  OpenData* f = handles().remove(reinterpret_cast<uintptr_t>(handle));
  if (f == nullptr) {
    setError(OCD_E_HANDLE);
    return;
  }
  delete f;
  clearError();
}

OCD_API int OCD_CALL ocd_origin(ocd_file* handle, const char** path, const char** entry, int* compressed) {
  OpenData* f = openData(handle);
  if (f == nullptr) return -1;
  if (path != nullptr) *path = f->found.path.c_str();
  if (entry != nullptr) *entry = f->found.inArchive ? f->found.entryName.c_str() : nullptr;
  if (compressed != nullptr) *compressed = f->found.compressed ? 1 : 0;
  clearError();
  return f->found.inArchive ? OCD_FROM_ARCHIVE : OCD_FROM_LOOSE_FILE;
}

OCD_API const char* OCD_CALL ocd_last_error(void) { return lastError().text; }

OCD_API const char* OCD_CALL ocd_last_error_utf8(void) {
  LastError& error = lastError();
  try {
    const std::string utf8 = ocdata::utf8From932(error.text);
    // Cut at a whole character should it not fit (it always does: see
    // LastError).
    size_t kept = std::min(utf8.size(), sizeof error.utf8 - 1);
    while (kept > 0 && kept < utf8.size() && (static_cast<unsigned char>(utf8[kept]) & 0xC0) == 0x80) --kept;
    memcpy(error.utf8, utf8.data(), kept);
    error.utf8[kept] = '\0';
  } catch (...) {
    error.utf8[0] = '\0';
  }
  return error.utf8;
}

OCD_API int OCD_CALL ocd_last_error_code(void) { return lastError().code; }

OCD_API int OCD_CALL ocd_set_language(int language) { return ocdata::setLanguage(language); }

// Any nonzero value is stored as 1. The exchange swaps and returns the old choice in one step, so
// two threads setting it cannot both get the same stale value.
OCD_API int OCD_CALL ocd_set_dialog(int allow) { return dialogAllowed.exchange(allow != 0 ? 1 : 0); }

OCD_API int OCD_CALL ocd_set_confine(int confine) { return confined.exchange(confine != 0 ? 1 : 0); }

OCD_API long long OCD_CALL ocd_set_seek_memory(long long bytes) {
  return static_cast<long long>(setSeekPointBudget(bytes < 0 ? 0 : static_cast<uint64_t>(bytes)));
}

OCD_API void OCD_CALL ocd_unmount(void) {
  ocdata::dropView();
  clearError();
}

OCD_API int OCD_CALL ocd_exists(const char* name) { return exists(name, false); }

OCD_API int OCD_CALL ocd_exists_utf8(const char* name) { return exists(name, true); }

OCD_API int OCD_CALL ocd_stat(const char* name, ocd_stat_info* info) {
  try {
    return statName(name, false, info);
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return -1;
  }
}

OCD_API int OCD_CALL ocd_stat_utf8(const char* name, ocd_stat_info* info) {
  try {
    return statName(name, true, info);
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return -1;
  }
}

OCD_API void* OCD_CALL ocd_read_whole(const char* name, size_t* length) {
  try {
    return readWhole(name, false, length);
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return nullptr;
  }
}

OCD_API void* OCD_CALL ocd_read_whole_utf8(const char* name, size_t* length) {
  try {
    return readWhole(name, true, length);
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return nullptr;
  }
}

OCD_API void OCD_CALL ocd_free(void* memory) { free(memory); }

OCD_API long long OCD_CALL ocd_list_names(const char* prefix, ocd_name_callback callback, void* user) {
  try {
    return listNames(prefix, callback, user);
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return -1;
  }
}

OCD_API long long OCD_CALL ocd_list_folder(const char* folder, ocd_folder_callback callback, void* user) {
  try {
    return listFolder(folder, false, callback, user);
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return -1;
  }
}

OCD_API long long OCD_CALL ocd_list_folder_utf8(const char* folder, ocd_folder_callback callback,
                                                void* user) {
  try {
    return listFolder(folder, true, callback, user);
  } catch (...) {
    setError(OCD_E_NO_MEMORY);
    return -1;
  }
}

}  // extern "C"
