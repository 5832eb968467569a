#include "tools/pak/ops/create_archive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "tools/pak/host/host.h"
#include "tools/pak/ops/create_inputs.h"
#include "tools/pak/ops/create_reuse.h"
#include "tools/pak/ops/entry_workers.h"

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
    if (got < size) changed("create.file_shrank");
  }
  void finish() override {
    char extra;
    size_t got = 0;
    std::string error;
    if (!file_.read(&extra, 1, got, error)) throw pak_writer::WriteError(error);
    if (got > 0) changed("create.file_grew");
  }

 private:
  void changed(const char* key) {
    throw ReportedError({key, {pak_host::hostForTerminal(input_.source), std::to_string(input_.size)}});
  }
  const Input& input_;
  pak_host::SequentialReader file_;
};

// A large file's contents by position, its blocks read on the compressing
// threads through one handle, opened by the first read (on one of them),
// exactly the size it had when it was collected.
class FileBlocks : public pak_writer::EntryBlockReader {
 public:
  explicit FileBlocks(const Input& input) : input_(input) {}
  void readAt(uint64_t position, void* dest, size_t size) override {
    openOnce();
    size_t got = 0;
    std::string error;
    if (!file_.readAt(position, dest, size, got, error)) throw pak_writer::WriteError(error);
    if (got < size) changed("create.file_shrank");
  }
  void finish() override {
    char extra;
    size_t got = 0;
    std::string error;
    if (!file_.readAt(input_.size, &extra, 1, got, error)) throw pak_writer::WriteError(error);
    if (got > 0) changed("create.file_grew");
  }

 private:
  // Every read after a failed open fails as it did.
  void openOnce() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!opened_) {
      opened_ = true;
      if (!file_.open(input_.source, error_) && error_.empty()) error_ = input_.source;
      if (error_.empty()) return;
    }
    if (!error_.empty()) throw pak_writer::WriteError(error_);
  }
  void changed(const char* key) {
    throw ReportedError({key, {pak_host::hostForTerminal(input_.source), std::to_string(input_.size)}});
  }
  const Input& input_;
  std::mutex mutex_;
  bool opened_ = false;
  std::string error_;  // why it could not be opened
  pak_host::SequentialReader file_;
};

// Handles of the old archive, one per reader at a time: readers on
// several compressing threads must not share one (a Windows handle reads
// at the position it was moved to).
class ArchiveHandles {
 public:
  explicit ArchiveHandles(ReusePlan& reuse) : path_(reuse.path) {
    if (reuse.archive) idle_.push_back(std::move(reuse.archive));
  }
  std::unique_ptr<pak_host::InputFile> take(const std::string& shownPath) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        std::unique_ptr<pak_host::InputFile> file = std::move(idle_.back());
        idle_.pop_back();
        return file;
      }
    }
    std::unique_ptr<pak_host::InputFile> file(new pak_host::InputFile);
    std::string error;
    if (!file->open(path_, error)) throw ReportedError({"create.old_archive_changed", {shownPath}});
    return file;
  }
  void give(std::unique_ptr<pak_host::InputFile> file) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(file));
  }
  // Closes every handle (before the new archive replaces the old one).
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.clear();
  }

 private:
  std::string path_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<pak_host::InputFile>> idle_;
};

// The stored stream of an old entry, front to back, from the old archive.
class StoredReader : public pak_writer::EntryReader {
 public:
  StoredReader(ArchiveHandles& handles, const StoredStream& entry, const std::string& shownPath)
      : handles_(handles), archive_(handles.take(shownPath)), entry_(entry), shownPath_(shownPath) {}
  ~StoredReader() override { handles_.give(std::move(archive_)); }
  void read(void* dest, size_t size) override {
    if (size > entry_.size - at_ || !archive_->readAt(entry_.position + at_, dest, size)) {
      throw ReportedError({"create.old_archive_changed", {shownPath_}});
    }
    at_ += size;
  }

 private:
  ArchiveHandles& handles_;
  std::unique_ptr<pak_host::InputFile> archive_;
  const StoredStream& entry_;
  std::string shownPath_;
  uint64_t at_ = 0;
};

class FileSources : public pak_writer::EntrySources {
 public:
  FileSources(const std::vector<Input>& inputs, ReusePlan& reuse, const std::string& output)
      : inputs_(inputs), reuse_(reuse), handles_(reuse), output_(pak_host::hostForTerminal(output)) {}
  std::unique_ptr<pak_writer::EntryReader> open(size_t index) override {
    return std::unique_ptr<pak_writer::EntryReader>(new FileReader(inputs_[index]));
  }
  std::shared_ptr<pak_writer::EntryBlockReader> openBlocks(size_t index) override {
    return std::make_shared<FileBlocks>(inputs_[index]);
  }
  std::unique_ptr<pak_writer::EntryReader> openStored(size_t index) override {
    return std::unique_ptr<pak_writer::EntryReader>(new StoredReader(handles_, *reuse_.entries[index], output_));
  }
  void closeArchive() { handles_.close(); }
  ArchiveHandles& handles() { return handles_; }

