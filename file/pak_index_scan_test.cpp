// The lookup's index scans: entries compared where they lie (the inflated
// index, or chunks of a plain index read from the file) and the file's
// entry record filled only for the entry the scan ends on; and the prepared
// name match they use.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <zlib.h>

#include "error/oc_error_exception.h"
#include "file/file_test_support.h"
#include "file/memory_block.h"
#include "file/pak_format.h"
#include "file/pak_lookup.h"
#include "file/pak_name_match.h"
#include "file/pak_test_damage.h"
#include "tests/support/temp_dir.h"
#include "text/text_helpers.h"
#include "file/pak_writer.h"

namespace {

using file_test::textOf;
using pak_writer::Compression;
using testing_support::ScopedTempDir;
using testing_support::writeFile;

// Names of many lengths, so that entries cross the chunks of a plain index
// at every offset.
std::string nameOf(uint32_t i) {
  std::string name = "dir" + std::to_string(i % 7) + "\\";
  name += std::string(1 + (i * 37) % 200, static_cast<char>('a' + i % 26));
  return name + "." + std::to_string(i);
}

std::vector<pak_writer::Entry> manyEntries(uint32_t count) {
  std::vector<pak_writer::Entry> entries;
  for (uint32_t i = 0; i < count; ++i) entries.push_back({nameOf(i), "data" + std::to_string(i), Compression::Never});
  return entries;
}

// The entry's bytes: size() of them from the start (a read of a stored
// entry is not limited to it).
std::string contentsOf(OCFile& file) {
  std::string out(static_cast<size_t>(file.size()), '\0');
  file.seek(0);
  out.resize(file.read(&out[0], static_cast<uint32_t>(out.size())));
  return out;
}

std::string archiveOf(uint32_t version, const std::vector<pak_writer::Entry>& entries) {
  pak_writer::Settings settings;
  settings.version = version;
  return pak_writer::build(entries, settings);
}

TEST(PakIndexScan, FindsEveryKindOfPlaceInALongIndex) {
  // 3000 entries of about 110 bytes: a plain index of several chunks.
  const std::vector<pak_writer::Entry> entries = manyEntries(3000);
  for (uint32_t version : {0u, 1u, 2u}) {
    SCOPED_TRACE("version " + std::to_string(version));
    ScopedTempDir dir;
    writeFile("a.pak", archiveOf(version, entries));
    for (uint32_t i : {0u, 1u, 581u, 582u, 583u, 1200u, 1999u, 2998u, 2999u}) {
      SCOPED_TRACE(i);
      OCFile file;
      ASSERT_EQ(findInArchives(file, ".", nameOf(i).c_str()), 1);
      EXPECT_EQ(textOf(file.name), nameOf(i));
      EXPECT_EQ(textOf(file.entry->name), nameOf(i));
      EXPECT_EQ(file.entry->size, entries[i].data.size());
      EXPECT_EQ(contentsOf(file), entries[i].data);
    }
  }
}

TEST(PakIndexScan, NameLongerThanAChunk) {
  // A name of 100,000 bytes is larger than a chunk of a plain index: the
  // reader's buffer grows for it, and the scan goes on behind it.
  const std::string longName = "long\\" + std::string(100000, 'x');
  const std::vector<pak_writer::Entry> entries = {
      {"first", "1", Compression::Never}, {longName, "2", Compression::Never}, {"last", "3", Compression::Never}};
  for (uint32_t version : {0u, 1u, 2u}) {
    SCOPED_TRACE("version " + std::to_string(version));
    ScopedTempDir dir;
    writeFile("a.pak", archiveOf(version, entries));
    {
      OCFile file;
      ASSERT_EQ(findInArchives(file, ".", "last"), 1);
      EXPECT_EQ(contentsOf(file), "3");
    }
    {
      OCFile file;
      ASSERT_EQ(findInArchives(file, ".", "long\\xxx"), 1);
      EXPECT_EQ(textOf(file.entry->name), longName);
      EXPECT_EQ(contentsOf(file), "2");
    }
  }
}

// After a miss the record holds the last entry the scan read, as when every
// entry is read into it in turn.
TEST(PakIndexScan, RecordAfterAMissIsTheLastEntryRead) {
  const std::vector<pak_writer::Entry> entries = manyEntries(2000);
  for (uint32_t version : {0u, 1u, 2u}) {
    SCOPED_TRACE("version " + std::to_string(version));
    ScopedTempDir dir;
    const std::string bytes = archiveOf(version, entries);
    writeFile("a.pak", bytes);
    OCFile file;
    EXPECT_EQ(findInArchives(file, ".", "absent"), 0);
    EXPECT_EQ(textOf(file.entry->name), nameOf(1999));
    EXPECT_EQ(file.entry->size, entries[1999].data.size());
    EXPECT_EQ(file.entry->compressed, 0u);
    // The offset as stored: the data of the last entry lies at the end.
    const uint32_t dataStart = version == 0 ? 0 : pak::dataAreaStart(version, [&] {
      pak::HeaderFields header;
      pak::decodeHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), header);
      return header.packedIndexSize;
    }());
    EXPECT_EQ(dataStart + file.entry->offset + file.entry->size, bytes.size());
  }
}

