// The tool at game scale: entries streamed piece by piece, work spread over
// threads with results that do not depend on them, failures from anywhere
// inside create, and the limits refused before any work.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "error/oc_error_exception.h"
#include "file/oc_file.h"
#include "file/pak_deflate.h"
#include "file/pak_test_damage.h"
#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/cli.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/cli/progress.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/archive_reader.h"
#include "tools/pak/ops/entry_contents.h"
#include "tools/pak/ops/entry_workers.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using Result = pak_test::Run;
using pak_test::contentsOf;
using pak_test::namesIn;
using pak_test::noise;
using pak_test::pak;
using pak_test::put;

Result create(pak_tool::CreateOptions options) {
  std::ostringstream out, err;
  const int code = pak_tool::runCreate(options, {out, err, false});
  return {code, out.str(), err.str()};
}

std::string path(const std::string& a, const std::string& b) { return pak_host::joinPath(a, b); }

std::string text(size_t size) {
  std::string out;
  for (uint64_t i = 0; out.size() < size; ++i) out += "line " + std::to_string(i * 7919 % 10007) + " of the script\r\n";
  out.resize(size);
  return out;
}

// A tree with entries of every kind: several blocks of text (a large
// entry, the second in the index), noise, small and empty files.
void putTree(const std::string& root) {
  put(path(root, "movie.bin"), text(3 * pak_writer::kBlockSize + 999));
  put(path(root, "noise.ogg"), noise(pak_writer::kBlockSize + 5));
  put(path(path(root, "script"), "product.ini"), "[product]\r\nname=OCSAMPLE\r\n");
  put(path(root, "empty.dat"), "");
}

const char* const kTreeFiles[] = {"movie.bin", "noise.ogg", "empty.dat"};

// ---- Reading an entry piece by piece ------------------------------------------

