// pak create as an operation: what a front end other than the command
// line sees (events, the result as data, cancelling), and the command
// line's rendering of the same run in Japanese.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/cli/progress.h"
#include "tools/pak/ops/create_archive.h"

namespace {

using pak_test::namesIn;
using pak_test::put;

std::string path(const std::string& a, const std::string& b) { return a + pak_host::separator() + b; }

// Every event, as a line of text, in order; asks to cancel once `cancelAt`
// progress events have come (0: never).
class Recorder : public pak_tool::OperationEvents {
 public:
  void stageStarted(pak_tool::Stage stage, uint64_t total) override {
    lines.push_back("stage " + std::to_string(static_cast<int>(stage)) + " of " + std::to_string(total));
  }
  void progress(uint64_t done, uint64_t total) override {
    EXPECT_GE(done, lastDone);
    EXPECT_LE(done, total);
    lastDone = done;
    ++progressEvents;
  }
  void working(const std::string& name) override { lines.push_back("working " + name); }
  void progressEnded() override { lines.push_back("ended"); }
  void itemDone(const std::string& name) override { lines.push_back("item " + name); }
  void report(pak_tool::Severity severity, const pak_tool::Message& message) override {
    std::string line = severity == pak_tool::Severity::Problem   ? "problem "
                       : severity == pak_tool::Severity::Warning ? "warning "
                                                                 : "note ";
    line += message.key;
    for (const std::string& arg : message.args) line += " [" + arg + "]";
    lines.push_back(line);
  }
  bool cancelRequested() override {
    ++polls;
    return cancel.requested();
  }

  std::vector<std::string> lines;
  uint64_t lastDone = 0;
  size_t progressEvents = 0;
  size_t polls = 0;
  pak_tool::CancelFlag cancel;
};

pak_tool::CreateOptions optionsFor(const std::string& output) {
  pak_tool::CreateOptions options;
  options.output = output;
  options.directory = "src";
  options.paths = {"."};
  options.threads = 1;
  return options;
}

TEST(CreateArchive, ReportsEachStepAndTheResult) {
  testing_support::ScopedTempDir dir;
  put(path("src", "a.txt"), std::string(100, 'a'));
  put(path("src", "b.txt"), std::string(50, 'b'));
  testing_support::makeDirectories(path("src", "empty"));
  Recorder events;
  const pak_tool::CreateResult result = pak_tool::createArchive(optionsFor("game.pak"), events);
  EXPECT_EQ(result.outcome, pak_tool::Outcome::Done);
  EXPECT_EQ(result.output, "game.pak");
  EXPECT_EQ(result.entries, 2u);
  EXPECT_EQ(result.version, 2u);
  EXPECT_EQ(result.archiveSize, pak_test::contentsOf("game.pak").size());
  const std::vector<std::string> expected = {
      "item a.txt",
      "item b.txt",
      "note create.note.empty_directory [" + path("src", "empty") + "]",
      "stage 0 of 150",
      "working " + path("src", "a.txt"),
      "working " + path("src", "b.txt"),
      "stage 1 of 150",
      "stage 2 of 150",
      "ended",
  };
  EXPECT_EQ(events.lines, expected);
  EXPECT_EQ(events.lastDone, 150u);
  EXPECT_GT(events.polls, 0u);
}

// A cancel request, at whatever point it comes, leaves the folder as it
// was: no archive, no temporary file, an existing archive unchanged.
TEST(CreateArchive, ACancelledCreateLeavesNothingBehind) {
  for (const bool existing : {false, true}) {
    for (const int at : {1, 2, 5}) {
      SCOPED_TRACE(std::to_string(at) + (existing ? ", over an archive" : ""));
      testing_support::ScopedTempDir dir;
      put(path("src", "big.bin"), std::string(size_t{3} << 20, 'x'));
      put(path("src", "small.txt"), "small");
      if (existing) put("game.pak", "the old archive");
      const std::vector<std::string> before = namesIn(".");

      class CancelAt : public Recorder {
       public:
        explicit CancelAt(int at) : at_(at) {}
        bool cancelRequested() override { return ++polls_ >= at_; }

       private:
        int at_;
        int polls_ = 0;
      } events(at);
      const pak_tool::CreateResult result = pak_tool::createArchive(optionsFor("game.pak"), events);
      EXPECT_EQ(result.outcome, pak_tool::Outcome::Cancelled);
      EXPECT_EQ(namesIn("."), before);
      if (existing) {
        EXPECT_EQ(pak_test::contentsOf("game.pak"), "the old archive");
      }
      for (const std::string& line : events.lines) EXPECT_NE(line.rfind("problem", 0), 0u) << line;
    }
  }
}

// The same run in Japanese on the command line: the summary, -v's list and
// notes, and a refusal.
TEST(CreateArchive, TheCommandLineSaysItInJapanese) {
  testing_support::ScopedTempDir dir;
  put(path("src", "a.txt"), "a");
  testing_support::makeDirectories(path("src", "empty"));
  pak_test::Run r = pak_test::pak({"--lang", "ja", "-v", "create", "game.pak", "-C", "src", "."});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, u8"a.txt\ngame.pak: 1 エントリ、" + std::to_string(pak_test::contentsOf("game.pak").size()) +
                       u8" バイト、バージョン 2\n");
  EXPECT_EQ(r.err, "pak: " + path("src", "empty") + u8": 空のフォルダーはアーカイブに入れられません\n");

