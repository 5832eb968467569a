// Reading through the data SDK (sdk/include/ocdata.h) as an engine does:
// every name opened with ocd_open in the working folder and read with
// ocd_read, beside the plainest C code that gets the same bytes.
//
//   ocdata/stored              a 64 MiB entry stored plainly in a version-2
//                              archive, opened and read in 64 KiB requests;
//                              bound: fopen, fseek to the entry's data and
//                              fread of the same bytes in the same requests
//   ocdata/compressed          a 64 MiB compressed entry (text-like, about
//                              4:1) opened and read whole in one ocd_read;
//                              bound: zlib's one-call uncompress of the same
//                              stored bytes already in memory (the bound does
//                              not read the file; the SDK's side does)
//   ocdata/small_stored        the stored entry read front to back in
//                              requests of 16 bytes to 4 KiB (the same
//                              random sizes on both sides), as an engine
//                              reads headers; bound: fread of the same bytes
//                              in the same requests through a stream with
//                              the C library's default buffer
//   ocdata/small_compressed    for information: the compressed entry read in
//                              those requests; bound: uncompress in memory,
//                              as for ocdata/compressed
//   ocdata/open/vV             ocd_open and ocd_close of the last entry of a
//                              version-V archive of 20,000 entries; bound:
//                              the launcher's OCFile::open(name, 0) of the
//                              same name in the same folder
//
// ocd_open looks in the working folder: each side of a benchmark runs with
// the folder of its data as the current directory.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "file/oc_file.h"
#include "sdk/include/ocdata.h"

namespace {

const char kStoredName[] = "bgm\\theme01.wav";
const char kPackedName[] = "script\\scenario.txt";
constexpr uint32_t kRequest = 64 * 1024;
constexpr uint32_t kSmallestPiece = 16;
constexpr uint32_t kLargestPiece = 4096;

// Makes `directory` the current one, unless it already is (a benchmark's
// sides run many times in a row in the same folder).
void workIn(const std::string& directory) {
  static std::string current;
  if (current == directory) return;
  bench::check(chdir(directory.c_str()) == 0, "cannot enter " + directory);
  current = directory;
}

// A cheap look at what a request delivered, so that neither side can skip
// the copy: its first and last bytes.
uint32_t touch(uint32_t sum, const unsigned char* data, size_t count) {
  return sum * 31 + data[0] + (static_cast<uint32_t>(data[count - 1]) << 8);
}

// The same request sizes on every run: xorshift32 from a fixed seed, sizes
// uniform from kSmallestPiece to kLargestPiece, the last one cut to end the
// entry.
std::vector<uint32_t> pieceSizes(uint32_t total) {
  std::vector<uint32_t> sizes;
  uint32_t x = 0x2545F491u;
  for (uint32_t done = 0; done < total;) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const uint32_t size = std::min(kSmallestPiece + x % (kLargestPiece - kSmallestPiece + 1), total - done);
    sizes.push_back(size);
    done += size;
  }
  return sizes;
}

uint32_t expectedSum(const std::string& data, const std::vector<uint32_t>& pieces) {
  uint32_t sum = 0;
  size_t at = 0;
  for (uint32_t size : pieces) {
    sum = touch(sum, reinterpret_cast<const unsigned char*>(data.data()) + at, size);
    at += size;
  }
  return sum;
}

// ---------------------------------------------------------------------------
// Reads: one archive with a stored and a compressed entry, shared by the
// reading benchmarks.
// ---------------------------------------------------------------------------

struct ReadFixture {
  ReadFixture() : dir("ocdata-read") {}
  bench::ScratchDir dir;
  std::string archivePath;
  uint32_t size = 0;              // of each large entry
  std::string plain;              // the stored entry's contents
  std::string text;               // the compressed entry's contents
  std::string packed;             // its zlib stream as stored
  uint32_t storedPosition = 0;    // of the stored entry's data in the archive
  uint32_t storedSum = 0;         // of kRequest pieces of `plain`
  std::vector<uint32_t> pieces;   // the small requests
  uint32_t smallStoredSum = 0;
  uint32_t smallTextSum = 0;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kRequest);
  std::vector<unsigned char> whole;  // the size of an entry, touched once
};

