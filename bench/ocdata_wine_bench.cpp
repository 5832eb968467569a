// The data SDK's small-file goal under Wine, where Google Benchmark is not
// built: a Windows program that times, alternately in one process on the
// same files,
//   sdk    ocd_open, ocd_read whole and ocd_close of 10,000 small entries
//          (200 B to 4 KiB) of one archive, in random order;
//   loose  the same files loose in a folder of their own, fopen, fread,
//          fclose (each open a system call to the Wine server);
// once with the entries stored plainly and once compressed, and prints the
// median over the rounds of each side and of their ratio. Wall-clock time:
// under Wine much of a file open's cost is spent in the wineserver process,
// which the program's own processor time would not count.
//
//   ocdata_wine_bench [ROUNDS]      (default 7)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file/pak_writer.h"
#include "sdk/include/ocdata.h"

namespace {

double now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void check(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "ocdata_wine_bench: %s\n", what.c_str());
  std::exit(1);
}

uint32_t nextRandom(uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// Text that compresses about 3:1: numbered lines.
std::string textOf(size_t size, uint32_t seed) {
  std::string out;
  uint32_t x = seed * 2654435761u + 1;
  while (out.size() < size) out += "sprite " + std::to_string(nextRandom(x) % 100000) + " frame\r\n";
  out.resize(size);
  return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  check(out != nullptr, "cannot write " + path);
  check(std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(), "cannot write " + path);
  std::fclose(out);
}

struct Fixture {
  std::string packed;  // folders, absolute
  std::string loose;
  std::vector<std::string> names;   // entry names, in the order read
  std::vector<std::string> files;   // the loose files, in the same order
  uint64_t bytes = 0;
};

Fixture makeFixture(const std::string& root, bool compressed, uint32_t count) {
  Fixture fixture;
  fixture.packed = root + (compressed ? "\\packed_c" : "\\packed_s");
  fixture.loose = root + "\\loose";
  CreateDirectoryA(fixture.packed.c_str(), nullptr);
  CreateDirectoryA(fixture.loose.c_str(), nullptr);
  std::vector<pak_writer::Entry> entries;
  uint32_t x = 0x1234567u;
  for (uint32_t i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Image\\Chara%02u\\Face%05u.bmp", i % 40, i);
    const std::string data = textOf(200 + nextRandom(x) % 3900, i);
    entries.push_back({name, data, compressed ? pak_writer::Compression::Always : pak_writer::Compression::Never});
    char file[64];
    std::snprintf(file, sizeof file, "Chara%02u_%05u.bmp", i % 40, i);
    if (!compressed) writeFile(fixture.loose + "\\" + file, data);
    fixture.names.push_back(name);
    fixture.files.push_back(file);
    fixture.bytes += data.size();
  }
  writeFile(fixture.packed + "\\data.pak", pak_writer::build(entries));
  for (size_t i = count; i > 1; --i) {
    const size_t j = nextRandom(x) % i;
    std::swap(fixture.names[i - 1], fixture.names[j]);
    std::swap(fixture.files[i - 1], fixture.files[j]);
  }
  return fixture;
}

double throughSdk(const Fixture& fixture, std::vector<char>& buffer) {
  check(SetCurrentDirectoryA(fixture.packed.c_str()) != 0, "cannot enter " + fixture.packed);
  const double start = now();
  uint64_t total = 0;
  for (const std::string& name : fixture.names) {
    ocd_file* f = ocd_open(name.c_str());
    check(f != nullptr, std::string("ocd_open: ") + ocd_last_error());
    total += ocd_read(f, buffer.data(), buffer.size());
    ocd_close(f);
  }
  const double took = now() - start;
  check(total == fixture.bytes, "ocd_read gave the wrong count");
  return took;
}

double throughLooseFiles(const Fixture& fixture, std::vector<char>& buffer) {
  check(SetCurrentDirectoryA(fixture.loose.c_str()) != 0, "cannot enter " + fixture.loose);
  const double start = now();
  uint64_t total = 0;
  for (const std::string& file : fixture.files) {
    FILE* in = std::fopen(file.c_str(), "rb");
    check(in != nullptr, "cannot open " + file);
    total += std::fread(buffer.data(), 1, buffer.size(), in);
    std::fclose(in);
  }
  const double took = now() - start;
  check(total == fixture.bytes, "fread gave the wrong count");
  return took;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  char temp[MAX_PATH];
  check(GetTempPathA(sizeof temp, temp) != 0, "no temporary folder");
  const std::string root = std::string(temp) + "ocdata_wine_bench";
  CreateDirectoryA(root.c_str(), nullptr);
  std::vector<char> buffer(8192);
  for (const bool compressed : {false, true}) {
    const Fixture fixture = makeFixture(root, compressed, 10000);
    // Warm both: the view read, the files in the page cache.
    throughSdk(fixture, buffer);
    throughLooseFiles(fixture, buffer);
    std::vector<double> sdk, loose, ratio;
    for (int round = 0; round < rounds; ++round) {
      const bool sdkFirst = round % 2 == 0;
      const double a = sdkFirst ? throughSdk(fixture, buffer) : throughLooseFiles(fixture, buffer);
      const double b = sdkFirst ? throughLooseFiles(fixture, buffer) : throughSdk(fixture, buffer);
      sdk.push_back(sdkFirst ? a : b);
      loose.push_back(sdkFirst ? b : a);
      ratio.push_back(sdk.back() / loose.back());
    }
    std::printf("ocdata/small_files%s_wine: sdk %.1f ms, loose %.1f ms, ratio %.3f (median of %d rounds)\n",
                compressed ? "_compressed" : "", median(sdk) * 1000, median(loose) * 1000, median(ratio), rounds);
  }
  SetCurrentDirectoryA(temp);
  ocd_unmount();
  return 0;
}
