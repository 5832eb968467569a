// verify (and list and extract, which read the same way) on damaged
// archives, and on archives from the independent writer of the file
// layer's samples.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "file/pak_format.h"
#include "file/pak_test_damage.h"
#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/commands.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/ops/archive_reader.h"

namespace {

struct Output {
  std::ostringstream out;
  std::ostringstream err;
  // The console writes into this object's streams, so the Output must outlive it, copies included.
  pak_tool::Console console() { return {out, err, false}; }
};

// Its 15 bytes come first in the data area, so the second entry's data starts 15 bytes in; the
// corrupt-data case below counts on that.
const std::string kPlain = "stored as it is";
// Repetition makes the stream tiny beside its 3000 bytes, and the cases that change the size by
// one expect 3000 in the message.
const std::string kPacked(3000, 'p');

// A version-2 archive: "plain.txt" stored plainly, then "packed.txt"
// compressed.
std::string goodArchive() {
  // Both choices are forced, so the archive has exactly one plain and one compressed entry
  // whatever the automatic choice would be.
  return pak_writer::build({{"plain.txt", kPlain, pak_writer::Compression::Never},
                            {"packed.txt", kPacked, pak_writer::Compression::Always}});
}

// Takes the archive by value, so `good` stays whole for the next case. At least four bytes must
// follow `at`. The cases use header offsets 0 for the version, 4 for the entry count, 8 for the
// index size and 12 for the stored index's size.
std::string withU32(std::string bytes, size_t at, uint32_t value) {
  pak::putU32(reinterpret_cast<unsigned char*>(&bytes[at]), value);
  return bytes;
}

std::string flipped(std::string bytes, size_t at) {
  // XOR with a mask that is not zero always changes the byte, whatever it was: 0x00 becomes 0x5A
  // and 0x5A becomes 0x00.
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  return bytes;
}

uint32_t u32At(const std::string& bytes, size_t at) {
  return pak::getU32(reinterpret_cast<const unsigned char*>(&bytes[at]));
}

// A version-2 archive with the given index records over `dataArea`.
std::string craft(const std::vector<pak::EntryFields>& entries, const std::string& dataArea) {
  // The header's count and sizes are measured from the index just built, so it is consistent and a
  // fault can come only from the records passed in. Their offsets count from the start of
  // `dataArea`.
  std::string index;
  for (const pak::EntryFields& e : entries) index += pak::encodeEntry(2, e);
  const std::string packed = pak_writer::zlibStream(index);
  pak::HeaderFields header;
  header.version = 2;
  header.entryCount = static_cast<uint32_t>(entries.size());
  header.indexSize = static_cast<uint32_t>(index.size());
  header.packedIndexSize = static_cast<uint32_t>(packed.size());
  return pak::encodeHeader(header) + packed + dataArea;
}

pak::EntryFields record(const std::string& name, uint32_t offset, uint32_t size, uint32_t packedSize) {
  pak::EntryFields e;
  e.name = name;
  e.offset = offset;
  e.size = size;
  // A packed size of 0 stands for plain storage here; anything above 0 also sets the compressed
  // flag.
  e.compressed = packedSize > 0 ? 1 : 0;
  e.packedSize = packedSize;
  return e;
}

// One compressed entry whose record the test changes.
std::string craftPacked(const std::function<void(pak::EntryFields&)>& change) {
  // The record starts out correct and `change` is applied last. The stream behind it is never
  // altered, so record and data disagree only in what the test touched.
  const std::string stream = pak_writer::zlibStream(kPacked);
  pak::EntryFields e = record("packed.txt", 0, static_cast<uint32_t>(kPacked.size()),
                              static_cast<uint32_t>(stream.size()));
  change(e);
  return craft({e}, stream);
}

// A version-0 archive whose header claims `count` entries.
std::string craftV0(uint32_t count, uint32_t nameLength) {
  pak::HeaderFields header;
  header.entryCount = count;
  pak::EntryFields e = record("a.txt", 0, 1, 0);
  std::string entry = pak::encodeEntry(0, e);
  // Overwrites the length at the front of the record but leaves the name itself alone. Passing 5,
  // the true length of "a.txt", keeps the record valid, so only `count` can then be wrong.
  pak::putU32(reinterpret_cast<unsigned char*>(&entry[0]), nameLength);
  return pak::encodeHeader(header) + entry + "x";
}

// What the reader lists of the writer's archives is what was written, in
// every version and with every compression choice, and verify passes them.
TEST(ArchiveReader, ListsTheWritersArchivesAsWritten) {
  const std::string text(20000, 't');     // shrinks; the noise grows
  const std::vector<pak_writer::Entry> entries = {
      {"data\\noise.bin", pak_test::noise(5000), {}}, {"data\\text.txt", text, {}}, {"empty.dat", "", {}}};
  struct Choice {
    uint32_t version;
    pak_writer::Compression compression;
  };
  using C = pak_writer::Compression;
  // Version 0 with Always is left out because that version has no compression; Auto there is
  // expected to store plainly.
  const Choice choices[] = {{0, C::Auto}, {0, C::Never}, {1, C::Auto}, {1, C::Always},
                            {1, C::Never}, {2, C::Auto}, {2, C::Always}, {2, C::Never}};
  for (const Choice& choice : choices) {
    SCOPED_TRACE("version " + std::to_string(choice.version) + ", compression " +
                 std::to_string(static_cast<int>(choice.compression)));
    // Declared inside the loop, so each choice gets a directory of its own and no archive is left
    // over from the one before.
    testing_support::ScopedTempDir dir;
    pak_writer::Settings settings;
    settings.version = choice.version;
    settings.compression = choice.compression;
    testing_support::writeFile("game.pak", pak_writer::build(entries, settings));

    pak_tool::ArchiveReader reader;
    std::vector<pak_tool::Message> problems;
    ASSERT_TRUE(reader.open("game.pak", problems));
    EXPECT_TRUE(problems.empty());
    // Must be an ASSERT: the loop below indexes the reader's list by the positions of `entries`.
    ASSERT_EQ(reader.entries().size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const pak_tool::IndexEntry& listed = reader.entries()[i];
      EXPECT_EQ(listed.name, entries[i].name);
      EXPECT_EQ(listed.fields.size, entries[i].data.size());
      // Auto compresses only what shrinks: the text.
      const bool expectCompressed =
          choice.version != 0 && (choice.compression == C::Always ||
                                  (choice.compression == C::Auto && entries[i].data == text));
      // Under Auto the noise and the empty file stay plain. Under Always, in versions 1 and 2,
      // even the empty file counts as compressed, with size 0.
      EXPECT_EQ(listed.compressed(), expectCompressed) << listed.name;
      if (!listed.compressed()) {
        EXPECT_EQ(listed.storedSize, entries[i].data.size());
      }
    }
    Output output;
    EXPECT_EQ(pak_tool::runVerify("game.pak", output.console()), 0) << output.out.str();
  }
}

TEST(Verify, AGoodArchiveIsOk) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("good.pak", goodArchive());
  Output o;
  EXPECT_EQ(pak_tool::runVerify("good.pak", o.console()), 0);
  // Compares the whole of standard output, including the singular "1 entry is". The remark on
  // plain storage belongs to a sound archive and leaves the result at 0.
  EXPECT_EQ(o.out.str(),
            "good.pak: ok, version 2, 2 entries\n"
            "good.pak: 1 entry is stored plainly: the format keeps no check value for it, so a changed byte "
            "there goes unnoticed; compare with the data it was made from: pak diff DATA good.pak\n");
}

