// pak create: packs files and directory trees into a new archive.
//
// The run has two stages. Collecting walks the PATHs, turns every file's
// path into its stored name and checks the names; any problem ends the run
// there, before anything is written. Writing packs the files in the tool's
// order (entry_names.h) into a temporary file beside OUT, with the data
// area spooled into a second temporary file until the index is known, and
// renames the first over OUT once it is complete. Both temporary files go
// on every way out.
#include <algorithm>
#include <cstdio>
#include <map>
#include <new>
#include <optional>

#include "tools/pak/commands.h"
#include "tools/pak/entry_names.h"
#include "tools/pak/host.h"
#include "tools/pak/progress.h"

namespace pak_tool {

namespace {

struct Input {
  std::string source;  // host path of the file
  std::string name;    // stored name
};

class Collector {
 public:
  Collector(const Console& console, std::optional<std::string> outputIdentity)
      : console_(console), outputIdentity_(std::move(outputIdentity)) {}

  // Adds the file or tree at `source`, whose stored name components so far
  // are `prefix`.
  void add(const std::string& source, const std::vector<std::string>& prefix, bool named) {
    const pak_host::NodeKind kind = pak_host::nodeKind(source);
    switch (kind) {
      case pak_host::NodeKind::File:
        addFile(source, prefix);
        return;
      case pak_host::NodeKind::Directory:
        walk(source, prefix);
        return;
      case pak_host::NodeKind::LinkedDirectory:
        // A PATH the user names is entered; a link met inside a tree is
        // not, so that a link cannot make the walk go round for ever.
        if (named) {
          walk(source, prefix);
        } else {
          console_.err << "pak create: " << source << ": a link to a directory, not followed\n";
        }
        return;
      case pak_host::NodeKind::Missing:
        fail(source + ": no such file or directory");
        return;
      case pak_host::NodeKind::Other:
        if (named) {
          fail(source + ": not a file or directory");
        } else {
          console_.err << "pak create: " << source << ": not a file or directory, left out\n";
        }
        return;
    }
  }

  std::vector<Input>& inputs() { return inputs_; }
  bool failed() const { return failed_; }
  void fail(const std::string& message) {
    console_.err << "pak create: " << message << '\n';
    failed_ = true;
  }

 private:
  void walk(const std::string& directory, const std::vector<std::string>& prefix) {
    std::vector<std::string> names;
    std::string error;
    if (!pak_host::listDirectory(directory, names, error)) {
      fail(error);
      return;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::vector<std::string> path = prefix;
      path.push_back(name);
      add(pak_host::joinPath(directory, name), path, false);
    }
  }

  void addFile(const std::string& source, const std::vector<std::string>& components) {
    if (outputIdentity_ && pak_host::fileIdentity(source) == outputIdentity_) {
      console_.err << "pak create: " << source << ": the archive being written, left out\n";
      return;
    }
    std::string name;
    for (const std::string& component : components) {
      std::string stored;
      std::string why;
      if (!pak_host::storedFromHost(component, stored, why)) {
        fail(source + ": the name " + why);
        return;
      }
      if (!name.empty()) name += '\\';
      name += stored;
    }
    if (const std::optional<std::string> reason = unsafeNameReason(name)) {
      fail(source + ": cannot be an entry name: " + *reason);
      return;
    }
    inputs_.push_back({source, name});
  }

  const Console& console_;
  std::optional<std::string> outputIdentity_;
  std::vector<Input> inputs_;
  bool failed_ = false;
};

// Puts the inputs in the tool's order, drops a file named twice and
// refuses names that the lookup could not tell apart.
bool orderInputs(std::vector<Input>& inputs, Collector& collector) {
  std::stable_sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) {
    return lookupOrderLess(a.name, b.name);
  });
  std::vector<Input> kept;
  for (Input& input : inputs) {
    if (!kept.empty() && kept.back().name == input.name) {
      if (kept.back().source == input.source) continue;  // the same file named twice
      collector.fail(kept.back().source + " and " + input.source + " would have the same name " +
                     pak_host::forTerminal(input.name));
      continue;
    }
    if (!kept.empty() && sameForLookup(kept.back().name, input.name)) {
      collector.fail(kept.back().source + " and " + input.source +
                     ": the names differ only in case, and the launcher could open only the first");
      continue;
    }
    kept.push_back(std::move(input));
  }
  inputs.swap(kept);
  return !collector.failed();
}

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
    console.err << "pak create: " << error << '\n';
    return kExitFailure;
  }
  pak_writer::Settings settings;
  settings.version = options.version;
  settings.compression = options.compression;
  settings.level = options.level;
  FileSpool spool(spoolFile.stream(), spoolFile.path());
  pak_writer::ArchiveWriter writer(settings, spool);

  {
    Progress progress(console.err, console.progress, "packing", inputs.size());
    std::string data;
    for (const Input& input : inputs) {
      if (!pak_host::readFile(input.source, data, error)) {
        console.err << "pak create: " << error << '\n';
        return kExitFailure;
      }
      writer.add(input.name, data);
      progress.advance();
    }
  }
  FileSink sink(output.stream(), output.path());
  writer.finish(sink);
  const long size = ftell(output.stream());
  if (!output.commit(error)) {
    console.err << "pak create: " << error << '\n';
    return kExitFailure;
  }
  console.out << options.output << ": " << inputs.size() << (inputs.size() == 1 ? " entry, " : " entries, ") << size
              << " bytes, version " << options.version << '\n';
  return kExitSuccess;
}

}  // namespace

int runCreate(const CreateOptions& options, const Console& console) {
  if (options.version == pak::kVersionPlainIndex &&
      options.compression == pak_writer::Compression::Always) {
    console.err << "pak create: version 0 stores every entry plainly: --compress always needs "
                   "--format 1 or 2\n";
    return kExitUsage;
  }
  std::vector<std::vector<std::string>> paths;
  for (const std::string& path : options.paths) {
    std::vector<std::string> components;
    std::string why;
    if (!pak_host::relativeComponents(path, components, why)) {
      console.err << "pak create: " << path << " " << why
                  << ": a PATH is relative (to -C DIR), and names the entries below it\n";
      return kExitUsage;
    }
    paths.push_back(components);
  }

  Collector collector(console, pak_host::fileIdentity(options.output));
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string source = options.directory;
    for (const std::string& component : paths[i]) source = pak_host::joinPath(source, component);
    if (source.empty()) source = ".";
    collector.add(source, paths[i], true);
  }
  std::vector<Input>& inputs = collector.inputs();
  if (!orderInputs(inputs, collector)) {
    console.err << "pak create: nothing written\n";
    return kExitFailure;
  }
  if (inputs.empty()) {
    console.err << "pak create: no files to pack; nothing written\n";
    return kExitFailure;
  }

  try {
    return writeArchive(options, inputs, console);
  } catch (const pak_writer::WriteError& e) {
    console.err << "pak create: " << e.what() << "; nothing written\n";
  } catch (const std::bad_alloc&) {
    console.err << "pak create: out of memory; nothing written\n";
  }
  return kExitFailure;
}

}  // namespace pak_tool