  r = pak_test::pak({"--lang", "ja", "create", "x.pak", "-C", "src", "missing"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "pak: " + path("src", "missing") +
                       u8": ファイルまたはフォルダーが見つかりません\npak: 何も書き込みませんでした\n");
  r = pak_test::pak({"--lang", "ja", "create", "x.pak", "--format", "0", "--compress", "always", "-C", "src", "."});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, u8"pak: バージョン 0 のアーカイブは圧縮できません。--compress always を使うには --format 1 か 2 "
                   u8"を指定してください\n");
}

TEST(Progress, TheLineInJapanese) {
  EXPECT_EQ(pak_tool::Progress::line(u8"パック中", 3 << 20, 4 << 20, 2.0, "a.txt", pak_tool::Language::Japanese),
            u8"pak: パック中 75% 3.0 MiB / 4.0 MiB、1.5 MiB/秒、残り 1 秒: a.txt");
  EXPECT_EQ(pak_tool::Progress::line(u8"検査中", 10, 1000, 0.0, "", pak_tool::Language::Japanese),
            u8"pak: 検査中 1% 10 バイト / 1000 バイト");
}

}  // namespace

// The writer's errors, as create reports them: decided by their kind, the
// English as the writer says it, the Japanese in Japanese; a reason the
// writer did not make (a host's) is shown as it is.
TEST(CreateArchive, TheWritersErrorsInEachLanguage) {
  using pak_writer::WriteError;
  using pak_writer::WriteFailure;
  struct Case {
    WriteError error;
    std::string key;
    std::string japanese;
  };
  const Case cases[] = {
      {WriteError(WriteFailure::ArchiveTooLarge, 3), "writer.archive_too_large",
       u8"アーカイブが 2 GiB に達し、形式で扱える範囲を超えてしまいます"},
      {WriteError(WriteFailure::EntryTooLarge, 1), "writer.entry_too_large",
       u8"エントリが 2 GiB に達し、形式で扱える範囲を超えてしまいます"},
      {WriteError(WriteFailure::IndexTooLarge), "writer.index_too_large",
       u8"インデックスが 2 GiB に達し、形式で扱える範囲を超えてしまいます"},
      {WriteError(WriteFailure::ZlibCannotCompress), "writer.zlib_cannot_compress", u8"zlib で圧縮できません"},
      {WriteError(WriteFailure::UnknownVersion, std::nullopt, "7"), "writer.unknown_version",
       u8"アーカイブのバージョン 7 は未知の形式です"},
      {WriteError(WriteFailure::BadLevel, std::nullopt, "12"), "writer.bad_level",
       u8"圧縮レベル 12 は 0 から 9 の範囲にありません"},
      {WriteError(WriteFailure::Version0CannotCompress), "writer.version_0_cannot_compress",
       u8"バージョン 0 のアーカイブはすべてのエントリをそのまま格納するため、圧縮できません"},
      {WriteError(WriteFailure::NoStoredStream, 0), "writer.no_stored_stream",
       u8"写すための圧縮済みのストリームがありません"},
      // A host's reason that happens to read like one of the writer's own
      // is still only text.
      {WriteError("zlib cannot compress"), "common.detail", "zlib cannot compress"},
      {WriteError("a.txt: permission denied"), "common.detail", "a.txt: permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.what());
    const pak_tool::Message message = pak_tool::writerErrorMessage(c.error);
    EXPECT_EQ(message.key, c.key);
    EXPECT_EQ(pak_tool::render(pak_tool::Language::English, message), c.error.what());
    EXPECT_EQ(pak_tool::render(pak_tool::Language::Japanese, message), c.japanese);
  }
}