std::shared_ptr<ReadFixture> readFixture() {
  static std::weak_ptr<ReadFixture> shared;
  if (std::shared_ptr<ReadFixture> existing = shared.lock()) return existing;
  auto fixture = std::make_shared<ReadFixture>();
  fixture->size = bench::smoke() ? 256 * 1024 : 64 * 1024 * 1024;
  fixture->plain = bench::textLike(fixture->size, 7);
  fixture->text = bench::textLike(fixture->size, 11);

  pak_writer::Settings settings;
  settings.threads = 4;
  std::vector<bench::EntryPlace> places;
  // A small entry first, so that the large ones begin at no multiple of any
  // block size, as in a real archive.
  const std::string archive = bench::buildArchive(
      {{"bgm\\click.wav", std::string(1001, 'c'), pak_writer::Compression::Never},
       {kStoredName, fixture->plain, pak_writer::Compression::Never},
       {kPackedName, fixture->text, pak_writer::Compression::Always}},
      settings, &places);
  fixture->archivePath = fixture->dir.file("data.pak");
  bench::writeFile(fixture->archivePath, archive);
  fixture->storedPosition = places[1].position;
  fixture->packed = archive.substr(places[2].position, places[2].storedSize);

  for (uint32_t done = 0; done < fixture->size; done += kRequest) {
    const unsigned char* piece = reinterpret_cast<const unsigned char*>(fixture->plain.data()) + done;
    fixture->storedSum = touch(fixture->storedSum, piece, std::min(kRequest, fixture->size - done));
  }
  fixture->pieces = pieceSizes(fixture->size);
  fixture->smallStoredSum = expectedSum(fixture->plain, fixture->pieces);
  fixture->smallTextSum = expectedSum(fixture->text, fixture->pieces);
  fixture->whole.assign(fixture->size, 0xA5);
  shared = fixture;
  return fixture;
}

ocd_file* openEntry(const ReadFixture& fixture, const char* name) {
  workIn(fixture.dir.path());
  ocd_file* f = ocd_open(name);
  bench::check(f != nullptr, std::string("ocd_open failed: ") + ocd_last_error());
  bench::check(ocd_size(f) == fixture.size, "ocd_size is wrong");
  return f;
}

FILE* openAtStoredEntry(const ReadFixture& fixture) {
  FILE* in = std::fopen(fixture.archivePath.c_str(), "rb");
  bench::check(in != nullptr, "cannot open the archive");
  bench::check(fseeko(in, fixture.storedPosition, SEEK_SET) == 0, "cannot seek in the archive");
  return in;
}

void storedThroughSdk(ReadFixture& fixture) {
  ocd_file* f = openEntry(fixture, kStoredName);
  uint32_t sum = 0;
  for (uint32_t done = 0; done < fixture.size;) {
    const size_t got = ocd_read(f, fixture.buffer.data(), std::min(kRequest, fixture.size - done));
    bench::check(got > 0, "short read");
    sum = touch(sum, fixture.buffer.data(), got);
    done += static_cast<uint32_t>(got);
  }
  ocd_close(f);
  bench::check(sum == fixture.storedSum, "ocd_read gave the wrong bytes");
}

void storedBound(ReadFixture& fixture) {
  FILE* in = openAtStoredEntry(fixture);
  uint32_t sum = 0;
  for (uint32_t done = 0; done < fixture.size;) {
    const size_t got = std::fread(fixture.buffer.data(), 1, std::min(kRequest, fixture.size - done), in);
    bench::check(got > 0, "short read");
    sum = touch(sum, fixture.buffer.data(), got);
    done += static_cast<uint32_t>(got);
  }
  std::fclose(in);
  bench::check(sum == fixture.storedSum, "the lower bound read the wrong bytes");
}

void checkWhole(const ReadFixture& fixture, size_t produced) {
  bench::check(produced == fixture.size &&
                   std::memcmp(fixture.whole.data(), fixture.text.data(), 4096) == 0 &&
                   std::memcmp(fixture.whole.data() + produced - 4096, fixture.text.data() + produced - 4096,
                               4096) == 0,
               "the inflated entry is wrong");
}

void compressedThroughSdk(ReadFixture& fixture) {
  ocd_file* f = openEntry(fixture, kPackedName);
  const size_t got = ocd_read(f, fixture.whole.data(), fixture.size);
  ocd_close(f);
  checkWhole(fixture, got);
}

