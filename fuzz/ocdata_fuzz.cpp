// Fuzz target for the data SDK (sdk/include/ocdata.h): the input is the
// whole of one archive, the only file of the working folder, a folder of
// the in-memory file system (no file is written per input; the SDK's every
// call to the system goes through that file system). A few names
// are opened through ocd_open; each entry found is read in pieces, with
// seeks back and forth, and the names below a prefix are listed.
//
// Every answer is a documented one (NULL, 0, -1 and a reason): a crash, a
// read outside a buffer, a leak, a hang or a dialog is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/memory_file_system.h"
#include "platform/platform.h"
#include "sdk/include/ocdata.h"

namespace {

const char* const kNames[] = {
    "script\\product.ini",
    "data\\",
    "\x82\x81\x82\x82.txt",
    "\x95\x5c\\README.TXT",
    "s",
};

// In place for the whole run; never destroyed (the process ends with it).
platform::MemoryFileSystem& files() {
  static platform::MemoryFileSystem* made = new platform::MemoryFileSystem;
  return *made;
}

int noDialog(platform::WindowHandle, const char*, const char*, unsigned) { abort(); }

int countName(const char*, void* user) {
  ++*static_cast<long long*>(user);
  return 0;
}

int countFolderName(const char*, int, void* user) {
  ++*static_cast<long long*>(user);
  return 0;
}

// Reads the entry in pieces, seeking back to its middle once and to its
// start once: the backward seek restarts a compressed entry's inflation.
// Entries that claim more than a few megabytes are read only at their
// start: up to 2 GiB are legal and would take the fuzzer's time.
void readInPieces(ocd_file* f) {
  static unsigned char piece[4096];
  const long long size = ocd_size(f);
  long long limit = size < (8 << 20) ? size : (1 << 20);
  for (int pass = 0; pass < 3; ++pass) {
    long long read = ocd_tell(f);
    while (read < limit) {
      const size_t got = ocd_read(f, piece, sizeof piece);
      if (got == 0) break;
      read += static_cast<long long>(got);
    }
    if (pass == 0) ocd_seek(f, size / 2 < limit ? size / 2 : 0, SEEK_SET);
    if (pass == 1) ocd_seek(f, 0, SEEK_SET);
  }
  ocd_seek(f, -1, SEEK_END);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::setMessageBoxHandler(&noDialog);
  files().recordCalls(false);
  platform::replaceFileSystem(&files());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input is a new archive in the same place: the view of the last
  // one is dropped (its held archive with it) rather than left to its
  // stamps.
  ocd_unmount();
  files().addFile("input.pak", std::string(reinterpret_cast<const char*>(data), size));
  for (const char* name : kNames) {
    if (ocd_file* f = ocd_open(name)) {
      readInPieces(f);
      ocd_close(f);
      // A closed handle is refused, never read as memory.
      char byte;
      if (ocd_size(f) != -1 || ocd_read(f, &byte, 1) != 0) abort();
    }
  }
  long long names = 0;
  ocd_list_names("", countName, &names);
  ocd_list_folder("", countFolderName, &names);
  ocd_list_folder("data", countFolderName, &names);
  return 0;
}
