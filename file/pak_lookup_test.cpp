#include "file/pak_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "error/oc_error_exception.h"
#include "file/file_test_support.h"
#include "file/memory_block.h"
#include "file/pak_format.h"
#include "file/pak_test_damage.h"
#include "platform/platform.h"
#include "tests/support/scripted_message_box.h"
#include "tests/support/temp_dir.h"
#include "file/pak_writer.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

using file_test::readRest;
using file_test::textOf;
using pak_test::ArchiveDamage;
using pak_test::EntryField;
using pak_writer::Compression;
using testing_support::ScopedTempDir;
using testing_support::ScriptedMessageBox;
using testing_support::writeFile;

const char kInflateFailure[] = "データ解凍に失敗しました。";

// An entry compressed, or stored plainly.
pak_writer::Entry entry(const std::string& name, const std::string& data, bool compress = false) {
  return {name, data, compress ? Compression::Always : Compression::Never};
}

// The bytes of an archive of `version` holding `entries` in this order, as
// the pak tool writes it.
std::string archiveOf(uint32_t version, const std::vector<pak_writer::Entry>& entries,
                      pak_writer::Settings settings = pak_writer::Settings()) {
  settings.version = version;
  return pak_writer::build(entries, settings);
}

void writeArchive(const std::string& path, const std::string& bytes) { writeFile(path, bytes); }
void writeArchive(const std::string& path, const ArchiveDamage& archive) {
  writeFile(path, archive.bytes());
}

// The lookup in the current directory, as open() asks for it.
int findHere(OCFile& file, const char* name) { return findInArchives(file, ".", name); }

// The archive an open entry came from, as its file name.
std::string archiveNameOf(const OCFile& file) {
  const std::string path = textOf(file.path);
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

TEST(PakLookup, FindsStoredAndCompressedEntriesOfEachVersion) {
  struct Case {
    uint32_t version;
    bool compress;
  };
  const Case cases[] = {{0, false}, {1, false}, {1, true}, {2, false}, {2, true}};
  const std::string big = pak_test::noise(10000, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + (c.compress ? " compressed" : " stored"));
    ScopedTempDir dir;
    ArchiveDamage archive(archiveOf(c.version, {entry("first.txt", "one", c.compress),
                                                entry("script\\product.ini", "[x]\r\nname=A\r\n", c.compress),
                                                entry("big.bin", big, c.compress)}));
    archive.insertBeforeData("PAD");
    writeArchive("data.pak", archive);

    OCFile file;
    ASSERT_EQ(findHere(file, "script\\product.ini"), 1);
    EXPECT_EQ(textOf(file.name), "script\\product.ini");
    EXPECT_EQ(archiveNameOf(file), "data.pak");
    EXPECT_EQ(file.inArchive, 1);
    EXPECT_NE(file.handle, nullptr);  // the archive stays open in both states
    EXPECT_EQ(file.inMemory, c.compress ? 1 : 0);
    EXPECT_EQ(file.compressed, c.compress ? 1 : 0);
    EXPECT_EQ(file.ownsBuffer, c.compress ? 1 : 0);
    EXPECT_EQ(file.entry->size, 13u);
    EXPECT_EQ(file.size(), 13);
    EXPECT_EQ(textOf(file.entry->name), "script\\product.ini");
    file.position = 0;  // as open() leaves it
    EXPECT_EQ(readRest(file).substr(0, 13), "[x]\r\nname=A\r\n");

    OCString whole;
    file.seek(0);
    EXPECT_EQ(whole.readWhole(file), 13);
    EXPECT_EQ(textOf(whole), "[x]\r\nname=A\r\n");

    ASSERT_EQ(findHere(file, "big.bin"), 1);
    file.position = 0;
    EXPECT_EQ(readRest(file).substr(0, big.size()), big);
  }
}

