// The C interface over the file layer: what it serves, held to the file
// layer's own lookup (OCFile::open, as the launcher opens), and what it
// answers to bad input.
#include "sdk/include/ocdata.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "file/file_test_support.h"
#include "file/oc_file.h"
#include "file/pak_test_damage.h"
#include "file/pak_writer.h"
#include "tests/support/scripted_message_box.h"
#include "tests/support/temp_dir.h"

namespace {

using pak_writer::Compression;
using testing_support::ScopedTempDir;
using testing_support::ScriptedMessageBox;
using testing_support::writeFile;

pak_writer::Entry entry(const std::string& name, const std::string& data, bool compress = false) {
  return {name, data, compress ? Compression::Always : Compression::Never};
}

std::string archiveOf(uint32_t version, const std::vector<pak_writer::Entry>& entries) {
  pak_writer::Settings settings;
  settings.version = version;
  return pak_writer::build(entries, settings);
}

// Text that compresses, but not to nothing: lines with numbers in them.
std::string compressibleText(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < size) out += "line " + std::to_string(random() % 100000) + " of the board\r\n";
  out.resize(size);
  return out;
}

// Everything left in the handle, read in pieces of `piece` bytes.
std::string readAll(ocd_file* f, size_t piece = 4096) {
  std::string out;
  std::vector<char> buffer(piece);
  for (;;) {
    const size_t got = ocd_read(f, buffer.data(), buffer.size());
    out.append(buffer.data(), got);
    if (got == 0) return out;
  }
}

struct Served {
  bool found = false;
  std::string bytes;
  std::string entryName;  // empty for a loose file
};

Served throughSdk(const char* name) {
  Served served;
  ocd_file* f = ocd_open(name);
  if (f == nullptr) return served;
  served.found = true;
  const char* entryName = nullptr;
  ocd_origin(f, nullptr, &entryName, nullptr);
  if (entryName != nullptr) served.entryName = entryName;
  served.bytes = readAll(f);
  ocd_close(f);
  return served;
}

// The launcher's open: OCFile::open(name, 0), without its dialog.
Served throughFileLayer(const char* name) {
  file_test::SettingsGuard settings;
  fileSettings::silentReadFailures = 1;
  Served served;
  OCFile file;
  if (!file.open(name, 0)) return served;
  served.found = true;
  if (file.inArchive == 1 || file.inMemory == 1) served.entryName = file_test::textOf(file.name);
  const int32_t size = file.size();
  std::string bytes(static_cast<size_t>(size), '\0');
  bytes.resize(file.read(&bytes[0], static_cast<uint32_t>(size)));
  served.bytes = bytes;
  return served;
}

TEST(OcdOpen, ServesLooseFilesBeforeArchiveEntries) {
  ScopedTempDir dir;
  ScriptedMessageBox noBox({});
  writeFile("data.pak", archiveOf(2, {entry("script\\product.ini", "from the archive"),
                                      entry("script\\other.ini", "other", true)}));
  writeFile("script\\product.ini", "loose");

  ocd_file* f = ocd_open("script\\product.ini");
  ASSERT_NE(f, nullptr) << ocd_last_error();
  const char* path = nullptr;
  const char* entryName = "unset";
  EXPECT_EQ(ocd_origin(f, &path, &entryName, nullptr), OCD_FROM_LOOSE_FILE);
  EXPECT_STREQ(path, "script\\product.ini");
  EXPECT_EQ(entryName, nullptr);
  EXPECT_EQ(ocd_size(f), 5);
  EXPECT_EQ(readAll(f), "loose");
  ocd_close(f);

  f = ocd_open("script\\other.ini");
  ASSERT_NE(f, nullptr) << ocd_last_error();
  int compressed = -1;
  EXPECT_EQ(ocd_origin(f, &path, &entryName, &compressed), OCD_FROM_ARCHIVE);
  EXPECT_EQ(std::string(path).substr(std::string(path).size() - 8), "data.pak");
  EXPECT_STREQ(entryName, "script\\other.ini");
  EXPECT_EQ(compressed, 1);
  EXPECT_EQ(readAll(f), "other");
  ocd_close(f);
  EXPECT_TRUE(noBox.calls().empty());
}

