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
//   ocdata/small_files         ocd_open, ocd_read whole and ocd_close of
//                              10,000 small entries (200 B to 4 KiB, stored
//                              plainly) in random order; bound: the same
//                              files loose, with fopen, fread, fclose
//   ocdata/small_files_compressed  the same with the entries stored
//                              compressed (the SDK inflates each; the loose
//                              files need not)
//   ocdata/small_files[_compressed]_physfs  the same SDK side; beside it
//                              (as the bound) PhysicsFS reading the same
//                              files from a zip archive (stored or
//                              deflated alike), PHYSFS_openRead,
//                              PHYSFS_readBytes, PHYSFS_close
//   ocdata/random_4k           1,000 reads of 4 KiB at random places of the
//                              64 MiB compressed entry, on one handle, seek
//                              points made by earlier iterations; bound: one
//                              sequential read of the whole entry through
//                              the SDK (the goal, 0.01 of it per read, is a
//                              ratio of 10)
//   ocdata/random_4k_physfs    20 such reads through the SDK beside 20
//                              through PhysicsFS from a zip holding the
//                              same file (deflated)
//   ocdata/open_at_50000       1,000 opens (and closes) of random entries of
//                              an archive of 50,000; bound: the same at
//                              1,000 entries
//   ocdata/open_at_50000_physfs the SDK's side beside PhysicsFS opening the
//                              same names in a zip of 50,000 files
//
// ocd_open looks in the working folder: each side of a benchmark runs with
// the folder of its data as the current directory.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "file/oc_file.h"
#include "sdk/include/ocdata.h"

#ifdef OC_BENCH_PHYSFS
#include <physfs.h>
#endif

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

// Dates the folder's last change 10 seconds back, as for a game installed
// some time before it runs: a folder changed in the last two seconds is
// listed again by each lookup (the SDK cannot trust a stamp that young),
// which a game meets only in its first moments after an install.
void settle(const std::string& directory) {
  std::filesystem::last_write_time(directory,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10));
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
  settle(fixture->dir.path());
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
  settle(fixture->dir.path());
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

// ---------------------------------------------------------------------------
// The game-scale benchmarks, and PhysicsFS beside them.
// ---------------------------------------------------------------------------

// A zip archive of `files` (names with `/`), each deflated (raw deflate at
// zlib's default level) or stored, for PhysicsFS.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& files, bool deflated) {
  std::string out;
  std::string directory;
  auto u16 = [](std::string& to, uint32_t v) {
    to.push_back(static_cast<char>(v & 0xFF));
    to.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto u32 = [&u16](std::string& to, uint32_t v) {
    u16(to, v & 0xFFFF);
    u16(to, v >> 16);
  };
  for (const auto& file : files) {
    std::string stored = file.second;
    if (deflated) {
      z_stream z{};
      bench::check(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK, "deflateInit2");
      stored.assign(deflateBound(&z, static_cast<uLong>(file.second.size())), '\0');
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.second.data()));
      z.avail_in = static_cast<uInt>(file.second.size());
      z.next_out = reinterpret_cast<Bytef*>(&stored[0]);
      z.avail_out = static_cast<uInt>(stored.size());
      bench::check(deflate(&z, Z_FINISH) == Z_STREAM_END, "deflate");
      stored.resize(z.total_out);
      deflateEnd(&z);
    }
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(file.second.data()), static_cast<uInt>(file.second.size())));
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t method = deflated ? 8 : 0;
    u32(out, 0x04034b50);
    u16(out, 20);
    u16(out, 0);
    u16(out, method);
    u32(out, 0);  // time and date
    u32(out, crc);
    u32(out, static_cast<uint32_t>(stored.size()));
    u32(out, static_cast<uint32_t>(file.second.size()));
    u16(out, static_cast<uint32_t>(file.first.size()));
    u16(out, 0);
    out += file.first;
    out += stored;
    u32(directory, 0x02014b50);
    u16(directory, 20);
    u16(directory, 20);
    u16(directory, 0);
    u16(directory, method);
    u32(directory, 0);
    u32(directory, crc);
    u32(directory, static_cast<uint32_t>(stored.size()));
    u32(directory, static_cast<uint32_t>(file.second.size()));
    u16(directory, static_cast<uint32_t>(file.first.size()));
    u16(directory, 0);
    u16(directory, 0);
    u16(directory, 0);
    u16(directory, 0);
    u32(directory, 0);
    u32(directory, offset);
    directory += file.first;
  }
  const uint32_t directoryAt = static_cast<uint32_t>(out.size());
  out += directory;
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<uint32_t>(files.size()));
  u16(out, static_cast<uint32_t>(files.size()));
  u32(out, static_cast<uint32_t>(directory.size()));
  u32(out, directoryAt);
  u16(out, 0);
  return out;
}

