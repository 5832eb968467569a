// The version-block reader on images laid out as the toolchain lays them
// out, on damaged ones, and on every cut and many random changes of one.
#include "tools/pak/ops/pe_version_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>

#include "tools/pak/ops/pe_test_image.h"

namespace {

// The tests compare the rendered English text, not the message key, so a change of wording has to
// be made in their expectations too.
std::string english(const pak_tool::Message& m) { return pak_tool::render(pak_tool::Language::English, m); }

using pak_tool::readVersionString;

// Two of the keys begin with "Product", so asking for that bare prefix shows whether keys are
// compared whole.
const pe_test::Strings kStrings = {
    {"FileDescription", "Game launcher"}, {"ProductVersion", "1.00"}, {"ProductIdentifier", "OCSAMPLE"}};

// Builds a new undamaged image at each call, so a test may change its bytes freely. PE32 is the
// default because the offsets in the damage table hold for that kind only.
std::string sound(bool pe32Plus = false) {
  pe_test::ImageLayout layout;
  layout.pe32Plus = pe32Plus;
  layout.block = pe_test::versionBlock(kStrings);
  return pe_test::image(layout);
}

// Overwrites two bytes in place, low byte first as PE stores its numbers: 0x107 becomes 07 01.
// Both bytes must already exist, as the string is not grown.
void set16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
// The low half goes first, so 0x80000018 is stored as 18 00 00 80.
void set32(std::string& b, size_t at, uint32_t v) {
  set16(b, at, static_cast<uint16_t>(v & 0xFFFF));
  set16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

TEST(PeVersionInfo, ReadsTheValuesOfBothImageKinds) {
  for (bool pe32Plus : {false, true}) {
    SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
    const std::string image = sound(pe32Plus);
    for (const auto& [key, expected] : kStrings) {
      std::string value;
    pak_tool::Message error;
      ASSERT_TRUE(readVersionString(image, key, value, error)) << key << ": " << english(error);
      EXPECT_EQ(value, expected);
    }
    std::string value;
    pak_tool::Message error;
    EXPECT_FALSE(readVersionString(image, "Product", value, error)) << "a prefix of a key is no key";
    // The key asked for comes back in the sentence, which tells a missing value from a damaged
    // block.
    EXPECT_EQ(english(error), "its version block holds no Product value");
  }
}

TEST(PeVersionInfo, DamagedImagesGiveAClearError) {
  // `damage` changes a sound image in place or replaces it; `error` is the whole English sentence
  // expected.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* error;
  };
  // The PE signature takes 4 bytes and the file header 20. Counted from the same start, the number
  // of sections is at 6 and the optional header's size at 20.
  const size_t optional = pe_test::kPeHeader + 24;
  // PE32's data directories begin 96 bytes into the optional header, right after their count at
  // 92. Each takes 8 bytes, address then size, and the resources are the third: 2 * 8 = 16.
  const size_t resourceDirectory = optional + 96 + 16;
  // Sixteen directories end the optional header: 96 + 16 * 8 = 224. In the section header that
  // follows, offset 20 holds the file position of the section's data.
  const size_t section = optional + 224;
  // The root node has 6 bytes of numbers, 32 of key with its NUL, 2 of padding and 52 of fixed
  // part, so its first child is at 92 = 0x5C.
  const size_t block = pe_test::kVersionBlock;
  // The cases go from the outer headers inwards. A resource directory with one entry takes 16 + 8
  // = 0x18 bytes, which puts the three levels at 0, 0x18 and 0x30 and the data entry at 0x48. An
  // entry's target is at 0x14 of its directory, with the top bit set when it is another directory.
  const std::vector<Case> cases = {
      {"no MZ", [](std::string& b) { b[0] = 'X'; }, "not a Windows program (no MZ header)"},
      {"too short for the MZ header", [](std::string& b) { b.resize(0x20); }, "not a Windows program (no MZ header)"},
      {"the PE header past the end", [](std::string& b) { set32(b, 0x3C, 0xFFFFFFF0u); },
       "not a Windows program (no PE header where the MZ header points)"},
      {"an unknown optional header", [&](std::string& b) { set16(b, optional, 0x107); },
       "its optional header is neither PE32 nor PE32+"},
      {"an optional header past the end", [&](std::string& b) { set16(b, pe_test::kPeHeader + 20, 0xFFFF); },
       "its optional header runs past the end of the file"},
      {"two data directories only", [&](std::string& b) { set32(b, optional + 92, 2); }, "it has no resources"},
      {"an empty resource directory", [&](std::string& b) { set32(b, resourceDirectory + 4, 0); },
       "it has no resources"},
      {"a section table past the end", [&](std::string& b) { set16(b, pe_test::kPeHeader + 6, 0xFFFF); },
       "its section table runs past the end of the file"},
      {"resources outside every section", [&](std::string& b) { set32(b, resourceDirectory, 0x9000); },
       "its resources lie outside the file"},
      {"section data past the end of the file", [&](std::string& b) { set32(b, section + 20, 0x7FFFFFF0u); },
       "its resources lie outside the file"},
      {"no version resource",
       [](std::string& b) {
         pe_test::ImageLayout layout;
         layout.withVersion = false;
         layout.block = pe_test::versionBlock(kStrings);
         b = pe_test::image(layout);
       },
       "it has no version block"},
      {"an entry count past the resources", [](std::string& b) { set16(b, pe_test::kResources + 14, 0xFFFF); },
       "its resource tree is damaged"},
      {"a name level that is a leaf", [](std::string& b) { set32(b, pe_test::kResources + 0x14, 0x18); },
       "its resource tree is damaged"},
      {"a language level that is a directory",
       [](std::string& b) { set32(b, pe_test::kResources + 0x30 + 0x14, 0x80000000u | 0x48); },
       "its resource tree is damaged"},
      {"a subdirectory past the resources",
       [](std::string& b) { set32(b, pe_test::kResources + 0x14, 0x80000000u | 0x7FFFFFF0u); },
       "its resource tree is damaged"},
      {"the data entry's size past the section",
       [](std::string& b) { set32(b, pe_test::kResources + 0x4C, 0x100000); },
       "its version block lies outside the file"},
      {"a block of length 0", [&](std::string& b) { set16(b, block, 0); }, "its version block is damaged"},
      {"another root key", [&](std::string& b) { b[block + 6] = 'X'; }, "its version block is damaged"},
      {"a child of length 0 (the walk must end)", [&](std::string& b) { set16(b, block + 0x5C, 0); },
       "its version block holds no ProductIdentifier value"},
      {"a child longer than the block", [&](std::string& b) { set16(b, block + 0x5C, 0x7FFF); },
       "its version block holds no ProductIdentifier value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh image, so damage never adds up.
    std::string image = sound();
    c.damage(image);
    std::string value;
    pak_tool::Message error;
    EXPECT_FALSE(readVersionString(image, "ProductIdentifier", value, error)) << value;
    EXPECT_EQ(english(error), c.error);
  }
}

// Every cut of the image and random changes to its headers and resources:
// a clear answer each time, never a read outside the bytes (the sanitizer
// builds would stop there) and never an endless walk.
TEST(PeVersionInfo, CutsAndRandomChangesNeverReadOutside) {
  const std::string image = sound();
  // The loop stops before the full size, yet even the cut that drops only the last byte must be
  // refused. The test image therefore may not end in bytes the reader can do without.
  for (size_t size = 0; size < image.size(); ++size) {
    std::string value;
    pak_tool::Message error;
    EXPECT_FALSE(readVersionString(image.substr(0, size), "ProductIdentifier", value, error)) << size;
    EXPECT_FALSE(error.key.empty());
  }
  // The standard fixes this generator's sequence, so with a constant seed a failing round comes
  // back on the next run.
  std::mt19937 random(19);
  int found = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string damaged = image;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      // The right side is evaluated first in C++17, so the new byte is drawn before its position.
      // It may equal the old one and leave the image as it was.
      damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
    }
    std::string value;
    pak_tool::Message error;
    if (readVersionString(damaged, "ProductIdentifier", value, error)) {
      ++found;
      // The change may have hit the value's own text, so only its size can be checked here.
      EXPECT_LE(value.size(), image.size());
    } else {
      EXPECT_FALSE(error.key.empty());
    }
  }
  EXPECT_GT(found, 0);  // most changes miss the parts that matter
}

}  // namespace