// Where an entry's data begins: absolute in version 0, after the stored
// index (16 + P, 276 + P) in versions 1 and 2.
TEST(PakLookup, DataPositionsOfEachVersion) {
  for (uint32_t version : {0u, 1u, 2u}) {
    SCOPED_TRACE(version);
    ScopedTempDir dir;
    ArchiveDamage archive(archiveOf(version, {entry("x", "DATA")}));
    archive.insertBeforeData("0123456789");
    // "3456789DATA" from there. Changing the fields leaves a version-0
    // data area where it is.
    archive.setEntryField(0, EntryField::Offset, version == 0 ? archive.dataAreaStart() + 3 : 3);
    archive.setEntryField(0, EntryField::Size, 7);
    const uint32_t dataArea = archive.dataAreaStart();
    const std::string bytes = archive.bytes();
    writeFile("v.pak", bytes);
    if (version != 0) {
      const uint32_t packed = pak::getU32(reinterpret_cast<const unsigned char*>(bytes.data()) + 12);
      EXPECT_EQ(dataArea, (version == 2 ? 276u : 16u) + packed);
    }

    OCFile file;
    ASSERT_EQ(findHere(file, "x"), 1);
    EXPECT_EQ(file.dataOffset, dataArea + 3);
    file.position = 0;
    char out[7];
    ASSERT_EQ(file.read(out, 7), 7u);
    EXPECT_EQ(std::string(out, 7), "3456789");
    file.seek(2);
    ASSERT_EQ(file.read(out, 2), 2u);
    EXPECT_EQ(std::string(out, 2), "56");
  }
}