// EntryContents accepts exactly what the launcher's reader accepts and
// produces in full, with the same bytes, in pieces.
TEST(EntryContents, AgreesWithTheLaunchersReader) {
  const std::string big = text(3 * pak_tool::EntryContents::kPieceSize + 17);
  const std::string stream = pak_writer::zlibStream(big);
  std::string badAdler = stream;
  badAdler.back() = static_cast<char>(badAdler.back() ^ 1);
  std::string raw = stream.substr(2, stream.size() - 6);  // no zlib header and trailer
  struct Case {
    const char* what;
    std::string stored;   // the entry's data as stored (packedSize bytes)
    uint32_t size;        // the entry's size
    bool accepted;        // contents whole and right
    bool ended;           // the stream reached its end
  };
  const Case cases[] = {
      {"whole", stream, static_cast<uint32_t>(big.size()), true, true},
      {"bytes after the stream", stream + std::string(5000, 'z'), static_cast<uint32_t>(big.size()), true, true},
      {"cut short", stream.substr(0, stream.size() - 10), static_cast<uint32_t>(big.size()), false, false},
      {"more than the size", stream, static_cast<uint32_t>(big.size() - 1), false, false},
      {"less than the size", stream, static_cast<uint32_t>(big.size() + 1), false, true},
      {"checksum wrong", badAdler, static_cast<uint32_t>(big.size()), false, false},
      {"raw deflate", raw, static_cast<uint32_t>(big.size()), false, false},
      {"nothing stored", "", static_cast<uint32_t>(big.size()), false, false},
      {"empty contents", pak_writer::zlibStream(""), 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    put("data.bin", "head" + c.stored);
    pak_tool::IndexEntry entry;
    entry.fields.size = c.size;
    entry.fields.compressed = 1;
    entry.fields.packedSize = static_cast<uint32_t>(c.stored.size());
    entry.position = 4;
    entry.storedSize = c.stored.size();

    pak_host::InputFile file;
    std::string error;
    ASSERT_TRUE(file.open("data.bin", error)) << error;
    pak_tool::EntryContents contents(file, entry);
    std::string got;
    const unsigned char* data = nullptr;
    size_t size = 0;
    while (contents.next(data, size)) {
      EXPECT_LE(size, pak_tool::EntryContents::kPieceSize);
      got.append(reinterpret_cast<const char*>(data), size);
    }
    EXPECT_EQ(contents.problem().empty(), c.accepted) << contents.problem().key;
    EXPECT_EQ(contents.streamEnded(), c.ended);
    if (c.accepted) {
      EXPECT_EQ(got, c.size == 0 ? "" : big);
    }

    // The launcher's reader over the same bytes.
    std::string stored = c.stored;
    std::string out(c.size, '\0');
    OCFile source;
    unsigned char none = 0;
    source.attachBuffer(stored.empty() ? &none : reinterpret_cast<unsigned char*>(&stored[0]), 0,
                        static_cast<uint32_t>(stored.size()));
    bool launcherAccepts = false;
    try {
      unsigned char* dest = out.empty() ? &none : reinterpret_cast<unsigned char*>(&out[0]);
      launcherAccepts = source.readCompressed(static_cast<uint32_t>(stored.size()), dest, c.size) == c.size;
    } catch (const OCErrorException&) {
    }
    EXPECT_EQ(launcherAccepts, c.accepted);
  }
}

// ---- Work spread over threads, told in order -------------------------------

TEST(EntryWorkers, ReportsInOrderAndPassesFailuresOn) {
  for (const unsigned threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<int> worked(50, 0);
    std::vector<size_t> reported;
    pak_tool::runInOrder(
        worked.size(), threads, [&](size_t i, unsigned worker) {
          EXPECT_LT(worker, threads);
          worked[i] += 1;
        },
        [&](size_t i) {
          EXPECT_EQ(worked[i], 1);
          reported.push_back(i);
        },
        threads == 1 ? std::function<void()>() : [] {});
    ASSERT_EQ(reported.size(), worked.size());
    for (size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(reported[i], i);

    EXPECT_THROW(pak_tool::runInOrder(
                     20, threads,
                     [](size_t i, unsigned) {
                       if (i == 7) throw std::runtime_error("entry 7");
                     },
                     [](size_t i) { EXPECT_LT(i, 7u); }, [] {}),
                 std::runtime_error);
  }
}

// ---- create, extract and verify on threads ------------------------------------

TEST(PakStreaming, TheSameArchiveAndFilesOnAnyNumberOfThreads) {
  testing_support::ScopedTempDir dir;
  putTree("src");
  for (const char* compress : {"auto", "always"}) {
    SCOPED_TRACE(compress);
    ASSERT_EQ(pak({"create", "one.pak", "-j", "1", "--compress", compress, "-C", "src", "."}).code, 0);
    const Result many = pak({"create", "many.pak", "-j", "5", "--compress", compress, "-C", "src", "."});
    ASSERT_EQ(many.code, 0) << many.err;
    EXPECT_EQ(contentsOf("one.pak"), contentsOf("many.pak"));

    for (const char* threads : {"1", "4"}) {
      const std::string out = std::string("out-") + compress + threads;
      const Result extracted = pak({"extract", "many.pak", "-j", threads, "-C", out});
      ASSERT_EQ(extracted.code, 0) << extracted.err;
      for (const char* name : kTreeFiles) EXPECT_EQ(contentsOf(path(out, name)), contentsOf(path("src", name))) << name;
      const Result verified = pak({"verify", "many.pak", "-j", threads});
      EXPECT_EQ(verified.code, 0) << verified.out;
    }
  }
}

// An entry whose start compresses but whose whole does not is written
// again, plainly, in its place; as the last entry, the archive then ends
// where its data does.
TEST(PakStreaming, AnEntryStoredPlainlyAfterAllEndsTheArchive) {
  testing_support::ScopedTempDir dir;
  std::string start = noise(32 * 1024, 3);
  for (char& c : start) c = static_cast<char>(static_cast<unsigned char>(c) % 240);
  const std::string movie = start + noise(size_t{8} << 20, 4);
  put(path("src", "a.txt"), text(10000));
  put(path("src", "z.mpg"), movie);
  const Result created = pak({"create", "game.pak", "-j", "2", "-C", "src", "."});
  ASSERT_EQ(created.code, 0) << created.err;
  pak_tool::ArchiveReader reader;
  std::vector<pak_tool::Message> problems;
  ASSERT_TRUE(reader.open("game.pak", problems));
  ASSERT_EQ(reader.entries().size(), 2u);
  const pak_tool::IndexEntry& last = reader.entries()[1];
  EXPECT_FALSE(last.compressed());
  EXPECT_EQ(last.position + last.storedSize, reader.fileSize());
  std::string contents;
  pak_tool::Message problem;
  EXPECT_TRUE(reader.readContents(last, contents, problem)) << problem.key;
  EXPECT_TRUE(contents == movie);
  EXPECT_EQ(pak({"verify", "game.pak"}).code, 0);
}

// Damage in several entries is reported entry by entry, in index order,
// whatever the threads; the sound entries are still written.
TEST(PakStreaming, ProblemsComeInIndexOrder) {
  testing_support::ScopedTempDir dir;
  std::vector<pak_writer::Entry> entries;
  for (int i = 0; i < 12; ++i) {
    entries.push_back({"e" + std::to_string(10 + i) + ".txt", text(100000 + i), pak_writer::Compression::Always});
  }
  std::vector<pak_writer::StoredEntry> stored;
  std::string archive = pak_writer::build(entries, pak_writer::Settings(), &stored);
  pak::HeaderFields header;
  pak::decodeHeader(reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), header);
  for (const int bad : {2, 5, 6, 11}) {
    // A byte in the middle of the deflate data, and the checksum fails.
    const size_t at = pak::entryDataPosition(2, header.packedIndexSize, stored[bad].offset) + stored[bad].storedSize / 2;
    archive[at] = static_cast<char>(archive[at] ^ 0x55);
  }
  put("game.pak", archive);
  std::string firstVerify;
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    const Result verified = pak({"verify", "game.pak", "-j", threads});
    EXPECT_EQ(verified.code, 1);
    size_t last = 0;
    for (const int bad : {2, 5, 6, 11}) {
      const size_t at = verified.err.find("entry " + std::to_string(bad) + " ");
      ASSERT_NE(at, std::string::npos) << verified.err;
      EXPECT_GE(at, last);
      last = at;
    }
    if (firstVerify.empty()) firstVerify = verified.err;
    EXPECT_EQ(verified.err, firstVerify);

    const std::string out = std::string("out") + threads;
    const Result extracted = pak({"extract", "game.pak", "-j", threads, "-C", out});
    EXPECT_EQ(extracted.code, 1);
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
      if (i != 2 && i != 5 && i != 6 && i != 11) expected.push_back(entries[i].name);
    }
    EXPECT_EQ(namesIn(out), expected);
    EXPECT_LT(extracted.err.find("entry 2 "), extracted.err.find("entry 11 ")) << extracted.err;
  }
}

