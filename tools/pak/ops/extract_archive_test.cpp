// pak extract as an operation: the result as data, a cancel request, and
// the command line's Japanese rendering of its refusals; and its writing:
// the runs of files given to the workers, and how a file below DIR is made
// (held folders, no part of a file under any name until it is whole, a
// name taken while it was written).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/host/host.h"
#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/extract_archive.h"
#include "tools/pak/ops/extract_writing.h"

namespace {

using pak_test::filesBelow;
using pak_test::namesIn;

class Events : public pak_tool::OperationEvents {
 public:
  void itemDone(const std::string& name) override { items.push_back(name); }
  void report(pak_tool::Severity severity, const pak_tool::Message& message) override {
    if (severity == pak_tool::Severity::Problem) problems.push_back(message.key);
  }
  bool cancelRequested() override { return cancel.requested(); }
  pak_tool::ExistingFiles existingFiles(const std::vector<std::string>& paths) override {
    asked.push_back(paths);
    if (answer == pak_tool::ExistingFiles::Stop) cancel.request();
    return answer;
  }
  std::vector<std::string> items;
  std::vector<std::vector<std::string>> asked;
  pak_tool::ExistingFiles answer = pak_tool::ExistingFiles::Replace;
  std::vector<std::string> problems;
  pak_tool::CancelFlag cancel;
};

pak_tool::ExtractOptions optionsFor(const std::string& archive) {
  pak_tool::ExtractOptions options;
  options.archive = archive;
  options.directory = "out";
  options.threads = 2;
  return options;
}

TEST(ExtractArchive, CountsWhatItWroteAndKept) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", pak_writer::build({{"a.txt", "a", {}}, {"b\\c.txt", "c", {}}}));
  Events first;
  pak_tool::ExtractResult result = pak_tool::extractArchive(optionsFor("game.pak"), first, nullptr);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Done);
  EXPECT_EQ(result.written, 2u);
  EXPECT_EQ(first.items.size(), 2u);
  EXPECT_EQ(filesBelow("out"), (std::vector<std::string>{"a.txt", "b/c.txt"}));

  pak_tool::ExtractOptions keeping = optionsFor("game.pak");
  keeping.keep = true;
  Events second;
  result = pak_tool::extractArchive(keeping, second, nullptr);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Done);
  EXPECT_EQ(result.written, 0u);
  EXPECT_EQ(result.kept, 2u);

  Events refused;
  pak_tool::ExtractOptions missing = optionsFor("game.pak");
  missing.names = {"nothing"};
  result = pak_tool::extractArchive(missing, refused, nullptr);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Failed);
  EXPECT_EQ(refused.problems, (std::vector<std::string>{"extract.no_such_entry", "common.nothing_written"}));
}

