// The pak tool's commands as they are today: each prints its results and
// diagnostics as text on a Console, so pakw runs them over string streams
// and shows that text. Packing is the one that needs more than text: its
// progress and a way to stop it. Both are taken from what the library
// offers now, until its operations report events and take a cancel
// request:
//   - progress: create draws a progress line on the console's error stream
//     when Console::progress is set (every 200 ms, after the first second).
//     The stream here reads the figures back out of that line;
//   - cancel: create offers no request to stop, but an exception thrown
//     from inside its writing ends the run through its own failure path,
//     which removes the temporary file, so OUT is left as it was. The one
//     place the library calls back into us on the way is the test hook
//     CreateOptions::blockHook, called before each block is compressed;
//     it throws once cancel is set. Entries stored plainly (--compress
//     never, or data that does not compress) pass no block through it and
//     cannot be stopped, but they go at the speed of a copy. (The progress
//     stream cannot throw instead: an exception from a stream's buffer
//     either stays in the stream as badbit or, let through, leaves the
//     stream bad, and the progress line's destructor writing to it again
//     would then end the program.)
#include "tools/pakw/pak_operations.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <thread>

#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/cli/check_command.h"
#include "tools/pak/cli/commands.h"

namespace pakw {

namespace {

Report runWithConsole(const std::function<int(const pak_tool::Console&)>& command,
                      pak_tool::Verbosity verbosity = pak_tool::Verbosity::Normal) {
  std::ostringstream out;
  std::ostringstream err;
  const pak_tool::Console console{out, err, false, verbosity};
  Report report;
  try {
    report.exitCode = command(console);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    err << "pak: " << e.what() << '\n';
    report.exitCode = pak_tool::kExitFailure;
  }
  report.out = out.str();
  report.err = err.str();
  return report;
}

// A NAME of pak extract is also a shell pattern when it holds *, ? or [
// (name_patterns.h). A listed name stands for itself: each such character
// becomes a set of that one character.
std::string literalName(const std::string& stored) {
  std::string name;
  for (char c : stored) {
    if (c == '*' || c == '?' || c == '[') {
      name += '[';
      name += c;
      name += ']';
    } else {
      name += c;
    }
  }
  return name;
}

struct Cancelled : std::runtime_error {
  Cancelled() : std::runtime_error("cancelled") {}
};

// "42% 1.2 GiB of 2.9 GiB" (progress.h) as bytes. The figures are rounded
// to a tenth of their unit, which is as fine as a progress bar needs.
bool parseAmount(const std::string& text, uint64_t& bytes) {
  std::istringstream in(text);
  double value = 0;
  std::string unit;
  if (!(in >> value >> unit)) return false;
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  double scale = 1;
  for (const char* known : kUnits) {
    if (unit == known) {
      bytes = static_cast<uint64_t>(value * scale);
      return true;
    }
    scale *= 1024;
  }
  return false;
}

// The error stream of a create: diagnostics are kept; the progress line
// (drawn after '\r', never ending in a newline) is read for its figures and
// dropped.
class CreateErrorStream : public std::streambuf {
 public:
  explicit CreateErrorStream(const PackProgress& progress) : progress_(progress) {}

  std::string diagnostics() {
    settle();
    return kept_;
  }

