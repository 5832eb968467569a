// The C entry points: argument checks, the thread's error text, and the
// guard that keeps every C++ exception on this side of the interface.
#include "sdk/include/ocdata.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "file/entry_stream.h"
#include "platform/platform.h"
#include "sdk/data_lookup.h"
#include "sdk/handle_table.h"
#include "sdk/name_text.h"

namespace {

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

// The thread's last reason, in a plain array rather than a std::string:
// the destructor of a thread_local std::string crashed now and then as a
// thread ended (mingw-w64, 32-bit, under Wine: a read of freed memory in
// ~basic_string), and an array has no destructor to run. The room holds
// every reason with the longest path the lookup searches (512 bytes).
constexpr size_t kErrorRoom = 1024;

char* lastError() {
  static thread_local char text[kErrorRoom];
  return text;
}

// Copies `why`, cut at a whole character when it does not fit.
void setError(const char* why) {
  char* text = lastError();
  size_t kept = 0;
  for (const char* p = why; *p != '\0';) {
    const char* next = platform::charNext(p);
    const size_t end = static_cast<size_t>(next - why);
    if (end >= kErrorRoom) break;
    kept = end;
    p = next;
  }
  memcpy(text, why, kept);
  text[kept] = '\0';
}

void clearError() { lastError()[0] = '\0'; }

const char kNotOpen[] = "the handle is not open: it was closed, or ocd_open did not give it";

// The open file of a handle; null, with the reason set, for a null handle,
// a closed one or a value that was never a handle.
OpenData* openData(ocd_file* f) {
  if (f == nullptr) {
    setError("the handle is null");
    return nullptr;
  }
  OpenData* data = handles().find(reinterpret_cast<uintptr_t>(f));
  if (data == nullptr) setError(kNotOpen);
  return data;
}

uint64_t streamLength(FILE* stream) {
#ifdef _WIN32
  if (_fseeki64(stream, 0, SEEK_END) != 0) return UINT64_MAX;
  const long long end = _ftelli64(stream);
#else
  if (fseeko(stream, 0, SEEK_END) != 0) return UINT64_MAX;
  const long long end = ftello(stream);
#endif
  return end < 0 ? UINT64_MAX : static_cast<uint64_t>(end);
}

ocd_file* openChecked(const char* name) {
  if (name == nullptr || *name == '\0') {
    setError("the name is null or empty");
    return nullptr;
  }
  if (!ocdata::isCodePage932Text(name)) {
    setError("the name is not code page 932 text");
    return nullptr;
  }
  for (const char* p = name; *p != '\0'; p = platform::charNext(p)) {
    if (*p == '*' || *p == '?') {
      setError("the name holds a wildcard (* or ?), which is not served");
      return nullptr;
    }
  }
  std::unique_ptr<OpenData> file(new OpenData);
  std::string why;
  if (!ocdata::lookUp(name, dialogAllowed.load() != 0, file->found, why)) {
    setError(why.c_str());
    return nullptr;
  }
  FILE* stream = file->found.archive.release();
  if (stream == nullptr) {
    stream = platform::openStream(file->found.path.c_str(), "rb");
    if (stream == nullptr) {
      setError("the loose file cannot be opened");
      return nullptr;
    }
    // EntryStream reads past the C stream's buffer: it needs none.
    setvbuf(stream, nullptr, _IONBF, 0);
    file->found.size = streamLength(stream);
    if (file->found.size == UINT64_MAX) {
      fclose(stream);
      setError("the loose file's length cannot be read");
      return nullptr;
    }
  }
  // Closed here should the handle's memory not be had.
  std::unique_ptr<FILE, ocdata::StreamCloser> owned(stream);
  file->stream.reset(new EntryStream(stream, file->found.start, file->found.size,
                                     file->found.compressed, file->found.packedSize));
  owned.release();
  const uintptr_t handle = handles().add(file.get());
  if (handle == 0) {
    setError("too many handles are open at once");
    return nullptr;
  }
  file.release();
  clearError();
  return reinterpret_cast<ocd_file*>(handle);
}

}  // namespace

extern "C" {

OCD_API ocd_file* OCD_CALL ocd_open(const char* name) {
  try {
    return openChecked(name);
  } catch (...) {
    setError("out of memory");
    return nullptr;
  }
}

OCD_API ocd_file* OCD_CALL ocd_open_utf8(const char* name) {
  try {
    if (name == nullptr || *name == '\0') return openChecked(name);
    std::string converted;
    if (!ocdata::codePage932FromUtf8(name, converted)) {
      setError("the name is not UTF-8, or has a character without a code page 932 form");
      return nullptr;
    }
    return openChecked(converted.c_str());
  } catch (...) {
    setError("out of memory");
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
    setError("the destination is null");
    return 0;
  }
  try {
    const size_t got = f->stream->read(dest, size);
    setError(f->stream->problem().c_str());
    return got;
  } catch (...) {
    setError("out of memory");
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
      setError("whence is not SEEK_SET, SEEK_CUR or SEEK_END");
      return -1;
  }
  // Both lie within the file's size, far below the limits of long long,
  // except for the offset itself.
  if ((offset < 0 && -(offset + 1) >= base) ||
      (offset > 0 && offset > static_cast<long long>(f->stream->size()) - base)) {
    setError("the position lies outside the file");
    return -1;
  }
  try {
    if (!f->stream->seek(static_cast<uint64_t>(base + offset))) {
      setError(f->stream->problem().c_str());
      return -1;
    }
  } catch (...) {
    setError("out of memory");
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
    setError(kNotOpen);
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

OCD_API const char* OCD_CALL ocd_last_error(void) { return lastError(); }

OCD_API int OCD_CALL ocd_set_dialog(int allow) { return dialogAllowed.exchange(allow != 0 ? 1 : 0); }

OCD_API long long OCD_CALL ocd_list_names(const char* prefix, ocd_name_callback callback, void* user) {
  if (callback == nullptr) {
    setError("the callback is null");
    return -1;
  }
  if (prefix != nullptr && !ocdata::isCodePage932Text(prefix)) {
    setError("the prefix is not code page 932 text");
    return -1;
  }
  std::string why;
  const long long count =
      ocdata::listNames(prefix, [&](const char* name) { return callback(name, user) == 0; }, why);
  setError(why.c_str());
  return count;
}

}  // extern "C"
