#include "tools/pak/extract_writing.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "tools/pak/entry_contents.h"
#include "tools/pak/entry_workers.h"
#include "tools/pak/host.h"
#include "tools/pak/progress.h"

namespace pak_tool {

namespace {

// An entry's contents as writeBelow takes them, counting the bytes for the
// progress line.
class ContentsPieces : public pak_host::PieceSource {
 public:
  ContentsPieces(EntryContents& contents, std::atomic<uint64_t>& done) : contents_(contents), done_(done) {}
  bool next(const unsigned char*& data, size_t& size) override {
    if (!contents_.next(data, size)) return false;
    done_ += size;
    return true;
  }
  bool failed() const override { return !contents_.problem().empty(); }

 private:
  EntryContents& contents_;
  std::atomic<uint64_t>& done_;
};

struct Outcome {
  std::string problem;  // the entry's data is at fault
  std::string error;    // the file could not be written
};

}  // namespace

bool writeTargets(const std::string& archive, const std::vector<ExtractTarget>& targets,
                  const std::string& directory, unsigned threads, const Console& console) {
  threads = threadsFor(threads);
  uint64_t total = 0;
  for (const ExtractTarget& t : targets) total += t.entry->fields.size;
  std::vector<std::unique_ptr<pak_host::InputFile>> files(threads);
  std::vector<Outcome> outcomes(targets.size());
  std::atomic<uint64_t> done{0};
  uint64_t shown = 0;
  bool ok = true;
  Progress progress(console.err, console.progress, "extracting", total);

  auto work = [&](size_t index, unsigned worker) {
    Outcome& outcome = outcomes[index];
    std::unique_ptr<pak_host::InputFile>& file = files[worker];
    if (!file) {
      file.reset(new pak_host::InputFile);
      std::string error;
      if (!file->open(archive, error)) {
        file.reset();
        outcome.error = error;
        return;
      }
    }
    const ExtractTarget& target = targets[index];
    EntryContents contents(*file, *target.entry);
    ContentsPieces pieces(contents, done);
    if (!pak_host::writeBelow(directory, target.components, pieces, outcome.error)) {
      outcome.problem = contents.problem();
    }
  };
  auto report = [&](size_t index) {
    const Outcome& outcome = outcomes[index];
    const IndexEntry& entry = *targets[index].entry;
    if (!outcome.problem.empty()) {
      console.err << "pak extract: entry " << entry.number << " \"" << pak_host::forTerminal(entry.name)
                  << "\": " << outcome.problem << "; not written\n";
      ok = false;
    } else if (!outcome.error.empty()) {
      console.err << "pak extract: " << outcome.error << '\n';
      ok = false;
    }
    progress.setCurrent(pak_host::forTerminal(entry.name));
  };
  std::function<void()> tick;
  if (console.progress) {
    tick = [&] {
      const uint64_t now = done;
      progress.advance(now - shown);
      shown = now;
    };
  }
  runInOrder(targets.size(), threads, work, report, tick);
  return ok;
}

}  // namespace pak_tool
