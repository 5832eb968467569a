/*
 * Builds the data the benchmark programs run on and times each piece of code side by side with a
 * bound. A program calls initialize() first, because registration reads the smoke flag it sets,
 * then registers its pairs and ends with runAll(). registerPaired() leaves an empty slot in a list
 * shared with runAll(); the benchmark fills the slot on its first run and runAll() empties it
 * after the last. Failures in the helpers and in the benchmarks' own checks go through check(),
 * which ends the process.
 */
#include "bench/bench_support.h"

#include <zlib.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace bench {

namespace {

bool smokeRun = false;

// Every fixture made by a paired benchmark, released by runAll().
std::vector<std::shared_ptr<std::optional<Pair>>>& fixtures() {
  // Shares ownership of each slot with the benchmark's lambda, so runAll() can destroy the pairs
  // at a known moment, whatever the lambdas' lifetime.
  static std::vector<std::shared_ptr<std::optional<Pair>>> all;
  return all;
}

// A small, fast generator (xorshift32): the same seed gives the same data on
// every run and machine.
class Random {
 public:
  // xorshift never leaves a zero state, so the added constant keeps seed 0 usable: it starts from
  // 0x9E3779B9.
  explicit Random(uint32_t seed) : x_(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return x_;
  }
  // Uniform in [0, n).
  uint32_t below(uint32_t n) { return static_cast<uint32_t>((static_cast<uint64_t>(next()) * n) >> 32); }

 private:
  uint32_t x_;
};

// Code page 932 double-byte characters for the Japanese words: hiragana
// (0x829F-0x82F1) and a row of kanji (0x88A0-0x88FC).
void appendJapaneseWord(std::string& out, Random& random, uint32_t characters) {
  // Each character adds two bytes. below() excludes its bound, so the second byte runs from 0xA0
  // to 0xFB after 0x88 and from 0x9F to 0xF0 after 0x82.
  for (uint32_t i = 0; i < characters; ++i) {
    if (random.below(3) == 0) {
      out += static_cast<char>(0x88);
      out += static_cast<char>(0xA0 + random.below(0x5C));
    } else {
      out += static_cast<char>(0x82);
      out += static_cast<char>(0x9F + random.below(0x52));
    }
  }
}

}  // namespace

bool smoke() { return smokeRun; }

bool initialize(int* argc, char** argv) {
  // Compacts argv in place, keeping the program name. kept never passes i, so no unread argument
  // is overwritten: {prog, --smoke, --x} becomes {prog, --x} with a count of 2.
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smokeRun = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  benchmark::Initialize(argc, argv);
  return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}

int runAll() {
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Resets the optional, not the shared_ptr: the pair and the data its functions own go now, even
  // while a lambda still shares the slot.
  for (auto& fixture : fixtures()) fixture->reset();
  return 0;
}

ScratchDir::ScratchDir(const std::string& label) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/oc-bench-" + label + "-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  check(mkdtemp(buffer.data()) != nullptr, "cannot make a scratch directory under " + pattern);
  path_ = buffer.data();
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::file(const std::string& name) const { return path_ + "/" + name; }

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  check(out != nullptr, "cannot write " + path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // also flushes, so it can fail when fwrite did not.
  check(std::fclose(out) == 0 && written, "cannot write " + path);
}

std::string readFile(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "rb");
  check(in != nullptr, "cannot read " + path);
  std::string bytes;
  char chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.append(chunk, got);
  std::fclose(in);
  return bytes;
}

std::string textLike(size_t size, uint32_t seed) {
  Random random(seed);
  // The vocabulary: 256 made-up words of 2 to 11 letters, a tenth of them
  // Japanese.
  constexpr uint32_t kWords = 256;
  std::vector<std::string> words(kWords);
  for (std::string& word : words) {
    if (random.below(10) == 0) {
      appendJapaneseWord(word, random, 1 + random.below(4));
    } else {
      const uint32_t letters = 2 + random.below(10);
      for (uint32_t i = 0; i < letters; ++i) word += static_cast<char>('a' + random.below(26));
    }
  }
  // A skewed choice of word: the square of a uniform value favours the
  // first words of the vocabulary, as word frequencies in text do.
  std::string out;
  // The last pass starts below size and adds at most 11 letters and 3 bytes of punctuation, so 64
  // spare bytes avoid a reallocation.
  out.reserve(size + 64);
  uint32_t inLine = 0;
  while (out.size() < size) {
    const double u = random.next() / 4294967296.0;
    // u stays below 1, so the index stays below 256. With u = 0.5 it is 0.125 * 256 = 32: half of
    // the picks fall on the first 32 words.
    out += words[static_cast<uint32_t>(u * u * u * kWords)];
    ++inLine;
    const uint32_t roll = random.below(100);
    // The limit is drawn anew after each word, so a line ends after 8 to 15 words.
    if (inLine >= 8 + random.below(8)) {
      out += roll < 50 ? ".\r\n" : "\r\n";
      inLine = 0;
    } else if (roll < 8) {
      out += ", ";
    } else {
      out += ' ';
    }
  }
  // The cut is by bytes and may split a double-byte character or a CR LF pair.
  out.resize(size);
  return out;
}

