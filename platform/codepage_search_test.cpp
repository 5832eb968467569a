// The searches of the code page 932 code that do not step character
// by character (findChar for a single-byte character, charPrev, copyCounted
// search bytes and then decide from the lead bytes before a hit whether it
// begins a character), held to plain character walks on random text.
// Both builds run this code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

std::string randomText(uint32_t& seed, size_t length) {
  // Lead bytes (0x81, 0x9F, 0xE0, 0xFC, which are trail bytes too), bytes
  // that are characters here and trail bytes there ('[', '\\', ']', '@'),
  // line ends and letters.
  static const unsigned char kBytes[] = {0x81, 0x9F, 0xE0, 0xFC, '[', '\\', ']', '@', '\n', 'a', 0xB1, 0x40};
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    text += static_cast<char>(kBytes[seed % sizeof kBytes]);
  }
  return text;
}

const char* findByWalking(const char* text, unsigned code) {
  for (;;) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const bool pair = platform::isLeadByte(lead) && text[1] != '\0';
    const unsigned c = pair ? lead * 256u + static_cast<unsigned char>(text[1]) : lead;
    if (c == code) return text;
    if (c == 0) return nullptr;
    text += pair ? 2 : 1;
  }
}

const char* prevByWalking(const char* start, const char* p) {
  while (*start != '\0' && start < p) {
    const char* next = platform::charNext(start);
    if (next >= p) break;
    start = next;
  }
  return start;
}

std::string copyByWalking(const std::string& source, size_t count) {
  std::string out(count, 'x');
  const char* in = source.c_str();
  size_t i = 0;
  bool lastWasLead = false;
  while (*in != '\0' && i < count) {
    lastWasLead = !lastWasLead && platform::isLeadByte(static_cast<unsigned char>(*in));
    out[i++] = *in++;
  }
  if (lastWasLead) out[i - 1] = '\0';
  while (i < count) out[i++] = '\0';
  return out;
}

TEST(CodePageSearch, FindCharAgreesWithAWalk) {
  uint32_t seed = 2024;
  const unsigned codes[] = {'[', '\\', ']', '@', '\n', 'a', 0xB1, 0x40, 0, 0x815B, 0x81, 0xFC};
  for (int round = 0; round < 20000; ++round) {
    const std::string text = randomText(seed, seed % 40);
    for (unsigned code : codes) {
      EXPECT_EQ(platform::findChar(text.c_str(), code), findByWalking(text.c_str(), code))
          << testing::PrintToString(text) << " code " << code;
    }
  }
}

TEST(CodePageSearch, CharPrevAgreesWithAWalk) {
  uint32_t seed = 77;
  for (int round = 0; round < 5000; ++round) {
    std::string text = randomText(seed, seed % 30);
    if (seed % 5 == 0 && !text.empty()) text[seed % text.size()] = '\0';  // a NUL inside
    const char* start = text.c_str();
    for (size_t from = 0; from <= text.size(); ++from) {
      for (size_t at = 0; at <= text.size(); ++at) {
        EXPECT_EQ(platform::charPrev(start + from, start + at), prevByWalking(start + from, start + at))
            << testing::PrintToString(text) << " from " << from << " at " << at;
      }
    }
  }
}

TEST(CodePageSearch, CopyCountedAgreesWithAWalk) {
  uint32_t seed = 5;
  for (int round = 0; round < 20000; ++round) {
    const std::string source = randomText(seed, seed % 20);
    const size_t count = seed % 24;
    std::string out(count, 'x');
    platform::copyCounted(&out[0], source.c_str(), count);
    EXPECT_EQ(out, copyByWalking(source, count)) << testing::PrintToString(source) << " count " << count;
  }
}

}  // namespace