TEST(Verify, DamagedArchivesFailWithWhatIsWrong) {
  const std::string good = goodArchive();
  // The stored index's size, read from the header, gives the place where the data area begins; the
  // cases below aim their damage with both.
  const uint32_t packedIndex = u32At(good, 12);
  const size_t dataArea = pak::kHeaderSizeV2 + packedIndex;
  // `expected` is a fragment of the English error text, enough to show that the right check spoke
  // and not merely that something failed.
  struct Case {
    const char* what;
    std::string bytes;
    const char* expected;
  };
  // An index size 4 too large leaves the index readable but short; 4 too small leaves no room to
  // inflate. The 100-letter name makes an index big enough for two minimal records, so a count of
  // 2 passes the early limit and fails at decoding. The flipped data byte is number 6 of the
  // second stream, past zlib's two-byte header, and cutting 2 bytes bites into its four-byte
  // checksum. A size of 100000000 would need at least 96900 packed bytes at 1032 to 1.
  const Case cases[] = {
      // Truncated.
      {"empty file", "", "too short to hold a version"},
      {"cut in the header", good.substr(0, 100), "the header is cut short"},
      {"cut in the stored index", good.substr(0, pak::kHeaderSizeV2 + 5), "the stored index"},
      {"cut in the last entry's data", good.substr(0, good.size() - 3), "runs past the end of the file"},
      // Header and index.
      {"unknown version", withU32(good, 0, 3), "unknown version 3"},
      {"index size 0", withU32(good, 8, 0), "the index size is 0"},
      {"index size too large", withU32(good, 8, u32At(good, 8) + 4), "the index inflates to"},
      {"index size too small", withU32(good, 8, u32At(good, 8) - 4), "the index does not inflate"},
      {"corrupt index", flipped(good, pak::kHeaderSizeV2 + packedIndex / 2), "the index does not inflate"},
      {"index stored past the end", withU32(good, 12, 100000), "runs past the end of the file"},
      {"more entries than any index that size", withU32(good, 4, 3), "cannot fit"},
      {"more entries than the index holds",
       withU32(craft({record(std::string(100, 'n'), 0, 1, 0)}, "x"), 4, 2), "entry 1 of 2 does not fit"},
      {"fewer entries than the index holds", withU32(good, 4, 1), "bytes after its last entry"},
      // Entries.
      {"corrupt entry data", flipped(good, dataArea + kPlain.size() + 6), "does not inflate"},
      {"entry larger than its data", craftPacked([](pak::EntryFields& e) { e.size += 1; }),
       "the data inflates to 3000 bytes, the index gives 3001"},
      {"entry smaller than its data", craftPacked([](pak::EntryFields& e) { e.size -= 1; }),
       "does not inflate"},
      {"data past the end", craftPacked([](pak::EntryFields& e) { e.offset = 100000; }),
       "runs past the end of the file"},
      {"data beyond 2 GiB", craftPacked([](pak::EntryFields& e) { e.offset = 0x80000000u; }),
       "beyond the 2 GiB"},
      {"packed size cut", craftPacked([](pak::EntryFields& e) { e.packedSize -= 2; }),
       "does not inflate"},
      {"size no zlib data can reach", craftPacked([](pak::EntryFields& e) { e.size = 100000000; }),
       "cannot come out of"},
      {"empty name", craftPacked([](pak::EntryFields& e) { e.name.clear(); }), "the name is empty"},
      {"NUL in the name", craftPacked([](pak::EntryFields& e) { e.name = std::string("a\0b", 3); }),
       "holds a NUL byte"},
      // Version 0, whose index ends with the file.
      {"version-0 index past the end", craftV0(5, 5), "entry 1 of 5 runs past the end of the file"},
      {"version-0 name past the end", craftV0(1, 0x7FFFFFFF), "entry 0 of 1 runs past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    testing_support::writeFile("bad.pak", c.bytes);
    Output verify;
    EXPECT_EQ(pak_tool::runVerify("bad.pak", verify.console()), 1);
    EXPECT_NE(verify.err.str().find(c.expected), std::string::npos) << verify.err.str();

    // The other readers of the same index fail as plainly, and extract
    // writes nothing it could not read.
    Output list;
    // The result is not asserted: some of the damage lies in an entry's data, and the index can
    // then still be listed.
    pak_tool::runList("bad.pak", false, list.console());
    Output extract;
    pak_tool::ExtractOptions options;
    options.archive = "bad.pak";
    options.directory = "out";
    // Extract must fail even where only one of two entries is damaged. The same options serve the
    // Japanese run below, so that one finds whatever this one left in "out".
    EXPECT_EQ(pak_tool::runExtract(options, extract.console()), 1) << extract.err.str();

    // In Japanese, what each says is Japanese through and through.
    const std::vector<std::string> names = {"bad", "packed", "plain", "txt", "out"};
    Output japanese;
    pak_tool::Console ja = japanese.console();
    // Set on a copy of the console, which still writes into `japanese`. The three commands share
    // that Output, so one check at the end covers the error text of them all.
    ja.language = pak_tool::Language::Japanese;
    EXPECT_EQ(pak_tool::runVerify("bad.pak", ja), 1);
    pak_tool::runList("bad.pak", false, ja);
    EXPECT_EQ(pak_tool::runExtract(options, ja), 1);
    EXPECT_EQ(pak_test::englishWords(japanese.err.str(), names), std::vector<std::string>{}) << japanese.err.str();
  }
}

// The launcher ignores case and accepts an entry whose name merely begins with the one asked for.
// Asking for "a.ini" therefore stops at "A.INI.BAK", which comes first in the index. This is a
// warning, not a problem, so verify still returns 0.
TEST(Verify, WarnsOfAnEntryThatCanNeverBeOpened) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("a.pak", pak_writer::build({{"A.INI.BAK", "old", {}}, {"a.ini", "new", {}}}));
  Output o;
  EXPECT_EQ(pak_tool::runVerify("a.pak", o.console()), 0);
  EXPECT_NE(o.err.str().find("warning: entry 1 \"a.ini\" can never be opened by its name: the launcher "
                             "takes entry 0 \"A.INI.BAK\" first"),
            std::string::npos)
      << o.err.str();
}