TEST(OcdOpen, EntriesOfEachVersionAndStorage) {
  struct Case {
    uint32_t version;
    bool compress;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{1, true}, Case{2, false}, Case{2, true}}) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " compressed " << c.compress);
    ScopedTempDir dir;
    const std::string data = compressibleText(100000, c.version);
    writeFile("a.pak", archiveOf(c.version, {entry("first.txt", "x", c.compress),
                                             entry("bg\\sky.bmp", data, c.compress)}));
    ocd_file* f = ocd_open("bg\\sky.bmp");
    ASSERT_NE(f, nullptr) << ocd_last_error();
    EXPECT_EQ(ocd_size(f), static_cast<long long>(data.size()));
    EXPECT_EQ(readAll(f, 777), data);
    char byte;
    EXPECT_EQ(ocd_read(f, &byte, 1), 0u);  // at the end
    EXPECT_STREQ(ocd_last_error(), "");
    ocd_close(f);
  }
}

// Random reads and seeks (every whence) against the bytes, in a compressed
// entry large enough that the inflater's input and window wrap many times,
// in a stored one and in a loose file (both read through the handle's
// buffer for small pieces and straight to the caller for large ones).
TEST(OcdRead, PiecesAndSeeksBackAndForthMatchTheBytes) {
  ScopedTempDir dir;
  const std::string data = compressibleText(3 << 20, 7);
  writeFile("a.pak", archiveOf(2, {entry("big.dat", data, true), entry("plain.dat", data, false)}));
  writeFile("loose.dat", data);
  for (const char* name : {"big.dat", "plain.dat", "loose.dat"}) {
    SCOPED_TRACE(name);
    ocd_file* f = ocd_open(name);
    ASSERT_NE(f, nullptr) << ocd_last_error();
    std::mt19937 random(3);
    long long position = 0;
    const long long size = static_cast<long long>(data.size());
    std::vector<char> buffer(300000);
    for (int step = 0; step < 60; ++step) {
      const int whence = static_cast<int>(random() % 3);
      const long long target = static_cast<long long>(random() % (data.size() + 1));
      const long long offset = whence == SEEK_SET ? target : whence == SEEK_CUR ? target - position : target - size;
      ASSERT_EQ(ocd_seek(f, offset, whence), 0) << ocd_last_error();
      position = target;
      ASSERT_EQ(ocd_tell(f), position);
      const size_t want = random() % 2 ? random() % 17 : random() % buffer.size();
      const size_t got = ocd_read(f, buffer.data(), want);
      const size_t expected = static_cast<size_t>(std::min<long long>(static_cast<long long>(want), size - position));
      ASSERT_EQ(got, expected);
      ASSERT_EQ(std::string(buffer.data(), got), data.substr(static_cast<size_t>(position), got));
      position += static_cast<long long>(got);
    }
    ocd_close(f);
  }
}

// Requests that begin inside what the handle's buffer holds and end beyond
// it, seeks back into it and reads at the very end, in a stored entry and
// a loose file: the steps as (seek to, read this many).
TEST(OcdRead, PiecesThatBeginInTheBufferAndEndBeyondIt) {
  ScopedTempDir dir;
  const std::string data = compressibleText(300000, 9);
  writeFile("a.pak", archiveOf(1, {entry("first.txt", "x"), entry("plain.dat", data)}));
  writeFile("loose.dat", data);
  struct Step {
    long long at;
    size_t count;
  };
  const std::vector<Step> steps = {{0, 10},      {10, 200000}, {5, 100},     {65530, 20},  {65540, 70000},
                                   {299990, 50}, {100, 65536}, {100, 65537}, {299999, 1},  {300000, 1}};
  for (const char* name : {"plain.dat", "loose.dat"}) {
    SCOPED_TRACE(name);
    ocd_file* f = ocd_open(name);
    ASSERT_NE(f, nullptr) << ocd_last_error();
    std::vector<char> buffer(200000);
    for (const Step& step : steps) {
      SCOPED_TRACE(testing::Message() << step.at << " " << step.count);
      ASSERT_EQ(ocd_seek(f, step.at, SEEK_SET), 0);
      const size_t got = ocd_read(f, buffer.data(), step.count);
      const size_t expected = std::min(step.count, data.size() - static_cast<size_t>(step.at));
      ASSERT_EQ(got, expected);
      EXPECT_EQ(std::string(buffer.data(), got), data.substr(static_cast<size_t>(step.at), got));
      EXPECT_STREQ(ocd_last_error(), "");
    }
    ocd_close(f);
  }
}

