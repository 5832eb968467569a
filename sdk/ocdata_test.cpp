// The C interface over the file layer: what it serves, held to the file
// layer's own lookup (OCFile::open, as the launcher opens), and what it
// answers to bad input.
#include "sdk/include/ocdata.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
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
#include "file/pak_name_match.h"
#include "file/pak_writer.h"
#include "platform/memory_file_system.h"
#include "platform/platform.h"
#include "sdk/data_lookup.h"
#include "tests/support/scripted_message_box.h"
#include "tests/support/temp_dir.h"

namespace {

using pak_writer::Compression;
using testing_support::ScopedTempDir;
using testing_support::ScriptedMessageBox;

// The working folder of a test: the mounted view of it is dropped before
// the folder is removed (on Windows a held archive keeps its folder).
struct GameFolder : ScopedTempDir {
  ~GameFolder() { ocd_unmount(); }
};

// Writes a fixture file. An archive may be held by the view, which keeps
// writers out on Windows: the view is dropped first, as a game lets a
// patcher write.
void writeFile(const std::string& path, const std::string& bytes) {
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".pak") == 0) ocd_unmount();
  testing_support::writeFile(path, bytes);
}

// The caller fixes how the entry is stored, so a test can demand compression even for data as
// short as the five bytes of "other".
pak_writer::Entry entry(const std::string& name, const std::string& data, bool compress = false) {
  return {name, data, compress ? Compression::Always : Compression::Never};
}

// Returns the archive's bytes without touching the disk, so that a test can damage or cut them
// before writeFile. Settings other than the version keep the writer's defaults.
std::string archiveOf(uint32_t version, const std::vector<pak_writer::Entry>& entries) {
  pak_writer::Settings settings;
  settings.version = version;
  return pak_writer::build(entries, settings);
}

// Text that compresses, but not to nothing: lines with numbers in them.
std::string compressibleText(size_t size, uint32_t seed) {
  // A fixed seed gives the same text on every run, so a failure can be repeated.
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < size) out += "line " + std::to_string(random() % 100000) + " of the board\r\n";
  // The loop stops after the line that reaches the size and so can overshoot it. The cut makes the
  // length exact, which the size checks rely on.
  out.resize(size);
  return out;
}

// Everything left in the handle, read in pieces of `piece` bytes.
std::string readAll(ocd_file* f, size_t piece = 4096) {
  // A read of 0 bytes ends the loop whether the data is finished or the read failed, so a caller
  // that cares must look at ocd_last_error() afterwards. `piece` must be above zero.
  std::string out;
  std::vector<char> buffer(piece);
  for (;;) {
    const size_t got = ocd_read(f, buffer.data(), buffer.size());
    out.append(buffer.data(), got);
    if (got == 0) return out;
  }
}

// What one open gave, in a form that both routes below can fill and a test can compare field by
// field. When nothing was found, both strings stay empty.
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
  // Copied while the handle is still open, so the result holds nothing that belongs to the handle.
  // A null name (loose file) leaves the string empty.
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
  // The name is taken only for data from an archive or from memory. For a loose file it stays
  // empty, to match the null entry name that throughSdk sees.
  if (file.inArchive == 1 || file.inMemory == 1) served.entryName = file_test::textOf(file.name);
  const int32_t size = file.size();
  std::string bytes(static_cast<size_t>(size), '\0');
  // Trimmed to the count that read returned, so a short read shows as a shorter string and not as
  // trailing zeros.
  bytes.resize(file.read(&bytes[0], static_cast<uint32_t>(size)));
  served.bytes = bytes;
  return served;
}

TEST(OcdOpen, ServesLooseFilesBeforeArchiveEntries) {
  GameFolder dir;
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
    GameFolder dir;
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
  GameFolder dir;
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
  GameFolder dir;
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
    GameFolder dir;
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
  GameFolder dir;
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
  GameFolder dir;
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
  GameFolder dir;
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

  GameFolder dir;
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
  GameFolder dir;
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
  GameFolder dir;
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
  GameFolder dir;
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
  GameFolder dir;
  const std::string good = archiveOf(2, {entry("c.dat", "short", true)});
  writeFile("a.pak", pak_test::ArchiveDamage(good).setEntryField(0, pak_test::EntryField::Size, 9).bytes());
  EXPECT_EQ(throughSdk("c.dat").bytes, std::string("short\0\0\0\0", 9));
  EXPECT_EQ(throughFileLayer("c.dat").bytes, std::string("short\0\0\0\0", 9));
}

// Has C linkage to fit the C interface. It copies the name into the vector behind `user` and
// returns 0, with which the listing runs on to the last name.
extern "C" int collectName(const char* name, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(name);
  return 0;
}

