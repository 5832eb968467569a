// The writer against the launcher's own lookup: every archive it makes, in
// every version and with every compression choice, opens entry by entry
// and byte for byte through findInArchives. (The pak tool's reader of the
// same archives is tested beside it, in tools/pak.)
#include "file/pak_writer.h"

#include <gtest/gtest.h>

#include "file/oc_file.h"
#include "file/pak_lookup.h"
#include "tests/support/temp_dir.h"

namespace {

using pak_writer::Compression;

// Bytes that do not compress.
std::string noise(size_t size) {
  std::string out(size, '\0');
  uint32_t x = 2463534242u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

std::string repeated(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// 表 is 0x95 0x5C: its trail byte is a backslash's.
const std::string kHyou = "\x95\x5C";

std::vector<pak_writer::Entry> sampleEntries() {
  return {
      {"script\\product.ini", "[\x90\xbb\x95\x69\x8f\xee\x95\xf1]\r\nname=OCSAMPLE\r\n", {}},
      {"data\\noise.bin", noise(5000), {}},
      {"data\\text.txt", repeated("line of text\r\n", 2000), {}},  // several input chunks packed
      {"empty.dat", "", {}},
      {kHyou + "\\readme.txt", repeated(kHyou, 10), {}},
  };
}

std::string readEntry(OCFile& file) {
  std::string out(static_cast<size_t>(file.size()), '\0');
  if (!out.empty()) {
    EXPECT_EQ(file.read(&out[0], static_cast<uint32_t>(out.size())), out.size());
  }
  return out;
}

struct Choice {
  uint32_t version;
  Compression compression;
};

TEST(PakWriter, EveryVersionAndChoiceReadsBackThroughTheLookup) {
  const Choice choices[] = {
      {0, Compression::Auto}, {0, Compression::Never},  {1, Compression::Auto},
      {1, Compression::Always}, {1, Compression::Never}, {2, Compression::Auto},
      {2, Compression::Always}, {2, Compression::Never},
  };
  const std::vector<pak_writer::Entry> entries = sampleEntries();
  for (const Choice& choice : choices) {
    SCOPED_TRACE("version " + std::to_string(choice.version) + ", compression " +
                 std::to_string(static_cast<int>(choice.compression)));
    testing_support::ScopedTempDir dir;
    pak_writer::Settings settings;
    settings.version = choice.version;
    settings.compression = choice.compression;
    testing_support::writeFile("game.pak", pak_writer::build(entries, settings));

    for (const pak_writer::Entry& e : entries) {
      SCOPED_TRACE(e.name);
      OCFile file;
      ASSERT_EQ(findInArchives(file, ".", e.name.c_str()), 1);
      EXPECT_EQ(std::string(file.name.text()), e.name);
      EXPECT_EQ(readEntry(file), e.data);
    }
  }
}

TEST(PakWriter, PerEntryChoiceOverridesTheSettings) {
  testing_support::ScopedTempDir dir;
  pak_writer::Settings settings;
  settings.compression = Compression::Never;
  testing_support::writeFile("a.pak", pak_writer::build({{"packed", "tiny", Compression::Always},
                                                         {"plain", repeated("x", 1000), {}}},
                                                        settings));
  OCFile packed;
  ASSERT_EQ(findInArchives(packed, ".", "packed"), 1);
  EXPECT_EQ(packed.compressed, 1);
  EXPECT_EQ(readEntry(packed), "tiny");
  OCFile plain;
  ASSERT_EQ(findInArchives(plain, ".", "plain"), 1);
  EXPECT_EQ(plain.compressed, 0);
}

// The index keeps the caller's order, even when it hides an entry: tests
// of the lookup rely on that.
TEST(PakWriter, KeepsTheGivenOrder) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("a.pak", pak_writer::build({{"a.ini.bak", "backup", {}}, {"a.ini", "real", {}}}));
  OCFile file;
  ASSERT_EQ(findInArchives(file, ".", "a.ini"), 1);
  EXPECT_EQ(readEntry(file), "backup");
}

TEST(PakWriter, VersionTwoCarriesTheExtraFieldsAsGiven) {
  pak_writer::Settings settings;
  settings.extraValue = 0x12345678;
  settings.extraBlock.fill(0xAB);
  const std::string bytes = pak_writer::build({{"x", "y", {}}}, settings);
  EXPECT_EQ(bytes.substr(16, 4), "\x78\x56\x34\x12");
  EXPECT_EQ(bytes.substr(20, 256), std::string(256, '\xAB'));
}

TEST(PakWriter, RefusesWhatCannotBeWritten) {
  pak_writer::MemorySpool spool;
  pak_writer::Settings settings;
  settings.version = 3;
  EXPECT_THROW(pak_writer::ArchiveWriter(settings, spool), pak_writer::WriteError);
  settings.version = 2;
  settings.level = 10;
  EXPECT_THROW(pak_writer::ArchiveWriter(settings, spool), pak_writer::WriteError);
  settings.level = 6;
  settings.version = 0;
  settings.compression = Compression::Always;
  EXPECT_THROW(pak_writer::ArchiveWriter(settings, spool), pak_writer::WriteError);

  settings.compression = Compression::Auto;
  pak_writer::ArchiveWriter writer(settings, spool);
  EXPECT_THROW(writer.add("x", "data", Compression::Always), pak_writer::WriteError);
  EXPECT_TRUE(writer.entries().empty());
  EXPECT_TRUE(spool.bytes.empty());
}

}  // namespace
