#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "error/oc_error_exception.h"
#include "file/file_settings.h"
#include "file/file_test_support.h"
#include "file/oc_file.h"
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
using file_test::SettingsGuard;
using file_test::textOf;
using testing_support::ScopedTempDir;
using testing_support::ScriptedMessageBox;
using testing_support::writeFile;

[[maybe_unused]] const unsigned kDialogStyle = platform::kMbAbortRetryIgnore | platform::kMbTopmost;

std::string cannotOpen(const std::string& name) { return "ファイル " + name + " が開けません。"; }

// An archive of `files` (name, contents) in this order, every entry
// compressed or every entry stored plainly.
void writeArchive(const std::string& path, std::vector<std::pair<std::string, std::string>> files,
                  uint32_t version = 1, bool compress = false) {
  pak_writer::Settings settings;
  settings.version = version;
  settings.compression = compress ? pak_writer::Compression::Always : pak_writer::Compression::Never;
  std::vector<pak_writer::Entry> entries;
  for (auto& f : files) entries.push_back({f.first, f.second, std::nullopt});
  writeFile(path, pak_writer::build(entries, settings));
}

// The archive an open entry came from, as its file name.
std::string archiveNameOf(const OCFile& file) {
  const std::string path = textOf(file.path);
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

#ifndef _WIN32
// A name that is listed like a file but cannot be opened as a stream, even
// by root: a Unix socket. Removed with its directory.
class Unopenable {
 public:
  explicit Unopenable(const char* path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  }
  ~Unopenable() { close(fd_); }

 private:
  int fd_;
};
#endif

TEST(OpenFile, MissingFileShowsTheDialog) {
  ScopedTempDir dir;
  ScriptedMessageBox box({platform::kIdIgnore});
  OCFile file;
  EXPECT_EQ(file.open("script\\product.ini", 0), 0);
  EXPECT_EQ(file.handle, nullptr);
  EXPECT_EQ(file.position, 0);
  ASSERT_EQ(box.calls().size(), 1u);
  const ScriptedMessageBox::Call& call = box.calls()[0];
  EXPECT_EQ(call.text, cannotOpen("script\\product.ini"));
  EXPECT_EQ(call.caption, "ファイルエラー");
  EXPECT_EQ(call.style, 0x40002u);
  EXPECT_EQ(call.owner, nullptr);
}

TEST(OpenFile, DialogOwnerAndWordsUseTheCallersText) {
  SettingsGuard settings;
  ScopedTempDir dir;
  int owner = 0;
  fileSettings::dialogOwner = &owner;
  ScriptedMessageBox box({platform::kIdIgnore});
  OCFile file;
  EXPECT_EQ(file.open("data/表.txt", 0), 0);
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_EQ(box.calls()[0].owner, &owner);
  EXPECT_EQ(box.calls()[0].text, cannotOpen("data/表.txt"));  // as asked, with `/`
}

TEST(OpenFile, AbortThrowsWithTheLastErrorAfterTheDialog) {
  ScopedTempDir dir;
  ScriptedMessageBox box({platform::kIdAbort});
  box.beforeAnswer = [](size_t) { platform::setLastError(1460); };
  OCFile file;
  try {
    file.open("script\\product.ini", 0);
    FAIL() << "no error";
  } catch (const OCErrorException& e) {
    EXPECT_STREQ(e.message.text(), "ファイル script\\product.ini が開けませんでした。");
    EXPECT_EQ(e.code, 1460u);
  }
  EXPECT_EQ(file.handle, nullptr);
  EXPECT_EQ(box.calls().size(), 1u);
}

TEST(OpenFile, RetryFindsAFilePutInPlaceMeanwhile) {
  for (bool inArchive : {false, true}) {
    SCOPED_TRACE(inArchive ? "archive" : "loose");
    ScopedTempDir dir;
    ScriptedMessageBox box({platform::kIdRetry, platform::kIdRetry});
    box.beforeAnswer = [inArchive](size_t index) {
      if (index != 1) return;
      if (inArchive) {
        writeArchive("late.pak", {{"script\\product.ini", "late"}});
      } else {
        writeFile("script\\product.ini", "late");
      }
    };
    OCFile file;
    ASSERT_EQ(file.open("script\\product.ini", 0), 1);
    EXPECT_EQ(box.calls().size(), 2u);
    EXPECT_EQ(file.position, 0);
    OCString text;
    EXPECT_EQ(text.readWhole(file), 4);
    EXPECT_EQ(textOf(text), "late");
  }
}

// A box that cannot be shown answers none of the three: the open gives up
// as after Ignore instead of asking again without end.
TEST(OpenFile, DialogThatCannotBeShownCountsAsIgnore) {
  for (int answer : {0, 1, 2, 6, 7, -1}) {
    ScopedTempDir dir;
    ScriptedMessageBox box({answer});
    OCFile file;
    EXPECT_EQ(file.open("missing.txt", 0), 0) << answer;
    EXPECT_EQ(box.calls().size(), 1u) << answer;
  }
}

TEST(OpenFile, SilentReadFailures) {
  SettingsGuard settings;
  fileSettings::silentReadFailures = 1;
  struct Case {
    const char* name;
    int mode;
    size_t dialogs;
  };
  const Case cases[] = {
      {"missing.txt", 0, 0},
      {"missing.txt", 3, 0},
      {"missing*.txt", 0, 0},
      {"sub", 0, 0},                // a directory: fopen fails
      {"sub", 1, 1},                // write class: the dialog all the same
      {"no/such/dir.txt", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    ScopedTempDir dir;
    testing_support::makeDirectories("sub");
    ScriptedMessageBox box(std::vector<int>(c.dialogs, platform::kIdIgnore));
    OCFile file;
    EXPECT_EQ(file.open(c.name, c.mode), 0);
    EXPECT_EQ(box.calls().size(), c.dialogs);
  }
}

// The search for a plain name of the read class: the loose file, then the
// archives of the current directory, then of each search directory.
TEST(OpenFile, FallsBackToTheArchives) {
  ScopedTempDir dir;
  writeArchive("data.pak", {{"script\\product.ini", "from archive"}}, 2, true);
  writeFile("loose.txt", "loose");
  writeArchive("more.pak", {{"loose.txt", "shadowed"}});

  OCFile file;
  ASSERT_EQ(file.open("script\\product.ini", 0), 1);
  EXPECT_EQ(file.inArchive, 1);
  EXPECT_EQ(file.inMemory, 1);
  EXPECT_EQ(file.position, 0);
  EXPECT_EQ(textOf(file.name), "script\\product.ini");
  EXPECT_EQ(archiveNameOf(file), "data.pak");
  EXPECT_EQ(readRest(file), "from archive");

  ASSERT_EQ(file.open("loose.txt", 3), 1);
  EXPECT_EQ(file.inArchive, 0);
  EXPECT_EQ(readRest(file), "loose");

  // A stored entry reads from the archive's stream, position 0 at its start.
  writeArchive("plain.pak", {{"stored.txt", "stored bytes"}}, 0);
  ASSERT_EQ(file.open("stored.txt", 0), 1);
  EXPECT_EQ(file.inMemory, 0);
  EXPECT_EQ(file.position, 0);
  EXPECT_NE(file.dataOffset, 0u);
  OCString text;
  EXPECT_EQ(text.readWhole(file), 12);
  EXPECT_EQ(textOf(text), "stored bytes");
}

// A directory's attributes are valid, so the loose open is tried, fails in
// fopen, and the archives are not searched.
TEST(OpenFile, DirectoryIsNotLookedUpInTheArchives) {
  ScopedTempDir dir;
  testing_support::makeDirectories("sub");
  writeArchive("a.pak", {{"sub", "entry"}});
  ScriptedMessageBox box({platform::kIdIgnore});
  OCFile file;
  EXPECT_EQ(file.open("sub", 0), 0);
  EXPECT_EQ(box.calls().size(), 1u);
  EXPECT_EQ(file.inArchive, 0);
}

TEST(OpenFile, WriteClassNeverSearchesTheArchives) {
  for (int mode : {1, 2}) {
    ScopedTempDir dir;
    writeArchive("a.pak", {{"new\\file.txt", "in the archive"}});
    OCFile file;
    ASSERT_EQ(file.open("new\\file.txt", mode), 1);
    EXPECT_EQ(file.inArchive, 0);
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(testing_support::readFile("new\\file.txt"), "");
  }
}

// Search directories follow the current directory in list order; the bit
// of value 8 keeps the search in the current directory.
TEST(OpenFile, SearchDirectories) {
  struct Case {
    const char* name;
    int mode;
    const char* archive;  // the entry's archive; nullptr: not found
  };
  const Case cases[] = {
      {"here.txt", 0, "here.pak"},   {"both.txt", 0, "one.pak"}, {"two.txt", 0, "two.pak"},
      {"every.txt", 0, "here.pak"},  {"two.txt", 8, nullptr},    {"here.txt", 8, "here.pak"},
      {"one.txt", 3 | 8, nullptr},   {"none.txt", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
    SettingsGuard settings;
    ScopedTempDir dir;
    writeArchive("here.pak", {{"here.txt", "h"}, {"every.txt", "e"}});
    writeArchive("d1\\one.pak", {{"one.txt", "1"}, {"both.txt", "1"}, {"every.txt", "1"}});
    writeArchive("d2\\two.pak", {{"two.txt", "2"}, {"both.txt", "2"}, {"every.txt", "2"}});
    fileSettings::searchDirectories.emplace_back("missing");
    fileSettings::searchDirectories.emplace_back((dir.path() + "\\d1").c_str());
    fileSettings::searchDirectories.emplace_back("d2\\");
    fileSettings::silentReadFailures = 1;
    OCFile file;
    const int result = file.open(c.name, c.mode);
    if (c.archive == nullptr) {
      EXPECT_EQ(result, 0);
      continue;
    }
    ASSERT_EQ(result, 1);
    EXPECT_EQ(archiveNameOf(file), c.archive);
  }
}

TEST(OpenFile, WildcardOpensTheFirstMatchingFile) {
  ScopedTempDir dir;
  testing_support::makeDirectories("data\\a.dat");  // a directory: passed over
  writeFile("data\\b.dat", "bee");
  writeFile("data\\c.dat", "sea");
  OCFile file;
  ASSERT_EQ(file.open("data/*.dat", 0), 1);
  EXPECT_EQ(textOf(file.path), "data\\b.dat");
  EXPECT_EQ(textOf(file.name), "data\\b.dat");
  EXPECT_EQ(file.position, 0);
  EXPECT_EQ(readRest(file), "bee");

  // Without any directory part: a file of the current directory.
  writeFile("z.dat", "zed");
  ASSERT_EQ(file.open("*.dat", 0), 1);
  EXPECT_EQ(textOf(file.name), "z.dat");
  EXPECT_EQ(readRest(file), "zed");

  // The write class opens the match in its own stream mode.
  ASSERT_EQ(file.open("data\\c*", 2), 1);
  EXPECT_EQ(textOf(file.name), "data\\c.dat");
  ASSERT_EQ(file.open("data\\c*", 1), 1);
  file.close();
  EXPECT_EQ(testing_support::readFile("data\\c.dat"), "");
}

// No matching file: the archives are searched for the text before the `*`,
// in both classes.
TEST(OpenFile, WildcardFallsBackToTheArchives) {
  for (int mode : {0, 1}) {
    ScopedTempDir dir;
    testing_support::makeDirectories("data");
    writeArchive("a.pak", {{"data\\save01.dat", "saved"}});
    OCFile file;
    ASSERT_EQ(file.open("data/save*.dat", mode), 1) << mode;
    EXPECT_EQ(file.inArchive, 1);
    EXPECT_EQ(textOf(file.name), "data\\save01.dat");
    EXPECT_EQ(readRest(file).substr(0, 5), "saved");
  }
}

// A retry of a wildcard name looks for the pattern again, not for the text
// the failed attempt left behind.
TEST(OpenFile, WildcardRetryLooksForThePatternAgain) {
  ScopedTempDir dir;
  testing_support::makeDirectories("data");
  ScriptedMessageBox box({platform::kIdRetry});
  box.beforeAnswer = [](size_t) { writeFile("data\\new.dat", "new"); };
  OCFile file;
  ASSERT_EQ(file.open("data\\*.dat", 0), 1);
  EXPECT_EQ(textOf(file.name), "data\\new.dat");
  ASSERT_EQ(box.calls().size(), 1u);
  EXPECT_EQ(box.calls()[0].text, cannotOpen("data\\*.dat"));
}

#ifndef _WIN32
// The first match is the only one tried: when it cannot be opened, the open
// fails although a later match could be.
TEST(OpenFile, WildcardTriesOnlyTheFirstMatch) {
  ScopedTempDir dir;
  testing_support::makeDirectories("data");
  Unopenable first("data/a.dat");
  writeFile("data\\b.dat", "bee");
  writeArchive("x.pak", {{"data\\", "archive"}});
  ScriptedMessageBox box({platform::kIdIgnore});
  OCFile file;
  EXPECT_EQ(file.open("data\\*.dat", 0), 0);
  EXPECT_EQ(textOf(file.name), "data\\a.dat");
  EXPECT_EQ(box.calls().size(), 1u);
}

// An archive that the lookup lists but cannot open shows the dialog for the
// archive; Ignore lets the lookup go on, Abort ends the open.
TEST(OpenFile, ArchiveThatCannotBeOpenedInsideAnOpen) {
  ScopedTempDir dir;
  Unopenable broken("a.pak");
  writeArchive("b.pak", {{"x.txt", "from b"}});
  {
    ScriptedMessageBox box({platform::kIdIgnore});
    OCFile file;
    ASSERT_EQ(file.open("x.txt", 0), 1);
    EXPECT_EQ(archiveNameOf(file), "b.pak");
    ASSERT_EQ(box.calls().size(), 1u);
    EXPECT_NE(box.calls()[0].text.find("a.pak"), std::string::npos);
  }
  {
    ScriptedMessageBox box({platform::kIdAbort});
    OCFile file;
    EXPECT_THROW(file.open("x.txt", 0), OCErrorException);
  }
}

// A current directory longer than the 512-byte buffer: its archives are not
// found, those of the search directories still are.
TEST(OpenFile, CurrentDirectoryTooLongForTheBuffer) {
  SettingsGuard settings;
  ScopedTempDir dir;
  writeArchive("elsewhere\\s.pak", {{"x.txt", "search directory"}});
  std::string deep = "d";
  for (int i = 0; i < 6; ++i) deep += "\\" + std::string(100, static_cast<char>('a' + i));
  writeArchive(deep + "\\here.pak", {{"x.txt", "current"}, {"y.txt", "current"}});
  std::string deepPosix = deep;
  for (char& c : deepPosix) c = c == '\\' ? '/' : c;
  ASSERT_EQ(chdir(deepPosix.c_str()), 0);
  fileSettings::searchDirectories.emplace_back((dir.path() + "/elsewhere").c_str());
  fileSettings::silentReadFailures = 1;
  OCFile file;
  ASSERT_EQ(file.open("x.txt", 0), 1);
  EXPECT_EQ(archiveNameOf(file), "s.pak");
  EXPECT_EQ(file.open("y.txt", 0), 0);
}
#endif

// The working folder's path as the host holds it: a folder whose name has
// characters code page 932 lacks (é, Hangul) serves its archives as any
// other, and the archives' paths in the file read as its code page 932
// spelling.
TEST(OpenFile, TheArchivesOfAWorkingFolderOfAnyName) {
  ScopedTempDir dir;
  const std::filesystem::path folder = std::filesystem::u8path(u8"Jos\u00e9 \uae40\ucca0\uc218");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::filesystem::current_path(folder);
  writeArchive("a.pak", {{"x.txt", "from a"}});
  platform::HostPath working;
  ASSERT_TRUE(platform::workingFolder(&working));
  const std::string shownFolder = platform::shown932FromHostPath(working);
  // The file's path as open records it: `/` turned into `\`.
  std::string recordedFolder = shownFolder;
  for (char& c : recordedFolder) c = c == '/' ? '\\' : c;
  {
    OCFile file;
    ASSERT_EQ(file.open("x.txt", 0), 1);
    EXPECT_EQ(readRest(file), "from a");
    EXPECT_EQ(textOf(file.path), recordedFolder + "\\a.pak");
    EXPECT_EQ(textOf(file.name), "x.txt");
  }
#ifndef _WIN32
  // An archive listed there that cannot be opened: the dialog names it.
  Unopenable broken("0.pak");
  ScriptedMessageBox box({platform::kIdIgnore});
  OCFile file;
  ASSERT_EQ(file.open("x.txt", 0), 1);
  ASSERT_EQ(box.calls().size(), 1u);
  // The folder has no code page 932 spelling: the dialog shows the path as
  // the host holds it.
  EXPECT_EQ(box.calls()[0].text, cannotOpen(platform::shown932FromHostPath(platform::joinHostPath(working, "0.pak"))));
#endif
  std::filesystem::current_path(dir.path());
}

TEST(OpenFile, ReopeningStartsFromClosed) {
  ScopedTempDir dir;
  writeFile("a.txt", "aaa");
  writeArchive("p.pak", {{"b.txt", "bbb"}}, 1, true);
  OCFile file;
  ASSERT_EQ(file.open("b.txt", 0), 1);
  ASSERT_EQ(file.inMemory, 1);
  ASSERT_EQ(file.open("a.txt", 0), 1);
  EXPECT_EQ(file.inMemory, 0);
  EXPECT_EQ(file.inArchive, 0);
  EXPECT_EQ(file.buffer, nullptr);
  EXPECT_EQ(readRest(file), "aaa");
  // The caller's text may be the object's own name or path.
  ASSERT_EQ(file.open(file.name.text(), 0), 1);
  EXPECT_EQ(textOf(file.name), "a.txt");
  ASSERT_EQ(file.open(file.path.text(), 0), 1);
  EXPECT_EQ(textOf(file.name), "a.txt");
  ASSERT_EQ(file.open("b.txt", 0), 1);
  ASSERT_EQ(file.open(file.name.text(), 0), 1);
  EXPECT_EQ(textOf(file.name), "b.txt");
}

}  // namespace
