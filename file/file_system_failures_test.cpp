// The file layer on the in-memory file system (platform/memory_file_system.h):
// the failures of the system a real folder cannot be made to give on
// demand (a read that stops in the middle of an index, a listing that ends
// early, an open refused while other archives open, a folder that cannot
// be made, a working folder that cannot be asked), and after each one no
// stream left open; and what one open asks of the system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/oc_error_exception.h"
#include "file/file_test_support.h"
#include "file/oc_file.h"
#include "file/pak_format.h"
#include "file/pak_writer.h"
#include "platform/memory_file_system.h"
#include "tests/support/scripted_message_box.h"

namespace {

using platform::MemoryFileSystem;
using Call = MemoryFileSystem::Call;
using testing_support::ScriptedMessageBox;

constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorDiskFull = 112;

std::string archiveOf(uint32_t version, const std::vector<std::string>& names, const std::string& data = "d") {
  std::vector<pak_writer::Entry> entries;
  for (const std::string& name : names) entries.push_back({name, data + ":" + name, pak_writer::Compression::Never});
  pak_writer::Settings settings;
  settings.version = version;
  return pak_writer::build(entries, settings);
}

// The file layer in a game folder of memory, without the dialog unless a
// test scripts it.
struct MemoryFolder {
  MemoryFileSystem files;
  platform::UseFileSystem inPlace{files};
  file_test::SettingsGuard settings;
};

// What OCFile::open(name, 0) serves: nullopt-like "<none>" when it fails.
std::string served(const char* name) {
  OCFile file;
  if (!file.open(name, 0)) return "<none>";
  return file_test::readRest(file);
}

// A read of the archive that stops inside its index: the entries whose
// records came before the stop are found; the rest is a miss, as an index
// that ends early is. A packed index that stops is a stream that cannot be
// inflated.
TEST(FileLayerOnMemory, AReadThatStopsInTheMiddleOfAnIndex) {
  std::vector<std::string> names = {"first.txt"};
  for (int i = 0; i < 20; ++i) names.push_back("filler" + std::to_string(i) + ".txt");
  names.push_back("last.txt");
  for (const uint32_t version : {0u, 1u, 2u}) {
    SCOPED_TRACE(version);
    MemoryFolder folder;
    fileSettings::silentReadFailures = 1;
    // A few bytes of data each: most of the archive is its index.
    const std::string archive = archiveOf(version, names, "");
    folder.files.addFile("data.pak", archive);
    OCFile whole;
    EXPECT_EQ(whole.open("last.txt", 0), 1) << "the whole archive serves";
    whole.close();
    // Inside the index: half-way into the plain one; 32 bytes into the
    // zlib stream of a packed one (which inflates to some 800 bytes).
    const uint32_t indexStart = version == 0 ? pak::kHeaderSizeV0 : pak::dataAreaStart(version, 0);
    const uint32_t into = version == 0 ? (static_cast<uint32_t>(archive.size()) - indexStart) / 2 : 32;
    folder.files.cutReadsAt("data.pak", indexStart + into);
    if (version == 0) {
      OCFile file;
      ASSERT_EQ(file.open("first.txt", 0), 1);
      EXPECT_EQ(file_test::textOf(file.name), "first.txt");
      file.close();
      EXPECT_EQ(served("last.txt"), "<none>");
    } else {
      try {
        served("first.txt");
        ADD_FAILURE() << "a packed index that stops was inflated";
      } catch (const OCErrorException& error) {
        EXPECT_EQ(std::string(error.message.text()), "データ解凍に失敗しました。");
      }
    }
    EXPECT_EQ(folder.files.openStreams(), 0u);
  }
}

// The listing of the folder ends after two archives (the system's listing
// cannot tell a failure from the end): the third is never opened, what only
// it holds is a miss, and the two before serve as always.
TEST(FileLayerOnMemory, AListingThatEndsAfterTwoArchives) {
  MemoryFolder folder;
  fileSettings::silentReadFailures = 1;
  folder.files.addFile("a.pak", archiveOf(2, {"a.txt"}));
  folder.files.addFile("b.pak", archiveOf(2, {"b.txt"}));
  folder.files.addFile("c.pak", archiveOf(2, {"c.txt"}));
  EXPECT_EQ(served("c.txt"), "d:c.txt");
  folder.files.failWhen([](Call call, const std::string& path) -> uint32_t {
    return call == Call::listNext && path == "C:\\game\\c.pak" ? kErrorSharingViolation : 0;
  });
  const size_t before = folder.files.calls().size();
  EXPECT_EQ(served("c.txt"), "<none>");
  EXPECT_EQ(served("b.txt"), "d:b.txt");
  for (size_t i = before; i < folder.files.calls().size(); ++i) {
    EXPECT_EQ(folder.files.calls()[i].find("openStream C:\\game\\c.pak"), std::string::npos);
  }
  EXPECT_EQ(folder.files.openStreams(), 0u);
}

// An archive the system refuses to open (another program holds it) goes
// through the dialog: Ignore reads it as empty and the next archive
// serves; Abort ends with the error, carrying the system's reason.
TEST(FileLayerOnMemory, AnArchiveThatCannotBeOpened) {
  MemoryFolder folder;
  folder.files.addFile("a.pak", archiveOf(2, {"x.txt"}, "a"));
  folder.files.addFile("b.pak", archiveOf(2, {"x.txt"}, "b"));
  folder.files.failWhen([](Call call, const std::string& path) -> uint32_t {
    return call == Call::openStream && path == "C:\\game\\a.pak" ? kErrorSharingViolation : 0;
  });
  // The archive's path as the lookup spells it: the working folder as the
  // host gives it (C:/game on POSIX), then the file name.
  const std::string archive = platform::shown932FromHostPath(platform::hostPathFrom932("C:\\game")) + "\\a.pak";
  {
    ScriptedMessageBox box({platform::kIdIgnore});
    EXPECT_EQ(served("x.txt"), "b:x.txt");
    ASSERT_EQ(box.calls().size(), 1u);
    EXPECT_EQ(box.calls()[0].text, "ファイル " + archive + " が開けません。");
  }
  {
    ScriptedMessageBox box({platform::kIdAbort});
    try {
      served("x.txt");
      ADD_FAILURE() << "Abort did not end the open";
    } catch (const OCErrorException& error) {
      EXPECT_EQ(std::string(error.message.text()), "ファイル " + archive + " が開けませんでした。");
      EXPECT_EQ(error.code, kErrorSharingViolation);
    }
  }
  EXPECT_EQ(folder.files.openStreams(), 0u);
}

// A file opened for writing that the system cannot make (the disk is
// full), or whose folder it cannot make: the open fails through the
// dialog, even with silent read failures, and Abort's error carries the
// last system error. (For a folder that cannot be made that is the open's
// own "path not found" afterwards, as on Windows.)
TEST(FileLayerOnMemory, AFileToWriteThatCannotBeMade) {
  const struct {
    Call refused;
    uint32_t errorAfterAbort;
  } cases[] = {{Call::openStream, kErrorDiskFull}, {Call::createDirectory, 3u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.refused));
    MemoryFolder folder;
    fileSettings::silentReadFailures = 1;
    folder.files.failWhen([&c](Call call, const std::string&) -> uint32_t {
      return call == c.refused ? kErrorDiskFull : 0;
    });
    ScriptedMessageBox box({platform::kIdIgnore, platform::kIdAbort});
    OCFile file;
    EXPECT_EQ(file.open("save\\slot1.dat", 1), 0);
    ASSERT_EQ(box.calls().size(), 1u);
    EXPECT_EQ(box.calls()[0].text, "ファイル save\\slot1.dat が開けません。");
    EXPECT_FALSE(folder.files.exists("save\\slot1.dat"));
    try {
      file.open("save\\slot1.dat", 1);
      ADD_FAILURE() << "Abort did not end the open";
    } catch (const OCErrorException& error) {
      EXPECT_EQ(error.code, c.errorAfterAbort);
    }
    // Once the system lets it, the file is made.
    folder.files.failWhen(nullptr);
    EXPECT_EQ(file.open("save\\slot1.dat", 1), 1);
    file.close();
    EXPECT_TRUE(folder.files.exists("save\\slot1.dat"));
    EXPECT_EQ(folder.files.openStreams(), 0u);
  }
}

