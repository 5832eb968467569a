// The game folder model against the launcher's own lookup: for every name
// asked, the model must open what findInArchives opens.
#include "tools/pak/ops/game_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "error/oc_error_exception.h"
#include "file/memory_block.h"
#include "file/oc_file.h"
#include "file/pak_lookup.h"
#include "file/pak_test_damage.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/host/host.h"

namespace {

using folder_test::archive;
using folder_test::put;
using folder_test::putNamed;
using pak_tool::GameFolder;
using pak_tool::Served;

std::unique_ptr<GameFolder> openFolder(const std::string& directory) {
  auto folder = std::make_unique<GameFolder>();
  pak_tool::Message error;
  EXPECT_TRUE(folder->open(directory, error)) << error.key;
  return folder;
}

std::vector<std::string> archiveOrder(const GameFolder& folder) {
  std::vector<std::string> names;
  for (const auto& a : folder.archives()) names.push_back(a->fileName());
  return names;
}

// What findInArchives opens for `request` in `directory`, described so that
// the model's answer can be compared with it: "archive|entry name|offset|
// size|compressed|packedSize", "nothing", or "throws:<archive>".
std::string lookupAnswer(const std::string& directory, const std::string& request) {
  OCFile file;
  const auto archiveName = [&] {
    const std::string path = file.path.text() != nullptr ? file.path.text() : "";
    return path.substr(path.rfind('\\') + 1);
  };
  try {
    if (!findInArchives(file, directory.c_str(), request.c_str())) return "nothing";
  } catch (const OCErrorException&) {
    return "throws:" + archiveName();
  } catch (const OCStatusCode&) {
    return "throws:" + archiveName();
  }
  const OCPakEntry& e = *file.entry;
  return archiveName() + "|" + (e.name.text() != nullptr ? e.name.text() : "") + "|" + std::to_string(e.offset) +
         "|" + std::to_string(e.size) + "|" + std::to_string(e.compressed) + "|" + std::to_string(e.packedSize);
}

std::string modelAnswer(const GameFolder& folder, const std::string& request) {
  const Served s = folder.serve(request);
  switch (s.kind) {
    case Served::Kind::Nothing: return "nothing";
    case Served::Kind::LookupFails: return "throws:" + folder.archives()[s.archive]->fileName();
    case Served::Kind::Entry: {
      const pak::EntryFields& f = s.entry.fields;
      return folder.archives()[s.archive]->fileName() + "|" + s.entry.name + "|" + std::to_string(f.offset) + "|" +
             std::to_string(f.size) + "|" + std::to_string(f.compressed) + "|" + std::to_string(f.packedSize);
    }
    default: return "loose";
  }
}

// Every request and every beginning of one, cut at any byte (a cut may
// split a double-byte character), with the empty request and a missing one.
std::set<std::string> requestsFor(const std::vector<std::string>& names) {
  std::set<std::string> requests = {"", "missing.txt"};
  for (const std::string& name : names) {
    for (size_t length = 1; length <= name.size(); ++length) requests.insert(name.substr(0, length));
  }
  return requests;
}

TEST(GameFolder, ArchivesComeInTheLaunchersOrder) {
  testing_support::ScopedTempDir dir;
  // Byte order would put B.pak and c.PAK before the names in small letters,
  // and a-b.pak before a_.pak and aa.pak; the launcher ignores case, weighs
  // '_' below letters and the hyphen only after everything else.
  for (const char* name : {"B.pak", "a-b.pak", "aa.pak", "a_.pak", "0patch.pak", "c.PAK", "ab.pakx"}) {
    put(name, archive({{"x", "x", {}}}));
  }
  pak_tool::Message error;
  ASSERT_TRUE(pak_host::makeDirectories("folder.pak", error)) << pak_tool::render(pak_tool::Language::English, error);
  put("readme.txt", "not an archive");

  const std::unique_ptr<GameFolder> opened = openFolder(dir.path());
  const GameFolder& folder = *opened;
#ifdef _WIN32
  // Wine matches "*.pak" against the 8.3 short name it makes up for
  // ab.pakx (AB~....PAK) too, and so does the launcher under it.
  EXPECT_EQ(archiveOrder(folder), (std::vector<std::string>{"0patch.pak", "a_.pak", "aa.pak", "a-b.pak", "ab.pakx",
                                                            "B.pak", "c.PAK"}));
#else
  EXPECT_EQ(archiveOrder(folder),
            (std::vector<std::string>{"0patch.pak", "a_.pak", "aa.pak", "a-b.pak", "B.pak", "c.PAK"}));
#endif
  EXPECT_TRUE(folder.unorderedArchives().empty());
  ASSERT_EQ(folder.noteMessages().size(), 1u);
  const std::string note = pak_tool::render(pak_tool::Language::English, folder.noteMessages()[0]);
  EXPECT_NE(note.find("ab.pakx: "), std::string::npos) << note;
}

// The launcher's order of names outside ASCII is Windows' Japanese
// collation under every locale, and both builds order so: ＤＡＴＡ.pak
// sorts with DATA and before Data_old.pak (the dot weighs less than the
// underscore), byte order would put it last. No note blames the player's
// locale.
TEST(GameFolder, NamesOutsideAsciiComeInTheLaunchersOrder) {
  testing_support::ScopedTempDir dir;
  put(u8"\uff24\uff21\uff34\uff21.pak", archive({{"x", "full width", {}}}));
  put("Data_old.pak", archive({{"x", "old", {}}}));
  put(u8"\u30bd.pak", archive({{"x", "katakana", {}}}));
  const std::unique_ptr<GameFolder> opened = openFolder(dir.path());
  EXPECT_EQ(archiveOrder(*opened), (std::vector<std::string>{"\x82\x63\x82\x60\x82\x73\x82\x60.pak",
                                                             "Data_old.pak", "\x83\x5C.pak"}));
  EXPECT_EQ(opened->serve("x").archive, 0u);
  EXPECT_TRUE(opened->noteMessages().empty());
  // The launcher's own lookup agrees.
  EXPECT_EQ(lookupAnswer(".", "x").substr(0, 13), "\x82\x63\x82\x60\x82\x73\x82\x60.pak|");
}

TEST(GameFolder, ArchivesNamedOutsideAsciiServeTheirEntries) {
  for (const char* name : {u8"\uff41.pak", u8"\u6f22\u5b57.pak", u8"\u3042.pak", u8"\u3067\u30fc\u305f.pak",
                           u8"\uff5e.pak"}) {
    SCOPED_TRACE(name);
    testing_support::ScopedTempDir dir;
    put(name, archive({{"x.txt", name, {}}}));
    const std::unique_ptr<GameFolder> opened = openFolder(dir.path());
    ASSERT_EQ(opened->archives().size(), 1u);
    const Served served = opened->serve("x.txt");
    EXPECT_EQ(served.kind, Served::Kind::Entry);
    OCFile file;
    EXPECT_EQ(findInArchives(file, ".", "x.txt"), 1);
  }
}

// A game folder whose path has characters code page 932 lacks: the
// launcher's lookup takes it as the host holds it, so check's model and
// find serve from it what they serve anywhere.
TEST(GameFolder, AFolderOfAnyNameServesItsArchives) {
  testing_support::ScopedTempDir dir;
  const std::string folder = u8"Jos\u00e9 \uae40\ucca0\uc218";
  pak_tool::Message error;
  ASSERT_TRUE(pak_host::makeDirectories(folder, error)) << pak_tool::render(pak_tool::Language::English, error);
  put(folder + "/a.pak", archive({{"x.txt", "from a", {}}}));
  put(folder + u8"/\u30bd.pak", archive({{"y.txt", "from so", {}}}));
  const std::unique_ptr<GameFolder> opened = openFolder(folder);
  ASSERT_EQ(opened->archives().size(), 2u);
  const Served served = opened->serve("y.txt");
  ASSERT_EQ(served.kind, Served::Kind::Entry);
  EXPECT_EQ(opened->archives()[served.archive]->fileName(), "\x83\x5C.pak");
  const folder_test::Result found = folder_test::pak({"find", folder, "y.txt"});
  EXPECT_EQ(found.code, 0) << found.out;
  EXPECT_NE(found.out.find(u8"\u30bd.pak"), std::string::npos) << found.out;
  EXPECT_NE(found.out.find("entry:   y.txt"), std::string::npos) << found.out;
}

TEST(GameFolder, AnArchiveLeftOutIsNotListed) {
  testing_support::ScopedTempDir dir;
  put("base.pak", archive({{"x", "base", {}}}));
  put("0patch.pak", archive({{"x", "patch", {}}}));
  GameFolder folder;
  pak_tool::Message error;
  ASSERT_TRUE(folder.open(dir.path(), error, "0PATCH.PAK")) << error.key;
  EXPECT_EQ(archiveOrder(folder), std::vector<std::string>{"base.pak"});
  EXPECT_EQ(folder.leftOut(), "0patch.pak");
  EXPECT_EQ(folder.serve("x").archive, 0u);
}

// Random folders of up to four archives, their entries drawn from names that
// begin with one another, differ only in case (A-Z and the full-width Latin
// letters), hold a trail byte 0x5C, a '/' or doubled backslashes, and repeat: the model's answer
// for every request and every beginning of one is findInArchives'.
TEST(GameFolder, AnswersAsTheLaunchersLookup) {
  const std::vector<std::string> names = {
      "a", "A", "a.ini", "A.INI", "a.ini.bak", "a.in", "b\\c.txt", "B\\C.TXT", "b\\c.txt.old",
      "\x82\x60", "\x82\x81", "\x82\x60\x82\x60x", "\x95\x5C", "\x95\x5C\\x", "x/y", "x\\y", "xy",
      // The lookup reads a doubled backslash in a request as one.
      "x\\\\y", "x\\\\\\y", "\x95\x5C\\\\x"};
  const std::vector<std::string> archiveNames = {"0patch.pak", "a-b.pak", "aa.pak", "a_.pak",
                                                 "B.pak",      "ab.PAK",  "c'.pak", "c.pak"};
  // Under Wine every lookup lists the folder and opens archives through
  // the system, which costs milliseconds: fewer rounds there.
#ifdef _WIN32
  constexpr int kRounds = 12;
#else
  constexpr int kRounds = 40;
#endif
  std::mt19937 random(20240613);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testing_support::ScopedTempDir dir;
    std::vector<std::string> shuffled = archiveNames;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const size_t count = 1 + random() % 4;
    for (size_t a = 0; a < count; ++a) {
      std::vector<pak_writer::Entry> entries;
      const size_t entryCount = random() % 7;
      for (size_t e = 0; e < entryCount; ++e) {
        const std::string& name = names[random() % names.size()];
        const auto how = random() % 2 ? pak_writer::Compression::Always : pak_writer::Compression::Never;
        entries.push_back({name, shuffled[a] + ":" + name + ":" + std::to_string(e), how});
      }
      const uint32_t version = static_cast<uint32_t>(random() % 3);
      if (version == 0) {
        for (pak_writer::Entry& e : entries) e.compression = pak_writer::Compression::Never;
      }
      // A packed index without entries has an index size of 0, which the
      // lookup refuses: such archives are the damaged ones' test.
      if (version != 0 && entries.empty()) entries.push_back({"z", "z", {}});
      put(shuffled[a], archive(entries, version));
    }
    const std::unique_ptr<GameFolder> opened = openFolder(dir.path());
    const GameFolder& folder = *opened;
    for (const std::string& request : requestsFor(names)) {
      EXPECT_EQ(modelAnswer(folder, request), lookupAnswer(dir.path(), request)) << "request " << request;
    }
  }
}

