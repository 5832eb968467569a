// pak: packs files and directory trees into a new archive.
//
// The run has two stages. Collecting walks the PATHs, turns every file's
// path into its stored name and checks the names; any problem ends the run
// there, before anything is written. Writing packs the files in the tool's
// order (entry_names.h) into a temporary file beside OUT, with the data
// area spooled into a second temporary file until the index is known, and
// renames the first over OUT once it is complete. Both temporary files go
// on every way out. Collecting lives in create_inputs.h.
#include <algorithm>
#include <cstdio>
#include <map>
#include <new>
#include <optional>

#include "tools/pak/commands.h"
#include "tools/pak/create_inputs.h"
#include "tools/pak/host.h"
#include "tools/pak/progress.h"

namespace pak_tool {

namespace {

class FileSink : public pak_writer::ByteSink {
 public:
  FileSink(FILE* stream, std::string path) : stream_(stream), path_(std::move(path)) {}
  void write(const void* data, size_t size) override {
    if (size > 0 && fwrite(data, 1, size, stream_) != size) {
      throw pak_writer::WriteError(path_ + ": cannot be written (disk full?)");
    }
  }

 private:
  FILE* stream_;
  std::string path_;
};

// The data area, kept in a temporary file until the index is written.
class FileSpool : public pak_writer::DataSpool {
 public:
  FileSpool(FILE* stream, std::string path) : sink_(stream, path), stream_(stream), path_(std::move(path)) {}
  void write(const void* data, size_t size) override { sink_.write(data, size); }
  void copyTo(pak_writer::ByteSink& out) override {
    if (fflush(stream_) != 0 || fseek(stream_, 0, SEEK_SET) != 0) {
      throw pak_writer::WriteError(path_ + ": cannot be read back");
    }
    std::vector<char> chunk(1 << 20);
    size_t got;
    while ((got = fread(chunk.data(), 1, chunk.size(), stream_)) > 0) out.write(chunk.data(), got);
    if (ferror(stream_)) throw pak_writer::WriteError(path_ + ": cannot be read back");
  }

 private:
  FileSink sink_;
  FILE* stream_;
  std::string path_;
};

int writeArchive(const CreateOptions& options, const std::vector<Input>& inputs,
                 const Console& console) {
  pak_host::TempFile output;
  pak_host::TempFile spoolFile;
  std::string error;
  if (!output.create(options.output, error) || !spoolFile.create(options.output, error)) {
    console.err << "pak: " << error << '\n';
    return kExitFailure;
  }
  pak_writer::Settings settings;
  settings.version = options.version;
  settings.compression = options.compression;
  settings.level = options.level;
  FileSpool spool(spoolFile.stream(), pak_host::hostForTerminal(spoolFile.path()));
  pak_writer::ArchiveWriter writer(settings, spool);

  {
    Progress progress(console.err, console.progress && !console.quiet(), "packing", inputs.size());
    std::string data;
    for (const Input& input : inputs) {
      if (!pak_host::readFile(input.source, data, error)) {
        console.err << "pak: " << error << '\n';
        return kExitFailure;
      }
      writer.add(input.name, data);
      progress.advance();
    }
  }
  FileSink sink(output.stream(), pak_host::hostForTerminal(output.path()));
  writer.finish(sink);
  const long size = ftell(output.stream());
  if (!output.commit(error)) {
    console.err << "pak: " << error << '\n';
    return kExitFailure;
  }
  if (console.quiet()) return kExitSuccess;
  console.out << pak_host::hostForTerminal(options.output) << ": " << inputs.size() << (inputs.size() == 1 ? " entry, " : " entries, ") << size
              << " bytes, version " << options.version << '\n';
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
    console.err << "pak: " << e.what() << "; nothing written\n";
  } catch (const std::bad_alloc&) {
    console.err << "pak: out of memory; nothing written\n";
  }
  return kExitFailure;
}

}  // namespace pak_tool