// Random folders of archives and loose files, random requests (prefixes,
// other letter case, doubled backslashes, names nowhere): the SDK serves
// what the file layer's own open serves.
TEST(OcdOpen, ServesWhatTheFileLayerServes) {
  std::mt19937 random(11);
  const std::vector<std::string> stems = {"a", "A", "ab", "b\\c", "B\\C.txt", "b\\c.txt.bak",
                                          "\x95\x5C", "\x82\x60x", "\x82\x81X", "z"};
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    ScopedTempDir dir;
    const int archives = 1 + static_cast<int>(random() % 3);
    for (int a = 0; a < archives; ++a) {
      std::vector<pak_writer::Entry> entries;
      const int count = 1 + static_cast<int>(random() % 5);
      for (int e = 0; e < count; ++e) {
        entries.push_back(entry(pick(stems), "archive " + std::to_string(a) + " entry " + std::to_string(e),
                                random() % 2 == 0));
      }
      const std::string archiveName = std::string(1, static_cast<char>(random() % 2 ? 'A' + a : 'a' + a)) + ".pak";
      writeFile(archiveName, archiveOf(1 + random() % 2, entries));
    }
    if (random() % 3 == 0) writeFile("ab", "loose ab");
    for (int request = 0; request < 12; ++request) {
      std::string name = pick(stems);
      if (random() % 3 == 0) name = name.substr(0, 1 + random() % name.size());
      if (name == "b\\c" && random() % 2) name = "b\\\\c";
      SCOPED_TRACE(name);
      const Served expected = throughFileLayer(name.c_str());
      const Served served = throughSdk(name.c_str());
      ASSERT_EQ(served.found, expected.found) << ocd_last_error();
      EXPECT_EQ(served.entryName, expected.entryName);
      EXPECT_EQ(served.bytes, expected.bytes);
    }
  }
}

// データ\表.txt: 表 ends in the byte 0x5C, which is no separator.
TEST(OcdOpen, JapaneseNamesInCodePage932AndUtf8) {
  ScopedTempDir dir;
  const std::string name = "\x83\x66\x81\x5B\x83\x5E\\\x95\x5C.txt";
  writeFile("a.pak", archiveOf(2, {entry(name, "japanese", true)}));
  for (const bool utf8 : {false, true}) {
    ocd_file* f = utf8 ? ocd_open_utf8("\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\\\xE8\xA1\xA8.TXT")
                       : ocd_open(name.c_str());
    ASSERT_NE(f, nullptr) << ocd_last_error();
    const char* entryName = nullptr;
    ocd_origin(f, nullptr, &entryName, nullptr);
    EXPECT_EQ(std::string(entryName), name);
    EXPECT_EQ(readAll(f), "japanese");
    ocd_close(f);
  }
}