// A plain index that claims more entries than the file holds ends at the
// end of the file, wherever a chunk ends; the record keeps the last whole
// entry and the next archive is tried.
TEST(PakIndexScan, PlainIndexEndingInsideAChunk) {
  for (uint32_t count : {1500u, 3000u}) {
    SCOPED_TRACE(count);
    ScopedTempDir dir;
    std::vector<pak_writer::Entry> entries = manyEntries(count);
    for (pak_writer::Entry& e : entries) e.data.clear();  // the index ends the file
    pak_test::ArchiveDamage archive(archiveOf(0, entries));
    archive.setEntryCount(count + 5);
    writeFile("a.pak", archive.bytes());
    writeFile("b.pak", archiveOf(0, {{"wanted", "from b", Compression::Never}}));
    OCFile file;
    ASSERT_EQ(findInArchives(file, ".", "wanted"), 1);
    EXPECT_EQ(contentsOf(file), "from b");
    OCFile missing;
    EXPECT_EQ(findInArchives(missing, ".", "absent"), 0);
    EXPECT_EQ(textOf(missing.entry->name), "wanted");
  }
}

// The scan against a walk that reads the index as its layout says, entry by
// entry and field by field, on random archives: damaged entry counts and
// name lengths, files cut anywhere, names across the chunks and names
// larger than a chunk. Both must agree on the hit and on what the record
// holds afterwards.
struct Walked {
  bool hit = false;
  std::string name = "<none>";  // up to its first NUL; "<none>": no buffer
  uint32_t offset = 0, size = 0, compressed = 0, packedSize = 0;
};

Walked walkIndex(const std::string& archive, const char* requested) {
  // The lookup takes a doubled backslash in the request as one.
  OCString collapsed(requested);
  replaceAll(collapsed, "\\\\", "\\");
  const std::string request = collapsed.text();
  Walked out;
  auto u32 = [](const std::string& b, size_t at) {
    return pak::getU32(reinterpret_cast<const unsigned char*>(b.data()) + at);
  };
  if (archive.size() < 8) return out;
  const uint32_t version = u32(archive, 0);
  const uint32_t count = u32(archive, 4);
  std::string index;
  if (version == 0) {
    index = archive.substr(8);
  } else {
    const uint32_t headerSize = pak::headerSize(version);
    index.assign(u32(archive, 8), '\0');
    uLongf produced = static_cast<uLongf>(index.size());
    const std::string stored = archive.substr(headerSize, u32(archive, 12));
    uncompress(reinterpret_cast<Bytef*>(&index[0]), &produced,
               reinterpret_cast<const Bytef*>(stored.data()), static_cast<uLong>(stored.size()));
  }
  const uint64_t fields = version == 0 ? 12 : 20;
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (index.size() - at < 4) break;
    const uint32_t nameLength = u32(index, at);
    if (4 + nameLength + fields > index.size() - at) break;
    const std::string name = index.substr(at + 4, nameLength);
    out.name = nameLength == 0 ? "<none>" : name.substr(0, name.find('\0'));
    const size_t f = at + 4 + nameLength;
    out.offset = u32(index, f);
    out.size = u32(index, f + 8);
    out.compressed = version == 0 ? 0 : u32(index, f + 12);
    out.packedSize = version == 0 ? 0 : u32(index, f + 16);
    at = f + fields;
    const std::string ended = name.substr(0, name.find('\0'));
    if (archiveNameMatches(ended.c_str(), request.c_str())) {
      out.hit = true;
      return out;
    }
  }
  return out;
}

