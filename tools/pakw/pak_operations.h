// What pakw asks of the pak tool's code: list, extract, verify, pack,
// check and patch. The one place where the window meets the library (tools/pak/):
// its operations report through events (operation_events.h), which this
// adapter turns into progress for the window, a cancel request it polls,
// and sentences rendered from pak's catalogue in pakw's language.
//
// Host paths and every message are UTF-8 (the pak tool's host text); entry
// names are the archive's own bytes, code page 932, for the window to
// convert. Each call runs to its end on the calling thread (pakw calls them
// from its worker thread) and throws nothing but std::bad_alloc.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/pak/messages/language.h"
#include "tools/pak/ops/operation_events.h"

namespace pak_tool {
struct CreateOptions;
}

namespace pakw {

struct ArchiveEntry {
  std::string name;  // stored name, code page 932, `\` between components
  uint64_t size = 0;
  uint64_t storedSize = 0;
  bool compressed = false;
  // Why its data cannot be read (the reader's sentence: it lies past the
  // end of a cut archive, say); empty when it can.
  std::string damage;
  uint32_t number = 0;  // its place in the index
};

struct Listing {
  bool opened = false;  // false: the archive or its index could not be read
  bool knownVersion = false;  // false: the file does not begin as an archive does
  uint32_t version = 0;
  std::vector<ArchiveEntry> entries;  // in index order; those read before a fault
  std::vector<std::string> problems;  // one sentence each (the reader's, in the language asked for)
  size_t damaged = 0;                 // entries with a damage
};

// Reads the header and the index of the archive at `path`.
// The same, with the problems in `language`.
Listing listArchive(const std::string& path, pak_tool::Language language);

// What an operation said: its reports (problems, warnings, information) as
// sentences in the language asked for, one each, in the order met, and the
// results it gives as text (the files written, check's rows).
struct Report {
  bool ok = false;
  std::vector<std::string> messages;
  std::vector<std::string> results;  // one line each
  bool succeeded() const { return ok; }
  // The messages, a blank line, the results.
  std::string text() const;
};

// How a long operation talks back while it runs; every member may be left
// empty. Called on the thread running the operation.
struct Watch {
  // Bytes of the work done so far, of the bytes of it all.
  std::function<void(uint64_t done, uint64_t total)> progress;
  // The file or entry being worked on.
  std::function<void(const std::string& name)> working;
  // Set from any thread; the operation stops at its next piece of data.
  const pak_tool::CancelFlag* cancel = nullptr;
  // For tests of cancelling: each progress step waits this long, so that
  // a small folder lasts long enough to be cancelled half-way.
  unsigned stepDelayMs = 0;
  // Extract's question about the files already where entries go (their
  // paths, shown); empty: they are replaced, as pak extract replaces them.
  std::function<pak_tool::ExistingFiles(const std::vector<std::string>& paths)> existing;
  // A pack's files add up to `total` bytes, told before any is read.
  std::function<void(uint64_t total)> packTotal;
};


struct ExtractReport {
  Report report;
  bool cancelled = false;
  size_t written = 0;  // files written
  size_t kept = 0;     // files that were there, left as they were
  size_t failed = 0;   // entries whose data turned out bad, or whose file could not be written
};

// Extracts into `directory` the entries `chosen` (as listed: by number
// and stored name; empty: every entry) with pak extract's planning:
// nothing is written when any chosen entry is refused, and the refusals
// are the report. The results list the files written.
ExtractReport extractArchive(const std::string& path, const std::string& directory,
                             const std::vector<ArchiveEntry>& chosen, pak_tool::Language language,
                             const Watch& watch = {});

struct VerifyReport {
  Report report;
  bool cancelled = false;
  size_t entries = 0;
  size_t problems = 0;
  size_t warnings = 0;
  // Stored plainly and not empty: the format keeps no check value for
  // them, so verify could not check them. `plainNote`: pak verify's
  // sentence about them (empty when there are none or the index failed).
  size_t plainEntries = 0;
  std::string plainNote;
};

// pak verify.
VerifyReport verifyArchive(const std::string& path, pak_tool::Language language, const Watch& watch = {});

// pak check: the folder as the launcher sees it, its rows as pak check
// shows them.
Report checkFolder(const std::string& folder, pak_tool::Language language);

// pak check's findings as rows for the window's own lists, every word
// from pak's catalogue in the language asked for.
struct CheckView {
  Report report;       // ok: nothing wrong; the messages: why the folder could not be read, the notes
  bool opened = false;  // false: the folder could not be read; only the report says why
  bool cancelled = false;  // the check was cancelled (not opened, nothing found)
  std::string product;  // the product's verdict, a sentence; empty: not decided
  std::string summary;  // the counts, as pak check's last line
  std::string archivesHeading;
  std::string namesHeading;  // over names served and entries not, with the problems
  struct Archive {
    std::string name;   // host file name, shown
    std::string facts;  // "(version 2, 37 entries)"
    bool damaged = false;
  };
  std::vector<Archive> archives;  // in the order the launcher tries them
  struct Row {
    std::string name;  // stored name (code page 932); empty for a problem of no one name
    std::string from;  // where the launcher serves it from, or the archive of an entry not served
    std::string note;  // why not served, which entry serves it, or the problem
    bool problem = false;
  };
  std::vector<Row> rows;  // the problems first, then the entries not served, then the names served
};

CheckView viewFolder(const std::string& folder, pak_tool::Language language, const Watch& watch = {});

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

// Packs everything below `folder` into `output` as `pak create OUTPUT -C
// FOLDER .` does, replacing a file there once the new one is complete.
// Progress counts the bytes of the files read (which run ahead of those
// written by at most the blocks being compressed). Cancelled, the output
// is left as it was (a file there is kept, no new one appears).
PackResult packFolder(const std::string& folder, const std::string& output, const PackSettings& settings,
                      pak_tool::Language language, const Watch& watch = {});

// The archive a folder is packed into: FOLDER.pak beside it. Empty for the
// root of a drive or a share, which has no place beside it (and packing a
// whole drive is never what a drop of its icon meant).
std::string archiveBesideFolder(const std::string& folder);

// ---- A patch for a game folder (pak patch) --------------------------------------

enum class PatchWhy { New, Changed, Carried };

// One file the patch packs, and why.
struct PatchFile {
  std::string name;  // stored name, code page 932
  PatchWhy why = PatchWhy::New;
  // Carried because the archive the patch replaces serves it and nothing
  // else would serve it alike; otherwise, for a carried file, `longer` is
  // the patch's longer name (stored) that would be served for it instead.
  bool servedByReplaced = false;
  std::string longer;
};

// pak patch's plan, before anything is written.
struct PatchProposal {
  // ok: planned. messages: pak's notes and refusals, in the language asked.
  Report report;
  bool nothingDiffers = false;  // then nothing is to be written
  std::string output;           // the patch's host path, in the game folder
  std::string patchName;        // its file name, shown
  std::string replaced;         // the folder's archive it replaces, shown; empty: none
  std::string sortsAheadOf;     // the archive it sorts ahead of, shown; empty: none
  std::vector<PatchFile> files;  // in the order they are packed
  size_t newFiles = 0;
  size_t changed = 0;
  size_t carried = 0;
  size_t unchanged = 0;     // the new data's files left out, the folder serves them already
  size_t notInNewData = 0;  // names the folder serves that the new data lacks
  // pak create's options for exactly these files; null when nothing is to
  // be written.
  std::shared_ptr<const pak_tool::CreateOptions> write;
};

// The patch file name tried first; when it would sort after an archive it
// must come before, pak's own proposal is taken instead.
constexpr const char kPatchName[] = "patch.pak";

// Plans the patch for `gameFolder` from the folder `newData` (everything
// below it, as `pak patch OUT --changed-from GAMEDIR -C NEWDATA .` takes
// it, with pak patch's defaults for the format).
PatchProposal proposePatch(const std::string& gameFolder, const std::string& newData, pak_tool::Language language);

// Writes the patch planned, as pak create writes it: replaced once the new
// one is complete, left as it was when cancelled or failed. The report
// says why it failed.
PackResult writePatch(const PatchProposal& proposal, pak_tool::Language language, const Watch& watch = {});

}  // namespace pakw