// ---- Archives from the independent writer (file/testdata/pak_samples.py) ----

#include "file/testdata/pak_samples.h"

TEST(Verify, ListsAndVerifiesTheIndependentSamples) {
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.name);
    testing_support::ScopedTempDir dir;
    // Built from pointer and size, because archive bytes may include NULs that would end a C
    // string early.
    testing_support::writeFile("sample.pak", std::string(reinterpret_cast<const char*>(sample.bytes), sample.size));
    Output verify;
    EXPECT_EQ(pak_tool::runVerify("sample.pak", verify.console()), 0) << verify.out.str();
    Output list;
    EXPECT_EQ(pak_tool::runList("sample.pak", false, list.console()), 0) << list.err.str();

    // Every entry the sample expects to be found is listed, with its size,
    // and reads whole.
    pak_tool::ArchiveReader reader;
    std::vector<pak_tool::Message> problems;
    ASSERT_TRUE(reader.open("sample.pak", problems));
    for (size_t i = 0; i < sample.count; ++i) {
      const SampleExpectation& e = sample.expectations[i];
      // An expectation without a name gives nothing to look up in the list, so it is passed over.
      if (e.name == nullptr) continue;
      const std::string name(e.name, e.nameLength);
      // The expected size comes from the text times its repeats, or from the noise size when there
      // is no text: 4 bytes repeated 3 times make 12.
      const size_t size = e.content != nullptr ? e.contentLength * e.repeat : e.noiseSize;
      bool listed = false;
      // There is no break at a match, so if several entries share the name, each one must have the
      // expected size and read whole.
      for (const pak_tool::IndexEntry& entry : reader.entries()) {
        if (entry.name != name) continue;
        listed = true;
        EXPECT_EQ(entry.fields.size, size) << name;
        std::string contents;
        pak_tool::Message problem;
        EXPECT_TRUE(reader.readContents(entry, contents, problem)) << problem.key;
        EXPECT_EQ(contents.size(), size);
        // Bytes are compared only for text that occurs once; repeated text and noise are checked
        // by size alone.
        if (e.content != nullptr && e.repeat == 1) {
          EXPECT_EQ(contents, std::string(e.content, e.contentLength));
        }
      }
      // Without this, an entry absent from the list would pass unnoticed, since the checks above
      // run only on a match.
      EXPECT_TRUE(listed) << name;
    }
  }
}

}  // namespace