 private:
  const std::vector<Input>& inputs_;
  const ReusePlan& reuse_;
  ArchiveHandles handles_;
  std::string output_;
};

// The temporary file, written front to back and, at the end, again at its
// start. Failures name OUT, the file the user knows.
//
// Streams reused from the old archive are copied from it by the system
// (InputFile::copyTo), never read here: each copy is held back while the
// next one continues it in both files, so that a run of unchanged entries,
// which lie one after the other in the old archive as in the new one,
// goes over in one call (or a few, of kMostHeld). A held copy is made
// before anything else is written, cut or at the end.
class FileSink : public pak_writer::ArchiveSink {
 public:
  // `old`: the old archive, when entries are copied from it.
  FileSink(FILE* stream, std::string shownPath, std::unique_ptr<pak_host::InputFile> old)
      : stream_(stream), shownPath_(std::move(shownPath)), old_(std::move(old)) {}
  void writeAt(uint64_t position, const void* data, size_t size) override {
    copyHeld();
    if (position != position_ && !pak_host::seekStream(stream_, position)) fail();
    position_ = position;
    if (size > 0 && fwrite(data, 1, size, stream_) != size) fail();
    position_ += size;
  }
  void truncate(uint64_t size) override {
    copyHeld();
    if (!pak_host::truncateStream(stream_, size)) fail();
  }
  bool copiesStored() const override { return old_ != nullptr; }
  void copyStored(uint64_t from, uint64_t position, uint64_t size) override {
    if (held_.size > 0 && held_.from + held_.size == from && held_.position + held_.size == position) {
      held_.size += size;
    } else {
      copyHeld();
      held_ = {from, position, size};
    }
    // Between the writer's checks for a cancel request, at most this much
    // is copied.
    if (held_.size >= kMostHeld) copyHeld();
  }
  // Makes the held copy and lets the old archive go.
  std::unique_ptr<pak_host::InputFile> finish() {
    copyHeld();
    return std::move(old_);
  }

 private:
  static constexpr uint64_t kMostHeld = uint64_t{64} << 20;
  struct Copy {
    uint64_t from = 0;
    uint64_t position = 0;
    uint64_t size = 0;
  };
  void copyHeld() {
    if (held_.size == 0) return;
    const Copy copy = held_;
    held_ = Copy();
    if (!old_->copyTo(copy.from, copy.size, stream_, copy.position)) fail();
    position_ = copy.position + copy.size;
  }
  [[noreturn]] void fail() {
    throw ReportedError({"create.cannot_write", {pak_host::hostForTerminal(shownPath_), pak_host::systemErrorText(errno)}});
  }
  FILE* stream_;
  std::string shownPath_;
  uint64_t position_ = 0;
  std::unique_ptr<pak_host::InputFile> old_;
  Copy held_;
};

// The writer's progress as events, and the point where a cancel request
// stops it: the writer calls on the caller's thread between blocks, and
// stops its threads before the exception leaves it.
class EventObserver : public pak_writer::WriteObserver {
 public:
  // `done`: the bytes counted before the writer starts (entries reused).
  EventObserver(OperationEvents& events, const std::vector<Input>& inputs, uint64_t total, uint64_t done)
      : events_(events), inputs_(inputs), total_(total), done_(done) {}
  void entryStarted(size_t index) override {
    stopIfCancelled(events_);
    events_.working(pak_host::hostForTerminal(inputs_[index].source));
  }
  void contentsRead(uint64_t bytes) override {
    stopIfCancelled(events_);
    done_ += bytes;
    events_.progress(done_, total_);
  }
  void finishing() override {
    stopIfCancelled(events_);
    events_.stageStarted(Stage::WritingIndex, total_);
  }

 private:
  OperationEvents& events_;
  const std::vector<Input>& inputs_;
  uint64_t total_;
  uint64_t done_;
};

constexpr size_t kStreamBuffer = size_t{256} << 10;

