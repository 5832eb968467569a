// The profile text parser: getProfileValue for a key in the last section of
// a 1 MiB profile text (CR LF line ends, code page 932 names and values, a
// comment now and then), the whole text searched from its start.
//
// Lower bound: one pass of memchr over the same text for its line ends.
#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "text/oc_string.h"
#include "text/profile_parser.h"

namespace {

const char kSection[] = "製品情報";
const char kKey[] = "name";
const char kValue[] = "OCSAMPLE 体験版";

struct ProfileFixture {
  OCString profile;
  size_t lineEnds = 0;
};

// Sections of eight keys each, until the text reaches `size` bytes; then the
// wanted section, whose wanted key is its last.
std::string profileText(size_t size) {
  std::string text = "' settings of the game\r\n";
  const std::string sample = bench::textLike(4096, 3);
  size_t pick = 0;
  unsigned section = 0;
  while (text.size() < size) {
    text += "[section" + std::to_string(section++) + "]\r\n";
    for (int key = 0; key < 8; ++key) {
      // Values are pieces of text-like data without line ends or brackets.
      std::string value;
      while (value.size() < 24) {
        const char c = sample[pick++ % sample.size()];
        if (c != '\r' && c != '\n' && c != '[') value += c;
      }
      text += "key" + std::to_string(key) + "=" + value + "\r\n";
      if (key == 4 && section % 16 == 0) text += "' a comment line\r\n";
    }
  }
  text += std::string("[") + kSection + "]\r\nversion=1.00\r\ntitle=体験版\r\n" + kKey + "=" + kValue + "\r\n";
  return text;
}

void lookUp(ProfileFixture& fixture) {
  OCString value;
  fixture.profile.cursorToStart();
  getProfileValue(kSection, kKey, value, fixture.profile);
  bench::check(value.text() != nullptr && std::strcmp(value.text(), kValue) == 0,
               "getProfileValue did not find the value");
}

void lowerBound(ProfileFixture& fixture) {
  const char* p = fixture.profile.text();
  const char* end = p + fixture.profile.length();
  size_t lines = 0;
  while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
    ++lines;
    ++p;
  }
  benchmark::DoNotOptimize(lines);
  bench::check(lines == fixture.lineEnds, "the lower bound miscounted the lines");
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::initialize(&argc, argv)) return 1;
  bench::registerPaired("profile", [] {
    auto fixture = std::make_shared<ProfileFixture>();
    const std::string text = profileText(bench::smoke() ? 4096 : 1024 * 1024);
    fixture->profile.assign(text.c_str());
    for (char c : text) fixture->lineEnds += c == '\n';
    return bench::Pair{[fixture] { lookUp(*fixture); }, [fixture] { lowerBound(*fixture); }};
  });
  return bench::runAll();
}