TEST(OcdOpen, BadNamesAndMissingFilesGiveNullWithAReasonAndNoDialog) {
  ScopedTempDir dir;
  ScriptedMessageBox noBox({});
  writeFile("a.pak", archiveOf(2, {entry("x.txt", "x")}));
  struct Case {
    const char* name;
    bool utf8;
    int code;
  };
  const Case cases[] = {
      {nullptr, false, OCD_E_ARGUMENT},
      {"", false, OCD_E_ARGUMENT},
      {nullptr, true, OCD_E_ARGUMENT},
      {"x\x81", false, OCD_E_NAME},   // a lead byte without its trail
      {"\x81\x20", false, OCD_E_NAME},
      {"x\xFF", false, OCD_E_NAME},
      {"\x80", false, OCD_E_NAME},
      {"x*", false, OCD_E_NAME},
      {"x?.txt", false, OCD_E_NAME},
      {"nowhere.txt", false, OCD_E_NOT_FOUND},
      {"\xE3\x80\x9C", true, OCD_E_NAME},      // U+301C has no code page 932 form
      {"\xC3\x28", true, OCD_E_NAME},          // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    ocd_file* f = c.utf8 ? ocd_open_utf8(c.name) : ocd_open(c.name);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(ocd_last_error_code(), c.code) << ocd_last_error();
    EXPECT_STRNE(ocd_last_error(), "");
    EXPECT_EQ(ocd_exists(c.name), 0);
  }
  EXPECT_TRUE(noBox.calls().empty());
}