// The working folder cannot be asked: its archives are not searched, but
// loose files and the search folders' archives still serve.
TEST(FileLayerOnMemory, AWorkingFolderThatCannotBeAsked) {
  MemoryFolder folder;
  fileSettings::silentReadFailures = 1;
  folder.files.addFile("game.pak", archiveOf(2, {"x.txt", "y.txt"}, "game"));
  folder.files.addFile("loose.txt", "loose");
  folder.files.addFile("C:\\patch\\p.pak", archiveOf(2, {"y.txt"}, "patch"));
  fileSettings::searchDirectories.emplace_back("C:\\patch");
  EXPECT_EQ(served("y.txt"), "game:y.txt");
  folder.files.failWhen([](Call call, const std::string&) -> uint32_t {
    return call == Call::workingFolder ? 5u : 0u;
  });
  EXPECT_EQ(served("x.txt"), "<none>");
  EXPECT_EQ(served("y.txt"), "patch:y.txt");
  EXPECT_EQ(served("loose.txt"), "loose");
  EXPECT_EQ(folder.files.openStreams(), 0u);
}

}  // namespace

namespace {

// The calls from `from` on that begin with `start` and hold `part`.
size_t countOf(const std::vector<std::string>& calls, size_t from, const std::string& start,
               const std::string& part = "") {
  size_t count = 0;
  for (size_t i = from; i < calls.size(); ++i) {
    count += calls[i].compare(0, start.size(), start) == 0 && calls[i].find(part) != std::string::npos ? 1 : 0;
  }
  return count;
}

// How the lookup uses the system, as the launcher's does: a loose file is
// opened without a listing; a name in the archives lists the folder once
// and opens each archive up to the one that holds it once; a miss opens
// every archive once.
TEST(FileLayerOnMemory, WhatOneOpenAsksOfTheSystem) {
  MemoryFolder folder;
  fileSettings::silentReadFailures = 1;
  folder.files.addFile("loose.txt", "loose");
  for (const char* archive : {"a.pak", "b.pak", "c.pak"}) {
    folder.files.addFile(archive, archiveOf(2, {std::string(archive) + ".txt"}));
  }
  const auto& calls = folder.files.calls();
  const struct {
    const char* name;
    size_t listings;
    size_t archivesOpened;
  } cases[] = {{"loose.txt", 0, 0}, {"b.pak.txt", 1, 2}, {"missing.txt", 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t from = calls.size();
    served(c.name);
    EXPECT_EQ(countOf(calls, from, "list "), c.listings);
    EXPECT_EQ(countOf(calls, from, "openStream ", ".pak rb"), c.archivesOpened);
  }
  EXPECT_EQ(folder.files.openStreams(), 0u);
}

}  // namespace
