// Shared pieces of the benchmark programs: a scratch directory, generated
// data, and the paired timing that puts every measurement beside its lower
// bound.
//
// Paired timing. A benchmark registered with registerPaired() runs the code
// under test and its lower bound alternately, once each per iteration (the
// order swapped every iteration, so that neither always runs on the caches
// the other left), and reports
//   time       the code under test, per iteration (manual time)
//   bound      the lower bound, seconds per iteration
//   ratio      time / bound over the iterations of one repetition
//   wall_ratio the same ratio of wall-clock times, when the sides are timed
//              by processor time
// The sides of an in-process benchmark are timed by the processor time the
// process spends (user and system, so reads from the page cache count):
// on a machine shared with other work, the wall clock also counts the time
// the process waits for a processor, which has nothing to do with the code.
// Benchmarks of whole processes (start-up) use the wall clock.
// With repetitions, Google Benchmark adds the median of each across the
// repetitions; the report (make_report.py) takes those medians.
//
// Every program takes, besides Google Benchmark's own flags:
//   --smoke    a tiny size and one iteration of each benchmark, to prove that
//              the program still builds and runs (timing means nothing then)
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file/pak_writer.h"

namespace bench {

// True when the program was started with --smoke.
bool smoke();

// Takes --smoke out of argv, then initialises Google Benchmark with the rest.
// Returns false when Google Benchmark did not accept the arguments.
bool initialize(int* argc, char** argv);

// Runs the registered benchmarks; the program's exit code.
int runAll();

// A fresh directory under $TMPDIR (or /tmp), removed with its contents when
// the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& label);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Text-like bytes: words of a fixed made-up vocabulary in a skewed
// distribution, with spaces, punctuation, line breaks and a share of code
// page 932 words. zlib's default level packs it about 4:1. The same seed
// gives the same text.
std::string textLike(size_t size, uint32_t seed = 1);

// A zlib stream of `data` at zlib's default level.
std::string deflateStream(const std::string& data);

// Where an entry's stored bytes lie in an archive built by buildArchive.
struct EntryPlace {
  uint32_t position = 0;  // from the start of the archive file
  uint32_t storedSize = 0;
};

// The bytes of an archive of `entries` (in this order) from the pak tool's
// writer, and where each entry's stored bytes lie.
std::string buildArchive(const std::vector<pak_writer::Entry>& entries, const pak_writer::Settings& settings,
                         std::vector<EntryPlace>* places = nullptr);

// Fails the benchmark run (exits non-zero) with `what` when `ok` is false.
// The benchmarks check what the code under test delivered, so that a fast
// wrong answer can never pass for a result.
void check(bool ok, const std::string& what);

using Clock = std::chrono::steady_clock;
// Seconds of processor time the process has used so far.
double processorSeconds();
using Work = std::function<void()>;

enum class Timing { kProcessorTime, kWallClock };

struct PairedOptions {
  Timing timing = Timing::kProcessorTime;
  int repetitions = 10;
  double minTime = 0.5;  // seconds of the code under test per repetition
};

// The two sides of a paired benchmark. Both usually hold a shared fixture
// (data on disk or in memory) that lives as long as they do.
struct Pair {
  Work measured;
  Work bound;
};

// Registers `name`: the code under test beside its lower bound, as described
// above. `make` runs once, when the benchmark first runs (so that a filtered
// run builds only the data it needs), outside the timing; the pair it gives
// lives until runAll() ends.
void registerPaired(const std::string& name, std::function<Pair()> make,
                    PairedOptions options = PairedOptions());

}  // namespace bench