// The archives are tried in the order of their names without regard to
// case, in the locale's ordering (not byte order), and the first hit wins.
// Each pair sorts differently in byte order or in a plain case-folded
// listing than in that ordering.
TEST(PakLookup, ArchiveOrder) {
  struct Case {
    const char* first;   // wins
    const char* second;
  };
  const Case cases[] = {
      {"a.pak", "B.pak"}, {"A.pak", "b.pak"}, {"a_.pak", "aa.pak"}, {"aa.pak", "a-b.pak"},
      {"a~.pak", "a1.pak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " before " + c.second);
    ScopedTempDir dir;
    writeArchive(c.first, archiveOf(0, {entry("x.txt", "from first")}));
    writeArchive(c.second, archiveOf(1, {entry("x.txt", "from second")}));
    OCFile file;
    ASSERT_EQ(findHere(file, "x.txt"), 1);
    EXPECT_EQ(archiveNameOf(file), c.first);
    file.position = 0;
    EXPECT_EQ(readRest(file).substr(0, 10), "from first");
  }
}

TEST(PakLookup, NameMatching) {
  ScopedTempDir dir;
  writeArchive("a.pak", archiveOf(0, {entry("", "empty name"), entry("a.ini.bak", "backup"),
                                      entry("a.ini", "exact"),
                                      entry("SCRIPT\\PRODUCT.INI", "capitals")}));
  writeArchive("b.pak", archiveOf(2, {entry("script\\product.ini", "lower"),
                                      entry("sub/x.txt", "slash")}));
  struct Case {
    const char* request;
    const char* name;  // of the entry opened; nullptr: none
    const char* archive;
  };
  const Case cases[] = {
      {"a.ini", "a.ini.bak", "a.pak"},  // the first entry that begins with it
      {"script\\product.ini", "SCRIPT\\PRODUCT.INI", "a.pak"},
      {"script\\\\product.ini", "SCRIPT\\PRODUCT.INI", "a.pak"},  // doubled backslash
      {"script/product.ini", nullptr, nullptr},                   // `/` is no separator
      {"sub\\x.txt", nullptr, nullptr},
      {"sub/x.txt", "sub/x.txt", "b.pak"},
      {"", "", "a.pak"},  // the empty request opens the first entry
      {nullptr, "", "a.pak"},
      {"missing", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request ? c.request : "(null)");
    OCFile file;
    const int found = findHere(file, c.request);
    if (c.name == nullptr) {
      EXPECT_EQ(found, 0);
      EXPECT_EQ(file.handle, nullptr);
      EXPECT_EQ(file.path.text(), nullptr);
      continue;
    }
    ASSERT_EQ(found, 1);
    EXPECT_EQ(file.name.text() ? std::string(file.name.text()) : std::string(), c.name);
    EXPECT_EQ(archiveNameOf(file), c.archive);
  }
}

TEST(PakLookup, DirectoryForms) {
  ScopedTempDir dir;
  writeArchive("packs\\p.pak", archiveOf(1, {entry("x.txt", "x")}));
  // A subdirectory whose name ends in .pak is not an archive.
  testing_support::makeDirectories("packs\\dir.pak");
  writeArchive("packs\\dir.pak\\inner.pak", archiveOf(0, {entry("x.txt", "inner")}));
  const std::string absolute = dir.path() + "\\packs";
  for (const std::string& directory :
       {std::string("packs"), std::string("packs\\"), absolute, absolute + "\\"}) {
    SCOPED_TRACE(directory);
    OCFile file;
    ASSERT_EQ(findInArchives(file, directory.c_str(), "x.txt"), 1);
    EXPECT_EQ(archiveNameOf(file), "p.pak");
  }
}

// When no archive is tried the file is left exactly as it was.
TEST(PakLookup, NothingToTryLeavesTheFileAlone) {
  ScopedTempDir dir;
  writeFile("loose.txt", "loose");
  testing_support::makeDirectories("empty");
  writeFile("other\\a.txt", "not an archive");
  const char* const directories[] = {"missing", "empty", "other", "", nullptr};
  for (const char* directory : directories) {
    SCOPED_TRACE(directory ? directory : "(null)");
    OCFile file;
    ASSERT_EQ(file.open("loose.txt", 0), 1);
    FILE* const stream = file.handle;
    EXPECT_EQ(findInArchives(file, directory, "x"), 0);
    EXPECT_EQ(file.handle, stream);
    EXPECT_EQ(textOf(file.path), "loose.txt");
    EXPECT_EQ(readRest(file), "loose");
  }
}

TEST(PakLookup, EmptyArchivesArePassedOver) {
  ScopedTempDir dir;
  writeArchive("a.pak", archiveOf(0, {}));
  writeFile("b.pak", "");                             // shorter than any header
  writeFile("c.pak", std::string("\0\0\0\0\5", 5));   // count cut short
  ArchiveDamage packedEmpty(archiveOf(1, {}));        // packed, no entries
  packedEmpty.replaceStoredIndex(pak_writer::zlibStream(std::string(4, '\0')));
  packedEmpty.setIndexSize(4);
  writeArchive("d.pak", packedEmpty);
  writeArchive("e.pak", archiveOf(2, {entry("first", "e")}));
  OCFile file;
  ASSERT_EQ(findHere(file, ""), 1);
  EXPECT_EQ(archiveNameOf(file), "e.pak");
  EXPECT_EQ(textOf(file.name), "first");
}

TEST(PakLookup, Version2ExtraFieldsHaveNoMeaning) {
  for (unsigned fill : {0x00u, 0x5Cu, 0xFFu}) {
    ScopedTempDir dir;
    pak_writer::Settings settings;
    settings.extraValue = fill * 0x01010101u;
    settings.extraBlock.fill(static_cast<unsigned char>(fill));
    writeArchive("x.pak", archiveOf(2, {entry("x.txt", "same", true)}, settings));
    OCFile file;
    ASSERT_EQ(findHere(file, "x.txt"), 1) << fill;
    EXPECT_EQ(readRest(file), "same");
  }
}

// An indexSize of 0, and so every version above 2, is refused pages.
TEST(PakLookup, IndexWithoutPagesThrowsNoMemory) {
  struct Case {
    uint32_t version;
    bool zeroIndexSize;
  };
  const Case cases[] = {{1, true}, {2, true}, {3, false}, {7, false}, {0xFFFFFFFFu, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ScopedTempDir dir;
    // Versions the format does not know are written as version 1 and
    // marked afterwards: only their version field is read.
    ArchiveDamage archive(archiveOf(pak::isKnownVersion(c.version) ? c.version : 1, {entry("x.txt", "x")}));
    archive.setVersion(c.version);
    if (c.zeroIndexSize) archive.setIndexSize(0);
    writeArchive("a.pak", archive);
    writeArchive("b.pak", archiveOf(0, {entry("x.txt", "never reached")}));
    OCFile file;
    try {
      findHere(file, "x.txt");
      FAIL() << "no error";
    } catch (OCStatusCode code) {
      EXPECT_EQ(code, 0xC0000017u);
    }
    // The file stays open on the archive at fault.
    EXPECT_NE(file.handle, nullptr);
    EXPECT_EQ(archiveNameOf(file), "a.pak");
  }
}

TEST(PakLookup, IndexThatCannotBeInflatedThrows) {
  struct Case {
    const char* what;
    uint32_t version;
    std::optional<uint32_t> packedIndexSize;
    std::optional<std::string> storedIndex;
    std::optional<uint32_t> indexSize;
  };
  const Case cases[] = {
      {"packedIndexSize 0", 1, 0u, {}, {}},
      {"packedIndexSize 0, v2", 2, 0u, {}, {}},
      {"garbage index", 1, {}, std::string(40, '\x33'), {}},
      {"raw deflate index", 2, {}, pak_test::rawDeflate(std::string(30, 'i')), 30u},
      {"index larger than indexSize", 1, {}, {}, 10u},
      {"index cut short", 2, 12u, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ArchiveDamage archive(archiveOf(c.version, {entry("x.txt", "x"), entry("y.txt", "y")}));
    if (c.storedIndex) archive.replaceStoredIndex(*c.storedIndex);
    if (c.packedIndexSize) archive.setPackedIndexSize(*c.packedIndexSize);
    if (c.indexSize) archive.setIndexSize(*c.indexSize);
    writeArchive("a.pak", archive);
    writeArchive("b.pak", archiveOf(0, {entry("x.txt", "never reached")}));
    OCFile file;
    try {
      findHere(file, "x.txt");
      FAIL() << "no error";
    } catch (const OCErrorException& e) {
      EXPECT_STREQ(e.message.text(), kInflateFailure);
    }
    EXPECT_EQ(archiveNameOf(file), "a.pak");
  }
}

TEST(PakLookup, CompressedEntryThatCannotBeInflated) {
  ScopedTempDir dir;
  ArchiveDamage bad(archiveOf(1, {entry("x.txt", "content", true)}));
  bad.replaceStoredData(0, std::string(20, '\x44'));
  writeArchive("a.pak", bad);
  OCFile file;
  try {
    findHere(file, "x.txt");
    FAIL() << "no error";
  } catch (const OCErrorException& e) {
    EXPECT_STREQ(e.message.text(), kInflateFailure);
  }
  // In the archive, with its buffer, not yet in memory mode; close()
  // releases it (the sanitizer build checks that).
  EXPECT_EQ(file.inArchive, 1);
  EXPECT_EQ(file.inMemory, 0);
  EXPECT_NE(file.buffer, nullptr);
  EXPECT_EQ(file.ownsBuffer, 1);
  file.close();
  EXPECT_EQ(file.buffer, nullptr);
}

// A compressed entry whose stream inflates to less than its size: the rest
// of its buffer reads as zeros.
TEST(PakLookup, ShortInflationIsZeroFilled) {
  ScopedTempDir dir;
  ArchiveDamage archive(archiveOf(2, {entry("x.bin", "abc", true)}));
  archive.setEntryField(0, EntryField::Size, 9);
  writeArchive("a.pak", archive);
  OCFile file;
  ASSERT_EQ(findHere(file, "x.bin"), 1);
  EXPECT_EQ(file.size(), 9);
  EXPECT_EQ(readRest(file), std::string("abc\0\0\0\0\0\0", 9));
}

TEST(PakLookup, CompressedEntryOf2GiBOrMoreIsRefused) {
  ScopedTempDir dir;
  ArchiveDamage archive(archiveOf(1, {entry("x.bin", "abc", true)}));
  archive.setEntryField(0, EntryField::Size, 0x80000000u);
  writeArchive("a.pak", archive);
  OCFile file;
  EXPECT_THROW(findHere(file, "x.bin"), std::bad_alloc);
  EXPECT_EQ(file.buffer, nullptr);
}

// Indexes that claim more than they hold end the scan of that archive as a
// miss; the next archive is still tried.
TEST(PakLookup, IndexBounds) {
  struct Case {
    const char* what;
    uint32_t version;  // of an archive of one entry, "other"
    std::optional<uint32_t> entryCount;
    std::optional<uint32_t> nameLength;
  };
  const Case cases[] = {
      {"v0 count beyond the file", 0, 0xFFFFFFFFu, {}},
      {"v0 name longer than the file", 0, {}, 0xFFFFFFF0u},
      {"v0 name into the fields", 0, 2u, 6u},  // the name runs into the fields
      {"v1 count beyond the index", 1, 1000000u, {}},
      {"v2 name longer than the index", 2, {}, 0x7FFFFFFFu},
      {"v1 fields beyond the index", 1, {}, 20u},  // name fits, its fields do not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    ArchiveDamage archive(archiveOf(c.version, {entry("other", "o")}));
    if (c.entryCount) archive.setEntryCount(*c.entryCount);
    if (c.nameLength) archive.setEntryField(0, EntryField::NameLength, *c.nameLength);
    writeArchive("a.pak", archive);
    writeArchive("b.pak", archiveOf(0, {entry("x.txt", "from b")}));
    OCFile file;
    ASSERT_EQ(findHere(file, "x.txt"), 1);
    EXPECT_EQ(archiveNameOf(file), "b.pak");
    // A name that never fitted was not taken in whole.
    EXPECT_LE(file.entry->name.capacity(), 64 * 1024 + 64);
  }
}

// A stored entry that claims more than its archive holds reads only what is
// there.
TEST(PakLookup, StoredEntryBeyondTheArchive) {
  ScopedTempDir dir;
  ArchiveDamage archive(archiveOf(1, {entry("x.txt", "tail")}));
  archive.setEntryField(0, EntryField::Size, 0x7FFFFFF0u);
  writeArchive("a.pak", archive);
  OCFile file;
  ASSERT_EQ(findHere(file, "x.txt"), 1);
  file.position = 0;
  EXPECT_EQ(file.size(), 0x7FFFFFF0);
  OCString whole;
  EXPECT_EQ(whole.readWhole(file), 4);
  EXPECT_EQ(textOf(whole), "tail");
  EXPECT_LE(whole.capacity(), 64);
}

// A data position at 2 GiB or beyond cannot be reached: reads deliver
// whatever the stream gives, never anything outside the file.
TEST(PakLookup, EntryOffsetsBeyondTheFile) {
  for (uint32_t offset : {0x7FFFFFF0u, 0x80000000u, 0xFFFFFFFFu}) {
    ScopedTempDir dir;
    ArchiveDamage archive(archiveOf(0, {entry("x.txt", "data")}));
    archive.setEntryField(0, EntryField::Offset, offset);
    writeArchive("a.pak", archive);
    OCFile file;
    ASSERT_EQ(findHere(file, "x.txt"), 1) << offset;
    file.position = 0;
    OCString whole;
    EXPECT_LE(whole.readWhole(file), 4);
  }
}

TEST(PakLookup, MemoryBlock) {
  {
    OCMemoryBlock block(100);
    ASSERT_NE(block.data, nullptr);
    EXPECT_EQ(block.size, 100u);
    EXPECT_EQ(block.data[0], 0);
    EXPECT_EQ(block.data[99], 0);
  }
  std::vector<uint32_t> refused = {0u};
#ifndef _WIN32
  refused.push_back(0x80000000u);  // natively, as in the 32-bit program
#endif
  for (uint32_t size : refused) {
    try {
      OCMemoryBlock block(size);
      FAIL() << size;
    } catch (OCStatusCode code) {
      EXPECT_EQ(code, kStatusNoMemory);
    }
  }
}

TEST(PakLookup, HeaderReadsTheFieldsOfItsVersion) {
  struct Case {
    std::string bytes;
    uint32_t version, entryCount, indexSize, packedIndexSize, extraValue;
    unsigned char lastExtra;
  };
  std::string v2 = std::string("\2\0\0\0\1\0\0\0\2\0\0\0\3\0\0\0\4\0\0\0", 20) + std::string(256, '\x7F');
  const Case cases[] = {
      {std::string("\0\0\0\0\5\0\0\0\x09\x09\x09\x09", 12), 0, 5, 0, 0, 0, 0},
      {std::string("\1\0\0\0\1\0\0\0\2\0\0\0\3\0\0\0\4\0\0\0", 20), 1, 1, 2, 3, 0, 0},
      {v2, 2, 1, 2, 3, 4, 0x7F},
      {std::string("\3\0\0\0\1\0\0\0\2\0\0\0", 12), 3, 0, 0, 0, 0, 0},
      {std::string("\1\0\0\0\7\0", 6), 1, 7, 0, 0, 0, 0},  // cut short
      {"", 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::string bytes = c.bytes;
    OCFile file;
    file.attachBuffer(reinterpret_cast<unsigned char*>(&bytes[0]), 0,
                      static_cast<uint32_t>(bytes.size()));
    OCPakHeader header;
    header.readFrom(file);
    EXPECT_EQ(header.version, c.version);
    EXPECT_EQ(header.entryCount, c.entryCount);
    EXPECT_EQ(header.indexSize, c.indexSize);
    EXPECT_EQ(header.packedIndexSize, c.packedIndexSize);
    EXPECT_EQ(header.extraValue, c.extraValue);
    EXPECT_EQ(header.extraBlock[255], c.lastExtra);
  }
}

#ifndef _WIN32
// A listed archive that cannot be opened: the open's dialog names it, and
// after Ignore the lookup goes on with the next archive. (A socket is listed
// like a file but cannot be opened as a stream, even by root.)
TEST(PakLookup, ArchiveThatCannotBeOpened) {
  ScopedTempDir dir;
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strcpy(address.sun_path, "a.pak");
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  writeArchive("b.pak", archiveOf(0, {entry("x.txt", "from b")}));

  ScriptedMessageBox box({platform::kIdIgnore});
  OCFile file;
  EXPECT_EQ(findHere(file, "x.txt"), 1);
  EXPECT_EQ(archiveNameOf(file), "b.pak");
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_EQ(box.calls()[0].text, "ファイル .\\a.pak が開けません。");

  ScriptedMessageBox abort({platform::kIdAbort});
  EXPECT_THROW(findHere(file, "x.txt"), OCErrorException);
  close(fd);
}
#endif

}  // namespace