TEST(OcdListNames, NamesBelowAPrefixInLookupOrder) {
  GameFolder dir;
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
  GameFolder dir;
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
  GameFolder dir;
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

// ---- The mounted view ---------------------------------------------------------

std::string servedText(const char* name) {
  const Served served = throughSdk(name);
  return served.found ? served.bytes : "(" + std::to_string(ocd_last_error_code()) + ")";
}

// Replaces `path` by a new file of that name (written beside it, then
// renamed over it), as a patcher does.
void replaceByRename(const std::string& path, const std::string& bytes) {
  testing_support::writeFile(path + ".new", bytes);
  std::filesystem::rename(path + ".new", path);
}

// Removes or replaces an archive the view holds. On Windows no program
// gets to while the view holds it: the game lets one by ocd_unmount.
void changeHeldArchive(const std::function<void()>& change) {
#ifdef _WIN32
  EXPECT_THROW(change(), std::filesystem::filesystem_error) << "an archive the view holds was changed";
  ocd_unmount();
#endif
  change();
}

// The view is read once and kept; each change to the folder's archives is
// noticed by the next lookup.
TEST(OcdView, ReadOnceAndReadAgainWhenAnArchiveIsAddedRemovedOrReplaced) {
  GameFolder dir;
  writeFile("a.pak", archiveOf(2, {entry("x.txt", "a1", true)}));
  EXPECT_EQ(servedText("x.txt"), "a1");
  const uint64_t readings = ocdata::viewReadings();
  for (int i = 0; i < 200; ++i) ASSERT_EQ(servedText("x.txt"), "a1");
  EXPECT_EQ(ocdata::viewReadings(), readings) << "the view was read again without a change";

  testing_support::writeFile("0.pak", archiveOf(1, {entry("x.txt", "zero")}));  // added, and tried first
  EXPECT_EQ(servedText("x.txt"), "zero");
  changeHeldArchive([] { std::filesystem::remove("0.pak"); });
  EXPECT_EQ(servedText("x.txt"), "a1");
  changeHeldArchive([] { replaceByRename("a.pak", archiveOf(2, {entry("x.txt", "a2 longer")})); });
  EXPECT_EQ(servedText("x.txt"), "a2 longer");
  changeHeldArchive([] { std::filesystem::remove("a.pak"); });
  EXPECT_EQ(servedText("x.txt"), "(" + std::to_string(OCD_E_NOT_FOUND) + ")");
  EXPECT_GT(ocdata::viewReadings(), readings + 3);
}

// Another working folder is another view.
TEST(OcdView, AnotherWorkingFolderIsReadAfresh) {
  GameFolder dir;
  testing_support::makeDirectories("one");
  testing_support::makeDirectories("two");
  testing_support::writeFile("one/a.pak", archiveOf(2, {entry("x.txt", "one")}));
  testing_support::writeFile("two/a.pak", archiveOf(2, {entry("x.txt", "two")}));
  for (const char* folder : {"one", "two", "one"}) {
    std::filesystem::current_path(std::filesystem::path(dir.path()) / folder);
    EXPECT_EQ(servedText("x.txt"), folder);
  }
  std::filesystem::current_path(dir.path());
  ocd_unmount();
}

// A handle reads the archive it was opened on, and never another file's
// bytes as its own. On Windows no writer, rename or delete gets in while
// a handle (or the view) holds the archive. On POSIX, where writers cannot
// be kept out: replaced by another file of its name, the old file is read
// to its end; written into, the read says so instead of giving bytes that
// may be wrong.
TEST(OcdView, AnArchiveChangedUnderAHandleNeverGivesWrongBytes) {
  GameFolder dir;
  const std::string data = compressibleText(300000, 3);
  const std::string original = archiveOf(2, {entry("s.dat", data), entry("c.dat", data, true)});
  const std::string other = archiveOf(2, {entry("s.dat", std::string(data.size(), 'x')),
                                          entry("c.dat", std::string(data.size(), 'y'), true)});
  for (const char* name : {"s.dat", "c.dat"}) {
    SCOPED_TRACE(name);
    writeFile("a.pak", original);
    ocd_file* f = ocd_open(name);
    ASSERT_NE(f, nullptr);
    char first[1000];
    ASSERT_EQ(ocd_read(f, first, sizeof first), sizeof first);
#ifdef _WIN32
    ocd_unmount();  // the handle still holds it
    EXPECT_THROW(replaceByRename("a.pak", other), std::filesystem::filesystem_error);
    EXPECT_THROW(std::filesystem::remove("a.pak"), std::filesystem::filesystem_error);
    FILE* writer = fopen("a.pak", "r+b");
    EXPECT_EQ(writer, nullptr) << "a writer opened an archive a handle holds";
    if (writer != nullptr) fclose(writer);
#else
    replaceByRename("a.pak", other);
#endif
    EXPECT_TRUE(data.substr(0, 1000) + readAll(f) == data) << "another file's bytes were given";
    EXPECT_EQ(ocd_last_error_code(), OCD_OK);
    ocd_close(f);
  }
#ifndef _WIN32
  writeFile("a.pak", original);
  ocd_file* f = ocd_open("s.dat");
  ASSERT_NE(f, nullptr);
  FILE* writer = fopen("a.pak", "r+b");
  ASSERT_NE(writer, nullptr);
  // The same size, other bytes, and a time of its own (a write within the
  // clock's tick of the index's reading could keep the time).
  std::string changed = original;
  for (size_t i = changed.size() / 2; i < changed.size(); ++i) changed[i] = 'z';
  fwrite(changed.data(), 1, changed.size(), writer);
  fclose(writer);
  const auto later = std::filesystem::last_write_time("a.pak") + std::chrono::seconds(5);
  std::filesystem::last_write_time("a.pak", later);
  char piece[4096];
  size_t got = 0;
  size_t total = 0;
  while ((got = ocd_read(f, piece, sizeof piece)) > 0) {
    for (size_t i = 0; i < got; ++i) ASSERT_NE(piece[i], 'z') << "a changed byte was given out";
    total += got;
  }
  EXPECT_EQ(ocd_last_error_code(), OCD_E_ARCHIVE_CHANGED) << ocd_last_error();
  EXPECT_LT(total, data.size());
  ocd_close(f);
#endif
}

#ifdef _WIN32
// An archive that another program has open for writing cannot be held: a
// name it alone would serve says so, and once the writer lets go the next
// lookup reads it (a view with an archive it could not open is never kept).
TEST(OcdView, AnArchiveAnotherProgramWritesIsReadOnceItLetsGo) {
  GameFolder dir;
  writeFile("a.pak", archiveOf(2, {entry("x.txt", "x")}));
  FILE* writer = fopen("a.pak", "r+b");  // the runtime shares reading and writing
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(ocd_open("x.txt"), nullptr);
  EXPECT_EQ(ocd_last_error_code(), OCD_E_ARCHIVE_IN_USE) << ocd_last_error();
  fclose(writer);
  EXPECT_EQ(servedText("x.txt"), "x");
}
#endif

// Many entries of similar names in several archives: the sorted table
// answers what the launcher's walk answers, first match and prefix rules
// included.
TEST(OcdView, ManySimilarNamesServeWhatTheFileLayerServes) {
  GameFolder dir;
  ScriptedMessageBox noBox({});
  std::mt19937 random(29);
  const std::vector<std::string> pieces = {"a", "A", "b", "\\", ".", "\x82\x60", "\x82\x81", "\x95\x5C", "\x83\x41"};
  auto randomName = [&] {
    std::string name;
    const size_t count = 1 + random() % 5;
    for (size_t i = 0; i < count; ++i) name += pieces[random() % pieces.size()];
    return name;
  };
  std::vector<std::string> names;
  for (const char* archive : {"b.pak", "A.pak", "c.pak"}) {
    std::vector<pak_writer::Entry> entries;
    for (int e = 0; e < 150; ++e) {
      names.push_back(randomName());
      entries.push_back(entry(names.back(), std::string(archive) + " " + std::to_string(e), random() % 3 == 0));
    }
    writeFile(archive, archiveOf(1 + random() % 2, entries));
  }
  for (int request = 0; request < 400; ++request) {
    std::string name = random() % 2 ? names[random() % names.size()] : randomName();
    if (random() % 3 == 0) name = name.substr(0, 1 + random() % name.size());
    // Half a character, or a name ending in `\\` that the lookup takes as
    // one, are asked too where they are still code page 932 text.
    SCOPED_TRACE(testing::PrintToString(name));
    const Served expected = throughFileLayer(name.c_str());
    const Served served = throughSdk(name.c_str());
    if (served.found != expected.found) {
      // A name that is no code page 932 text is refused by the SDK alone.
      ASSERT_FALSE(served.found);
      ASSERT_EQ(ocd_last_error_code(), OCD_E_NAME);
      continue;
    }
    EXPECT_EQ(served.entryName, expected.entryName);
    EXPECT_EQ(served.bytes, expected.bytes);
    EXPECT_EQ(ocd_exists(name.c_str()), expected.found ? 1 : 0);
  }
}

// Opens run while another thread's dialog is up: no lock is held while it
// is shown.
TEST(OcdThreads, AnOpenOnAnotherThreadRunsWhileTheDialogIsUp) {
  GameFolder dir;
  writeFile("a.pak", archiveOf(2, {entry("x.txt", "here")}));
  ocd_set_dialog(1);
  std::mutex lock;
  std::condition_variable changed;
  bool otherDone = false;
  bool otherServed = false;
  {
    ScriptedMessageBox box({platform::kIdIgnore});
    box.beforeAnswer = [&](size_t) {
      std::thread other([&] {
        const bool served = servedText("x.txt") == "here";
        const std::lock_guard<std::mutex> hold(lock);
        otherServed = served;
        otherDone = true;
        changed.notify_all();
      });
      std::unique_lock<std::mutex> hold(lock);
      changed.wait_for(hold, std::chrono::seconds(10), [&] { return otherDone; });
      const bool done = otherDone;
      hold.unlock();
      // Not joined while it waits on a lock the dialog would hold.
      if (done) {
        other.join();
      } else {
        other.detach();
      }
    };
    EXPECT_EQ(ocd_open("missing.txt"), nullptr);
  }
  ocd_set_dialog(0);
  EXPECT_TRUE(otherDone) << "an open on another thread waited for the dialog";
  EXPECT_TRUE(otherServed);
}

// ocd_set_confine(1) refuses every name that could reach outside the game
// folder, in every call that takes a name; a trail byte 0x5C is no
// separator. Off, the names are looked up as given.
TEST(OcdConfine, NamesThatReachOutsideAreRefused) {
  GameFolder dir;
  writeFile("a.pak", archiveOf(2, {entry("x.txt", "x"), entry("\x95\x5C..\\y.txt", "y"), entry("a..b", "ab")}));
  struct Case {
    const char* name;
    bool refused;
  };
  const Case cases[] = {
      {"..\\x.txt", true},      {"a\\..\\x.txt", true}, {"a/../x.txt", true},  {"..", true},
      {"\\x.txt", true},        {"/x.txt", true},       {"\\\\server\\x", true}, {"C:x.txt", true},
      {"C:\\x.txt", true},      {"x.txt:stream", true}, {"x.txt", false},      {"a..b", false},
      {"...\\x", false},        {"\x95\x5C..\\y.txt", false},
  };
  for (const int confine : {1, 0}) {
    EXPECT_EQ(ocd_set_confine(confine), confine == 1 ? 0 : 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " confine " << confine);
      ocd_file* f = ocd_open(c.name);
      const bool refused = f == nullptr && ocd_last_error_code() == OCD_E_CONFINED;
      EXPECT_EQ(refused, c.refused && confine == 1) << ocd_last_error();
      ocd_close(f);
      ocd_stat_info info;
      EXPECT_EQ(ocd_stat(c.name, &info) == -1 && ocd_last_error_code() == OCD_E_CONFINED, c.refused && confine == 1);
      EXPECT_EQ(ocd_exists(c.name) == 0 && ocd_last_error_code() == OCD_E_CONFINED, c.refused && confine == 1);
    }
  }
  EXPECT_EQ(ocd_set_confine(0), 0);
}

