// The tool's commands end to end, in-process: the command line as a user
// gives it, real files, and the launcher's lookup reading the result.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <sstream>

#include "file/oc_file.h"
#include "file/pak_lookup.h"
#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/pak/cli/cli.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/host/host.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Result = pak_test::Run;
using pak_test::contentsOf;
using pak_test::exists;
using pak_test::namesIn;
using pak_test::pak;
using pak_test::put;

// A stored name (code page 932, `\` separated) as a host path.
std::string hostPath(const std::string& stored) {
  // The conversion runs before the separators change, so the loop below sees host text and not
  // code page 932 bytes. A name that cannot be converted fails the calling test and shows the key
  // of the reason.
  std::string host;
    pak_tool::Message why;
  EXPECT_TRUE(pak_host::hostFromStored(stored, host, why)) << why.key;
  // Doing this on the stored bytes instead would damage kHyou, whose second byte equals a
  // backslash.
  for (char& c : host) {
    if (c == '\\') c = pak_host::separator();
  }
  return host;
}

// The fixture tree: its entries by stored name, in the tool's order.
const std::string kGazou = "\x89\xe6\x91\x9c";  // 画像
// A search for separators that goes byte by byte would cut this name in the middle of its
// character, so a folder of this name checks that whole characters are stepped over.
const std::string kHyou = "\x95\x5C";           // 表, trail byte 0x5C
// One fixture file: its name in stored form, as the archive holds it, and its exact bytes.
struct File {
  std::string name;
  std::string data;
};
// The round trip test compares entry i of the listing with element i here, so a new file must go
// in at its sorted place. The names that begin with 0x89 and 0x95 therefore stand after the ASCII
// ones.
std::vector<File> fixtureFiles() {
  std::string text;
  // 3000 lines of 14 bytes give 42,000 bytes of repeated text, which compresses well, in contrast
  // to the noise below.
  for (int i = 0; i < 3000; ++i) text += "line of text\r\n";
  std::string noise(6000, '\0');
  // A fixed seed gives the same noise on every run. The unsigned arithmetic wraps modulo 2^32,
  // which is well defined.
  uint32_t x = 12345;
  for (char& c : noise) {
    x = x * 1103515245u + 12345u;
    // The byte is taken from bits 23 to 30, because the low bits of such a generator repeat after
    // a short period: the lowest one just alternates.
    c = static_cast<char>(x >> 23);
  }
  return {
      {"data\\text.txt", text},
      {"empty.dat", ""},
      {"script\\product.ini", "[\x90\xbb\x95\x69\x8f\xee\x95\xf1]\r\nname=OCSAMPLE\r\n"},
      {kGazou + "\\noise.bin", noise},
      {kHyou + "\\readme.txt", kHyou + kHyou + kHyou},
  };
}

// Writes the tree under `root`, turning each stored name into a host path on the way.
void putFixture(const std::string& root) {
  for (const File& f : fixtureFiles()) put(pak_host::joinPath(root, hostPath(f.name)), f.data);
}

