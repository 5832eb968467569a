// Rebuilds: pak create over an existing archive copies the entries whose
// inputs did not change, and only those, and the archive it makes is the
// one a full create makes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "file/pak_deflate.h"
#include "file/pak_test_damage.h"
#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/create_archive.h"

namespace {

using pak_test::contentsOf;
using pak_test::put;
namespace fs = std::filesystem;

std::string path(const std::string& a, const std::string& b) { return a + pak_host::separator() + b; }

class Events : public pak_tool::OperationEvents {
 public:
  void progress(uint64_t done, uint64_t total) override {
    EXPECT_GE(done, lastDone);
    EXPECT_LE(done, total);
    lastDone = done;
  }
  void report(pak_tool::Severity severity, const pak_tool::Message& message) override {
    if (severity == pak_tool::Severity::Problem) problems.push_back(message.key);
    if (message.key == "create.reused" || message.key == "create.reused_one") reusedArgs = message.args;
  }
  std::vector<std::string> problems;
  std::vector<std::string> reusedArgs;
  uint64_t lastDone = 0;
};

std::string text(size_t size, int seed) {
  std::string out;
  for (int i = 0; out.size() < size; ++i) out += "line " + std::to_string((i * 7919 + seed) % 10007) + " of the script\r\n";
  out.resize(size);
  return out;
}

// Two small files, one of several blocks, and two stored plainly (never
// copied): one too short to compress, one that does not compress; all
// older than any archive made of them.
void makeInputs() {
  put(path("src", "a.txt"), text(1000, 1));
  put(path("src", "b.txt"), text(5000, 2));
  put(path("src", "c.ini"), "[x]\r\ny=1\r\n");
  put(path("src", "big.txt"), text(3 * pak_writer::kBlockSize + 77, 3));
  std::string noise(4096, '\0');
  uint32_t x = 7;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  put(path("src", "noise.bin"), noise);
  for (const char* name : {"a.txt", "b.txt", "c.ini", "big.txt", "noise.bin"}) {
    fs::last_write_time(fs::path(path("src", name)), fs::file_time_type::clock::now() - std::chrono::hours(2));
  }
}

pak_tool::CreateOptions optionsFor(const std::string& output) {
  pak_tool::CreateOptions options;
  options.output = output;
  options.directory = "src";
  options.paths = {"."};
  options.threads = 1;
  return options;
}

struct Made {
  pak_tool::CreateResult result;
  Events events;
};

Made create(const pak_tool::CreateOptions& options) {
  Made made;
  made.result = pak_tool::createArchive(options, made.events);
  EXPECT_EQ(made.result.outcome, pak_tool::Outcome::Done);
  EXPECT_TRUE(made.events.problems.empty());
  return made;
}

// The archive a create of the same inputs makes without an old one.
std::string fullCreate(pak_tool::CreateOptions options) {
  options.output = "full.pak";
  options.reuse = false;
  create(options);
  const std::string bytes = contentsOf("full.pak");
  fs::remove("full.pak");
  return bytes;
}

// The stored bytes of entry `number` (the reader closed again, so that the
// archive can be replaced on Windows).
std::string storedData(const std::string& archive, size_t number) {
  pak_tool::ArchiveReader reader;
  std::vector<pak_tool::Message> problems;
  EXPECT_TRUE(reader.open(archive, problems));
  const pak_tool::IndexEntry& e = reader.entries().at(number);
  return contentsOf(archive).substr(static_cast<size_t>(e.position), static_cast<size_t>(e.storedSize));
}

size_t entryNumber(const std::string& archive, const std::string& name) {
  pak_tool::ArchiveReader reader;
  std::vector<pak_tool::Message> problems;
  EXPECT_TRUE(reader.open(archive, problems));
  for (const pak_tool::IndexEntry& e : reader.entries()) {
    if (e.name == name) return e.number;
  }
  ADD_FAILURE() << name << " not in " << archive;
  return 0;
}

// The compressed entries of an unchanged tree are all copied, on one
// thread or several, and the archive is byte for byte a full create's;
// the note says how many and how much, and progress still reaches the
// total once.
TEST(CreateReuse, AnUnchangedTreeIsCopiedWhole) {
  for (const unsigned threads : {1u, 3u}) {
    for (const bool trust : {false, true}) {
      SCOPED_TRACE(std::to_string(threads) + " threads" + (trust ? ", trusting times" : ""));
      testing_support::ScopedTempDir dir;
      makeInputs();
      pak_tool::CreateOptions options = optionsFor("game.pak");
      options.threads = threads;
      options.trustTimes = trust;
      create(options);
      const std::string first = contentsOf("game.pak");
      const Made again = create(options);
      EXPECT_EQ(again.result.reused, 3u);  // not c.ini and noise.bin, stored plainly
      const uint64_t copied = 1000 + 5000 + 3 * pak_writer::kBlockSize + 77;
      EXPECT_EQ(again.events.reusedArgs, (std::vector<std::string>{"3", "5", std::to_string(copied)}));
      EXPECT_EQ(again.events.lastDone, copied + 10 + 4096);
      EXPECT_EQ(contentsOf("game.pak"), first);
      EXPECT_EQ(contentsOf("game.pak"), fullCreate(options));
    }
  }
}

// Every change that must stop a copy stops it, for that entry alone, and
// the rebuild is still byte for byte the full create of the new inputs.
TEST(CreateReuse, NeverCopiesAnEntryWhoseInputOrSettingsChanged) {
  struct Case {
    const char* what;
    bool trust;
    size_t reused;
    std::function<void(pak_tool::CreateOptions&)> change;
  };
  const auto sameSizeOtherBytes = [](const char* name, int seed) {
    const std::string file = path("src", name);
    const fs::file_time_type time = fs::last_write_time(fs::path(file));
    put(file, text(contentsOf(file).size(), seed));
    fs::last_write_time(fs::path(file), time);  // as old as before
  };
  const auto damage = [](const std::function<void(pak_test::ArchiveDamage&)>& change) {
    pak_test::ArchiveDamage archive(contentsOf("game.pak"));
    change(archive);
    put("game.pak", archive.bytes());
  };
  const std::vector<Case> cases = {
      {"a small file: same size and time, other bytes", false, 2, [&](auto&) { sameSizeOtherBytes("b.txt", 9); }},
      {"a large file: same size and time, other bytes", false, 2, [&](auto&) { sameSizeOtherBytes("big.txt", 9); }},
      {"a file one byte longer", false, 2, [](auto&) { put(path("src", "a.txt"), text(1001, 1)); }},
      {"a file newer than the archive, trusting times", true, 2,
       [](auto&) { fs::last_write_time(fs::path(path("src", "a.txt")), fs::file_time_type::clock::now() + std::chrono::hours(1)); }},
      {"another level", false, 0, [](pak_tool::CreateOptions& o) { o.level = 9; }},
      {"always instead of auto", false, 0, [](pak_tool::CreateOptions& o) { o.compression = pak_writer::Compression::Always; }},
      {"an entry made by another version of the writer", false, 2,
       [&](auto&) {
         damage([](pak_test::ArchiveDamage& a) {
           a.setEntryField(entryNumber("game.pak", "a.txt"), pak_test::EntryField::Unused, 0x12345678);
         });
       }},
      {"an entry's stream damaged (one byte)", false, 2,
       [&](auto&) {
         const size_t n = entryNumber("game.pak", "b.txt");
         std::string stream = storedData("game.pak", n);
         stream[stream.size() / 2] ^= 0x10;
         damage([&](pak_test::ArchiveDamage& a) { a.replaceStoredData(n, stream); });
       }},
      {"a small entry's stream damaged, trusting times", true, 2,
       [&](auto&) {
         const size_t n = entryNumber("game.pak", "b.txt");
         std::string stream = storedData("game.pak", n);
         stream[stream.size() / 2] ^= 0x04;
         damage([&](pak_test::ArchiveDamage& a) { a.replaceStoredData(n, stream); });
       }},
      {"a large entry's stream damaged, trusting times", true, 2,
       [&](auto&) {
         const size_t n = entryNumber("game.pak", "big.txt");
         std::string stream = storedData("game.pak", n);
         stream[stream.size() / 3] ^= 0x01;
         damage([&](pak_test::ArchiveDamage& a) { a.replaceStoredData(n, stream); });
       }},
      {"an entry holding another file's stream of the same size", false, 2,
       [&](auto&) {
         const size_t n = entryNumber("game.pak", "a.txt");
         damage([&](pak_test::ArchiveDamage& a) { a.replaceStoredData(n, pak_writer::zlibStream(text(1000, 5))); });
       }},
      {"an archive cut short", false, 0,
       [](auto&) {
         const std::string bytes = contentsOf("game.pak");
         put("game.pak", bytes.substr(0, bytes.size() - 100));
       }},
      {"an archive cut short, trusting times", true, 0,
       [](auto&) {
         const std::string bytes = contentsOf("game.pak");
         put("game.pak", bytes.substr(0, bytes.size() - 100));
       }},
      {"not an archive", false, 0, [](auto&) { put("game.pak", "not an archive"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    makeInputs();
    pak_tool::CreateOptions options = optionsFor("game.pak");
    options.trustTimes = c.trust;
    create(options);
    c.change(options);
    const Made rebuilt = create(options);
    EXPECT_EQ(rebuilt.result.reused, c.reused);
    EXPECT_EQ(contentsOf("game.pak"), fullCreate(options));
  }
}

// A cancel request during a rebuild, while the old entries are proven or
// copied, leaves the old archive as it was and nothing beside it.
TEST(CreateReuse, ACancelledRebuildLeavesTheOldArchive) {
  for (const int at : {1, 3, 6, 9, 12}) {
    SCOPED_TRACE("cancelled at poll " + std::to_string(at));
    testing_support::ScopedTempDir dir;
    makeInputs();
    pak_tool::CreateOptions options = optionsFor("game.pak");
    create(options);
    const std::string old = contentsOf("game.pak");
    put(path("src", "b.txt"), text(5000, 8));
    class CancelAt : public pak_tool::OperationEvents {
     public:
      explicit CancelAt(int at) : at_(at) {}
      bool cancelRequested() override { return ++polls_ >= at_; }

     private:
      int at_;
      int polls_ = 0;
    } events(at);
    const pak_tool::CreateResult result = pak_tool::createArchive(options, events);
    EXPECT_EQ(result.outcome, pak_tool::Outcome::Cancelled);
    EXPECT_EQ(contentsOf("game.pak"), old);
    EXPECT_EQ(pak_test::namesIn("."), (std::vector<std::string>{"game.pak", "src"}));
  }
}

// The stored streams do not depend on the archive's version: a version-1
// archive's entries go into a version-2 rebuild, which is the full
// create's. Version 0 stores nothing compressed and copies nothing.
TEST(CreateReuse, AcrossArchiveVersions) {
  testing_support::ScopedTempDir dir;
  makeInputs();
  pak_tool::CreateOptions options = optionsFor("game.pak");
  options.version = 1;
  create(options);
  options.version = 2;
  EXPECT_EQ(create(options).result.reused, 3u);
  EXPECT_EQ(contentsOf("game.pak"), fullCreate(options));
  options.version = 0;
  EXPECT_EQ(create(options).result.reused, 0u);
  EXPECT_EQ(contentsOf("game.pak"), fullCreate(options));
}

// Entries copied side by side into the new archive that did not lie side
// by side in the old one (an input between them gone, or added) each come
// from their own place.
TEST(CreateReuse, InputsGoneOrAddedBetweenCopiedEntries) {
  testing_support::ScopedTempDir dir;
  makeInputs();
  pak_tool::CreateOptions options = optionsFor("game.pak");
  create(options);
  fs::remove(path("src", "b.txt"));
  EXPECT_EQ(create(options).result.reused, 2u);
  EXPECT_EQ(contentsOf("game.pak"), fullCreate(options));
  put(path("src", "an.txt"), text(3000, 4));
  fs::last_write_time(fs::path(path("src", "an.txt")), fs::file_time_type::clock::now() - std::chrono::hours(2));
  EXPECT_EQ(create(options).result.reused, 2u);
  EXPECT_EQ(contentsOf("game.pak"), fullCreate(options));
}

// The copy of reused streams from the old archive into the new one: the
// bytes asked for land where asked, the file goes on after them, and a
// range the old archive does not hold fails without writing.
TEST(CreateReuse, CopiesOldStreamsByPosition) {
  testing_support::ScopedTempDir dir;
  const std::string old = text(3 * (size_t{1} << 20) + 5, 9);
  put("old.bin", old);
  pak_host::InputFile from;
  std::string error;
  ASSERT_TRUE(from.open("old.bin", error)) << error;
  FILE* out = std::fopen("new.bin", "w+b");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite("head", 1, 4, out), 4u);
  // Past a piece of the buffered copy, from and to odd positions.
  ASSERT_TRUE(from.copyTo(3, old.size() - 4, out, 4));
  ASSERT_EQ(std::fwrite("tail", 1, 4, out), 4u);
  EXPECT_FALSE(from.copyTo(old.size() - 2, 3, out, 0));
  std::fclose(out);
  EXPECT_EQ(contentsOf("new.bin"), "head" + old.substr(3, old.size() - 4) + "tail");
}

}  // namespace
