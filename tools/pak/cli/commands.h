// The pak tool's commands on the command line. Each takes its options as
// parsed from the command line (cli.h), runs its operation (create_archive.h,
// list_archive.h, extract_archive.h, verify_archive.h, check_folder.h,
// diff_sides.h, patch_operation.h: events and results, no console), renders
// it in the console's language (messages.h) and returns the exit code:
//   0  success;
//   1  a bad archive, a failed check, or an operation that failed (input
//      that cannot be packed, a file that cannot be written);
//   2  bad usage.
// Results go to `out` (a listing, what find opens, the summary of a
// create or a verify); every diagnostic goes to `err`, one line each,
// beginning with "pak: ". Progress goes to `err` only when
// Console::progress is set (the run's stderr is a terminal) and a run
// lasts long. Names from archives and from the file system reach either
// stream through pak_host::forTerminal or hostForTerminal.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "file/pak_writer.h"
#include "tools/pak/messages/language.h"
#include "tools/pak/ops/create_archive.h"
#include "tools/pak/ops/extract_archive.h"

namespace pak_tool {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// How much a run says besides its results and errors (-q, -v).
enum class Verbosity {
  Quiet,    // -q: errors only; no summary, no warnings, no progress
  Normal,   // summaries and warnings
  Verbose,  // -v: also each file as it is packed or written, and what is left out
};

struct Console {
  std::ostream& out;
  std::ostream& err;
  bool progress = false;
  Verbosity verbosity = Verbosity::Normal;
  std::istream* in = nullptr;  // where "-T -" reads; null: std::cin
  Language language = Language::English;  // of every message (messages.h)
  bool quiet() const { return verbosity == Verbosity::Quiet; }
  bool verbose() const { return verbosity == Verbosity::Verbose; }
};
int runCreate(const CreateOptions& options, const Console& console);

int runList(const std::string& archive, bool json, const Console& console);
int runExtract(const ExtractOptions& options, const Console& console);

// `strict`: a warning fails the check as a problem does. `threads` (-j):
// entries checked at once; 0: one per core.
int runVerify(const std::string& archive, const Console& console, bool strict = false, unsigned threads = 0);

int runFind(const std::string& directory, const std::string& name, const Console& console);

}  // namespace pak_tool