void uncompressBound(ReadFixture& fixture) {
  uLongf produced = static_cast<uLongf>(fixture.whole.size());
  bench::check(uncompress(fixture.whole.data(), &produced, reinterpret_cast<const Bytef*>(fixture.packed.data()),
                          static_cast<uLong>(fixture.packed.size())) == Z_OK,
               "uncompress failed");
  checkWhole(fixture, produced);
}

void smallThroughSdk(ReadFixture& fixture, const char* name, uint32_t expected) {
  ocd_file* f = openEntry(fixture, name);
  uint32_t sum = 0;
  for (uint32_t size : fixture.pieces) {
    const size_t got = ocd_read(f, fixture.buffer.data(), size);
    bench::check(got == size, "short read");
    sum = touch(sum, fixture.buffer.data(), got);
  }
  ocd_close(f);
  bench::check(sum == expected, "ocd_read gave the wrong bytes");
}

void smallStoredBound(ReadFixture& fixture) {
  FILE* in = openAtStoredEntry(fixture);
  uint32_t sum = 0;
  for (uint32_t size : fixture.pieces) {
    const size_t got = std::fread(fixture.buffer.data(), 1, size, in);
    bench::check(got == size, "short read");
    sum = touch(sum, fixture.buffer.data(), got);
  }
  std::fclose(in);
  bench::check(sum == fixture.smallStoredSum, "the lower bound read the wrong bytes");
}

void registerRead(const std::string& name, void (*measured)(ReadFixture&), void (*bound)(ReadFixture&)) {
  bench::registerPaired(name, [measured, bound] {
    std::shared_ptr<ReadFixture> fixture = readFixture();
    return bench::Pair{[fixture, measured] { measured(*fixture); }, [fixture, bound] { bound(*fixture); }};
  });
}

// ---------------------------------------------------------------------------
// Opening: one large archive per version.
// ---------------------------------------------------------------------------

struct OpenFixture {
  explicit OpenFixture(const std::string& label) : dir(label) {}
  bench::ScratchDir dir;
  std::string request;  // the archive's last entry
};

std::shared_ptr<OpenFixture> makeOpenFixture(uint32_t version, uint32_t entries) {
  auto fixture = std::make_shared<OpenFixture>("ocdata-open-v" + std::to_string(version));
  pak_writer::Settings settings;
  settings.version = version;
  settings.compression = pak_writer::Compression::Never;
  std::vector<pak_writer::Entry> contents;
  contents.reserve(entries);
  for (uint32_t e = 0; e < entries; ++e) {
    char name[64];
    std::snprintf(name, sizeof name, "Data\\Map%02u\\Tile%06u.bin", e % 64, e);
    contents.push_back({name, "0123456789abcdef", {}});
  }
  fixture->request = contents.back().name;
  bench::writeFile(fixture->dir.file("data.pak"), bench::buildArchive(contents, settings));
  return fixture;
}

void openThroughSdk(const OpenFixture& fixture) {
  workIn(fixture.dir.path());
  ocd_file* f = ocd_open(fixture.request.c_str());
  bench::check(f != nullptr && ocd_size(f) == 16, "ocd_open did not find " + fixture.request);
  ocd_close(f);
}

void openThroughLauncher(const OpenFixture& fixture) {
  workIn(fixture.dir.path());
  OCFile file;
  bench::check(file.open(fixture.request.c_str(), 0) == 1 && file.size() == 16,
               "OCFile::open did not find " + fixture.request);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::initialize(&argc, argv)) return 1;
  registerRead("ocdata/stored", storedThroughSdk, storedBound);
  registerRead("ocdata/compressed", compressedThroughSdk, uncompressBound);
  registerRead(
      "ocdata/small_stored", [](ReadFixture& f) { smallThroughSdk(f, kStoredName, f.smallStoredSum); },
      smallStoredBound);
  registerRead(
      "ocdata/small_compressed", [](ReadFixture& f) { smallThroughSdk(f, kPackedName, f.smallTextSum); },
      uncompressBound);
  const uint32_t entries = bench::smoke() ? 20 : 20000;
  for (uint32_t version = 0; version <= 2; ++version) {
    bench::registerPaired("ocdata/open/v" + std::to_string(version), [version, entries] {
      std::shared_ptr<OpenFixture> fixture = makeOpenFixture(version, entries);
      return bench::Pair{[fixture] { openThroughSdk(*fixture); }, [fixture] { openThroughLauncher(*fixture); }};
    });
  }
  return bench::runAll();
}