 protected:
  int overflow(int c) override {
    if (c != traits_type::eof()) add(static_cast<char>(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) add(s[i]);
    return n;
  }
  int sync() override {
    if (inLine_) readLine();
    return 0;
  }

 private:
  void add(char c) {
    if (c == '\r') {
      settle();
      inLine_ = true;
      return;
    }
    if (inLine_) {
      line_ += c;
      if (c == '\n') {
        // Not a progress line after all: a message after the line was cleared.
        kept_ += line_.substr(line_.find_first_not_of(' '));
        line_.clear();
        inLine_ = false;
      }
    } else {
      kept_ += c;
    }
  }
  void settle() {
    if (inLine_) readLine();
    line_.clear();
    inLine_ = false;
  }
  // "pak: STAGE 42% 1.2 GiB of 2.9 GiB, ...": the stage is packing, then
  // the steps after the data (writing the index), each with the figures.
  void readLine() {
    const std::string kStart = "pak: ";
    if (line_.compare(0, kStart.size(), kStart) != 0) return;
    const size_t percent = line_.find("% ", kStart.size());
    const size_t of = line_.find(" of ", percent);
    if (percent == std::string::npos || of == std::string::npos) return;
    const size_t end = line_.find_first_of(",:", of);
    uint64_t done = 0;
    uint64_t total = 0;
    if (!parseAmount(line_.substr(percent + 2, of - percent - 2), done) ||
        !parseAmount(line_.substr(of + 4, end == std::string::npos ? std::string::npos : end - of - 4), total)) {
      return;
    }
    if (progress_) progress_(done, total);
  }

  const PackProgress& progress_;
  std::string kept_;
  std::string line_;
  bool inLine_ = false;
};

// For the tests of cancelling: PAKW_TEST_BLOCK_DELAY_MS makes each
// compressed block wait that long, so that a small folder takes long
// enough to be cancelled half-way.
unsigned testBlockDelay() {
  const char* value = std::getenv("PAKW_TEST_BLOCK_DELAY_MS");
  return value == nullptr ? 0u : static_cast<unsigned>(std::strtoul(value, nullptr, 10));
}

pak_writer::Compression libraryCompression(Compression compression) {
  switch (compression) {
    case Compression::Always:
      return pak_writer::Compression::Always;
    case Compression::Never:
      return pak_writer::Compression::Never;
    case Compression::Auto:
      break;
  }
  return pak_writer::Compression::Auto;
}

}  // namespace

Listing listArchive(const std::string& path) {
  Listing listing;
  pak_tool::ArchiveReader reader;
  listing.opened = reader.open(path, listing.problems);
  listing.version = reader.header().version;
  listing.fileSize = reader.fileSize();
  listing.entries.reserve(reader.entries().size());
  for (const pak_tool::IndexEntry& entry : reader.entries()) {
    listing.entries.push_back({entry.name, entry.fields.size, entry.storedSize, entry.compressed()});
  }
  return listing;
}

Report extractArchive(const std::string& path, const std::string& directory, const std::vector<std::string>& names) {
  pak_tool::ExtractOptions options;
  options.archive = path;
  options.directory = directory;
  for (const std::string& name : names) options.names.push_back(literalName(name));
  // Verbose: each file written is listed.
  return runWithConsole([&](const pak_tool::Console& console) { return pak_tool::runExtract(options, console); },
                        pak_tool::Verbosity::Verbose);
}

Report verifyArchive(const std::string& path) {
  return runWithConsole([&](const pak_tool::Console& console) { return pak_tool::runVerify(path, console); });
}

Report checkFolder(const std::string& folder) {
  pak_tool::CheckOptions options;
  options.folder = folder;
  return runWithConsole([&](const pak_tool::Console& console) { return pak_tool::runCheck(options, console); });
}

PackSettings defaultPackSettings() {
  const pak_tool::CreateOptions defaults;
  PackSettings settings;
  settings.version = defaults.version;
  settings.compression = defaults.compression == pak_writer::Compression::Always ? Compression::Always
                         : defaults.compression == pak_writer::Compression::Never ? Compression::Never
                                                                                   : Compression::Auto;
  settings.level = defaults.level;
  return settings;
}

bool packSettingsValid(const PackSettings& settings) {
  if (settings.version > pak::kNewestVersion || settings.level < 0 || settings.level > 9) return false;
  return !(settings.version == pak::kVersionPlainIndex && settings.compression == Compression::Always);
}

PackResult packFolder(const std::string& folder, const std::string& output, const PackSettings& settings,
                      const PackProgress& progress, const std::atomic<bool>& cancel) {
  pak_tool::CreateOptions options;
  options.output = output;
  options.version = settings.version;
  options.compression = libraryCompression(settings.compression);
  options.level = settings.level;
  options.directory = folder;
  options.paths = {"."};
  std::atomic<bool> stopped{false};
  const unsigned delay = testBlockDelay();
  options.blockHook = [&cancel, &stopped, delay](size_t, uint64_t) {
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (cancel.load()) {
      stopped.store(true);
      throw Cancelled();
    }
  };

  std::ostringstream out;
  CreateErrorStream errorBuffer(progress);
  std::ostream err(&errorBuffer);
  const pak_tool::Console console{out, err, true};

  PackResult result;
  const auto start = std::chrono::steady_clock::now();
  result.report.exitCode = pak_tool::runCreate(options, console);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.report.out = out.str();
  if (stopped.load() && !result.report.succeeded()) {
    result.cancelled = true;
    return result;
  }
  result.report.err = errorBuffer.diagnostics();
  if (!result.report.succeeded()) return result;

  // The summary, from the archive as written.
  pak_tool::ArchiveReader reader;
  std::vector<std::string> problems;
  if (reader.open(output, problems)) {
    result.entries = reader.entries().size();
    for (const pak_tool::IndexEntry& entry : reader.entries()) result.contentBytes += entry.fields.size;
    result.archiveBytes = reader.fileSize();
  }
  return result;
}

std::string archiveBesideFolder(const std::string& folder) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  std::string base = folder;
  while (!base.empty() && separator(base.back())) base.pop_back();
  // A drive ("C:", "\\?\C:") or a share ("\\server\share") has nothing
  // beside it.
  if (base.empty() || base.back() == ':') return {};
  if (base.size() > 2 && separator(base[0]) && separator(base[1])) {
    size_t separators = 0;
    for (size_t i = 2; i < base.size(); ++i) separators += separator(base[i]) ? 1 : 0;
    if (separators <= 1) return {};
  }
  return base + ".pak";
}

}  // namespace pakw