// A window's choice: entries by their number, names as stored (code page
// 932, which a NAME, host text, is not), and a name the index no longer
// holds at that number selects nothing.
TEST(ExtractArchive, TakesTheEntriesAWindowListed) {
  testing_support::ScopedTempDir dir;
  const std::string stored = "\x89\xe6\x91\x9c\\a.txt";  // 画像\a.txt
  testing_support::writeFile("game.pak", pak_writer::build({{"a.txt", "first", {}}, {"a.txt", "second", {}},
                                                            {stored, "image", {}}}));
  struct Case {
    const char* name;
    std::vector<pak_tool::ListedEntry> listed;
    pak_tool::Outcome outcome;
    std::vector<std::string> files;
    std::string content;  // of out/a.txt, when written
  };
  const Case cases[] = {
      // The second of two entries of one name: that one, not the first
      // the launcher opens.
      {"second of a name", {{1, "a.txt"}}, pak_tool::Outcome::Done, {"a.txt"}, "second"},
      {"code page 932", {{2, stored}}, pak_tool::Outcome::Done, {"\xe7\x94\xbb\xe5\x83\x8f/a.txt"}, ""},
      {"changed since listed", {{0, "b.txt"}}, pak_tool::Outcome::Failed, {}, ""},
      {"past the index", {{7, "a.txt"}}, pak_tool::Outcome::Failed, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("out");
    pak_tool::ExtractOptions options = optionsFor("game.pak");
    options.listed = c.listed;
    Events events;
    const pak_tool::ExtractResult result = pak_tool::extractArchive(options, events, nullptr);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(filesBelow("out"), c.files);
    if (!c.content.empty()) {
      EXPECT_EQ(testing_support::readFile("out/a.txt"), c.content);
    }
    if (c.outcome == pak_tool::Outcome::Failed) {
      EXPECT_EQ(events.problems, (std::vector<std::string>{"extract.no_such_entry", "common.nothing_written"}));
    }
  }
}

// Files in the way, without --keep: asked once with their paths, before
// anything is written; the answer replaces them, keeps them (as --keep) or
// stops the run.
TEST(ExtractArchive, AsksAboutFilesThatExist) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", pak_writer::build({{"a.txt", "new a", {}}, {"b.txt", "new b", {}}}));
  struct Case {
    pak_tool::ExistingFiles answer;
    pak_tool::Outcome outcome;
    std::string a;  // out/a.txt after the run
    bool bWritten;
  };
  const Case cases[] = {{pak_tool::ExistingFiles::Replace, pak_tool::Outcome::Done, "new a", true},
                        {pak_tool::ExistingFiles::Keep, pak_tool::Outcome::Done, "edited", true},
                        {pak_tool::ExistingFiles::Stop, pak_tool::Outcome::Cancelled, "edited", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    std::filesystem::remove_all("out");
    testing_support::makeDirectories("out");
    testing_support::writeFile("out/a.txt", "edited");
    Events events;
    events.answer = c.answer;
    const pak_tool::ExtractResult result = pak_tool::extractArchive(optionsFor("game.pak"), events, nullptr);
    EXPECT_EQ(result.outcome, c.outcome);
    ASSERT_EQ(events.asked.size(), 1u);
    ASSERT_EQ(events.asked[0].size(), 1u);
    EXPECT_NE(events.asked[0][0].find("a.txt"), std::string::npos);
    EXPECT_EQ(testing_support::readFile("out/a.txt"), c.a);
    EXPECT_EQ(std::filesystem::exists("out/b.txt"), c.bWritten);
    EXPECT_TRUE(events.problems.empty());
  }
  // Nothing in the way, or --keep: nothing to ask.
  std::filesystem::remove_all("out");
  Events fresh;
  EXPECT_EQ(pak_tool::extractArchive(optionsFor("game.pak"), fresh, nullptr).outcome, pak_tool::Outcome::Done);
  pak_tool::ExtractOptions keeping = optionsFor("game.pak");
  keeping.keep = true;
  EXPECT_EQ(pak_tool::extractArchive(keeping, fresh, nullptr).kept, 2u);
  EXPECT_TRUE(fresh.asked.empty());
}

// Asked before the first entry, a cancel writes nothing and leaves no
// temporary file.
TEST(ExtractArchive, ACancelBeforeTheFirstEntryWritesNothing) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", pak_writer::build({{"a.txt", std::string(1 << 20, 'a'), {}},
                                                            {"b.txt", "b", {}}}));
  Events events;
  events.cancel.request();
  const pak_tool::ExtractResult result = pak_tool::extractArchive(optionsFor("game.pak"), events, nullptr);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Cancelled);
  EXPECT_LE(result.written, 2u);
  EXPECT_EQ(filesBelow("out").size(), result.written);
  EXPECT_TRUE(events.problems.empty());
}