// Archives the tool reads as damaged, first or after a sound one: what the
// lookup makes of each (an error that stops it, or the entries it can
// still read) is the model's answer too.
TEST(GameFolder, DamagedArchivesAnswerAsTheLookup) {
  const std::vector<pak_writer::Entry> entries = {
      {"a.txt", "a", {}}, {"b.txt", "bb", pak_writer::Compression::Always}, {"c.txt", "ccc", {}}};
  struct Case {
    const char* what;
    std::function<std::string()> make;
  };
  const std::vector<Case> cases = {
      {"index size 0", [&] { return pak_test::ArchiveDamage(archive(entries)).setIndexSize(0).bytes(); }},
      {"packed index size 0", [&] { return pak_test::ArchiveDamage(archive(entries)).setPackedIndexSize(0).bytes(); }},
      {"version 3", [&] { return pak_test::ArchiveDamage(archive(entries)).setVersion(3).bytes(); }},
      {"index larger than its size",
       [&] { return pak_test::ArchiveDamage(archive(entries, 1)).setIndexSize(40).bytes(); }},
      {"more entries than the packed index holds",
       [&] { return pak_test::ArchiveDamage(archive(entries)).setEntryCount(5).bytes(); }},
      {"version 0 with more entries than the file holds",
       [&] {
         const std::string plain = archive({{"a.txt", "a", {}}, {"c.txt", "c", {}}}, 0);
         return pak_test::ArchiveDamage(plain).setEntryCount(9).bytes();
       }},
      {"a name running past the index",
       [&] {
         pak_test::ArchiveDamage damage(archive(entries));
         return damage.setEntryField(1, pak_test::EntryField::NameLength, 500).bytes();
       }},
      {"shorter than a header", [] { return std::string("\x02\x00\x00\x00\x01", 5); }},
  };
  for (const Case& c : cases) {
    for (const char* damagedName : {"0.pak", "z.pak"}) {
      SCOPED_TRACE(std::string(c.what) + " in " + damagedName);
      testing_support::ScopedTempDir dir;
      put(damagedName, c.make());
      put("m.pak", archive({{"b.txt", "from m", {}}, {"m.txt", "m", {}}}));
      const std::unique_ptr<GameFolder> opened = openFolder(dir.path());
      const GameFolder& folder = *opened;
      ASSERT_EQ(folder.archives().size(), 2u);
      EXPECT_FALSE(folder.allArchivesReadWhole());
      for (const char* request : {"a.txt", "b.txt", "c.txt", "m.txt", "x.txt", ""}) {
        EXPECT_EQ(modelAnswer(folder, request), lookupAnswer(dir.path(), request)) << "request " << request;
      }
    }
  }
}

