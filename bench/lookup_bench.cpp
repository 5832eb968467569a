// The archive lookup: findInArchives over a directory of 8 archives, the
// wanted entry the last one of the last archive, so that every index is read
// whole.
//
// Lower bound, on the same files: read each archive's header and stored
// index with fread, inflate a compressed index with zlib's one-call
// uncompress into a buffer made beforehand, and scan the names with memcmp.
// It neither lists the directory nor orders the archives, folds no case and
// keeps no record of an entry: it is what no lookup can do without.
//
//   lookup/vV                8 x 10,000 entries, version V
//   lookup_scaling/vV/N      8 x N entries, N from 1,000 to 100,000 (the plot)
//   lookup_memory/vV         one lookup with its memory counted: peak bytes
//                            held at once (operator new and page blocks)
//                            beside the largest index size
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_tracker.h"
#include "bench/bench_support.h"
#include "file/oc_file.h"
#include "file/pak_format.h"
#include "file/pak_lookup.h"

namespace {

constexpr uint32_t kArchives = 8;

struct ArchiveOnDisk {
  std::string path;
  uint32_t readBytes = 0;     // header and stored index: what a lookup must read
  uint32_t headerBytes = 0;
  uint32_t indexSize = 0;     // the index once inflated (the stored one for v0)
  uint32_t entryCount = 0;
};

struct LookupFixture {
  explicit LookupFixture(const std::string& label) : dir(label) {}
  bench::ScratchDir dir;
  uint32_t version = 0;
  std::vector<ArchiveOnDisk> archives;
  std::string request;           // the last entry of the last archive
  std::vector<unsigned char> fileBuffer;   // the bound's buffers, made once
  std::vector<unsigned char> indexBuffer;
};

std::string entryName(uint32_t archive, uint32_t entry) {
  char name[64];
  std::snprintf(name, sizeof name, "Data\\Map%02u\\Tile%06u.bin", archive, entry);
  return name;
}

std::shared_ptr<LookupFixture> makeFixture(uint32_t version, uint32_t entries) {
  auto fixture = std::make_shared<LookupFixture>("lookup-v" + std::to_string(version) + "-" +
                                                 std::to_string(entries));
  fixture->version = version;
  size_t largestFile = 0;
  size_t largestIndex = 0;
  pak_writer::Settings settings;
  settings.version = version;
  settings.compression = pak_writer::Compression::Never;
  for (uint32_t a = 0; a < kArchives; ++a) {
    std::vector<pak_writer::Entry> contents;
    contents.reserve(entries);
    for (uint32_t e = 0; e < entries; ++e) contents.push_back({entryName(a, e), "0123456789abcdef", {}});
    const std::string bytes = bench::buildArchive(contents, settings);
    ArchiveOnDisk onDisk;
    onDisk.path = fixture->dir.file("pack" + std::to_string(a) + ".pak");
    bench::writeFile(onDisk.path, bytes);
    pak::HeaderFields header;
    const uint32_t headerBytes =
        pak::decodeHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), header);
    onDisk.headerBytes = headerBytes;
    onDisk.entryCount = header.entryCount;
    uint32_t plainIndex = 0;
    for (const pak_writer::Entry& entry : contents) {
      plainIndex += pak::entrySize(version, static_cast<uint32_t>(entry.name.size()));
    }
    onDisk.indexSize = pak::hasPackedIndex(version) ? header.indexSize : plainIndex;
    onDisk.readBytes = headerBytes + (pak::hasPackedIndex(version) ? header.packedIndexSize : plainIndex);
    largestFile = std::max<size_t>(largestFile, onDisk.readBytes);
    largestIndex = std::max<size_t>(largestIndex, onDisk.indexSize);
    fixture->archives.push_back(onDisk);
  }
  fixture->request = entryName(kArchives - 1, entries - 1);
  fixture->fileBuffer.resize(largestFile);
  fixture->indexBuffer.resize(largestIndex);
  return fixture;
}

void lookUp(const LookupFixture& fixture) {
  OCFile file;
  bench::check(findInArchives(file, fixture.dir.path().c_str(), fixture.request.c_str()) == 1,
               "the lookup did not find " + fixture.request);
  bench::check(file.entry->size == 16 && std::strcmp(file.name.text(), fixture.request.c_str()) == 0,
               "the lookup opened the wrong entry");
}