TEST(OcdOpen, TheDialogWhenAskedFor) {
  ScopedTempDir dir;
  ocd_set_dialog(1);
  {
    ScriptedMessageBox box({platform::kIdRetry, platform::kIdIgnore});
    box.beforeAnswer = [](size_t index) {
      if (index == 0) writeFile("late.txt", "arrived");
    };
    ocd_file* f = ocd_open("late.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), "arrived");
    ocd_close(f);
    ASSERT_EQ(box.calls().size(), 1u);
    EXPECT_EQ(box.calls()[0].style, platform::kMbAbortRetryIgnore | platform::kMbTopmost);
    EXPECT_EQ(ocd_open("never.txt"), nullptr);
    EXPECT_EQ(box.calls().size(), 2u);
  }
  EXPECT_EQ(ocd_set_dialog(0), 1);
}

TEST(OcdHandle, NullHandlesAndOutOfRangeRequests) {
  char byte = 0;
  EXPECT_EQ(ocd_size(nullptr), -1);
  EXPECT_EQ(ocd_read(nullptr, &byte, 1), 0u);
  EXPECT_EQ(ocd_last_error_code(), OCD_E_HANDLE);
  EXPECT_STRNE(ocd_last_error(), "");
  EXPECT_EQ(ocd_seek(nullptr, 0, SEEK_SET), -1);
  EXPECT_EQ(ocd_tell(nullptr), -1);
  EXPECT_EQ(ocd_origin(nullptr, nullptr, nullptr, nullptr), -1);
  ocd_close(nullptr);

  ScopedTempDir dir;
  writeFile("a.pak", archiveOf(2, {entry("c.txt", "0123456789", true)}));
  ocd_file* f = ocd_open("c.txt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ocd_read(f, nullptr, 1), 0u);
  struct Seek {
    long long offset;
    int whence;
    int result;
  };
  for (const Seek s : {Seek{-1, SEEK_SET, -1}, Seek{11, SEEK_SET, -1}, Seek{10, SEEK_SET, 0}, Seek{1, SEEK_CUR, -1},
                       Seek{-11, SEEK_END, -1}, Seek{1, SEEK_END, -1}, Seek{0, 7, -1},
                       Seek{LLONG_MIN, SEEK_CUR, -1}, Seek{LLONG_MAX, SEEK_CUR, -1}, Seek{-10, SEEK_END, 0}}) {
    SCOPED_TRACE(testing::Message() << s.offset << " " << s.whence);
    EXPECT_EQ(ocd_seek(f, s.offset, s.whence), s.result);
    if (s.result != 0) {
      EXPECT_STRNE(ocd_last_error(), "");
      EXPECT_EQ(ocd_last_error_code(), s.whence == 7 ? OCD_E_ARGUMENT : OCD_E_POSITION);
    }
  }
  EXPECT_EQ(ocd_tell(f), 0);
  char rest[32];
  ASSERT_EQ(ocd_seek(f, -3, SEEK_END), 0);
  EXPECT_EQ(ocd_read(f, rest, sizeof rest), 3u);  // never past the end
  EXPECT_EQ(ocd_read(f, rest, sizeof rest), 0u);
  ocd_close(f);
}

// A handle used after its close, or a value ocd_open never gave, is refused
// like a null one; it is never read as memory (under AddressSanitizer a use
// of the freed state would be a finding).
TEST(OcdHandle, ClosedAndMadeUpHandlesAreRefused) {
  ScopedTempDir dir;
  writeFile("a.pak", archiveOf(2, {entry("c.txt", "0123456789", true), entry("s.txt", "abc")}));
  ocd_file* closed = ocd_open("c.txt");
  ASSERT_NE(closed, nullptr);
  ocd_close(closed);
  EXPECT_STREQ(ocd_last_error(), "");
  // The slot the closed handle had is taken again by the next open.
  ocd_file* live = ocd_open("s.txt");
  ASSERT_NE(live, nullptr);

  long long local = 0;
  for (ocd_file* bad : {closed, reinterpret_cast<ocd_file*>(&local), reinterpret_cast<ocd_file*>(uintptr_t{1}),
                        reinterpret_cast<ocd_file*>(~uintptr_t{0})}) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
    char byte = 0;
    EXPECT_EQ(ocd_size(bad), -1);
    EXPECT_EQ(ocd_last_error_code(), OCD_E_HANDLE);
    EXPECT_EQ(ocd_read(bad, &byte, 1), 0u);
    EXPECT_EQ(ocd_last_error_code(), OCD_E_HANDLE);
    EXPECT_EQ(ocd_seek(bad, 0, SEEK_SET), -1);
    EXPECT_EQ(ocd_tell(bad), -1);
    EXPECT_EQ(ocd_origin(bad, nullptr, nullptr, nullptr), -1);
    ocd_close(bad);
    EXPECT_EQ(ocd_last_error_code(), OCD_E_HANDLE);
  }
  // None of it touched the live handle.
  char text[8] = {};
  EXPECT_EQ(ocd_read(live, text, sizeof text), 3u);
  EXPECT_STREQ(text, "abc");
  ocd_close(live);
  EXPECT_EQ(ocd_size(live), -1);
}

TEST(OcdRead, DamagedArchivesNeverServeDamagedBytesAsGood) {
  ScopedTempDir dir;
  ScriptedMessageBox noBox({});
  const std::string data = compressibleText(200000, 5);
  const std::string good = archiveOf(2, {entry("c.dat", data, true), entry("s.dat", data, false)});

  // A damaged index: the open fails with a reason.
  writeFile("a.pak", pak_test::ArchiveDamage(good).replaceStoredIndex("not a zlib stream").bytes());
  EXPECT_EQ(ocd_open("c.dat"), nullptr);
  EXPECT_EQ(ocd_last_error_code(), OCD_E_DAMAGED_INDEX) << ocd_last_error();

  // Compressed data damaged halfway: the read stops short there and says so.
  std::string stream = pak_writer::zlibStream(data, 6);
  for (size_t i = stream.size() / 2; i < stream.size() / 2 + 64; ++i) stream[i] = static_cast<char>(stream[i] ^ 0x5A);
  writeFile("a.pak", pak_test::ArchiveDamage(good).replaceStoredData(0, stream).bytes());
  ocd_file* f = ocd_open("c.dat");
  ASSERT_NE(f, nullptr);
  std::string read = readAll(f, 65536);
  EXPECT_LT(read.size(), data.size());
  EXPECT_STRNE(ocd_last_error(), "");
  ocd_close(f);

  // A compressed entry that inflates to more than its size.
  writeFile("a.pak", pak_test::ArchiveDamage(good).setEntryField(0, pak_test::EntryField::Size, 1000).bytes());
  f = ocd_open("c.dat");
  ASSERT_NE(f, nullptr);
  char buffer[1000];
  EXPECT_EQ(ocd_read(f, buffer, sizeof buffer), 0u);
  EXPECT_EQ(ocd_last_error_code(), OCD_E_DAMAGED_DATA) << ocd_last_error();
  ocd_close(f);

  // A stored entry that the archive's end cuts off, read in pieces that go
  // straight to the caller and in pieces served from the handle's buffer.
  writeFile("a.pak", good.substr(0, good.size() - 1000));
  for (const size_t piece : {65536, 777}) {
    SCOPED_TRACE(piece);
    f = ocd_open("s.dat");
    ASSERT_NE(f, nullptr);
    read = readAll(f, piece);
    EXPECT_EQ(read, data.substr(0, data.size() - 1000));
    EXPECT_EQ(ocd_last_error_code(), OCD_E_TRUNCATED) << ocd_last_error();
    ocd_close(f);
  }
  EXPECT_TRUE(noBox.calls().empty());
}

// Damage in a compressed entry gives the same bytes, and a reason,
// whatever the size of the pieces (small ones are served from bytes
// inflated ahead, large ones inflated straight into the caller's memory),
// and a seek back starts afresh and meets it again. Damage in the middle
// of the stream stops every reading at the same byte. Damage met only at
// the entry's end (the stream would give more) fails the read that would
// reach the end, so there the readings stop within a piece of it.
TEST(OcdRead, DamageGivesTheSameBytesWhateverThePieces) {
  ScopedTempDir dir;
  const std::string data = compressibleText(200000, 5);
  const std::string good = archiveOf(2, {entry("c.dat", data, true)});
  std::string garbled = pak_writer::zlibStream(data, 6);
  for (size_t i = garbled.size() / 2; i < garbled.size() / 2 + 64; ++i) {
    garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
  }
  const std::string cutShort = pak_writer::zlibStream(data, 6).substr(0, garbled.size() * 3 / 4);
  struct Case {
    const char* what;
    std::string archive;
    bool atTheEnd;  // the fault shows only when the end is reached
  };
  const std::vector<Case> cases = {
      {"cut short", pak_test::ArchiveDamage(good).replaceStoredData(0, cutShort).bytes(), false},
      {"garbled halfway", pak_test::ArchiveDamage(good).replaceStoredData(0, garbled).bytes(), true},
      {"inflates to more than its size",
       pak_test::ArchiveDamage(good).setEntryField(0, pak_test::EntryField::Size, 150000).bytes(), true},
  };
  // The shorter of two readings from the same place is the start of the
  // longer.
  const auto agree = [](const std::string& a, const std::string& b) {
    return a.size() <= b.size() ? b.compare(0, a.size(), a) == 0 : a.compare(0, b.size(), b) == 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("a.pak", c.archive);
    std::string first;
    for (const size_t piece : {65536, 16384, 4096, 100, 7}) {
      SCOPED_TRACE(piece);
      ocd_file* f = ocd_open("c.dat");
      ASSERT_NE(f, nullptr);
      const std::string read = readAll(f, piece);
      const std::string error = ocd_last_error();
      EXPECT_NE(error, "");
      if (piece == 65536) first = read;
      EXPECT_TRUE(agree(read, first));
      if (!c.atTheEnd) {
        EXPECT_EQ(read.size(), first.size());
      }
      ASSERT_EQ(ocd_seek(f, 10, SEEK_SET), 0) << ocd_last_error();
      const std::string again = readAll(f, piece);
      EXPECT_STRNE(ocd_last_error(), "");
      EXPECT_TRUE(agree(first.substr(0, 10) + again, read));
      if (!c.atTheEnd) {
        EXPECT_EQ(again.size() + 10, read.size());
      }
      ocd_close(f);
    }
  }
}

// A compressed entry whose stream ends early reads as the launcher reads
// it: zeros up to its size.
TEST(OcdRead, AShortStreamIsFollowedByZerosAsInTheLauncher) {
  ScopedTempDir dir;
  const std::string good = archiveOf(2, {entry("c.dat", "short", true)});
  writeFile("a.pak", pak_test::ArchiveDamage(good).setEntryField(0, pak_test::EntryField::Size, 9).bytes());
  EXPECT_EQ(throughSdk("c.dat").bytes, std::string("short\0\0\0\0", 9));
  EXPECT_EQ(throughFileLayer("c.dat").bytes, std::string("short\0\0\0\0", 9));
}

extern "C" int collectName(const char* name, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(name);
  return 0;
}

TEST(OcdListNames, NamesBelowAPrefixInLookupOrder) {
  ScopedTempDir dir;
  writeFile("a.pak", archiveOf(2, {entry("bg\\sky.bmp", "1"), entry("script\\a.txt", "2"), entry("BG\\sea.bmp", "3")}));
  writeFile("b.pak", archiveOf(0, {entry("bg\\SKY.bmp", "4"), entry("bg\\hill.bmp", "5")}));
  std::vector<std::string> names;
  EXPECT_EQ(ocd_list_names("Bg\\", collectName, &names), 3);
  EXPECT_EQ(names, (std::vector<std::string>{"bg\\sky.bmp", "BG\\sea.bmp", "bg\\hill.bmp"}));
  names.clear();
  EXPECT_EQ(ocd_list_names(nullptr, collectName, &names), 4);
  EXPECT_EQ(ocd_list_names("x", nullptr, nullptr), -1);
  EXPECT_EQ(ocd_list_names("\x81", collectName, &names), -1);

  writeFile("a.pak", "damaged");
  EXPECT_EQ(ocd_list_names("", collectName, &names), -1);
  EXPECT_STRNE(ocd_last_error(), "");
}

// Engines load assets on threads: opens, reads and seeks of separate
// handles of one compressed entry at once.
TEST(OcdThreads, SeparateHandlesOnSeparateThreads) {
  ScopedTempDir dir;
  const std::string data = compressibleText(400000, 9);
  writeFile("a.pak", archiveOf(2, {entry("c.dat", data, true), entry("s.dat", data)}));
  std::vector<std::thread> threads;
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        ocd_file* f = ocd_open(t % 2 ? "c.dat" : "s.dat");
        if (f == nullptr) return;
        ocd_seek(f, 1000 * (t + 1), SEEK_SET);
        ocd_seek(f, 0, SEEK_SET);
        const bool same = readAll(f, 5000) == data;
        ocd_close(f);
        if (!same) return;
      }
      good[static_cast<size_t>(t)] = 1;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(good, std::vector<int>(4, 1));
}