TEST(GameFolder, ALooseFileComesFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> looseFiles;  // stored names
    std::vector<std::string> folders;
    std::string request;
    Served::Kind expected;
  };
  const std::vector<Case> cases = {
      {"the same name", {"script\\product.ini"}, {}, "script\\product.ini", Served::Kind::LooseFile},
      {"another case", {"Script\\PRODUCT.ini"}, {}, "script\\product.ini", Served::Kind::LooseFile},
      {"full-width letters in another case", {"\x82\x60.txt"}, {}, "\x82\x81.txt", Served::Kind::LooseFile},
      {"asked with '/'", {"script\\product.ini"}, {}, "script/product.ini", Served::Kind::LooseFile},
      {"a folder of the name", {}, {"script\\product.ini"}, "script\\product.ini", Served::Kind::LooseFolder},
      {"a longer loose name is no match", {"script\\product.ini.bak"}, {}, "script\\product.ini", Served::Kind::Entry},
      {"a trail byte 0x5C is no separator", {"\x95\x5C.txt"}, {}, "\x95\x5C.txt", Served::Kind::LooseFile},
      {"the empty name asks for no file", {"a.txt"}, {}, "", Served::Kind::Entry},
      // Windows drops the last component's trailing dots and spaces and one
      // trailing dot of a folder's name, collapses runs of separators and
      // takes `.` and `..` away before it looks for the file.
      {"a trailing dot", {"a.txt"}, {}, "a.txt.", Served::Kind::LooseFile},
      {"trailing dots and spaces", {"a.txt"}, {}, "a.txt. . ", Served::Kind::LooseFile},
      {"a folder's trailing dot", {"x\\y.txt"}, {}, "x.\\y.txt", Served::Kind::LooseFile},
      {"a doubled backslash", {"x\\y.txt"}, {}, "x\\\\y.txt", Served::Kind::LooseFile},
      {"a dot component", {"x\\y.txt"}, {}, "x\\.\\y.txt", Served::Kind::LooseFile},
      {"a parent component", {"x\\y.txt"}, {"z"}, "z\\..\\x\\y.txt", Served::Kind::LooseFile},
      {"a trailing backslash names no file", {"a.txt"}, {}, "a.txt\\", Served::Kind::Entry},
      {"a trailing backslash names a folder", {}, {"x"}, "x\\", Served::Kind::LooseFolder},
      {"the game folder itself", {"a.txt"}, {}, "a.txt\\..", Served::Kind::LooseFolder},
      {"a leading backslash leaves the folder", {"a.txt"}, {}, "\\a.txt", Served::Kind::Entry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    put("data.pak", archive({{c.request.empty() ? "z.txt" : c.request, "entry", {}}}));
    for (const std::string& name : c.looseFiles) putNamed(dir.path(), name, "loose");
    pak_tool::Message error;
    for (const std::string& name : c.folders) {
      ASSERT_TRUE(pak_host::makeDirectories(folder_test::hostPath(dir.path(), name), error)) << pak_tool::render(pak_tool::Language::English, error);
    }
    const std::unique_ptr<GameFolder> opened = openFolder(dir.path());
    const GameFolder& folder = *opened;
    const Served served = folder.serve(c.request);
    EXPECT_EQ(served.kind, c.expected);
    if (c.expected == Served::Kind::LooseFile) {
      pak_tool::Message same;
      EXPECT_EQ(pak_tool::sameContent(folder.contentOf(served),
                                      {pak_tool::ContentSource::Kind::LooseFile,
                                       folder_test::hostPath(dir.path(), c.looseFiles[0]), 0, 0, 0},
                                      same),
                std::optional<bool>(true))
          << same.key;
    }
  }
}