// A large entry is streamed to its file; a fault near its end still leaves
// no file, and the other entries are written.
TEST(PakStreaming, AFaultAtTheEndOfALargeEntryLeavesNoFile) {
  testing_support::ScopedTempDir dir;
  const std::string movie = text((size_t{9} << 20) + 3);
  std::vector<pak_writer::StoredEntry> stored;
  std::string archive = pak_writer::build({{"bad.mpg", movie, {}}, {"good.mpg", movie, {}}},
                                          pak_writer::Settings(), &stored);
  pak::HeaderFields header;
  pak::decodeHeader(reinterpret_cast<const unsigned char*>(archive.data()), archive.size(), header);
  const size_t end = pak::entryDataPosition(2, header.packedIndexSize, stored[0].offset) + stored[0].storedSize;
  archive[end - 2] = static_cast<char>(archive[end - 2] ^ 1);  // its checksum
  put("game.pak", archive);
  const Result r = pak({"extract", "game.pak", "-j", "2", "-C", "out"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("entry 0 \"bad.mpg\": the data does not inflate"), std::string::npos) << r.err;
  EXPECT_EQ(namesIn("out"), std::vector<std::string>{"good.mpg"});
  EXPECT_TRUE(contentsOf(path("out", "good.mpg")) == movie);
}

// ---- Failures inside create -------------------------------------------------------

// A failure thrown from deep inside create, on a compressing thread while
// other blocks are in flight, ends with a "pak create:" message and exit
// code 1; the temporary file is gone and OUT is as it was.
TEST(PakStreaming, AFailureFromInsideCreateLeavesNoTrace) {
  struct Case {
    const char* what;
    std::function<void(size_t, uint64_t)> hook;
    const char* message;
  };
  const Case cases[] = {
      {"std::exception", [](size_t entry, uint64_t block) {
         if (entry == 1 && block == 2) throw std::logic_error("injected failure");
       }, "pak: injected failure; nothing written\n"},
      {"out of memory", [](size_t entry, uint64_t) {
         if (entry == 0) throw std::bad_alloc();
       }, "pak: out of memory; nothing written\n"},
      {"anything else", [](size_t entry, uint64_t block) {
         if (entry == 1 && block == 1) throw 42;
       }, "pak: unexpected failure; nothing written\n"},
  };
  for (const Case& c : cases) {
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
      testing_support::ScopedTempDir dir;
      putTree("src");
      put("game.pak", "the old archive");
      const std::vector<std::string> before = namesIn(".");
      pak_tool::CreateOptions options;
      options.output = "game.pak";
      options.directory = "src";
      options.paths = {"."};
      options.threads = threads;
      options.blockHook = c.hook;
      const Result r = create(options);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.err, c.message);
      EXPECT_TRUE(contentsOf("game.pak") == "the old archive");
      EXPECT_EQ(namesIn("."), before);
    }
  }
}