std::string deflateStream(const std::string& data) {
  // packedSize goes in as the capacity, here zlib's worst case, and comes back as the length
  // written.
  uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
  std::string packed(packedSize, '\0');
  const int result = compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                               reinterpret_cast<const Bytef*>(data.data()),
                               static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
  check(result == Z_OK, "compress2 failed");
  packed.resize(packedSize);
  return packed;
}

std::string buildArchive(const std::vector<pak_writer::Entry>& entries, const pak_writer::Settings& settings,
                         std::vector<EntryPlace>* places) {
  std::vector<pak_writer::StoredEntry> stored;
  const std::string bytes = pak_writer::build(entries, settings, &stored);
  if (places != nullptr) {
    pak::HeaderFields header;
    pak::decodeHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), header);
    places->clear();
    for (const pak_writer::StoredEntry& e : stored) {
      // The writer's offset is not yet a file position; the version and the packed index size from
      // the header are needed to turn it into one.
      places->push_back({pak::entryDataPosition(settings.version, header.packedIndexSize, e.offset), e.storedSize});
    }
  }
  return bytes;
}

void check(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "benchmark check failed: %s\n", what.c_str());
  std::exit(1);
}

double processorSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void registerPaired(const std::string& name, std::function<Pair()> make, PairedOptions options) {
  auto fixture = std::make_shared<std::optional<Pair>>();
  fixtures().push_back(fixture);
  const bool byProcessor = options.timing == Timing::kProcessorTime;
  auto run = [fixture, make, byProcessor](benchmark::State& state) {
    // Google Benchmark may call this several times, to settle the iteration count and for
    // repetitions; later calls reuse the pair.
    if (!fixture->has_value()) fixture->emplace(make());
    const Pair& pair = **fixture;
    double measuredTotal = 0;
    double boundTotal = 0;
    double measuredWall = 0;
    double boundWall = 0;
    bool measuredFirst = true;
    for (auto _ : state) {
      double measured = 0;
      double bound = 0;
      for (int side = 0; side < 2; ++side) {
        // With measuredFirst false, side 0 runs the bound and side 1 the measured code.
        const bool measuring = (side == 0) == measuredFirst;
        const double processorStart = processorSeconds();
        const auto start = Clock::now();
        if (measuring) {
          pair.measured();
        } else {
          pair.bound();
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const double seconds = byProcessor ? processorSeconds() - processorStart : wall;
        (measuring ? measured : bound) = seconds;
        (measuring ? measuredWall : boundWall) += wall;
      }
      measuredFirst = !measuredFirst;
      // Only the measured side counts towards the minimum time, so a run lasts longer than that by
      // the bound's share.
      state.SetIterationTime(measured);
      measuredTotal += measured;
      boundTotal += bound;
    }
    state.counters["bound"] = benchmark::Counter(boundTotal, benchmark::Counter::kAvgIterations);
    // A ratio of totals, not a mean of ratios: times 2 and 4 against 1 and 4 give 6 / 5 = 1.2, not
    // 1.5. A zero bound reports 0.
    state.counters["ratio"] = boundTotal > 0 ? measuredTotal / boundTotal : 0.0;
    if (byProcessor) state.counters["wall_ratio"] = boundWall > 0 ? measuredWall / boundWall : 0.0;
  };
  auto* registered = benchmark::RegisterBenchmark(name.c_str(), run);
  registered->UseManualTime()->Unit(benchmark::kMillisecond);
  if (smoke()) {
    registered->Iterations(1)->Repetitions(1);
  } else {
    registered->MinTime(options.minTime)->Repetitions(options.repetitions);
  }
}

}  // namespace bench