#ifndef _WIN32
// "*.pak" files the launcher cannot use: a FIFO is not opened (a plain
// open would wait for a writer for ever), a name without a code page 932
// form names no file for the launcher. Both are left out of the archives
// and the names come from the rest, as the launcher serves them.
TEST(GameFolder, FilesNamedPakThatAreNoUsableArchive) {
  testing_support::ScopedTempDir dir;
  put("data.pak", archive({{"x.txt", "data", {}}}));
  put("0\xF0\x9F\x98\x80.pak", archive({{"x.txt", "emoji", {}}}));
  ASSERT_EQ(mkfifo("0fifo.pak", 0600), 0);
  const std::unique_ptr<GameFolder> opened = openFolder(dir.path());
  const GameFolder& folder = *opened;
  EXPECT_EQ(archiveOrder(folder), std::vector<std::string>{"data.pak"});
  // The FIFO; the name without a code page 932 form is not listed by the
  // launcher's listing at all, as on Windows.
  ASSERT_EQ(folder.unusableArchiveMessages().size(), 1u);
  const Served served = folder.serve("x.txt");
  ASSERT_EQ(served.kind, Served::Kind::Entry);
  EXPECT_EQ(folder.archives()[served.archive]->fileName(), "data.pak");
}
#endif

}  // namespace