// Every thread keeps its own reason, and many threads that end right after
// a failing call end cleanly (the reason's storage must need nothing run at
// thread exit).
TEST(OcdThreads, ThreadsEndingAfterAFailureKeepTheirOwnReasons) {
  ScopedTempDir dir;
  writeFile("a.pak", archiveOf(2, {entry("s.dat", "stored")}));
  ASSERT_EQ(ocd_open("missing.dat"), nullptr);
  const std::string missing = ocd_last_error();
  ASSERT_GT(missing.size(), 15u);  // beyond a short string's own room
  ocd_size(nullptr);
  const std::string notOpen = ocd_last_error();
  ocd_file* f = ocd_open("s.dat");
  ASSERT_NE(f, nullptr);
  ocd_close(f);  // this thread's reason: none
  for (int batch = 0; batch < 64; ++batch) {
    std::vector<std::thread> threads;
    std::vector<std::string> reasons(8);
    std::vector<int> codes(8);
    for (size_t t = 0; t < reasons.size(); ++t) {
      threads.emplace_back([&reasons, &codes, t] {
        if (t % 2 == 0) {
          ocd_open("missing.dat");
        } else {
          ocd_size(nullptr);
        }
        reasons[t] = ocd_last_error();
        codes[t] = ocd_last_error_code();
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < reasons.size(); ++t) {
      EXPECT_EQ(reasons[t], t % 2 == 0 ? missing : notOpen);
      EXPECT_EQ(codes[t], t % 2 == 0 ? OCD_E_NOT_FOUND : OCD_E_HANDLE);
    }
    EXPECT_STREQ(ocd_last_error(), "");
  }
}

}  // namespace
