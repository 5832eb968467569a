#include "tools/pak/extract_writing.h"

#include <atomic>
#include <functional>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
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

// A large entry's contents made on a thread of their own, read and
// inflated ahead, while the caller's thread writes the pieces made before:
// the inflating and the writing overlap. At most kAhead pieces wait
// between the two threads, each in a slot of its own.
//
// Slots move free -> filled (by the maker) -> handed out (by next(), until
// the next call) -> free. The maker stops at the end of the contents, at a
// fault (contents.problem()), or when the object goes.
class PiecesAhead : public pak_host::PieceSource {
 public:
  static constexpr size_t kAhead = 4;

  PiecesAhead(EntryContents& contents, std::atomic<uint64_t>& done) : contents_(contents), done_(done) {
    for (size_t i = 0; i < kAhead; ++i) {
      slots_.emplace_back(new unsigned char[EntryContents::kPieceSize]);
      free_.push_back(i);
    }
    maker_ = std::thread([this] { make(); });
  }
  ~PiecesAhead() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    maker_.join();
  }

  bool next(const unsigned char*& data, size_t& size) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (handedOut_ != kNone) {
      free_.push_back(handedOut_);
      handedOut_ = kNone;
      changed_.notify_all();
    }
    changed_.wait(lock, [this] { return !filled_.empty() || finished_; });
    if (failure_) std::rethrow_exception(failure_);
    if (filled_.empty()) return false;
    handedOut_ = filled_.front();
    filled_.pop_front();
    data = slots_[handedOut_].get();
    size = sizes_[handedOut_];
    done_ += size;
    return true;
  }
  bool failed() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_ && !contents_.problem().empty();
  }

 private:
  static constexpr size_t kNone = ~size_t{0};

  void make() {
    try {
      for (;;) {
        size_t slot = 0;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock, [this] { return stop_ || !free_.empty(); });
          if (stop_) break;
          slot = free_.front();
          free_.pop_front();
        }
        const unsigned char* data = nullptr;
        size_t size = 0;
        if (!contents_.next(data, size)) break;
        std::memcpy(slots_[slot].get(), data, size);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          sizes_[slot] = size;
          filled_.push_back(slot);
        }
        changed_.notify_all();
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      failure_ = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
  }

  EntryContents& contents_;
  std::atomic<uint64_t>& done_;
  std::vector<std::unique_ptr<unsigned char[]>> slots_;
  size_t sizes_[kAhead] = {};
  std::deque<size_t> free_;
  std::deque<size_t> filled_;
  size_t handedOut_ = kNone;
  bool finished_ = false;
  bool stop_ = false;
  std::exception_ptr failure_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread maker_;
};

// Entries at least this large are made ahead of their writing (when there
// are threads to spare): below it the overlap would not pay for the thread.
constexpr uint64_t kMadeAheadFrom = uint64_t{8} << 20;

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
    std::unique_ptr<pak_host::PieceSource> pieces;
    if (threads > 1 && target.entry->fields.size >= kMadeAheadFrom) {
      pieces.reset(new PiecesAhead(contents, done));
    } else {
      pieces.reset(new ContentsPieces(contents, done));
    }
    if (!pak_host::writeBelow(directory, target.components, *pieces, outcome.error)) {
      pieces.reset();  // the maker thread has stopped: the problem is final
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