std::string withSlashes(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

uint32_t nextRandom(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

#ifdef OC_BENCH_PHYSFS
// PhysicsFS with one archive mounted (the last one asked for).
void physfsMount(const std::string& archive) {
  static std::string mounted;
  if (mounted == archive) return;
  if (!PHYSFS_isInit()) bench::check(PHYSFS_init(nullptr) != 0, "PHYSFS_init failed");
  if (!mounted.empty()) PHYSFS_unmount(mounted.c_str());
  bench::check(PHYSFS_mount(archive.c_str(), nullptr, 1) != 0,
               std::string("PHYSFS_mount failed: ") + PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()));
  mounted = archive;
}
#endif

// 10,000 small files: an archive (compressed entries), the same files
// loose, and a zip of them.
struct SmallFiles {
  SmallFiles() : packed("ocdata-small-pak"), loose("ocdata-small-loose") {}
  bench::ScratchDir packed;
  bench::ScratchDir loose;
  std::vector<std::string> names;  // in the order read (shuffled)
  uint64_t bytes = 0;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(8192);
};

std::shared_ptr<SmallFiles> smallFiles(bool compressed) {
  static std::weak_ptr<SmallFiles> shared[2];
  if (std::shared_ptr<SmallFiles> existing = shared[compressed].lock()) return existing;
  auto fixture = std::make_shared<SmallFiles>();
  const uint32_t count = bench::smoke() ? 50 : 10000;
  std::vector<pak_writer::Entry> entries;
  std::vector<std::pair<std::string, std::string>> zipped;
  uint32_t x = 0x1234567u;
  for (uint32_t i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Image\\Chara%02u\\Face%05u.bmp", i % 40, i);
    const std::string data = bench::textLike(200 + nextRandom(x) % 3900, i);
    entries.push_back({name, data, compressed ? pak_writer::Compression::Always : pak_writer::Compression::Never});
    zipped.push_back({withSlashes(name), data});
    bench::writeFile(fixture->loose.file("Chara" + std::to_string(i % 40)) + "_" + std::to_string(i) + ".bmp", data);
    fixture->names.push_back(name);
    fixture->bytes += data.size();
  }
  pak_writer::Settings settings;
  settings.threads = 4;
  bench::writeFile(fixture->packed.file("data.pak"), bench::buildArchive(entries, settings));
  bench::writeFile(fixture->packed.file("data.zip"), zipOf(zipped, compressed));
  settle(fixture->packed.path());
  for (size_t i = fixture->names.size(); i > 1; --i) std::swap(fixture->names[i - 1], fixture->names[nextRandom(x) % i]);
  shared[compressed] = fixture;
  return fixture;
}

void smallFilesThroughSdk(SmallFiles& fixture) {
  workIn(fixture.packed.path());
  uint64_t total = 0;
  for (const std::string& name : fixture.names) {
    ocd_file* f = ocd_open(name.c_str());
    bench::check(f != nullptr, std::string("ocd_open failed: ") + ocd_last_error());
    total += ocd_read(f, fixture.buffer.data(), fixture.buffer.size());
    ocd_close(f);
  }
  bench::check(total == fixture.bytes, "ocd_read gave the wrong count");
}

// The loose files are named by the shuffled order's index: open by name,
// read, close.
void smallFilesLoose(SmallFiles& fixture) {
  workIn(fixture.loose.path());
  uint64_t total = 0;
  for (const std::string& name : fixture.names) {
    unsigned chara = 0;
    unsigned index = 0;
    std::sscanf(name.c_str(), "Image\\Chara%u\\Face%u.bmp", &chara, &index);
    char path[64];
    std::snprintf(path, sizeof path, "Chara%u_%u.bmp", chara, index);
    FILE* in = std::fopen(path, "rb");
    bench::check(in != nullptr, std::string("cannot open ") + path);
    total += std::fread(fixture.buffer.data(), 1, fixture.buffer.size(), in);
    std::fclose(in);
  }
  bench::check(total == fixture.bytes, "fread gave the wrong count");
}

#ifdef OC_BENCH_PHYSFS
void smallFilesPhysfs(SmallFiles& fixture) {
  physfsMount(fixture.packed.file("data.zip"));
  uint64_t total = 0;
  for (const std::string& name : fixture.names) {
    PHYSFS_File* f = PHYSFS_openRead(withSlashes(name).c_str());
    bench::check(f != nullptr, "PHYSFS_openRead failed for " + name);
    const PHYSFS_sint64 got = PHYSFS_readBytes(f, fixture.buffer.data(), fixture.buffer.size());
    total += got > 0 ? static_cast<uint64_t>(got) : 0;
    PHYSFS_close(f);
  }
  bench::check(total == fixture.bytes, "PHYSFS_readBytes gave the wrong count");
}
#endif

// Random 4 KiB reads of the 64 MiB compressed entry.
constexpr uint32_t kRandomPiece = 4096;

std::vector<uint32_t> randomOffsets(uint32_t count, uint32_t size, uint32_t seed) {
  std::vector<uint32_t> offsets;
  uint32_t x = seed;
  for (uint32_t i = 0; i < count; ++i) offsets.push_back(nextRandom(x) % (size - kRandomPiece));
  return offsets;
}

void randomThroughSdk(ReadFixture& fixture, const std::vector<uint32_t>& offsets) {
  ocd_file* f = openEntry(fixture, kPackedName);
  for (const uint32_t at : offsets) {
    bench::check(ocd_seek(f, at, SEEK_SET) == 0, "ocd_seek failed");
    bench::check(ocd_read(f, fixture.buffer.data(), kRandomPiece) == kRandomPiece, "short read");
    bench::check(std::memcmp(fixture.buffer.data(), fixture.text.data() + at, 16) == 0, "wrong bytes");
  }
  ocd_close(f);
}

void sequentialThroughSdk(ReadFixture& fixture) { compressedThroughSdk(fixture); }

#ifdef OC_BENCH_PHYSFS
std::string randomZip(const ReadFixture& fixture) {
  static std::string path;
  if (path.empty()) {
    path = fixture.dir.file("scenario.zip");
    bench::writeFile(path, zipOf({{withSlashes(kPackedName), fixture.text}}, true));
    settle(fixture.dir.path());
  }
  return path;
}

void randomThroughPhysfs(ReadFixture& fixture, const std::vector<uint32_t>& offsets) {
  physfsMount(randomZip(fixture));
  PHYSFS_File* f = PHYSFS_openRead(withSlashes(kPackedName).c_str());
  bench::check(f != nullptr, "PHYSFS_openRead failed");
  for (const uint32_t at : offsets) {
    bench::check(PHYSFS_seek(f, at) != 0, "PHYSFS_seek failed");
    bench::check(PHYSFS_readBytes(f, fixture.buffer.data(), kRandomPiece) == kRandomPiece, "short read");
    bench::check(std::memcmp(fixture.buffer.data(), fixture.text.data() + at, 16) == 0, "wrong bytes");
  }
  PHYSFS_close(f);
}
#endif

// Opens at 50,000 and at 1,000 entries.
struct ManyEntries {
  explicit ManyEntries(const std::string& label) : dir(label) {}
  bench::ScratchDir dir;
  std::vector<std::string> requests;  // random entries, in the order opened
};

std::shared_ptr<ManyEntries> manyEntries(uint32_t count) {
  static std::map<uint32_t, std::weak_ptr<ManyEntries>> shared;
  if (std::shared_ptr<ManyEntries> existing = shared[count].lock()) return existing;
  auto fixture = std::make_shared<ManyEntries>("ocdata-many-" + std::to_string(count));
  std::vector<pak_writer::Entry> entries;
  std::vector<std::pair<std::string, std::string>> zipped;
  for (uint32_t e = 0; e < count; ++e) {
    char name[64];
    std::snprintf(name, sizeof name, "Data\\Map%02u\\Tile%06u.bin", e % 64, e);
    entries.push_back({name, "0123456789abcdef", pak_writer::Compression::Never});
    zipped.push_back({withSlashes(name), "0123456789abcdef"});
  }
  pak_writer::Settings settings;
  settings.compression = pak_writer::Compression::Never;
  bench::writeFile(fixture->dir.file("data.pak"), bench::buildArchive(entries, settings));
  bench::writeFile(fixture->dir.file("data.zip"), zipOf(zipped, false));
  settle(fixture->dir.path());
  uint32_t x = 0xBEEF;
  const uint32_t opens = bench::smoke() ? 10 : 1000;
  for (uint32_t i = 0; i < opens; ++i) fixture->requests.push_back(entries[nextRandom(x) % count].name);
  shared[count] = fixture;
  return fixture;
}

void opensThroughSdk(const ManyEntries& fixture) {
  workIn(fixture.dir.path());
  for (const std::string& name : fixture.requests) {
    ocd_file* f = ocd_open(name.c_str());
    bench::check(f != nullptr && ocd_size(f) == 16, "ocd_open did not find " + name);
    ocd_close(f);
  }
}

#ifdef OC_BENCH_PHYSFS
void opensThroughPhysfs(const ManyEntries& fixture) {
  physfsMount(fixture.dir.file("data.zip"));
  for (const std::string& name : fixture.requests) {
    PHYSFS_File* f = PHYSFS_openRead(withSlashes(name).c_str());
    bench::check(f != nullptr && PHYSFS_fileLength(f) == 16, "PHYSFS_openRead did not find " + name);
    PHYSFS_close(f);
  }
}
#endif

void registerGameScale() {
  bench::PairedOptions few;
  few.repetitions = 5;
  few.minTime = 0.2;
  for (const bool compressed : {false, true}) {
    const std::string suffix = compressed ? "_compressed" : "";
    bench::registerPaired("ocdata/small_files" + suffix, [compressed] {
      std::shared_ptr<SmallFiles> fixture = smallFiles(compressed);
      return bench::Pair{[fixture] { smallFilesThroughSdk(*fixture); }, [fixture] { smallFilesLoose(*fixture); }};
    }, few);
#ifdef OC_BENCH_PHYSFS
    bench::registerPaired("ocdata/small_files" + suffix + "_physfs", [compressed] {
      std::shared_ptr<SmallFiles> fixture = smallFiles(compressed);
      return bench::Pair{[fixture] { smallFilesThroughSdk(*fixture); }, [fixture] { smallFilesPhysfs(*fixture); }};
    }, few);
#endif
  }
  bench::registerPaired("ocdata/random_4k", [] {
    std::shared_ptr<ReadFixture> fixture = readFixture();
    const auto offsets = std::make_shared<std::vector<uint32_t>>(
        randomOffsets(bench::smoke() ? 10 : 1000, fixture->size, 0xC0FFEE));
    // The seek points are made by a first reading, as in a game that has
    // read the entry before.
    randomThroughSdk(*fixture, *offsets);
    return bench::Pair{[fixture, offsets] { randomThroughSdk(*fixture, *offsets); },
                       [fixture] { sequentialThroughSdk(*fixture); }};
  }, few);
#ifdef OC_BENCH_PHYSFS
  bench::PairedOptions once;
  once.repetitions = 3;
  once.minTime = 0.01;
  bench::registerPaired("ocdata/random_4k_physfs", [] {
    std::shared_ptr<ReadFixture> fixture = readFixture();
    const auto offsets = std::make_shared<std::vector<uint32_t>>(randomOffsets(20, fixture->size, 0xFACE));
    randomThroughSdk(*fixture, *offsets);
    return bench::Pair{[fixture, offsets] { randomThroughSdk(*fixture, *offsets); },
                       [fixture, offsets] { randomThroughPhysfs(*fixture, *offsets); }};
  }, once);
#endif
  bench::registerPaired("ocdata/open_at_50000", [] {
    std::shared_ptr<ManyEntries> large = manyEntries(bench::smoke() ? 500 : 50000);
    std::shared_ptr<ManyEntries> small = manyEntries(bench::smoke() ? 10 : 1000);
    return bench::Pair{[large] { opensThroughSdk(*large); }, [small] { opensThroughSdk(*small); }};
  }, few);
#ifdef OC_BENCH_PHYSFS
  bench::registerPaired("ocdata/open_at_50000_physfs", [] {
    std::shared_ptr<ManyEntries> large = manyEntries(bench::smoke() ? 500 : 50000);
    return bench::Pair{[large] { opensThroughSdk(*large); }, [large] { opensThroughPhysfs(*large); }};
  }, few);
#endif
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
  // The SDK keeps the archive's index between opens, the launcher reads it
  // anew each time: the SDK's side is some twenty times faster, so its usual
  // half second would ask for hundreds of thousands of the launcher's opens
  // (minutes per repetition). A few thousand pairs are plenty.
  bench::PairedOptions openOptions;
  openOptions.minTime = 0.005;
  for (uint32_t version = 0; version <= 2; ++version) {
    bench::registerPaired(
        "ocdata/open/v" + std::to_string(version),
        [version, entries] {
          std::shared_ptr<OpenFixture> fixture = makeOpenFixture(version, entries);
          return bench::Pair{[fixture] { openThroughSdk(*fixture); }, [fixture] { openThroughLauncher(*fixture); }};
        },
        openOptions);
  }
  registerGameScale();
  return bench::runAll();
}