// Entries the launcher cannot read (2 GiB or more, or data past 2 GiB) are
// refused with their own reason, not served.
TEST(OcdOpen, EntriesBeyondWhatTheLauncherReadsAreRefused) {
  GameFolder dir;
  const std::string good = archiveOf(2, {entry("s.dat", "stored"), entry("c.dat", "compressed", true)});
  struct Case {
    const char* what;
    size_t entry;
    pak_test::EntryField field;
    uint32_t value;
    const char* name;
  };
  const Case cases[] = {
      {"a stored entry of 2 GiB", 0, pak_test::EntryField::Size, 0x80000000u, "s.dat"},
      {"a compressed entry of 2 GiB", 1, pak_test::EntryField::Size, 0x80000000u, "c.dat"},
      {"a stored entry whose data begins past 2 GiB", 0, pak_test::EntryField::Offset, 0x80000000u, "s.dat"},
      {"a stored entry whose data ends past 2 GiB", 0, pak_test::EntryField::Offset, 0x7FFFFFFCu, "s.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("a.pak", pak_test::ArchiveDamage(good).setEntryField(c.entry, c.field, c.value).bytes());
    EXPECT_EQ(ocd_open(c.name), nullptr);
    EXPECT_EQ(ocd_last_error_code(), OCD_E_TOO_LARGE) << ocd_last_error();
    EXPECT_EQ(ocd_exists(c.name), 0);
  }
  // Just below the line: served (and cut short by the archive's end).
  writeFile("a.pak", pak_test::ArchiveDamage(good).setEntryField(0, pak_test::EntryField::Size, 0x7FFFFFFFu - 400).bytes());
  ocd_file* f = ocd_open("s.dat");
  EXPECT_NE(f, nullptr) << ocd_last_error();
  ocd_close(f);
}

int countNames(const char*, void* user) {
  ++*static_cast<int*>(user);
  return 0;
}

// An entry with an empty name is passed over (no name opens it); the
// archives after it are listed.
TEST(OcdListNames, AnEmptyNameIsPassedOver) {
  GameFolder dir;
  writeFile("a.pak", archiveOf(2, {entry("", "nameless"), entry("a.txt", "a")}));
  writeFile("b.pak", archiveOf(1, {entry("b.txt", "b")}));
  int seen = 0;
  EXPECT_EQ(ocd_list_names(nullptr, countNames, &seen), 2) << ocd_last_error();
  EXPECT_EQ(seen, 2);
}

struct Listed {
  std::string name;
  int origin;
  bool operator==(const Listed& other) const { return name == other.name && origin == other.origin; }
};
void PrintTo(const Listed& listed, std::ostream* out) { *out << listed.name << "/" << listed.origin; }

int collect(const char* name, int origin, void* user) {
  static_cast<std::vector<Listed>*>(user)->push_back({name, origin});
  return 0;
}

std::vector<Listed> listFolder(const char* folder) {
  std::vector<Listed> listed;
  const long long count = ocd_list_folder(folder, collect, &listed);
  EXPECT_EQ(count, static_cast<long long>(listed.size())) << ocd_last_error();
  return listed;
}

// One folder level as ocd_open serves it: loose files and folders first, a
// loose name hiding an entry of its name, names served only by prefix left
// out, each folder of entries once.
TEST(OcdListFolder, GivesWhatOpensUnderEachName) {
  GameFolder dir;
  writeFile("a.pak", archiveOf(2, {entry("script\\a.ini.bak", "bak"), entry("script\\a.ini", "ini"),
                                   entry("movie\\op.mpg", "op", true), entry("movie", "an entry named movie"),
                                   entry("bgmx.txt", "x"), entry("bgm\\one.ogg", "one"),
                                   entry("voice\\opening.bin", "v"), entry("SCRIPT\\B.INI", "b")}));
  writeFile("b.pak", archiveOf(1, {entry("script\\b.ini", "hidden by a.pak's"), entry("script\\c.ini", "c")}));
  writeFile("movie\\ed.mpg", "loose ed");
  writeFile("readme.txt", "loose readme");
  const std::vector<Listed> top = {{"a.pak", OCD_FROM_LOOSE_FILE},  {"b.pak", OCD_FROM_LOOSE_FILE},
                                   {"movie", OCD_FROM_LOOSE_FOLDER}, {"readme.txt", OCD_FROM_LOOSE_FILE},
                                   {"script", OCD_FROM_ARCHIVE_FOLDER}, {"bgmx.txt", OCD_FROM_ARCHIVE},
                                   {"bgm", OCD_FROM_ARCHIVE_FOLDER}, {"voice", OCD_FROM_ARCHIVE_FOLDER}};
  EXPECT_EQ(listFolder(""), top);
  EXPECT_EQ(listFolder(nullptr), top);
  EXPECT_EQ(listFolder("script"), (std::vector<Listed>{{"a.ini.bak", OCD_FROM_ARCHIVE},
                                                       {"B.INI", OCD_FROM_ARCHIVE},
                                                       {"c.ini", OCD_FROM_ARCHIVE}}));
  EXPECT_EQ(listFolder("Script\\"), listFolder("script"));
  EXPECT_EQ(listFolder("movie"), (std::vector<Listed>{{"ed.mpg", OCD_FROM_LOOSE_FILE}, {"op.mpg", OCD_FROM_ARCHIVE}}));
  EXPECT_EQ(listFolder("voice"), (std::vector<Listed>{{"opening.bin", OCD_FROM_ARCHIVE}}));
  EXPECT_EQ(listFolder("nowhere"), std::vector<Listed>{});
  EXPECT_EQ(ocd_list_folder("", nullptr, nullptr), -1);
  EXPECT_EQ(ocd_last_error_code(), OCD_E_ARGUMENT);
  EXPECT_EQ(ocd_open("movie"), nullptr);
  EXPECT_EQ(ocd_last_error_code(), OCD_E_IS_FOLDER);
}

// Random folders: every file name a listing gives opens as that very file
// or entry, and every entry that opens under its own name is listed.
TEST(OcdListFolder, EveryListedNameOpensAsListed) {
  std::mt19937 random(41);
  const std::vector<std::string> parts = {"a", "A", "ab", "a.ini", "a.ini.bak", "\x95\x5C", "\x82\x60", "\x82\x81"};
  auto pick = [&] { return parts[random() % parts.size()]; };
  auto randomPath = [&] {
    std::string path = pick();
    for (int depth = static_cast<int>(random() % 3); depth > 0; --depth) path += "\\" + pick();
    return path;
  };
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    GameFolder dir;
    std::vector<std::string> entryNames;
    for (const char* archive : {"x.pak", "Y.pak"}) {
      std::vector<pak_writer::Entry> entries;
      for (int e = 0; e < 12; ++e) {
        entryNames.push_back(randomPath());
        entries.push_back(entry(entryNames.back(), std::string(archive) + std::to_string(e), random() % 2 == 0));
      }
      writeFile(archive, archiveOf(2, entries));
    }
    for (int loose = 0; loose < 3; ++loose) {
      const std::string path = "l" + std::to_string(loose) + "\\" + randomPath();
      testing_support::writeFile(path, "loose " + path);
    }
    // Walk every folder the listings give.
    std::vector<std::string> folders = {""};
    std::set<std::string> listedFiles;
    for (size_t at = 0; at < folders.size(); ++at) {
      const std::string folder = folders[at];
      for (const Listed& listed : listFolder(folder.c_str())) {
        const std::string path = folder.empty() ? listed.name : folder + "\\" + listed.name;
        SCOPED_TRACE(testing::PrintToString(path));
        if (listed.origin == OCD_FROM_LOOSE_FOLDER || listed.origin == OCD_FROM_ARCHIVE_FOLDER) {
          ASSERT_LT(folders.size(), 500u);
          folders.push_back(path);
          continue;
        }
        listedFiles.insert(foldedArchiveName(path.data(), path.size()));
        const Served served = throughSdk(path.c_str());
        ASSERT_TRUE(served.found) << ocd_last_error();
        if (listed.origin == OCD_FROM_ARCHIVE) {
          EXPECT_EQ(foldedArchiveName(served.entryName.data(), served.entryName.size()),
                    foldedArchiveName(path.data(), path.size()));
        } else {
          EXPECT_EQ(served.entryName, "");
        }
      }
    }
    for (const std::string& name : entryNames) {
      const Served served = throughSdk(name.c_str());
      if (!served.found || served.entryName.empty()) continue;
      if (foldedArchiveName(served.entryName.data(), served.entryName.size()) != foldedArchiveName(name.data(), name.size())) {
        continue;  // opens another entry first
      }
      EXPECT_EQ(listedFiles.count(foldedArchiveName(name.data(), name.size())), 1u) << testing::PrintToString(name);
    }
  }
}