TEST(PakIndexScan, AgreesWithAFieldByFieldWalk) {
  uint32_t seed = 2024;
  auto next = [&seed]() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  for (int round = 0; round < 120; ++round) {
    const uint32_t version = next() % 3;
    SCOPED_TRACE("round " + std::to_string(round) + ", version " + std::to_string(version));
    std::vector<pak_writer::Entry> entries;
    const uint32_t count = next() % 4 == 0 ? next() % 5 : next() % 500;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t roll = next() % 100;
      // Names larger than a chunk matter to the plain index, read from the
      // file in chunks; a packed index lies whole in memory.
      const size_t length = roll < 2 && version == 0 ? 65536 + next() % 70000 : roll < 60 ? next() % 40 : next() % 400;
      std::string name;
      for (size_t k = 0; k < length; ++k) name += "aAbB\\.\x82\x81\0zZ"[next() % 11];
      entries.push_back({name, std::string(next() % 3, 'd'), Compression::Never});
    }
    pak_test::ArchiveDamage damage(archiveOf(version, entries));
    if (next() % 3 == 0) damage.setEntryCount(count + next() % 5);
    if (next() % 3 == 0 && count > 0) damage.setEntryCount(next() % count);
    if (next() % 4 == 0 && count > 0) {
      const uint32_t values[] = {next(), 0xFFFFFFF0u, 70000u, next() % 200};
      damage.setEntryField(next() % count, pak_test::EntryField::NameLength, values[next() % 4]);
    }
    std::string bytes = damage.bytes();
    if (version == 0 && next() % 3 == 0) bytes.resize(8 + next() % (bytes.size() - 7));

    std::string request;
    if (count > 0 && next() % 4 != 0) {
      const std::string& name = entries[next() % count].name;
      request = name.substr(0, std::min<size_t>(name.find('\0'), 1 + next() % 30));
    } else {
      request = next() % 2 ? "absent" : "";
    }

    ScopedTempDir dir;
    writeFile("a.pak", bytes);
    const Walked expected = walkIndex(bytes, request.c_str());
    OCFile file;
    bool found = false;
    try {
      found = findInArchives(file, ".", request.c_str()) == 1;
    } catch (const OCErrorException&) {
      // A damaged name length can put any bytes into the fields of the
      // entry found: opening it may fail as the lookup documents.
      found = true;
    } catch (const std::bad_alloc&) {
      found = true;
    } catch (OCStatusCode code) {
      // No pages for an empty packed index.
      EXPECT_EQ(code, kStatusNoMemory);
      EXPECT_NE(version, 0u);
      EXPECT_EQ(count, 0u);
      continue;
    }
    EXPECT_EQ(found, expected.hit);
    EXPECT_EQ(textOf(file.entry->name), expected.name);
    EXPECT_EQ(file.entry->offset, expected.offset);
    EXPECT_EQ(file.entry->size, expected.size);
    EXPECT_EQ(file.entry->compressed, expected.compressed);
    EXPECT_EQ(file.entry->packedSize, expected.packedSize);
  }
}

// The prepared match gives archiveNameMatches' answer for every name, with
// the name ended by its length or by a NUL inside it.
TEST(ArchiveNameMatcher, AgreesWithTheCharacterWalk) {
  // Bytes that matter: letters of both cases, a trail-byte backslash, lead
  // bytes, full-width letters' bytes, a NUL, half-width katakana.
  const unsigned char alphabet[] = {'a', 'A', 'b', 'B', 'z', 'Z', '\\', '.', '0', 0x82, 0x60, 0x81,
                                    0x95, 0x5C, 0x83, 0x41, 0x61, 0x00, 0xB1, 0xE0, 0x9A, 0x79};
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  auto randomText = [&](size_t length, bool allowNul) {
    std::string text;
    while (text.size() < length) {
      const unsigned char byte = alphabet[next() % sizeof alphabet];
      if (byte == 0 && !allowNul) continue;
      text += static_cast<char>(byte);
    }
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string request = randomText(next() % 14, false);
    std::string name = (next() % 3 == 0) ? request : randomText(next() % 16, true);
    if (next() % 2 == 0 && !name.empty()) {
      // Same letters in another case, here and there.
      for (char& c : name) {
        if (next() % 3 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
    }
    name += randomText(next() % 4, true);
    const ArchiveNameMatcher matcher(request.c_str());
    const std::string terminated = name.substr(0, name.find('\0'));
    const bool expected = archiveNameMatches(terminated.c_str(), request.c_str()) == 1;
    // The name as it lies in an index: followed by other bytes.
    const std::string inIndex = name + "\x83\x41zz";
    EXPECT_EQ(matcher.matches(reinterpret_cast<const unsigned char*>(inIndex.data()), name.size()), expected)
        << "request " << testing::PrintToString(request) << " name " << testing::PrintToString(name);
  }
}

TEST(ArchiveNameMatcher, LongRequestsByWords) {
  const ArchiveNameMatcher matcher("Data\\Map07\\Tile009999.bin");
  auto matches = [&matcher](const std::string& name) {
    return matcher.matches(reinterpret_cast<const unsigned char*>(name.data()), name.size());
  };
  EXPECT_TRUE(matches("Data\\Map07\\Tile009999.bin"));
  EXPECT_TRUE(matches("DATA\\MAP07\\TILE009999.BIN.bak"));
  EXPECT_TRUE(matches("data\\map07\\tile009999.bin"));
  EXPECT_FALSE(matches("Data\\Map07\\Tile009998.bin"));
  EXPECT_FALSE(matches("Data\\Map07\\Tile009999.bi"));
  EXPECT_FALSE(matches("Eata\\Map07\\Tile009999.bin"));
  EXPECT_FALSE(matches(std::string("Data\\Map07\\Tile0099\0.bin", 25)));
  EXPECT_FALSE(matches("Data/Map07/Tile009999.bin"));
  // '@' and '[' sit just outside the capitals; '`' and '{' outside the
  // small letters: none of them folds.
  const ArchiveNameMatcher edges("@[`{@[`{@");
  const std::string same = "@[`{@[`{@";
  const std::string shifted = "`{@[`{@[`";
  EXPECT_TRUE(edges.matches(reinterpret_cast<const unsigned char*>(same.data()), same.size()));
  EXPECT_FALSE(edges.matches(reinterpret_cast<const unsigned char*>(shifted.data()), shifted.size()));
}

}  // namespace
