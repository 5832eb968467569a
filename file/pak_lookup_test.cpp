#include "file/pak_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "error/oc_exception.h"
#include "file/file_test_support.h"
#include "file/memory_block.h"
#include "file/pak_format.h"
#include "file/pak_test_writer.h"
#include "platform/platform.h"
#include "tests/support/scripted_message_box.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

using file_test::readRest;
using file_test::textOf;
using pak_test::Archive;
using pak_test::Entry;
using testing_support::ScopedTempDir;
using testing_support::ScriptedMessageBox;
using testing_support::writeFile;

const char kInflateFailure[] = "データ解凍に失敗しました。";

void writeArchive(const std::string& path, const Archive& archive) {
  writeFile(path, pak_test::build(archive));
}

Archive archiveOf(uint32_t version, std::vector<Entry> entries) {
  Archive archive;
  archive.version = version;
  archive.entries = std::move(entries);
  return archive;
}

Entry entry(const std::string& name, const std::string& data, bool compress = false) {
  Entry e;
  e.name = name;
  e.data = data;
  e.compress = compress;
  return e;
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
    Archive archive = archiveOf(c.version, {entry("first.txt", "one", c.compress),
                                            entry("script\\product.ini", "[x]\r\nname=A\r\n", c.compress),
                                            entry("big.bin", big, c.compress)});
    archive.padding = "PAD";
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
    Archive archive = archiveOf(version, {entry("x", "DATA")});
    archive.padding = "0123456789";
    Entry& e = archive.entries[0];
    const uint32_t dataArea = pak_test::dataAreaOf(archive);
    e.offset = version == 0 ? dataArea + 3 : 3;  // "3456789DATA" from there
    e.size = 7;
    const std::string bytes = pak_test::build(archive);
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
  Archive packedEmpty = archiveOf(1, {});             // packed, no entries
  packedEmpty.storedIndex = pak_test::zlibStream(std::string(4, '\0'));
  packedEmpty.indexSize = 4;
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
    Archive archive = archiveOf(2, {entry("x.txt", "same", true)});
    archive.extraValue = fill * 0x01010101u;
    archive.extraFill = static_cast<unsigned char>(fill);
    writeArchive("x.pak", archive);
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
    Archive archive = archiveOf(c.version, {entry("x.txt", "x")});
    if (c.zeroIndexSize) archive.indexSize = 0;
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
    Archive archive = archiveOf(c.version, {entry("x.txt", "x"), entry("y.txt", "y")});
    archive.packedIndexSize = c.packedIndexSize;
    archive.storedIndex = c.storedIndex;
    archive.indexSize = c.indexSize;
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
  Entry bad = entry("x.txt", "content", true);
  bad.storedData = std::string(20, '\x44');
  writeArchive("a.pak", archiveOf(1, {bad}));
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
  Entry e = entry("x.bin", "abc", true);
  e.size = 9;
  writeArchive("a.pak", archiveOf(2, {e}));
  OCFile file;
  ASSERT_EQ(findHere(file, "x.bin"), 1);
  EXPECT_EQ(file.size(), 9);
  EXPECT_EQ(readRest(file), std::string("abc\0\0\0\0\0\0", 9));
}

TEST(PakLookup, CompressedEntryOf2GiBOrMoreIsRefused) {
  ScopedTempDir dir;
  Entry e = entry("x.bin", "abc", true);
  e.size = 0x80000000u;
  writeArchive("a.pak", archiveOf(1, {e}));
  OCFile file;
  EXPECT_THROW(findHere(file, "x.bin"), std::bad_alloc);
  EXPECT_EQ(file.buffer, nullptr);
}

// Indexes that claim more than they hold end the scan of that archive as a
// miss; the next archive is still tried.
TEST(PakLookup, IndexBounds) {
  struct Case {
    const char* what;
    Archive archive;
  };
  std::vector<Case> cases;
  {
    Archive a = archiveOf(0, {entry("other", "o")});
    a.entryCount = 0xFFFFFFFFu;
    cases.push_back({"v0 count beyond the file", a});
  }
  {
    Archive a = archiveOf(0, {entry("other", "o")});
    a.entries[0].nameLength = 0xFFFFFFF0u;
    cases.push_back({"v0 name longer than the file", a});
  }
  {
    Archive a = archiveOf(0, {entry("other", "o")});
    a.entries[0].nameLength = 6;  // the name runs into the fields
    a.entryCount = 2;
    cases.push_back({"v0 name into the fields", a});
  }
  {
    Archive a = archiveOf(1, {entry("other", "o")});
    a.entryCount = 1000000;
    cases.push_back({"v1 count beyond the index", a});
  }
  {
    Archive a = archiveOf(2, {entry("other", "o")});
    a.entries[0].nameLength = 0x7FFFFFFFu;
    cases.push_back({"v2 name longer than the index", a});
  }
  {
    Archive a = archiveOf(1, {entry("other", "o")});
    a.entries[0].nameLength = 20;  // name fits, its fields do not
    cases.push_back({"v1 fields beyond the index", a});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    writeArchive("a.pak", c.archive);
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
  Entry e = entry("x.txt", "tail");
  e.size = 0x7FFFFFF0u;
  writeArchive("a.pak", archiveOf(1, {e}));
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
    Entry e = entry("x.txt", "data");
    e.offset = offset;
    writeArchive("a.pak", archiveOf(0, {e}));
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
