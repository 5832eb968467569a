// Reading a stored entry: a 64 MiB entry stored plainly in a version-2
// archive, opened by the lookup and read whole through OCFile::read in
// 64 KiB requests.
//
// Lower bound: fopen of the archive, fseek to the entry's data, and fread of
// the same bytes in the same 64 KiB requests into the same buffer.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "file/oc_file.h"
#include "file/pak_lookup.h"

namespace {

const char kEntryName[] = "sound\\bgm01.wav";
constexpr uint32_t kRequest = 64 * 1024;

struct StoredFixture {
  StoredFixture() : dir("stored") {}
  bench::ScratchDir dir;
  std::string archivePath;
  uint32_t dataPosition = 0;
  uint32_t size = 0;
  uint32_t expectedSum = 0;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kRequest);
};

// A cheap sum over the last bytes of each request, so that both sides look
// at what they read.
uint32_t sumOf(const unsigned char* data, uint32_t count) {
  uint32_t sum = 0;
  for (uint32_t i = count > 64 ? count - 64 : 0; i < count; ++i) sum = sum * 31 + data[i];
  return sum;
}

std::shared_ptr<StoredFixture> makeFixture() {
  auto fixture = std::make_shared<StoredFixture>();
  const size_t size = bench::smoke() ? 256 * 1024 : 64 * 1024 * 1024;
  const std::string data = bench::textLike(size, 7);
  pak_writer::Settings settings;
  settings.compression = pak_writer::Compression::Never;
  std::vector<bench::EntryPlace> places;
  const std::string archive =
      bench::buildArchive({{"sound\\click.wav", "click", {}}, {kEntryName, data, {}}}, settings, &places);
  fixture->archivePath = fixture->dir.file("sound.pak");
  bench::writeFile(fixture->archivePath, archive);
  fixture->dataPosition = places[1].position;
  fixture->size = static_cast<uint32_t>(size);
  for (uint32_t done = 0; done < size; done += kRequest) {
    fixture->expectedSum += sumOf(reinterpret_cast<const unsigned char*>(data.data()) + done,
                                  std::min<uint32_t>(kRequest, static_cast<uint32_t>(size) - done));
  }
  return fixture;
}

void throughFile(StoredFixture& fixture) {
  OCFile file;
  bench::check(findInArchives(file, fixture.dir.path().c_str(), kEntryName) == 1, "the lookup failed");
  const uint32_t size = static_cast<uint32_t>(file.size());
  uint32_t sum = 0;
  for (uint32_t done = 0; done < size;) {
    const uint32_t got = file.read(fixture.buffer.data(), std::min(kRequest, size - done));
    bench::check(got > 0, "short read");
    sum += sumOf(fixture.buffer.data(), got);
    done += got;
  }
  bench::check(size == fixture.size && sum == fixture.expectedSum, "read the wrong bytes");
}

void lowerBound(StoredFixture& fixture) {
  FILE* in = std::fopen(fixture.archivePath.c_str(), "rb");
  bench::check(in != nullptr, "cannot open the archive");
  std::fseek(in, static_cast<long>(fixture.dataPosition), SEEK_SET);
  uint32_t sum = 0;
  for (uint32_t done = 0; done < fixture.size;) {
    const size_t got = std::fread(fixture.buffer.data(), 1, std::min(kRequest, fixture.size - done), in);
    bench::check(got > 0, "short read");
    sum += sumOf(fixture.buffer.data(), static_cast<uint32_t>(got));
    done += static_cast<uint32_t>(got);
  }
  std::fclose(in);
  bench::check(sum == fixture.expectedSum, "the lower bound read the wrong bytes");
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::initialize(&argc, argv)) return 1;
  bench::registerPaired("stored_entry", [] {
    std::shared_ptr<StoredFixture> fixture = makeFixture();
    return bench::Pair{[fixture] { throughFile(*fixture); }, [fixture] { lowerBound(*fixture); }};
  });
  return bench::runAll();
}
