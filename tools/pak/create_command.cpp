// pak create: packs files and directory trees into a new archive.
//
// The run has two stages. Collecting (create_inputs.h) walks the PATHs,
// turns every file's path into its stored name, checks the names and that
// every file can be read and is small enough; any problem ends the run
// there, before anything is written, and so does an OUT that cannot be
// written (a directory, a missing folder) or entries that would pass the
// format's 2 GiB. Writing streams the files in the tool's order
// (entry_names.h) through the format's writer (file/pak_writer.h), on -j
// threads, into one temporary file beside OUT, renamed over OUT once it is
// complete: the disk needs no more room than the finished archive. The
// temporary file goes on every way out, a failure thrown from anywhere
// inside included, and every failure ends with a "pak:" message and exit
// code 1.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "tools/pak/commands.h"
#include "tools/pak/create_inputs.h"
#include "tools/pak/entry_workers.h"
#include "tools/pak/host.h"
#include "tools/pak/progress.h"

namespace pak_tool {

namespace {

// A file's contents, front to back, exactly the size it had when it was
// collected.
class FileReader : public pak_writer::EntryReader {
 public:
  explicit FileReader(const Input& input) : input_(input) {
    std::string error;
    if (!file_.open(input.source, error)) throw pak_writer::WriteError(error);
  }
  void read(void* dest, size_t size) override {
    size_t got = 0;
    std::string error;
    if (!file_.read(dest, size, got, error)) throw pak_writer::WriteError(error);
    if (got < size) changed("shorter");
  }
  void finish() override {
    char extra;
    size_t got = 0;
    std::string error;
    if (!file_.read(&extra, 1, got, error)) throw pak_writer::WriteError(error);
    if (got > 0) changed("larger");
  }

 private:
  void changed(const char* how) {
    throw pak_writer::WriteError(pak_host::hostForTerminal(input_.source) + ": changed while being packed: " +
                                 how + " than the " + std::to_string(input_.size) + " bytes it had");
  }
  const Input& input_;
  pak_host::SequentialReader file_;
};

class FileSources : public pak_writer::EntrySources {
 public:
  explicit FileSources(const std::vector<Input>& inputs) : inputs_(inputs) {}
  std::unique_ptr<pak_writer::EntryReader> open(size_t index) override {
    return std::unique_ptr<pak_writer::EntryReader>(new FileReader(inputs_[index]));
  }

 private:
  const std::vector<Input>& inputs_;
};

// The temporary file, written front to back and, at the end, again at its
// start. Failures name OUT, the file the user knows.
class FileSink : public pak_writer::ArchiveSink {
 public:
  FileSink(FILE* stream, std::string shownPath) : stream_(stream), shownPath_(std::move(shownPath)) {}
  void writeAt(uint64_t position, const void* data, size_t size) override {
    if (position != position_ && !pak_host::seekStream(stream_, position)) fail();
    position_ = position;
    if (size > 0 && fwrite(data, 1, size, stream_) != size) fail();
    position_ += size;
  }
  void truncate(uint64_t size) override {
    if (!pak_host::truncateStream(stream_, size)) fail();
  }

 private:
  [[noreturn]] void fail() {
    throw pak_writer::WriteError(pak_host::hostForTerminal(shownPath_) + ": cannot be written: " +
                                 std::strerror(errno));
  }
  FILE* stream_;
  std::string shownPath_;
  uint64_t position_ = 0;
};

class ProgressObserver : public pak_writer::WriteObserver {
 public:
  ProgressObserver(Progress& progress, const std::vector<Input>& inputs) : progress_(progress), inputs_(inputs) {}
  void entryStarted(size_t index) override { progress_.setCurrent(pak_host::hostForTerminal(inputs_[index].source)); }
  void contentsRead(uint64_t bytes) override { progress_.advance(bytes); }
  void finishing() override { progress_.setStage("writing the index"); }

 private:
  Progress& progress_;
  const std::vector<Input>& inputs_;
};

constexpr size_t kStreamBuffer = size_t{256} << 10;

int writeArchive(const CreateOptions& options, const std::vector<Input>& inputs,
                 const Console& console) {
  pak_writer::Settings settings;
  settings.version = options.version;
  settings.compression = options.compression;
  settings.level = options.level;
  settings.threads = threadsFor(options.threads);
  settings.blockHook = options.blockHook;
  std::vector<pak_writer::PlannedEntry> planned;
  planned.reserve(inputs.size());
  uint64_t total = 0;
  for (const Input& input : inputs) {
    planned.push_back({input.name, input.size, {}});
    total += input.size;
  }
  // Refuses what cannot be written before the temporary file exists.
  pak_writer::ArchiveWriter writer(settings, std::move(planned));

  // The stream's buffer, larger than the C library's own so that the many
  // small entries of a tree go out in few writes; it outlives the stream.
  std::unique_ptr<char[]> streamBuffer(new char[kStreamBuffer]);
  pak_host::TempFile output;
  std::string error;
  if (!output.create(options.output, error)) {
    console.err << "pak: " << error << "; nothing written\n";
    return kExitFailure;
  }
  setvbuf(output.stream(), streamBuffer.get(), _IOFBF, kStreamBuffer);
  {
    Progress progress(console.err, console.progress && !console.quiet(), "packing", total);
    ProgressObserver observer(progress, inputs);
    FileSources sources(inputs);
    FileSink sink(output.stream(), options.output);
    writer.write(sources, sink, &observer);
    progress.setStage("writing to the disk");
    if (!output.commit(error)) {
      console.err << "pak: " << error << "; nothing written\n";
      return kExitFailure;
    }
  }
  if (console.quiet()) return kExitSuccess;
  console.out << pak_host::hostForTerminal(options.output) << ": " << inputs.size()
              << (inputs.size() == 1 ? " entry, " : " entries, ") << writer.archiveSize() << " bytes, version "
              << options.version << '\n';
  return kExitSuccess;
}

}  // namespace

int runCreate(const CreateOptions& options, const Console& console) {
  if (options.version == pak::kVersionPlainIndex &&
      options.compression == pak_writer::Compression::Always) {
    console.err << "pak: version 0 stores every entry plainly: --compress always needs "
                   "--format 1 or 2\n";
    return kExitUsage;
  }
  std::vector<Input> inputs;
  bool usage = false;
  if (!collectInputs(options, console, inputs, usage)) {
    if (usage) return kExitUsage;
    console.err << "pak: nothing written\n";
    return kExitFailure;
  }
  if (inputs.empty()) {
    console.err << "pak: no files to pack; nothing written\n";
    return kExitFailure;
  }

  try {
    return writeArchive(options, inputs, console);
  } catch (const pak_writer::WriteError& e) {
    // A limit or a failure of one entry names its file.
    console.err << "pak: " << (e.entry ? pak_host::hostForTerminal(inputs[*e.entry].source) + ": " : std::string())
                << e.what() << "; nothing written\n";
  } catch (const std::bad_alloc&) {
    console.err << "pak: out of memory; nothing written\n";
  } catch (const std::exception& e) {
    console.err << "pak: " << e.what() << "; nothing written\n";
  } catch (...) {
    console.err << "pak: unexpected failure; nothing written\n";
  }
  return kExitFailure;
}

}  // namespace pak_tool
