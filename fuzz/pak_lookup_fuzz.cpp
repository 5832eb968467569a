// Fuzz target for the archive lookup: the input is the whole of one archive
// file. It is the one archive of a folder of the in-memory file system (no
// file is written per input; the lookup's every call to the system goes
// through that file system as it goes through the real one), a few names
// are looked up in it with findInArchives, and each entry found is read
// whole.
//
// The lookup may throw what it is documented to throw (the inflate error,
// the no-memory status, an allocation failure); anything else, a crash, a
// read outside a buffer, a leak or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>


#include "error/oc_error_exception.h"
#include "file/file_settings.h"
#include "file/memory_block.h"
#include "file/oc_file.h"
#include "file/pak_lookup.h"
#include "platform/memory_file_system.h"
#include "platform/platform.h"

namespace {

// The folder the archive lies in.
constexpr char kFolder[] = "C:\\fuzz";
constexpr char kArchive[] = "C:\\fuzz\\input.pak";

// In place for the whole run; never destroyed (the process ends with it).
platform::MemoryFileSystem& files() {
  static platform::MemoryFileSystem* made = new platform::MemoryFileSystem;
  return *made;
}

// Names that hit entries of the seed archives, a prefix, the empty name
// (the first entry) and one of double-byte characters.
const char* const kNames[] = {
    "script\\product.ini",
    "data\\",
    "",
    "\x82\x81\x82\x82.txt",
    "\x95\x5c\\README.TXT",
};

// An open that fails inside the lookup must not wait for a person.
int answerIgnore(platform::WindowHandle, const char*, const char*, unsigned) {
  return platform::kIdIgnore;
}


// Reads the entry found from its first byte to its end: into a text as the
// launcher does, or, for an entry that claims more than a few megabytes
// (up to 2 GiB are legal), through read() in chunks, which passes over the
// same bytes without holding a second copy of them.
void readEntryWhole(OCFile& file) {
  constexpr int32_t kLargestText = 8 * 1024 * 1024;
  const int32_t size = file.size();
  if (size <= kLargestText) {
    OCString text;
    text.readWhole(file);
    return;
  }
  static unsigned char chunk[64 * 1024];
  int64_t left = size;
  while (left > 0) {
    const uint32_t got = file.read(chunk, left < static_cast<int64_t>(sizeof chunk)
                                              ? static_cast<uint32_t>(left)
                                              : static_cast<uint32_t>(sizeof chunk));
    if (got == 0) break;
    left -= got;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::setMessageBoxHandler(&answerIgnore);
  fileSettings::silentReadFailures = 1;
  files().recordCalls(false);
  files().addFolder(kFolder);
  platform::replaceFileSystem(&files());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  files().addFile(kArchive, std::string(reinterpret_cast<const char*>(data), size));

  for (const char* name : kNames) {
    OCFile file;
    try {
      if (findInArchives(file, kFolder, name)) {
        // As open() leaves a file it found in an archive.
        file.position = 0;
        readEntryWhole(file);
      }
    } catch (const OCErrorException&) {
    } catch (OCStatusCode) {
    } catch (const std::bad_alloc&) {
    }
  }
  return 0;
}
