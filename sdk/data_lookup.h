// The launcher's lookup of a name, stopping where the data is known:
// which loose file or which archive entry serves it, without reading or
// inflating the data. For an archive entry the archive's stream, which the
// lookup opened to read its index, is handed over too, so that it is not
// opened twice. Runs one lookup at a time for the whole process
// (the file layer's settings are process-wide, and the lookup changes
// them for its run).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace ocdata {

struct StreamCloser {
  void operator()(FILE* stream) const { fclose(stream); }
};

struct FoundData {
  bool inArchive = false;
  std::string path;       // the loose file's path or the archive's
  std::string entryName;  // as stored in the archive; empty for a loose file
  uint64_t start = 0;     // byte of the archive where the data begins
  uint64_t size = 0;      // content bytes (for a loose file: unknown, 0)
  bool compressed = false;
  uint32_t packedSize = 0;
  // The archive open for reading (an archive entry only), positioned
  // anywhere; the stream's buffer may hold bytes already read.
  std::unique_ptr<FILE, StreamCloser> archive;
};

// Looks `name` up as OCFile::open(name, 0) does for the launcher: the
// loose file when the name exists, else the archives of the current
// directory. When `allowDialog`, a miss shows the file layer's dialog and
// Retry looks again. True with `found`; false with `why` (English).
// Never throws.
bool lookUp(const char* name, bool allowDialog, FoundData& found, std::string& why);

// Every archive entry name of the current directory's archives that begins
// with `prefix`, in lookup order, each name once (a later one equal to an
// earlier without regard to case is passed over). `visit` returns false to
// stop. The count given; -1 with `why` when an archive's index cannot be
// read. Never throws.
long long listNames(const char* prefix, const std::function<bool(const char*)>& visit,
                    std::string& why);

}  // namespace ocdata
