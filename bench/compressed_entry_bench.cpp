// Inflating a compressed entry: OCFile::readCompressed of a 64 MiB entry of
// text-like data (about 4:1), into a destination made (and touched)
// beforehand, so that only the reader is timed.
//
//   compressed_entry/memory  the source an OCFile in memory mode over the
//                            stored stream
//   compressed_entry/disk    the source an archive on disk, the OCFile open
//                            on it and positioned at the entry's data
//   compressed_entry/open    for information: the whole lookup of the entry
//                            (findInArchives), which also allocates the
//                            entry's buffer and touches its pages for the
//                            first time
//
// Lower bound, for each: zlib's one-call uncompress of the same stored bytes
// already in memory, into the same destination.
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "file/oc_file.h"
#include "file/pak_format.h"
#include "file/pak_lookup.h"

namespace {

const char kEntryName[] = "movie\\intro.txt";

struct CompressedFixture {
  CompressedFixture() : dir("compressed") {}
  bench::ScratchDir dir;
  std::string plain;
  std::string stored;           // the zlib stream
  std::string archivePath;
  uint32_t dataPosition = 0;    // of the stored stream in the archive
  std::vector<unsigned char> out;
};

std::shared_ptr<CompressedFixture> makeFixture() {
  auto fixture = std::make_shared<CompressedFixture>();
  const size_t size = bench::smoke() ? 64 * 1024 : 64 * 1024 * 1024;
  fixture->plain = bench::textLike(size);

  pak_writer::Settings settings;
  settings.compression = pak_writer::Compression::Always;
  std::vector<bench::EntryPlace> places;
  const std::string archive = bench::buildArchive({{kEntryName, fixture->plain, {}}}, settings, &places);
  fixture->archivePath = fixture->dir.file("movie.pak");
  bench::writeFile(fixture->archivePath, archive);
  fixture->dataPosition = places[0].position;
  fixture->stored = archive.substr(places[0].position, places[0].storedSize);

  // Touched once here, so that neither side pays for the first touch.
  fixture->out.assign(fixture->plain.size(), 0xA5);
  return fixture;
}

void checkOut(const CompressedFixture& fixture, uint32_t produced) {
  bench::check(produced == fixture.plain.size() &&
                   std::memcmp(fixture.out.data(), fixture.plain.data(), 4096) == 0 &&
                   std::memcmp(fixture.out.data() + produced - 4096,
                               fixture.plain.data() + produced - 4096, 4096) == 0,
               "the inflated entry is wrong");
}

void lowerBound(CompressedFixture& fixture) {
  uLongf produced = static_cast<uLongf>(fixture.out.size());
  bench::check(uncompress(fixture.out.data(), &produced,
                          reinterpret_cast<const Bytef*>(fixture.stored.data()),
                          static_cast<uLong>(fixture.stored.size())) == Z_OK,
               "uncompress failed");
  checkOut(fixture, static_cast<uint32_t>(produced));
}

void fromMemory(CompressedFixture& fixture) {
  OCFile source;
  source.attachBuffer(reinterpret_cast<unsigned char*>(&fixture.stored[0]), 0,
                      static_cast<uint32_t>(fixture.stored.size()));
  const uint32_t produced = source.readCompressed(static_cast<uint32_t>(fixture.stored.size()),
                                                  fixture.out.data(),
                                                  static_cast<uint32_t>(fixture.out.size()));
  checkOut(fixture, produced);
}

void fromDisk(CompressedFixture& fixture) {
  OCFile source;
  bench::check(source.open(fixture.archivePath.c_str(), 0) == 1, "cannot open " + fixture.archivePath);
  source.seek(static_cast<int32_t>(fixture.dataPosition));
  const uint32_t produced = source.readCompressed(static_cast<uint32_t>(fixture.stored.size()),
                                                  fixture.out.data(),
                                                  static_cast<uint32_t>(fixture.out.size()));
  checkOut(fixture, produced);
}

void throughLookup(CompressedFixture& fixture) {
  OCFile file;
  bench::check(findInArchives(file, fixture.dir.path().c_str(), kEntryName) == 1, "the lookup failed");
  bench::check(file.inMemory == 1 && file.size() == static_cast<int32_t>(fixture.plain.size()) &&
                   std::memcmp(file.buffer, fixture.plain.data(), 4096) == 0,
               "the lookup inflated the wrong bytes");
}

void registerCase(const std::string& name, void (*measured)(CompressedFixture&)) {
  bench::PairedOptions options;
  options.repetitions = 10;
  options.minTime = 0.5;
  bench::registerPaired(
      name,
      [measured] {
        std::shared_ptr<CompressedFixture> fixture = makeFixture();
        return bench::Pair{[fixture, measured] { measured(*fixture); },
                           [fixture] { lowerBound(*fixture); }};
      },
      options);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::initialize(&argc, argv)) return 1;
  registerCase("compressed_entry/memory", fromMemory);
  registerCase("compressed_entry/disk", fromDisk);
  registerCase("compressed_entry/open", throughLookup);
  return bench::runAll();
}