TEST(ExtractArchive, TheCommandLineRefusesInJapanese) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile("game.pak", pak_writer::build({{"x\\y.txt", "1", {}}, {"x/y.txt", "2", {}}}));
  pak_test::Run r = pak_test::pak({"--lang", "ja", "extract", "game.pak", "-C", "out"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, u8"pak: エントリ 0「x\\y.txt」とエントリ 1「x/y.txt」が同じファイル out" +
                       std::string(1, pak_host::separator()) +
                       "x" + std::string(1, pak_host::separator()) +
                       u8"y.txt に書き出されてしまいます。ランチャーは「x\\y.txt」ではエントリ 0 を、「x/y.txt」では"
                       u8"エントリ 1 を開きます\npak: 何も書き込みませんでした\n");
  r = pak_test::pak({"--lang", "ja", "extract", "game.pak", "nothing"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, u8"pak: nothing: そのようなエントリはありません\npak: 何も書き込みませんでした\n");
}

// ---- Writing ------------------------------------------------------------------

// Runs hold one folder's files, next to each other in the plan, and end at
// their bounds; files kept count no bytes.
TEST(ExtractWriting, RunsKeepToOneFolderWithinTheirBounds) {
  std::vector<pak_tool::IndexEntry> entries(2 * pak_tool::kRunFiles + 8);
  for (pak_tool::IndexEntry& e : entries) e.fields.size = 100;
  struct File {
    std::vector<std::string> components;
    uint32_t size;
    bool keep;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    std::vector<size_t> runEnds;  // where each run ends
  };
  const uint32_t half = static_cast<uint32_t>(pak_tool::kRunBytes / 2);
  std::vector<File> many;
  for (size_t i = 0; i < pak_tool::kRunFiles + 1; ++i) many.push_back({{"d", "f" + std::to_string(i)}, 1, false});
  const Case cases[] = {
      {"top level, then a folder, then the top again",
       {{{"a"}, 1, false}, {{"b"}, 1, false}, {{"d", "c"}, 1, false}, {{"e"}, 1, false}},
       {2, 3, 4}},
      // A folder and its subfolder, or two folders with one name in
      // different places, are different folders.
      {"nested and alike",
       {{{"d", "a"}, 1, false}, {{"d", "e", "a"}, 1, false}, {{"x", "d", "a"}, 1, false}, {{"x", "d", "b"}, 1, false}},
       {1, 2, 4}},
      {"one file too many", many, {pak_tool::kRunFiles, pak_tool::kRunFiles + 1}},
      {"the bytes reached",
       {{{"d", "a"}, half, false}, {{"d", "b"}, half, false}, {{"d", "c"}, 1, false}, {{"d", "e"}, 1, false}},
       {2, 4}},
      {"kept files count no bytes",
       {{{"d", "a"}, half, true}, {{"d", "b"}, half, true}, {{"d", "c"}, half, false}, {{"d", "e"}, 1, false}},
       {4}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pak_tool::PlannedFile> plan;
    for (size_t i = 0; i < c.files.size(); ++i) {
      entries[i].fields.size = c.files[i].size;
      plan.push_back({&entries[i], c.files[i].components, c.files[i].keep});
    }
    std::vector<size_t> ends;
    size_t expectedFirst = 0;
    for (const pak_tool::PlannedRun& run : pak_tool::plannedRuns(plan)) {
      EXPECT_EQ(run.first, expectedFirst);
      expectedFirst = run.end;
      ends.push_back(run.end);
    }
    EXPECT_EQ(ends, c.runEnds);
  }
}

std::string written(pak_host::TempFile& file, const std::string& bytes) {
  EXPECT_TRUE(pak_host::writeAll(file.stream(), bytes.data(), bytes.size()));
  return file.path();
}

// One thread's folders, held from file to file: each file lands in its own
// folder whichever folder the file before went into, and after a release
// a folder that became a link is refused, not entered.
TEST(ExtractWriting, HeldFoldersFollowEachFilesPath) {
  testing_support::ScopedTempDir dir;
  testing_support::makeDirectories("out");
  pak_host::HeldFolders held;
  const std::vector<std::vector<std::string>> paths = {
      {"a", "b", "1"}, {"a", "c", "2"}, {"a", "b", "3"}, {"4"}, {"a", "b", "c", "d", "5"}, {"a", "6"}, {"a", "b", "7"}};
  for (const std::vector<std::string>& components : paths) {
    SCOPED_TRACE(components.back());
    pak_host::TempFile file;
    std::string error;
    ASSERT_TRUE(file.createBelow("out", components, error, &held)) << error;
    written(file, "file " + components.back());
    ASSERT_TRUE(file.commit(error)) << error;
  }
  EXPECT_EQ(filesBelow("out"), (std::vector<std::string>{"4", "a/6", "a/b/1", "a/b/3", "a/b/7", "a/b/c/d/5", "a/c/2"}));
  EXPECT_EQ(testing_support::readFile("out/a/b/3"), "file 3");
#ifndef _WIN32
  held.release();
  testing_support::makeDirectories("outside");
  std::filesystem::rename("out/a", "out/a.moved");
  ASSERT_EQ(symlink("../outside", "out/a"), 0);
  pak_host::TempFile file;
  std::string error;
  EXPECT_FALSE(file.createBelow("out", {"a", "8"}, error, &held));
  EXPECT_NE(error.find("links are not followed"), std::string::npos) << error;
  EXPECT_TRUE(filesBelow("outside").empty());
#endif
}

// Until commit() a file has no part under its final name (and on Linux,
// where it has no name at all, nothing in its folder); discarded, it
// leaves nothing.
TEST(ExtractWriting, AFileIsNamedOnlyWhenWhole) {
  testing_support::ScopedTempDir dir;
  testing_support::makeDirectories("out");
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    std::filesystem::remove_all("out/d");
    pak_host::TempFile file;
    std::string error;
    ASSERT_TRUE(file.createBelow("out", {"d", "f.txt"}, error)) << error;
    written(file, std::string(100000, 'x'));
    const std::vector<std::string> during = namesIn("out/d");
    EXPECT_TRUE(std::find(during.begin(), during.end(), "f.txt") == during.end());
#ifdef __linux__
    EXPECT_TRUE(during.empty()) << during.front();
#endif
    if (keep) {
      file.discard();
      EXPECT_TRUE(namesIn("out/d").empty());
    } else {
      ASSERT_TRUE(file.commit(error)) << error;
      EXPECT_EQ(namesIn("out/d"), std::vector<std::string>{"f.txt"});
      EXPECT_EQ(testing_support::readFile("out/d/f.txt"), std::string(100000, 'x'));
    }
  }
}

// Why a file was not written, in the language the host speaks: the same
// reason in English and in Japanese, never English inside Japanese.
TEST(ExtractWriting, TheReasonAFileWasNotWrittenInEachLanguage) {
  struct Restore {
    pak_tool::Language language = pak_host::systemTextLanguage();
    ~Restore() { pak_host::setSystemTextLanguage(language); }
  } restore;
  struct Case {
    const char* what;
    const char* key;
    // Makes the failure and returns what createBelow() or commit() said.
    std::string (*fail)(const std::string& name);
  };
  const Case cases[] = {
      {"a file took the name while it was written (--keep)", "host.reason.exists_kept",
       [](const std::string& name) {
         pak_host::TempFile file;
         std::string error;
         EXPECT_TRUE(file.createBelow("out", {name}, error)) << error;
         written(file, "new");
         testing_support::writeFile("out/" + name, "old");
         EXPECT_FALSE(file.commit(error, false));
         return error;
       }},
#ifdef _WIN32
      {"a folder took the name while it was written", "host.reason.exists_as_folder",
       [](const std::string& name) {
         pak_host::TempFile file;
         std::string error;
         EXPECT_TRUE(file.createBelow("out", {name}, error)) << error;
         written(file, "new");
         testing_support::makeDirectories("out/" + name);
         EXPECT_FALSE(file.commit(error, true));
         return error;
       }},
#else
      {"a file where a folder of the path goes", "host.reason.not_a_folder_unfollowed",
       [](const std::string& name) {
         testing_support::writeFile("out/" + name, "a file");
         pak_host::TempFile file;
         std::string error;
         EXPECT_FALSE(file.createBelow("out", {name, "inner.txt"}, error));
         return error;
       }},
#endif
  };
  testing_support::ScopedTempDir dir;
  testing_support::makeDirectories("out");
  int made = 0;
  for (const Case& c : cases) {
    for (pak_tool::Language language : {pak_tool::Language::English, pak_tool::Language::Japanese}) {
      SCOPED_TRACE(std::string(c.what) + (language == pak_tool::Language::English ? " (en)" : " (ja)"));
      pak_host::setSystemTextLanguage(language);
      const std::string name = "f" + std::to_string(made++);
      const std::string error = c.fail(name);
      const std::string reason = ": " + pak_tool::render(language, pak_tool::Message{c.key});
      ASSERT_GE(error.size(), reason.size()) << error;
      EXPECT_EQ(error.substr(error.size() - reason.size()), reason) << error;
      EXPECT_NE(error.find(name), std::string::npos) << error;
    }
  }
}

// A name that another program takes while the file is written: kept when
// commit() may not replace (--keep), else replaced, with the old file's
// permissions, and a link there is replaced, not written through.
TEST(ExtractWriting, ANameTakenWhileTheFileWasWritten) {
  testing_support::ScopedTempDir dir;
  testing_support::makeDirectories("out");
  testing_support::makeDirectories("outside");
  struct Case {
    const char* what;
    bool link;     // the name taken by a link to outside/secret.txt
    bool replace;  // commit()'s
  };
  const Case cases[] = {{"kept", false, false}, {"replaced", false, true}, {"a link replaced", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef _WIN32
    if (c.link) continue;
#endif
    std::filesystem::remove_all("out/d");
    testing_support::writeFile("outside/secret.txt", "secret");
    pak_host::TempFile file;
    std::string error;
    ASSERT_TRUE(file.createBelow("out", {"d", "f.txt"}, error)) << error;
    written(file, "new");
#ifndef _WIN32
    if (c.link) {
      ASSERT_EQ(symlink("../../outside/secret.txt", "out/d/f.txt"), 0);
    } else {
      testing_support::writeFile("out/d/f.txt", "old");
      ASSERT_EQ(chmod("out/d/f.txt", 0640), 0);
    }
#else
    testing_support::writeFile("out/d/f.txt", "old");
#endif
    EXPECT_EQ(file.commit(error, c.replace), c.replace) << error;
    EXPECT_EQ(namesIn("out/d"), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(testing_support::readFile("out/d/f.txt"), c.replace ? "new" : "old");
    EXPECT_EQ(testing_support::readFile("outside/secret.txt"), "secret");
    if (!c.replace) {
      EXPECT_NE(error.find("exists, kept"), std::string::npos) << error;
    }
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(lstat("out/d/f.txt", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    if (!c.link) {
      EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
#endif
  }
}

}  // namespace