void writeArchive(const CreateOptions& options, const std::vector<Input>& inputs, OperationEvents& events,
                  CreateResult& result) {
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
  // Refuses what cannot be written before the temporary file exists (made
  // once: a copy of every name would count towards the memory bound).
  pak_writer::ArchiveWriter writer(settings, std::move(planned));

  // The stream's buffer, larger than the C library's own so that the many
  // small entries of a tree go out in few writes; it outlives the stream.
  std::unique_ptr<char[]> streamBuffer(new char[kStreamBuffer]);
  pak_host::TempFile output;
  std::string error;
  if (!output.create(options.output, error)) {
    events.report(Severity::Problem, {"create.failed", {error}});
    return;
  }
  setvbuf(output.stream(), streamBuffer.get(), _IOFBF, kStreamBuffer);
  events.stageStarted(Stage::Packing, total);
  ReusePlan reuse;
  if (options.reuse) {
    reuse = planReuse(options.output, inputs, settings, options.trustTimes, settings.threads, events, total);
  }
  for (size_t i = 0; i < reuse.entries.size(); ++i) {
    if (reuse.entries[i]) writer.copyStreamFrom(i, reuse.entries[i]->size, reuse.entries[i]->position);
  }
  EventObserver observer(events, inputs, total, reuse.contents);
  FileSources sources(inputs, reuse, options.output);
  const std::string shownOutput = pak_host::hostForTerminal(options.output);
  FileSink sink(output.stream(), options.output,
                reuse.count > 0 ? sources.handles().take(shownOutput) : std::unique_ptr<pak_host::InputFile>());
  writer.write(sources, sink, &observer);
  if (std::unique_ptr<pak_host::InputFile> old = sink.finish()) sources.handles().give(std::move(old));
  sources.closeArchive();
  stopIfCancelled(events);
  events.stageStarted(Stage::WritingToDisk, total);
  if (!output.commit(error)) {
    events.progressEnded();
    events.report(Severity::Problem, {"create.failed", {error}});
    return;
  }
  events.progressEnded();
  result.outcome = Outcome::Done;
  result.entries = inputs.size();
  result.archiveSize = writer.archiveSize();
  result.reused = reuse.count;
  result.reusedBytes = reuse.contents;
  if (reuse.count > 0) {
    events.report(Severity::Info, {reuse.count == 1 ? "create.reused_one" : "create.reused",
                                   {std::to_string(reuse.count), std::to_string(inputs.size()),
                                    std::to_string(reuse.contents)}});
  }
}

}  // namespace

Message writerErrorMessage(const pak_writer::WriteError& error) {
  using pak_writer::WriteFailure;
  switch (error.kind) {
    case WriteFailure::Other: break;
    case WriteFailure::ZlibCannotStart: return {"writer.zlib_cannot_start"};
    case WriteFailure::ZlibCannotCompress: return {"writer.zlib_cannot_compress"};
    case WriteFailure::IndexDoesNotFit: return {"writer.index_does_not_fit"};
    case WriteFailure::ReadPastEntry: return {"writer.read_past_entry"};
    case WriteFailure::NoStoredStream: return {"writer.no_stored_stream"};
    case WriteFailure::UnknownVersion: return {"writer.unknown_version", {error.value}};
    case WriteFailure::BadLevel: return {"writer.bad_level", {error.value}};
    case WriteFailure::Version0CannotCompress: return {"writer.version_0_cannot_compress"};
    case WriteFailure::IndexTooLarge: return {"writer.index_too_large"};
    case WriteFailure::EntryTooLarge: return {"writer.entry_too_large"};
    case WriteFailure::ArchiveTooLarge: return {"writer.archive_too_large"};
    case WriteFailure::EntryChanged: return {"writer.entry_changed"};
  }
  return {"common.detail", {error.what()}};
}

CreateResult createArchive(const CreateOptions& options, OperationEvents& events, std::istream* in) {
  CreateResult result;
  result.output = pak_host::hostForTerminal(options.output);
  result.version = options.version;
  if (!pak::allowsCompressedEntries(options.version) && options.compression == pak_writer::Compression::Always) {
    events.report(Severity::Problem, {"create.always_with_version_0", {}});
    result.outcome = Outcome::Usage;
    return result;
  }
  std::vector<Input> inputs;
  try {
    bool usage = false;
    if (!collectInputs(options, events, in, inputs, usage)) {
      if (usage) {
        result.outcome = Outcome::Usage;
        return result;
      }
      events.report(Severity::Problem, {"create.nothing_written", {}});
      return result;
    }
    if (inputs.empty()) {
      events.report(Severity::Problem, {"create.no_files", {}});
      return result;
    }
    writeArchive(options, inputs, events, result);
    return result;
  } catch (const Cancelled&) {
    events.progressEnded();
    result.outcome = Outcome::Cancelled;
    return result;
  } catch (const ReportedError& e) {
    // Its text says that nothing was written.
    events.progressEnded();
    events.report(Severity::Problem, e.message());
  } catch (const pak_writer::WriteError& e) {
    events.progressEnded();
    // A limit or a failure of one entry names its file.
    if (e.entry) {
      events.report(Severity::Problem, {"create.entry_failed", {pak_host::hostForTerminal(inputs[*e.entry].source)},
                                        {writerErrorMessage(e)}});
    } else {
      events.report(Severity::Problem, {"create.failed", {}, {writerErrorMessage(e)}});
    }
  } catch (const std::bad_alloc&) {
    events.progressEnded();
    events.report(Severity::Problem, {"create.out_of_memory", {}});
  } catch (const std::exception& e) {
    events.progressEnded();
    events.report(Severity::Problem, {"create.failed", {e.what()}});
  } catch (...) {
    events.progressEnded();
    events.report(Severity::Problem, {"create.unexpected_failure", {}});
  }
  result.outcome = Outcome::Failed;
  return result;
}

}  // namespace pak_tool
