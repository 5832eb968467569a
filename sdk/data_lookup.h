// The launcher's lookup of a name, stopping where the data is known:
// which loose file or which archive entry serves it, without reading or
// inflating the data. Archive entries come from the working folder's
// mounted view (mounted_view.h), read once and read again only when the
// folder or one of its archives changed; loose files are asked of the
// system on every lookup, as the launcher does. Lookups on many threads
// run at once; only the reading of a new view runs alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "file/entry_stream.h"
#include "sdk/mounted_view.h"

namespace ocdata {

// Why a lookup failed: an OCD_E_ code of ocdata.h and what it concerns (a
// path, or empty).
struct Failure {
  int code = 0;
  std::string detail;
};

struct FoundData {
  bool inArchive = false;
  std::string path;       // the loose file's path or the archive's
  std::string entryName;  // as stored in the archive; empty for a loose file
  uint64_t start = 0;     // byte of the archive where the data begins
  uint64_t size = 0;      // content bytes (a loose file: unknown here, 0)
  bool compressed = false;
  uint32_t packedSize = 0;
  // An archive entry: the archive, held open (the view that holds it may
  // be replaced by a newer one while the entry is read).
  std::shared_ptr<EntrySource> source;
  // A compressed entry's seek points (null for none).
  std::shared_ptr<SeekPoints> points;
};

// Looks `name` up as OCFile::open(name, 0) does for the launcher: the
// loose file when the name exists (a folder of that name is an
// OCD_E_IS_FOLDER failure: the launcher's open fails on it), else the
// archives of the working folder. When `allowDialog`, a miss shows the
// file layer's dialog (no lock is held while it is up) and Retry looks
// again. Never throws.
bool lookUp(const char* name, bool allowDialog, FoundData& found, Failure& why);

// The working folder's view as it is now: read again when it changed.
// Null with `why` when no view can be had (memory, or the folder itself).
std::shared_ptr<const MountedView> currentView(Failure& why);

// Drops the view (ocd_unmount).
void dropView();

// How many views this process has read (for tests and benchmarks).
uint64_t viewReadings();

}  // namespace ocdata