TEST(PakCommands, RoundTripsInEveryVersionAndCompression) {
  // Some rows leave out --format or --compress so that the defaults are run too. Format 0 is not
  // paired with "always" here: that is a usage error, tested below.
  const std::vector<std::vector<std::string>> choices = {
      {"--format", "0"},
      {"--format", "0", "--compress", "never"},
      {"--format", "1", "--compress", "auto"},
      {"--format", "1", "--compress", "always"},
      {"--format", "1", "--compress", "never"},
      {"--compress", "auto", "--level", "9"},
      {"--format", "2", "--compress", "always", "--level", "0"},
      {"--format", "2", "--compress", "never"},
  };
  const std::vector<File> files = fixtureFiles();
  for (const std::vector<std::string>& choice : choices) {
    std::string label;
    for (const std::string& c : choice) label += c + " ";
    SCOPED_TRACE(label);
    // A new directory for each choice, so that the lookup in "." and the extraction to "out"
    // cannot meet files of the choice before.
    testing_support::ScopedTempDir dir;
    putFixture("src");
    std::vector<std::string> args = {"create", "game.pak", "-C", "src", "."};
    args.insert(args.end(), choice.begin(), choice.end());
    const Result created = pak(args);
    // ASSERT leaves the whole test, so a failed create also skips the choices that remain.
    ASSERT_EQ(created.code, 0) << created.err;

    // The launcher's lookup finds every file under its name, byte for byte.
    for (const File& f : files) {
      OCFile file;
      // The result 1 means found. The search is given the folder and not the archive, so it also
      // has to discover game.pak by itself.
      ASSERT_EQ(findInArchives(file, ".", f.name.c_str()), 1) << f.name;
      EXPECT_EQ(std::string(file.name.text()), f.name);
      std::string got(static_cast<size_t>(file.size()), '\0');
      // empty.dat has size 0 and leaves no buffer to read into, so the read is skipped and the
      // comparison below still runs.
      if (!got.empty()) file.read(&got[0], static_cast<uint32_t>(got.size()));
      EXPECT_EQ(got, f.data) << f.name;
    }

    // list shows the entries in the tool's order, as verify counts them.
    const Result listed = pak({"list", "game.pak", "--json"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    const nlohmann::json json = nlohmann::json::parse(listed.out);
    // The count has to be right before the loop: indexing a const JSON array past its end is
    // undefined.
    ASSERT_EQ(json["entries"].size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      // JSON text is UTF-8 while the fixture holds code page 932 bytes, hence the conversion.
      EXPECT_EQ(json["entries"][i]["name"], pak_host::toUtf8(files[i].name));
      EXPECT_EQ(json["entries"][i]["size"], files[i].data.size());
    }
    const Result verified = pak({"verify", "game.pak"});
    EXPECT_EQ(verified.code, 0) << verified.out;
    // With the five fixture files this looks for "5 entries".
    EXPECT_NE(verified.out.find(std::to_string(files.size()) + " entries"), std::string::npos);

    // extract gives the tree back.
    const Result extracted = pak({"extract", "game.pak", "-C", "out"});
    ASSERT_EQ(extracted.code, 0) << extracted.err;
    for (const File& f : files) EXPECT_EQ(contentsOf(pak_host::joinPath("out", hostPath(f.name))), f.data);
  }
}

TEST(PakCommands, TheSameFilesGiveTheSameBytes) {
  testing_support::ScopedTempDir dir;
  putFixture("src");
  // "script", "data" and the last folder are named here and covered by "." as well. A file stored
  // twice, or entries kept in argument order, would make this archive differ from the second one.
  ASSERT_EQ(pak({"create", "one.pak", "-C", "src", "script", "data", ".", hostPath(kGazou)}).code, 0);
  ASSERT_EQ(pak({"create", "two.pak", "-C", "src", hostPath(kGazou), "."}).code, 0);
  EXPECT_EQ(contentsOf("one.pak"), contentsOf("two.pak"));
}

// The lookup accepts a prefix and ignores case, so "a.ini" also matches "A.INI.BAK". In plain byte
// order 'A' (0x41) comes before 'a' (0x61) and the backup would be met first; the packed order has
// to put the shorter name ahead.
TEST(PakCommands, AnEntryIsFoundBeforeLongerNamesThatBeginWithIt) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("src", "A.INI.BAK"), "backup");
  put(pak_host::joinPath("src", "a.ini"), "real");
  ASSERT_EQ(pak({"create", "game.pak", "-C", "src", "."}).code, 0);
  const Result found = pak({"find", ".", "a.ini"});
  EXPECT_EQ(found.code, 0);
  EXPECT_NE(found.out.find("entry:   a.ini\n"), std::string::npos) << found.out;
  EXPECT_EQ(pak({"verify", "game.pak"}).out.find("warning"), std::string::npos);
}