// A file that changes between its collection and its reading is not
// packed as half of each.
TEST(PakStreaming, AFileThatChangesWhileBeingPackedStopsTheRun) {
  for (const bool grows : {false, true}) {
    SCOPED_TRACE(grows ? "grows" : "shrinks");
    testing_support::ScopedTempDir dir;
    put(path("src", "a.txt"), text(3 * pak_writer::kBlockSize));
    put(path("src", "b.txt"), text(5000));
    pak_tool::CreateOptions options;
    options.output = "game.pak";
    options.directory = "src";
    options.paths = {"."};
    // One thread: a.txt's blocks are compressed as they are read, before
    // b.txt is opened.
    options.threads = 1;
    options.blockHook = [grows](size_t entry, uint64_t) {
      if (entry == 0) put(path("src", "b.txt"), text(grows ? 6000 : 4000));
    };
    const Result r = create(options);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(path("src", "b.txt") + ": changed while being packed: " + (grows ? "larger" : "shorter") +
                         " than the 5000 bytes it had; nothing written"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(namesIn("."), std::vector<std::string>{"src"});
  }
}

// A large file's blocks are read each on its own, on the compressing
// threads: one that changes between the reads of two blocks stops the run
// too, whether it got shorter, longer, or kept its size with other bytes
// where one block's read ends and the next one's begins.
TEST(PakStreaming, ALargeFileThatChangesBetweenItsBlocksStopsTheRun) {
  const size_t block = pak_writer::kBlockSize;
  struct Case {
    const char* what;
    std::string rewritten;
    std::string message;
  };
  std::string otherBytes = text(3 * block);
  otherBytes[2 * block - 10] = '#';
  const Case cases[] = {
      {"shrinks", text(2 * block + 100), "changed while being packed: shorter than the 393216 bytes it had"},
      {"grows", text(3 * block + 1), "changed while being packed: larger than the 393216 bytes it had"},
      {"the same size, other bytes", otherBytes, "changed while being packed; nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    put(path("src", "a.txt"), text(3 * block));
    pak_tool::CreateOptions options;
    options.output = "game.pak";
    options.directory = "src";
    options.paths = {"."};
    // One thread: each block is read just before it is compressed, so the
    // file changes after its second block was read and before its third.
    // It is written over in place: the run has it open.
    options.threads = 1;
    options.blockHook = [&c](size_t, uint64_t b) {
      if (b == 1) testing_support::writeFile(path("src", "a.txt"), c.rewritten);
    };
    const Result r = create(options);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(path("src", "a.txt") + ": " + c.message), std::string::npos) << r.err;
    EXPECT_EQ(namesIn("."), std::vector<std::string>{"src"});
  }
}

// ---- Limits, refused before any work ----------------------------------------------

TEST(PakStreaming, AnOutputThatCannotBeWrittenIsRefusedFirst) {
  testing_support::ScopedTempDir dir;
  put(path("src", "a.txt"), "a");
  put("file.txt", "not a folder");
  testing_support::makeDirectories("folder.pak");
  struct Case {
    std::string out;
    std::string message;
  };
  const Case cases[] = {
      {"folder.pak", "pak: folder.pak: is a directory\npak: nothing written\n"},
      {path("missing", "game.pak"), "pak: " + path("missing", "game.pak") + ": the folder missing"},
      {path("file.txt", "game.pak"), "pak: " + path("file.txt", "game.pak") + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    // The inputs are not even looked at: the missing one goes unreported.
    const Result r = pak({"create", c.out, "-C", "src", "a.txt", "missing.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.compare(0, c.message.size(), c.message), 0) << r.err;
    EXPECT_EQ(r.err.find("missing.txt"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;
  }
  EXPECT_EQ(namesIn("."), (std::vector<std::string>{"file.txt", "folder.pak", "src"}));
}

// A file of `size` bytes that takes no room on the disk (sparse, on the
// file systems the tests run on).
void putSparse(const std::string& file, uint64_t size) {
  put(file, "");  // and its folders
#ifdef _WIN32
  HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << file;
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  EXPECT_TRUE(SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle)) << file;
  CloseHandle(handle);
#else
  ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(size)), 0) << file;
#endif
}

// What the format cannot hold is refused while the inputs are collected or
// before the temporary file exists, naming the file, and OUT stays as it
// was: a file of 2 GiB or more (the launcher's file object cannot address
// it), and entries stored plainly that would pass 2 GiB.
TEST(PakStreaming, LimitsAreRefusedBeforeAnyWork) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, uint64_t>> files;
    std::vector<std::string> options;
    std::string message;
  };
  const std::string bigFile = path("src", "z.bin");
  const Case cases[] = {
      {"a file of 2 GiB", {{"a.txt", 1}, {"z.bin", (uint64_t{1} << 31) + 1}}, {},
       "pak: " + bigFile + ": 2147483649 bytes, 2 GiB or more: the launcher cannot open an entry that large\n"
       "pak: nothing written\n"},
      {"plain entries past 2 GiB", {{"a.bin", uint64_t{1536} << 20}, {"z.bin", uint64_t{768} << 20}},
       {"--compress", "never"},
       "pak: " + bigFile + ": the archive would reach 2 GiB, beyond what the format can address; nothing written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    for (const auto& f : c.files) putSparse(path("src", f.first), f.second);
    put("game.pak", "the old archive");
    const std::vector<std::string> before = namesIn(".");
    std::vector<std::string> args = {"create", "game.pak", "-C", "src", "."};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result r = pak(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(contentsOf("game.pak"), "the old archive");
    EXPECT_EQ(namesIn("."), before);
  }
}

#ifndef _WIN32
// A file that cannot be read stops the run while the inputs are collected,
// with the system's reason. (Root reads every file: nothing to test then.)
TEST(PakStreaming, AnUnreadableFileIsRefusedWhileCollecting) {
  if (geteuid() == 0) GTEST_SKIP() << "root can read every file";
  testing_support::ScopedTempDir dir;
  put(path("src", "a.txt"), "a");
  put(path("src", "secret.txt"), "s");
  ASSERT_EQ(chmod("src/secret.txt", 0), 0);
  const Result r = pak({"create", "game.pak", "-C", "src", "."});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("src/secret.txt: Permission denied"), std::string::npos) << r.err;
  EXPECT_EQ(namesIn("."), std::vector<std::string>{"src"});
}
#else
// A file that another program holds open without sharing cannot be read:
// the run stops while the inputs are collected, with the system's reason.
TEST(PakStreaming, AFileLockedByAnotherProgramIsRefusedWhileCollecting) {
  testing_support::ScopedTempDir dir;
  put(path("src", "a.txt"), "a");
  put(path("src", "locked.txt"), "l");
  HANDLE lock = CreateFileA("src\\locked.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  const Result r = pak({"create", "game.pak", "-C", "src", "."});
  CloseHandle(lock);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("src\\locked.txt: "), std::string::npos) << r.err;
  EXPECT_EQ(namesIn("."), std::vector<std::string>{"src"});
}
#endif

// ---- Progress ---------------------------------------------------------------------

TEST(Progress, TheLineCountsBytes) {
  struct Case {
    std::string stage;
    uint64_t done, total;
    double elapsed;
    std::string current;
    std::string line;
  };
  const Case cases[] = {
      {"packing", 0, 3u << 30, 0.0, "", "pak: packing 0% 0 bytes of 3.0 GiB"},
      {"packing", 1u << 30, 3u << 30, 10.0, "movie/opening.mpg",
       "pak: packing 33% 1.0 GiB of 3.0 GiB, 102.4 MiB/s, 20 s left: movie/opening.mpg"},
      {"extracting", 600u << 20, 600u << 20, 2.0, "", "pak: extracting 100% 600.0 MiB of 600.0 MiB, 300.0 MiB/s"},
      {"packing", 1000, 100000000, 1.0, "a",
       "pak: packing 0% 1000 bytes of 95.4 MiB, 1000 bytes/s, 27 h 46 min left: a"},
      {"checking", 5, 10, 1.0, std::string(100, 'x'),
       "pak: checking 50% 5 bytes of 10 bytes, 5 bytes/s, 1 s left: ..." + std::string(16, 'x')},
      {"writing the index", 7, 7, 1.0, "", "pak: writing the index 100% 7 bytes of 7 bytes, 7 bytes/s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pak_tool::Progress::line(c.stage, c.done, c.total, c.elapsed, c.current), c.line);
  }
}

// A long name loses its start at a character of the text shown (the name as
// forTerminal gives it: UTF-8 on every host, the Windows program too),
// never inside one, whatever room the rest of the line leaves.
TEST(Progress, ANameIsCutBetweenCharacters) {
  // 画像\表示アヂ... : lead and trail bytes, trail bytes 0x5C, 'A' and 'a'
  std::string stored = "\x89\xE6\x91\x9C\\";
  for (int i = 0; i < 12; ++i) stored += "\x95\x5C\x8E\xA6\x83\x41\x83\x61\xB1";
  stored += ".png";
  const std::string shown = pak_host::forTerminal(stored);
  for (size_t stageLength = 1; stageLength < 40; ++stageLength) {
    const std::string line = pak_tool::Progress::line(std::string(stageLength, 's'), 1, 2, 0.0, shown);
    const size_t cut = line.find("...");
    ASSERT_NE(cut, std::string::npos) << line;
    const std::string tail = line.substr(cut + 3);
    ASSERT_LE(tail.size(), shown.size());
    EXPECT_EQ(shown.compare(shown.size() - tail.size(), tail.size(), tail), 0) << line;
    // Whole characters only: the line is UTF-8 text that a terminal shows
    // as it is (hostForTerminal escapes any byte that is not).
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(pak_host::hostForTerminal(line), line);
  }
}

}  // namespace
