// What pakw asks of the pak tool's code: list, extract, verify, pack and
// check. The one place where the window meets the library (tools/pak/), so
// that when the commands report events instead of text only this file and
// its .cpp change.
//
// Host paths and every message are UTF-8 (the pak tool's host text); entry
// names are the archive's own bytes, code page 932, for the window to
// convert. Each call runs to its end on the calling thread (pakw calls them
// from its worker thread) and throws nothing but std::bad_alloc.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pakw {

struct ArchiveEntry {
  std::string name;  // stored name, code page 932, `\` between components
  uint64_t size = 0;
  uint64_t storedSize = 0;
  bool compressed = false;
};

struct Listing {
  bool opened = false;  // false: the archive or its index could not be read
  uint32_t version = 0;
  uint64_t fileSize = 0;
  std::vector<ArchiveEntry> entries;  // in index order; those read before a fault
  std::vector<std::string> problems;  // one sentence each
};

// Reads the header and the index of the archive at `path`.
Listing listArchive(const std::string& path);

// What a command printed: its results (`out`) and its diagnostics (`err`,
// one "pak: " line each), and its exit code (0 success, 1 failure).
struct Report {
  int exitCode = 1;
  std::string out;
  std::string err;
  bool succeeded() const { return exitCode == 0; }
};

// Extracts into `directory` the entries `names` (stored names, as listed;
// empty: every entry) with pak extract's planning: nothing is written when
// any chosen entry is refused, and the refusals are the report. `out`
// lists the files written, one a line.
Report extractArchive(const std::string& path, const std::string& directory, const std::vector<std::string>& names);

// pak verify.
Report verifyArchive(const std::string& path);

// pak check: the folder as the launcher sees it.
Report checkFolder(const std::string& folder);

enum class Compression { Auto, Always, Never };

struct PackSettings {
  uint32_t version = 2;
  Compression compression = Compression::Auto;
  int level = 6;
};

// pak create's own defaults.
PackSettings defaultPackSettings();
// Whether pak create takes the combination (version 0 stores plainly, so it
// cannot compress always); levels run 0-9 and versions 0-2.
bool packSettingsValid(const PackSettings& settings);

struct PackResult {
  Report report;
  bool cancelled = false;  // the run stopped at the cancel request; nothing was written
  uint64_t entries = 0;
  uint64_t contentBytes = 0;  // the files packed
  uint64_t archiveBytes = 0;
  double seconds = 0;
};

// Called on the calling thread, from time to time, with the bytes of the
// files read so far and the bytes of them all.
using PackProgress = std::function<void(uint64_t done, uint64_t total)>;

// Packs everything below `folder` into `output` as `pak create OUTPUT -C
// FOLDER .` does, replacing a file there once the new one is complete.
// `cancel` set stops the run; the output is then left as it was (a file
// there is kept, no new one appears).
PackResult packFolder(const std::string& folder, const std::string& output, const PackSettings& settings,
                      const PackProgress& progress, const std::atomic<bool>& cancel);

// The archive a folder is packed into: FOLDER.pak beside it. Empty for the
// root of a drive or a share, which has no place beside it (and packing a
// whole drive is never what a drop of its icon meant).
std::string archiveBesideFolder(const std::string& folder);

}  // namespace pakw