TEST(PakCommands, FindAnswersAsTheLauncher) {
  testing_support::ScopedTempDir dir;
  // Both archives hold x.txt, so the answer shows which one is searched first. It is a.pak,
  // although 'B' (0x42) is below 'a' (0x61) as a byte: archive names are ordered without regard to
  // case.
  put("a.pak", pak_writer::build({{"x.txt", "from a", {}}}));
  put("B.pak", pak_writer::build({{"x.txt", "from B", {}}, {"y.txt", "y", pak_writer::Compression::Always}}));

  Result r = pak({"find", ".", "x"});  // a prefix
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("a.pak\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("entry:   x.txt\n"), std::string::npos) << r.out;

  // a.pak has no such entry, so the search must go on to the next archive, and the name must match
  // in another case.
  r = pak({"find", ".", "Y.TXT"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("B.pak\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("stored compressed"), std::string::npos) << r.out;

  r = pak({"find", ".", "z.txt"});
  EXPECT_EQ(r.code, 1);
  // The failure goes to the error stream alone, so a script reading the output gets nothing.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("pak: not found"), std::string::npos);

  // An archive that sorts first and that the launcher cannot read stops
  // the search there.
  std::string broken = pak_writer::build({{"z.txt", "z", {}}});
  // Only the four bytes of the index size change; '0' sorts before the letters, so this archive is
  // opened first. x.txt, which a.pak still holds, is then no longer found.
  broken[8] = broken[9] = broken[10] = broken[11] = 0;  // indexSize 0
  put("0.pak", broken);
  r = pak({"find", ".", "x.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("0.pak: the index size is 0"), std::string::npos) << r.err;
}

TEST(PakCommands, UsageErrorsExitWithTwo) {
  testing_support::ScopedTempDir dir;
  // The input exists, so the create cases below fail for their options and not for a missing file,
  // which would exit with 1.
  put("file.txt", "x");
  // a.pak and b.pak are not created: these errors have to be noticed before an archive is opened,
  // since one that cannot be opened exits with 1.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"create", "out.pak"},
      {"create", "out.pak", "file.txt", "--format", "3"},
      {"create", "out.pak", "file.txt", "--level", "10"},
      {"create", "out.pak", "file.txt", "--compress", "maybe"},
      {"create", "out.pak", "file.txt", "--format", "0", "--compress", "always"},
      {"create", "out.pak", "../file.txt"},
      {"create", "out.pak", pak_host::separator() + std::string("file.txt")},
      {"create", "-", "file.txt"},
      {"create", "out.pak", "file.txt", "--level", "x"},
      {"create", "out.pak", "-T", "missing-list.txt"},
      {"extract", "a.pak", "--bogus"},
      {"verify", "a.pak", "--strict", "b.pak"},
      {"-q", "-v", "list", "a.pak"},
      {"help", "bogus"},
      {"list"},
      {"list", "a.pak", "b.pak"},
      {"extract"},
      {"verify"},
      {"find", "."},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string label;
    for (const std::string& a : args) label += a + " ";
    const Result r = pak(args);
    EXPECT_EQ(r.code, 2) << label << "\n" << r.out << r.err;
    // An empty or shorter error text compares unequal here, so a silent failure is caught as well.
    EXPECT_EQ(r.err.compare(0, 5, "pak: "), 0) << label << "\n" << r.err;
    EXPECT_EQ(r.out, "") << label;
  }
  // Checked once after all the cases: none of the refused create runs may leave an archive.
  EXPECT_FALSE(exists("out.pak"));
}

// A word beginning with "/" is a path on every system (CLI11 would take
// it for an option on Windows, and say that ARCHIVE is required).
TEST(PakCommands, AWordBeginningWithASlashIsAPath) {
  testing_support::ScopedTempDir dir;
  for (const char* command : {"list", "verify", "extract"}) {
    const Result r = pak({command, "/no/such.pak"});
    // Exit code 1 shows that the word was accepted as the archive's path and then could not be
    // opened; taken for an option, it would end in code 2.
    EXPECT_EQ(r.code, 1) << command << "\n" << r.err;
    EXPECT_TRUE(pak_test::contains(r.err, "pak: /no/such.pak: ")) << command << "\n" << r.err;
  }
}

TEST(PakCommands, HelpOnEveryCommand) {
  for (const char* command : {"create", "list", "extract", "verify", "find"}) {
    // CLI11 reports a help request as a ParseError whose exit code is success; runCli turns that
    // into code 0 with the text on the output stream.
    const Result r = pak({command, "--help"});
    EXPECT_EQ(r.code, 0) << command;
    EXPECT_NE(r.out.find(std::string("pak ") + command), std::string::npos) << r.out;
  }
  const Result top = pak({"--help"});
  EXPECT_EQ(top.code, 0);
  EXPECT_NE(top.out.find("Exit codes"), std::string::npos);
  EXPECT_NE(pak({"create", "--help"}).out.find("sorted by name"), std::string::npos);
}

// ---- A failed create leaves everything as it was ---------------------------------

TEST(PakCommands, AFailedCreateLeavesAnExistingArchiveAndNoTemporaryFile) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("src", "a.txt"), "a");
  put("game.pak", "the old archive");
  // The listing holds game.pak and src. Comparing it again after each run reveals a temporary file
  // left behind by a failure or by a success.
  const std::vector<std::string> before = namesIn(".");

  // a.txt is fine and only the second input is missing, so the run fails with good input already
  // given; the old archive must stay as it is.
  const Result missing = pak({"create", "game.pak", "-C", "src", "a.txt", "missing.txt"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("missing.txt: no such file or directory"), std::string::npos) << missing.err;
  EXPECT_EQ(contentsOf("game.pak"), "the old archive");
  EXPECT_EQ(namesIn("."), before);

  const Result replaced = pak({"create", "game.pak", "-C", "src", "."});
  EXPECT_EQ(replaced.code, 0) << replaced.err;
  EXPECT_NE(contentsOf("game.pak"), "the old archive");
  EXPECT_EQ(namesIn("."), before);
}

TEST(PakCommands, NamesWithoutACodePage932FormAreRefused) {
  struct Case {
    const char* file;
    const char* expected;
  };
  // Each row pairs a file name in UTF-8 with a part of the message it must cause, including the
  // replacement character where one is suggested.
  const Case cases[] = {
      {"caf\xC3\xA9.txt", "has U+00E9 LATIN SMALL LETTER E WITH ACUTE (\xC3\xA9), which has no code page 932 form\n"},
      // ¥ would become '\'
      {"\xC2\xA5.txt", "has U+00A5 YEN SIGN (\xC2\xA5), which has no code page 932 form; use U+FFE5 FULLWIDTH YEN SIGN"},
      {"\xE3\x80\x9C.txt", "U+301C WAVE DASH (\xE3\x80\x9C), which has no code page 932 form; use U+FF5E FULLWIDTH TILDE "
                         "(\xEF\xBD\x9E) instead"},
#ifndef _WIN32  // names no Windows file can have
      {"back\\slash.txt", "holds a backslash"},
      {"what?.txt", "cannot be an entry name"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing_support::ScopedTempDir dir;
    // A valid file beside the bad one: a single bad name must refuse the whole archive, not just
    // drop that entry.
    put(pak_host::joinPath("src", "ok.txt"), "fine");
    put(pak_host::joinPath("src", c.file), "x");
    const Result r = pak({"create", "game.pak", "-C", "src", "."});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(pak_host::joinPath("src", c.file)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
    // Neither an archive nor a temporary file may appear beside the source folder.
    EXPECT_EQ(namesIn("."), std::vector<std::string>{"src"});
  }
}

#ifndef _WIN32  // a Windows folder holds one of the two
// The lookup ignores case, so it could not tell these two entries apart.
TEST(PakCommands, NamesThatDifferOnlyInCaseAreRefused) {
  testing_support::ScopedTempDir dir;
  put("src/readme.txt", "1");
  put("src/README.TXT", "2");
  const Result r = pak({"create", "game.pak", "-C", "src", "."});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("differ only in case"), std::string::npos) << r.err;
  EXPECT_FALSE(exists("game.pak"));
}
#endif

// ---- extract stays inside its directory ----------------------------------------

TEST(PakCommands, ExtractRefusesNamesThatLeaveItsDirectory) {
  // The ways out differ: steps up at the start or after a folder, with either separator, a path
  // from the root, a drive letter, and ".. " with a space, which Windows drops from the end of a
  // name. "a\..\..\evil.txt" goes down one folder and up two, so it ends one above the target.
  const char* names[] = {"..\\evil.txt",  "a\\..\\..\\evil.txt", "a/../../evil.txt",
                         "\\evil.txt",    "/evil.txt",            "C:evil.txt",
                         "C:\\evil.txt",  ".. \\evil.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    testing_support::ScopedTempDir dir;
    put("game.pak", pak_writer::build({{"ok.txt", "fine", {}}, {name, "evil", {}}}));
    // The target lies two folders deep, so one step up lands in "in" and two land in the test's
    // directory; the checks below cover both.
    const std::string target = pak_host::joinPath("in", "target");
    const Result r = pak({"extract", "game.pak", "-C", target});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    // Not even the target folder is made, so the names have to be checked before anything is
    // created. The harmless ok.txt is not written either.
    EXPECT_FALSE(exists("in"));
    EXPECT_FALSE(exists("evil.txt"));

    // The entries that are safe can still be asked for by name.
    const Result chosen = pak({"extract", "game.pak", "-C", target, "ok.txt"});
    EXPECT_EQ(chosen.code, 0) << chosen.err;
    EXPECT_EQ(namesIn("in"), std::vector<std::string>{"target"});
    EXPECT_EQ(namesIn(target), std::vector<std::string>{"ok.txt"});
  }
}

TEST(PakCommands, ExtractOfANameThatIsNotThereWritesNothing) {
  testing_support::ScopedTempDir dir;
  put("game.pak", pak_writer::build({{"a.txt", "a", {}}}));
  // a.txt exists in the archive, but the missing b.txt must stop the run before the first write.
  const Result r = pak({"extract", "game.pak", "-C", "out", "a.txt", "b.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("b.txt: no such entry"), std::string::npos) << r.err;
  EXPECT_FALSE(exists("out"));
}

#ifndef _WIN32
TEST(PakCommands, ExtractDoesNotFollowLinksOutOfItsDirectory) {
  testing_support::ScopedTempDir dir;
  put("outside/secret.txt", "keep");
  // Makes the target folder, which has to exist before links can be placed in it.
  put("target/placeholder", "");
  // A relative link is resolved from the folder that holds it, so "../outside" in target means the
  // folder beside target.
  ASSERT_EQ(symlink("../outside", "target/sub"), 0);
  ASSERT_EQ(symlink("../outside/secret.txt", "target/link.txt"), 0);
  put("game.pak", pak_writer::build({{"sub\\secret.txt", "overwritten", {}}}));
  const Result throughDirectory = pak({"extract", "game.pak", "-C", "target"});
  EXPECT_EQ(throughDirectory.code, 1);
  EXPECT_NE(throughDirectory.err.find("links are not followed"), std::string::npos) << throughDirectory.err;
  EXPECT_EQ(contentsOf("outside/secret.txt"), "keep");

  // A link in the file's place is replaced, not written through.
  put("game.pak", pak_writer::build({{"link.txt", "new", {}}}));
  const Result overLink = pak({"extract", "game.pak", "-C", "target"});
  EXPECT_EQ(overLink.code, 0) << overLink.err;
  EXPECT_EQ(contentsOf("outside/secret.txt"), "keep");
  EXPECT_EQ(contentsOf("target/link.txt"), "new");
  EXPECT_EQ(pak_host::nodeKind("target/link.txt"), pak_host::NodeKind::File);
  // Reading through a remaining link would also give "new", so the file's own kind is checked:
  // lstat describes the link itself and not what it points to.
  struct stat st;
  ASSERT_EQ(lstat("target/link.txt", &st), 0);
  EXPECT_FALSE(S_ISLNK(st.st_mode));
}
#endif

}  // namespace