// ocd_exists, ocd_stat and ocd_read_whole answer for a loose file, a
// stored and a compressed entry, and refuse as ocd_open does.
TEST(OcdStat, WhatWouldBeServedWithoutOpeningIt) {
  GameFolder dir;
  const std::string text = compressibleText(5000, 2);
  writeFile("a.pak", archiveOf(2, {entry("s.txt", "stored"), entry("c.txt", text, true)}));
  writeFile("loose.txt", "a loose file");
  writeFile("folder\\inside.txt", "inside");
  struct Case {
    const char* name;
    int origin;
    std::string bytes;
    int compressed;
    const char* path;
  };
  const Case cases[] = {
      {"loose.txt", OCD_FROM_LOOSE_FILE, "a loose file", 0, "loose.txt"},
      {"S.TXT", OCD_FROM_ARCHIVE, "stored", 0, "a.pak"},
      {"c.txt", OCD_FROM_ARCHIVE, text, 1, "a.pak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ocd_exists(c.name), 1);
    ocd_stat_info info;
    ASSERT_EQ(ocd_stat(c.name, &info), 0) << ocd_last_error();
    EXPECT_EQ(info.origin, c.origin);
    EXPECT_EQ(info.size, static_cast<long long>(c.bytes.size()));
    EXPECT_EQ(info.compressed, c.compressed);
    EXPECT_STREQ(info.path, c.path);
    if (c.compressed) {
      EXPECT_LT(info.stored_size, info.size);
    } else {
      EXPECT_EQ(info.stored_size, info.size);
    }
    EXPECT_EQ(info.entry == nullptr, c.origin == OCD_FROM_LOOSE_FILE);
    size_t length = 0;
    char* whole = static_cast<char*>(ocd_read_whole(c.name, &length));
    ASSERT_NE(whole, nullptr) << ocd_last_error();
    EXPECT_EQ(std::string(whole, length), c.bytes);
    EXPECT_EQ(whole[length], '\0');
    ocd_free(whole);
  }
  struct Refusal {
    const char* name;
    int code;
  };
  for (const Refusal r : {Refusal{"missing.txt", OCD_E_NOT_FOUND}, Refusal{"folder", OCD_E_IS_FOLDER},
                          Refusal{"", OCD_E_ARGUMENT}, Refusal{"x*", OCD_E_NAME}}) {
    SCOPED_TRACE(r.name);
    ocd_stat_info info;
    EXPECT_EQ(ocd_exists(r.name), 0);
    EXPECT_EQ(ocd_last_error_code(), r.code);
    EXPECT_EQ(ocd_stat(r.name, &info), -1);
    EXPECT_EQ(ocd_last_error_code(), r.code);
    EXPECT_EQ(ocd_read_whole(r.name, nullptr), nullptr);
    EXPECT_EQ(ocd_last_error_code(), r.code);
  }
  EXPECT_EQ(ocd_stat("s.txt", nullptr), -1);
  EXPECT_EQ(ocd_last_error_code(), OCD_E_ARGUMENT);
  // The UTF-8 forms: データ.txt.
  writeFile("b.pak", archiveOf(2, {entry("\x83\x66\x81\x5B\x83\x5E.txt", "japanese")}));
  EXPECT_EQ(ocd_exists_utf8("\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.txt"), 1);
  ocd_stat_info info;
  ASSERT_EQ(ocd_stat_utf8("\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.txt", &info), 0);
  EXPECT_EQ(info.size, 8);
  size_t length = 0;
  void* whole = ocd_read_whole_utf8("\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.txt", &length);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(length, 8u);
  ocd_free(whole);
  std::vector<Listed> listed;
  ocd_list_folder_utf8("", collect, &listed);
  EXPECT_NE(std::find(listed.begin(), listed.end(), Listed{"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.txt", OCD_FROM_ARCHIVE}),
            listed.end());
}

// 20,000 handles open at once, each reading its entry: no C runtime
// stream is behind them (its 512 would run out at the 510th).
TEST(OcdHandle, TwentyThousandHandlesOpenAtOnce) {
  GameFolder dir;
  writeFile("a.pak", archiveOf(2, {entry("s.txt", "stored bytes"), entry("c.txt", "compressed bytes", true)}));
  std::vector<ocd_file*> open;
  for (int i = 0; i < 20000; ++i) {
    ocd_file* f = ocd_open(i % 2 == 0 ? "s.txt" : "c.txt");
    ASSERT_NE(f, nullptr) << "handle " << i << ": " << ocd_last_error();
    open.push_back(f);
  }
  for (size_t i = 0; i < open.size(); ++i) {
    ASSERT_EQ(readAll(open[i]), i % 2 == 0 ? "stored bytes" : "compressed bytes");
  }
  for (ocd_file* f : open) ocd_close(f);
}

#ifndef _WIN32
// Loose files take a descriptor each: when the system has none left, the
// open says so in its own words.
TEST(OcdHandle, TheSystemsLimitOfOpenFilesIsNamed) {
  GameFolder dir;
  writeFile("loose.txt", "loose");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<ocd_file*> open;
  int code = OCD_OK;
  for (int i = 0; i < 100; ++i) {
    ocd_file* f = ocd_open("loose.txt");
    if (f == nullptr) {
      code = ocd_last_error_code();
      break;
    }
    open.push_back(f);
  }
  for (ocd_file* f : open) ocd_close(f);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(code, OCD_E_SYSTEM_LIMIT);
}
#endif

// The reasons in English and in Japanese.
TEST(OcdLanguage, ReasonsInEnglishAndJapanese) {
  GameFolder dir;
  const int before = ocd_set_language(OCD_LANGUAGE_JAPANESE);
  EXPECT_EQ(ocd_open("missing.txt"), nullptr);
  EXPECT_EQ(std::string(ocd_last_error()).rfind("見つかりません", 0), 0u) << ocd_last_error();
  // 見つかりません in UTF-8.
  EXPECT_EQ(std::string(ocd_last_error_utf8()).rfind("\xE8\xA6\x8B\xE3\x81\xA4\xE3\x81\x8B", 0), 0u);
  EXPECT_EQ(ocd_set_language(OCD_LANGUAGE_ENGLISH), OCD_LANGUAGE_JAPANESE);
  EXPECT_EQ(ocd_open("missing.txt"), nullptr);
  EXPECT_EQ(std::string(ocd_last_error()).rfind("not found", 0), 0u) << ocd_last_error();
  EXPECT_STREQ(ocd_last_error_utf8(), ocd_last_error());
  EXPECT_EQ(ocd_last_error_code(), OCD_E_NOT_FOUND);
  // A name quoted in the reason comes in UTF-8 too: データ (confined away).
  ocd_set_confine(1);
  EXPECT_EQ(ocd_open("..\\\x83\x66\x81\x5B\x83\x5E"), nullptr);
  EXPECT_NE(std::string(ocd_last_error_utf8()).find("..\\\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF"), std::string::npos)
      << ocd_last_error_utf8();
  ocd_set_confine(0);
  ocd_set_language(before);
}

// Lookups, reads and seek-point reads on many threads while archives are
// added to the folder, so that views are read again under them: every
// answer is the bytes of the one archive that serves them.
TEST(OcdThreads, LookupsAndReadsWhileTheFolderChanges) {
  GameFolder dir;
  const std::string big = compressibleText(1 << 20, 17);
  writeFile("a.pak", archiveOf(2, {entry("x.txt", "from a"), entry("big.dat", big, true)}));
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 6; ++t) {
    readers.emplace_back([&, t] {
      std::mt19937 random(static_cast<uint32_t>(t));
      while (!stop.load()) {
        if (servedText("x.txt") != "from a") ++wrong;
        ocd_file* f = ocd_open("big.dat");
        if (f == nullptr) {
          ++wrong;
          continue;
        }
        for (int i = 0; i < 4; ++i) {
          const long long at = static_cast<long long>(random() % (big.size() - 3000));
          char piece[3000];
          if (ocd_seek(f, at, SEEK_SET) != 0 || ocd_read(f, piece, sizeof piece) != sizeof piece ||
              std::string(piece, sizeof piece) != big.substr(static_cast<size_t>(at), sizeof piece)) {
            ++wrong;
          }
        }
        ocd_close(f);
      }
    });
  }
  // Archives that sort after a.pak: each one makes the next lookup read
  // the folder again, and none serves x.txt.
  for (int i = 0; i < 20; ++i) {
    testing_support::writeFile("b" + std::to_string(i) + ".pak", archiveOf(1, {entry("x.txt", "from b")}));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stop.store(true);
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

namespace {

// Makes and enters folders below the working folder until its path, as
// code page 932 spells it, is `length` bytes: components of kanji (two
// bytes in code page 932, three in UTF-8), the last one of ASCII letters.
// False when the system cannot make or enter such a folder.
bool enterFolderOfLength(size_t length) {
  platform::HostPath folder;
  if (!platform::workingFolder(&folder)) return false;
  size_t now = platform::shown932FromHostPath(folder).size();
  while (now < length) {
    const size_t left = length - now - 1;  // after the separator
    std::string component;
    if (left > 200) {
      for (int i = 0; i < 80; ++i) component += "\x8a\xbf";  // 漢
    } else {
      component.assign(left, 'a');
    }
    if (!platform::createDirectory(component.c_str())) return false;
    std::error_code failed;
    std::filesystem::current_path(std::filesystem::path(platform::hostPathFrom932(component.c_str())), failed);
    if (failed) return false;
    now += 1 + component.size();
  }
  return platform::workingFolder(&folder) && platform::shown932FromHostPath(folder).size() == length;
}

}  // namespace

// The launcher's buffer for the working folder holds 511 bytes and the NUL
// (measured in code page 932, whatever the host's own form is): in a
// longer folder its lookup finds no archive entry, only loose files. The
// data SDK serves what the launcher serves, there too.
TEST(OcdView, AWorkingFolderTooLongForTheLaunchersBufferServesNoArchiveEntry) {
  const struct {
    size_t length;
    bool archivesSearched;
  } cases[] = {{511, true}, {512, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    GameFolder dir;
    if (!enterFolderOfLength(c.length)) {
      std::filesystem::current_path(dir.path());
      GTEST_SKIP() << "the system cannot make a folder path of " << c.length << " bytes here";
    }
    testing_support::writeFile("data.pak", archiveOf(2, {entry("x.txt", "in the archive", true)}));
    testing_support::writeFile("loose.txt", "loose");
    for (const char* name : {"x.txt", "loose.txt"}) {
      SCOPED_TRACE(name);
      const Served launcher = throughFileLayer(name);
      const Served sdk = throughSdk(name);
      EXPECT_EQ(launcher.found, std::string(name) == "loose.txt" || c.archivesSearched);
      EXPECT_EQ(sdk.found, launcher.found);
      EXPECT_EQ(sdk.bytes, launcher.bytes);
    }
    ocd_unmount();
    std::filesystem::current_path(dir.path());
  }
}

// The system's refusals a real folder cannot give on demand (on POSIX none
// of them): through the in-memory file system, each reaches the engine as
// its own reason.
TEST(OcdOnMemory, TheSystemsRefusalsAreNamed) {
  using Call = platform::MemoryFileSystem::Call;
  const struct {
    const char* what;
    Call refused;
    uint32_t systemError;
    int expected;
  } cases[] = {
      {"another program writes the archive", Call::holdFile, 32, OCD_E_ARCHIVE_IN_USE},
      {"the system's limit of open files", Call::holdFile, 4, OCD_E_SYSTEM_LIMIT},
      {"access denied", Call::holdFile, 5, OCD_E_ARCHIVE_UNREADABLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ocd_unmount();
    platform::MemoryFileSystem files;
    platform::UseFileSystem inPlace(files);
    files.addFile("data.pak", archiveOf(2, {entry("x.txt", "in the archive", true)}));
    files.failWhen([&c](Call call, const std::string& path) -> uint32_t {
      return call == c.refused && path == "C:\\game\\data.pak" ? c.systemError : 0;
    });
    EXPECT_EQ(ocd_open("x.txt"), nullptr);
    EXPECT_EQ(ocd_last_error_code(), c.expected) << ocd_last_error();
    files.failWhen(nullptr);
    EXPECT_EQ(throughSdk("x.txt").bytes, "in the archive") << "read again once the system lets it";
    ocd_unmount();
    EXPECT_EQ(files.heldFiles(), 0u);
    EXPECT_EQ(files.openStreams(), 0u);
  }
}

// A loose file whose read fails midway: no byte from the failure on, and
// the reason says the system could not read it; it does not pass for the
// file's end. (The SDK reads ahead in pieces: what came before the failure
// in the same piece may be held back too.)
TEST(OcdOnMemory, ALooseFileWhoseReadFailsMidway) {
  ocd_unmount();
  platform::MemoryFileSystem files;
  platform::UseFileSystem inPlace(files);
  files.addFile("loose.bin", std::string(10000, 'x'));
  files.cutReadsAt("loose.bin", 6000);
  ocd_file* f = ocd_open("loose.bin");
  ASSERT_NE(f, nullptr) << ocd_last_error();
  EXPECT_EQ(ocd_size(f), 10000);
  std::string got(10000, '\0');
  size_t total = 0;
  for (size_t step; (step = ocd_read(f, &got[total], 1000)) > 0;) total += step;
  EXPECT_LE(total, 6000u);
  EXPECT_EQ(got.substr(0, total), std::string(total, 'x'));
  EXPECT_EQ(ocd_last_error_code(), OCD_E_READ_FAILED) << ocd_last_error();
  ocd_close(f);
  ocd_unmount();
  EXPECT_EQ(files.heldFiles(), 0u);
}

// The same inside an archive, stored plainly or compressed: a read that
// fails before the archive's end says so; only an archive that really ends
// inside the entry is a truncated one.
TEST(OcdOnMemory, AnArchiveWhoseReadFailsMidwayIsNoTruncatedOne) {
  const std::string data(20000, 'y');
  for (const bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    for (const bool cutFile : {false, true}) {
      SCOPED_TRACE(cutFile ? "the archive ends inside the entry" : "a read fails inside the entry");
      ocd_unmount();
      platform::MemoryFileSystem files;
      platform::UseFileSystem inPlace(files);
      const std::string archive = archiveOf(2, {entry("x.bin", data, compressed)});
      // The entry's data is the archive's end; its middle lies this far in.
      const size_t middle = archive.size() - (compressed ? 30 : data.size() / 2);
      files.addFile("data.pak", cutFile ? archive.substr(0, middle) : archive);
      if (!cutFile) files.cutReadsAt("data.pak", middle);
      ocd_file* f = ocd_open("x.bin");
      ASSERT_NE(f, nullptr) << ocd_last_error();
      readAll(f);
      EXPECT_EQ(ocd_last_error_code(), cutFile ? OCD_E_TRUNCATED : OCD_E_READ_FAILED) << ocd_last_error();
      ocd_close(f);
      ocd_unmount();
      EXPECT_EQ(files.heldFiles(), 0u);
    }
  }
}