uint32_t u32At(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void lowerBound(LookupFixture& fixture) {
  const size_t requestLength = fixture.request.size();
  const uint32_t fields = pak::entrySize(fixture.version, 0) - 4;
  int found = 0;
  for (const ArchiveOnDisk& archive : fixture.archives) {
    FILE* in = std::fopen(archive.path.c_str(), "rb");
    bench::check(in != nullptr, "cannot open " + archive.path);
    const size_t got = std::fread(fixture.fileBuffer.data(), 1, archive.readBytes, in);
    std::fclose(in);
    bench::check(got == archive.readBytes, "short read of " + archive.path);

    const unsigned char* index = fixture.fileBuffer.data() + archive.headerBytes;
    if (pak::hasPackedIndex(fixture.version)) {
      uLongf inflated = archive.indexSize;
      bench::check(uncompress(fixture.indexBuffer.data(), &inflated, index,
                              archive.readBytes - archive.headerBytes) == Z_OK,
                   "uncompress failed");
      index = fixture.indexBuffer.data();
    }
    const unsigned char* end = index + archive.indexSize;
    const unsigned char* p = index;
    for (uint32_t i = 0; i < archive.entryCount && p + 4 <= end; ++i) {
      const uint32_t n = u32At(p);
      if (n >= requestLength && std::memcmp(p + 4, fixture.request.data(), requestLength) == 0) {
        found = 1;
        break;
      }
      p += 4 + n + fields;
    }
    if (found) break;
  }
  bench::check(found == 1, "the lower bound did not find the entry");
}

void registerLookup(const std::string& name, uint32_t version, uint32_t entries,
                    bench::PairedOptions options) {
  bench::registerPaired(
      name,
      [version, entries] {
        std::shared_ptr<LookupFixture> fixture = makeFixture(version, entries);
        return bench::Pair{[fixture] { lookUp(*fixture); }, [fixture] { lowerBound(*fixture); }};
      },
      options);
}

void registerMemory(uint32_t version, uint32_t entries) {
  std::shared_ptr<LookupFixture> fixture;
  auto run = [version, entries, fixture](benchmark::State& state) mutable {
    if (!fixture) fixture = makeFixture(version, entries);
    bench::AllocationPeak peak;
    for (auto _ : state) {
      bench::startTracking();
      lookUp(*fixture);
      peak = bench::stopTracking();
    }
    uint32_t largestIndex = 0;
    for (const ArchiveOnDisk& archive : fixture->archives) {
      largestIndex = std::max(largestIndex, archive.indexSize);
    }
    // The v0 index is never held whole: only the page blocks of packed
    // indexes count against the index size.
    const uint32_t indexHeld = pak::hasPackedIndex(version) ? largestIndex : 0;
    state.counters["peak_bytes"] = static_cast<double>(peak.peakBytes);
    state.counters["page_bytes"] = static_cast<double>(peak.pageBytes);
    state.counters["index_bytes"] = indexHeld;
    state.counters["over_index"] = static_cast<double>(peak.peakBytes) - indexHeld;
    state.counters["allocations"] = static_cast<double>(peak.allocations);
    fixture.reset();
  };
  benchmark::RegisterBenchmark(("lookup_memory/v" + std::to_string(version)).c_str(), run)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::initialize(&argc, argv)) return 1;
  const uint32_t entries = bench::smoke() ? 20 : 10000;
  for (uint32_t version = 0; version <= 2; ++version) {
    registerLookup("lookup/v" + std::to_string(version), version, entries, bench::PairedOptions());
  }
  const std::vector<uint32_t> sizes =
      bench::smoke() ? std::vector<uint32_t>{20}
                     : std::vector<uint32_t>{1000, 2000, 5000, 10000, 20000, 50000, 100000};
  for (uint32_t version = 0; version <= 2; ++version) {
    for (uint32_t size : sizes) {
      bench::PairedOptions options;
      options.repetitions = 5;
      options.minTime = 0.2;
      registerLookup("lookup_scaling/v" + std::to_string(version) + "/" + std::to_string(size), version,
                     size, options);
    }
  }
  for (uint32_t version = 0; version <= 2; ++version) registerMemory(version, entries);
  return bench::runAll();
}
