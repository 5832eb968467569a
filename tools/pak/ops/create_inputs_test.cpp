// pak create's collection of inputs (-T, --null, --exclude, --follow, -v)
// and how it replaces OUT.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "tests/support/temp_dir.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/ops/create_inputs.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using pak_test::contains;
using pak_test::pak;

// The entry names of an archive, as list --json gives them.
std::vector<std::string> entriesOf(const std::string& archive) {
  const pak_test::Run r = pak({"list", archive, "--json"});
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<std::string> names;
  const nlohmann::json json = nlohmann::json::parse(r.out);
  for (const auto& e : json["entries"]) names.push_back(e["name"]);
  return names;
}

std::string path(const std::string& a, const std::string& b) { return pak_host::joinPath(a, b); }

void putTree() {
  testing_support::writeFile(path("src", "a.txt"), "a");
  testing_support::writeFile(path("src", "b.bak"), "b");
  testing_support::writeFile(path(path("src", "tmp"), "t.txt"), "t");
  testing_support::writeFile(path(path("src", "data"), "d.txt"), "d");
  pak_tool::Message error;
  ASSERT_TRUE(pak_host::makeDirectories(path("src", "empty"), error)) << pak_tool::render(pak_tool::Language::English, error);
}

TEST(CreateInputs, ExcludeAndVerboseNotes) {
  testing_support::ScopedTempDir dir;
  putTree();
  const pak_test::Run r = pak({"create", "-v", "game.pak", "-C", "src", ".", "--exclude", "*.bak", "--exclude", "TMP"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(entriesOf("game.pak"), (std::vector<std::string>{"a.txt", "data\\d.txt"}));
  EXPECT_TRUE(contains(r.out, "a.txt\ndata\\d.txt\n")) << r.out;
  EXPECT_TRUE(contains(r.err, "b.bak: excluded")) << r.err;
  EXPECT_TRUE(contains(r.err, "tmp: excluded")) << r.err;
  EXPECT_TRUE(contains(r.err, "empty: an empty directory, which an archive cannot hold")) << r.err;
  // Without -v the same run says nothing but its summary.
  const pak_test::Run plain = pak({"create", "game.pak", "-C", "src", ".", "--exclude", "*.bak"});
  EXPECT_EQ(plain.err, "");
  EXPECT_TRUE(contains(plain.out, "game.pak: 3 entries")) << plain.out;
}

TEST(CreateInputs, NamesFromAListFileOrStandardInput) {
  testing_support::ScopedTempDir dir;
  putTree();
  testing_support::writeFile("list.txt", "a.txt\r\n\ndata\n");
  pak_test::Run r = pak({"create", "one.pak", "-C", "src", "-T", "list.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(entriesOf("one.pak"), (std::vector<std::string>{"a.txt", "data\\d.txt"}));

  std::istringstream in(std::string("tmp\0b.bak\0", 10));
  r = pak({"create", "two.pak", "-C", "src", "a.txt", "-T", "-", "--null"}, &in);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(entriesOf("two.pak"), (std::vector<std::string>{"a.txt", "b.bak", "tmp\\t.txt"}));

  r = pak({"create", "three.pak", "-C", "src", "-T", "missing.txt"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(contains(r.err, "pak: -T missing.txt")) << r.err;
  EXPECT_EQ(pak({"create", "three.pak", "-C", "src", "a.txt", "--null"}).code, 2);
  EXPECT_EQ(pak({"create", "three.pak", "-C", "src"}).code, 2);
}

// The order of the index, and the names it cannot hold twice: sorted
// without regard to the case the lookup folds (then by bytes), names that
// differ in case alone refused, each pair named.
TEST(CreateInputs, OrderAndNamesTheLookupCannotTellApart) {
  struct Recorder : pak_tool::OperationEvents {
    void report(pak_tool::Severity, const pak_tool::Message& message) override {
      said.push_back(message.key + " " + message.args.at(0) + " " + message.args.at(1));
    }
    std::vector<std::string> said;
  };
  Recorder events;
  pak_tool::Collector collector(events, pak_tool::CollectSettings());
  std::vector<pak_tool::Input> inputs;
  for (const auto& given : std::vector<std::pair<std::string, std::string>>{
           {"x/b", "b.txt"}, {"x/Z", "Z.txt"}, {"x/a", "a.txt"}, {"y/b", "b.txt"}, {"x/a", "a.txt"},
           {"x/B", "B.TXT"}, {"x/ab", "a.txt.bak"}, {"x/A", "A.txt"}, {"x/c", "c\\d.txt"}, {"x/C", "C.txt"}}) {
    pak_tool::Input input;
    input.source = given.first;
    input.name = given.second;
    inputs.push_back(input);
  }
  EXPECT_FALSE(pak_tool::orderInputs(inputs, collector));
  std::vector<std::string> order;
  for (const pak_tool::Input& input : inputs) order.push_back(input.source + "=" + input.name);
  EXPECT_EQ(order, (std::vector<std::string>{"x/A=A.txt", "x/ab=a.txt.bak", "x/B=B.TXT", "x/C=C.txt",
                                             "x/c=c\\d.txt", "x/Z=Z.txt"}));
  // Each is told against the input kept before it (x/a, named twice, twice).
  EXPECT_EQ(events.said, (std::vector<std::string>{"create.differ_in_case x/A x/a", "create.differ_in_case x/A x/a",
                                                   "create.differ_in_case x/B x/b",
                                                   "create.differ_in_case x/B y/b"}));

  // One file named twice is kept once; another file under its name is
  // refused.
  events.said.clear();
  inputs.clear();
  for (const char* source : {"y/b", "x/b", "y/b"}) {
    pak_tool::Input input;
    input.source = source;
    input.name = "b.txt";
    inputs.push_back(input);
  }
  EXPECT_FALSE(pak_tool::orderInputs(inputs, collector));
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].source, "y/b");
  EXPECT_EQ(events.said, (std::vector<std::string>{"create.same_name y/b x/b"}));
}

// The folders of a tree are listed ahead on other threads; what the walk
// says and packs, and in which order, is what it says on one thread: notes,
// warnings and refusals among many folders, and the archive's bytes.
TEST(CreateInputs, ListingAheadChangesNothingThatIsSaid) {
  testing_support::ScopedTempDir dir;
  for (int f = 0; f < 40; ++f) {
    const std::string folder = path("src", "f" + std::to_string(f % 7) + "_" + std::to_string(f));
    for (int i = 0; i < 5; ++i) testing_support::writeFile(path(folder, "n" + std::to_string(i) + ".txt"), "x");
    pak_tool::Message error;
    if (f % 9 == 0) {
      ASSERT_TRUE(pak_host::makeDirectories(path(folder, "empty"), error)) << pak_tool::render(pak_tool::Language::English, error);
    }
    if (f % 11 == 0) testing_support::writeFile(path(path(folder, "skip"), "s.txt"), "s");
  }
  const std::vector<std::string> args = {"create", "-v", "game.pak", "-C", "src", ".", "--exclude", "skip"};
  std::vector<std::string> one = args;
  one.insert(one.end(), {"-j", "1"});
  const pak_test::Run serial = pak(one);
  ASSERT_EQ(serial.code, 0) << serial.err;
  const std::string bytes = testing_support::readFile("game.pak");
  std::vector<std::string> many = args;
  many.insert(many.end(), {"-j", "8"});
  const pak_test::Run ahead = pak(many);
  EXPECT_EQ(ahead.code, 0);
  EXPECT_EQ(ahead.out, serial.out);
  EXPECT_EQ(ahead.err, serial.err);
  EXPECT_EQ(testing_support::readFile("game.pak"), bytes);
  // A name that cannot be stored (Hangul has no code page 932 form), deep
  // in the tree: refused the same way.
  testing_support::writeFile(path(path("src", "f3_10"), "\xea\xb9\x80.txt"), "b");
  const pak_test::Run badSerial = pak(one);
  const pak_test::Run badAhead = pak(many);
  EXPECT_NE(badSerial.code, 0);
  EXPECT_EQ(badAhead.code, badSerial.code);
  EXPECT_EQ(badAhead.err, badSerial.err);
}

// OUT found among the inputs: an old archive is left out and replaced, any
// other file is refused whole and kept as it was.
TEST(CreateInputs, OutAmongTheInputs) {
  testing_support::ScopedTempDir dir;
  putTree();
  const std::string input = path("src", "a.txt");
  for (const std::vector<std::string>& paths : {std::vector<std::string>{"."}, {"b.bak", "a.txt"}}) {
    std::vector<std::string> args = {"create", input, "-C", "src"};
    args.insert(args.end(), paths.begin(), paths.end());
    const pak_test::Run r = pak(args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(contains(r.err, "pak: " + input +
                                    ": is one of the files to pack and no archive; writing OUT would replace it "
                                    "(name another OUT)\n"))
        << r.err;
    EXPECT_EQ(testing_support::readFile(input), "a");
  }

  ASSERT_EQ(pak({"create", path("src", "old.pak"), "-C", "src", "a.txt"}).code, 0);
  const pak_test::Run again = pak({"create", "-v", path("src", "old.pak"), "-C", "src", "."});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_TRUE(contains(again.err, "old.pak: the archive being written, left out")) << again.err;
  EXPECT_EQ(entriesOf(path("src", "old.pak")),
            (std::vector<std::string>{"a.txt", "b.bak", "data\\d.txt", "tmp\\t.txt"}));
}

#ifndef _WIN32
TEST(CreateInputs, LinksToDirectoriesAndToNothing) {
  testing_support::ScopedTempDir dir;
  putTree();
  ASSERT_EQ(symlink("data", "src/linked"), 0);
  ASSERT_EQ(symlink("..", "src/data/up"), 0);        // a loop with --follow
  ASSERT_EQ(symlink("nowhere", "src/dangling"), 0);

  pak_test::Run r = pak({"create", "-v", "plain.pak", "-C", "src", "."});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "src/linked: a link to a directory, not followed")) << r.err;
  EXPECT_TRUE(contains(r.err, "pak: warning: src/dangling: a symbolic link to nothing, left out")) << r.err;
  EXPECT_EQ(entriesOf("plain.pak"), (std::vector<std::string>{"a.txt", "b.bak", "data\\d.txt", "tmp\\t.txt"}));

  r = pak({"create", "followed.pak", "-C", "src", ".", "--follow"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(entriesOf("followed.pak"),
            (std::vector<std::string>{"a.txt", "b.bak", "data\\d.txt", "linked\\d.txt", "tmp\\t.txt"}));

  r = pak({"create", "named.pak", "-C", "src", "dangling"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(contains(r.err, "src/dangling: a symbolic link to nothing")) << r.err;
}

// A replaced archive keeps its mode; a link as OUT is written through.
TEST(CreateInputs, OutKeepsItsModeAndItsLink) {
  testing_support::ScopedTempDir dir;
  putTree();
  testing_support::writeFile("game.pak", "old");
  ASSERT_EQ(chmod("game.pak", 0444), 0);
  ASSERT_EQ(pak({"create", "game.pak", "-C", "src", "a.txt"}).code, 0);
  struct stat st;
  ASSERT_EQ(stat("game.pak", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);

  testing_support::writeFile(path("real", "game.pak"), "old");
  ASSERT_EQ(chmod("real/game.pak", 0640), 0);
  ASSERT_EQ(symlink("real/game.pak", "link.pak"), 0);
  const pak_test::Run r = pak({"create", "link.pak", "-C", "src", "a.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(lstat("link.pak", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(entriesOf("real/game.pak"), (std::vector<std::string>{"a.txt"}));
  ASSERT_EQ(stat("real/game.pak", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(pak_test::filesBelow("real"), (std::vector<std::string>{"game.pak"}));

  ASSERT_EQ(symlink("nowhere.pak", "dangling.pak"), 0);
  const pak_test::Run dangling = pak({"create", "dangling.pak", "-C", "src", "a.txt"});
  EXPECT_EQ(dangling.code, 1);
  EXPECT_TRUE(contains(dangling.err, "dangling.pak: a symbolic link to nothing")) << dangling.err;
}
#endif

#ifdef _WIN32
// Windows' form of keeping the mode: a read-only archive is replaced and
// stays read-only.
TEST(CreateInputs, AReadOnlyOutIsReplacedAndStaysReadOnly) {
  testing_support::ScopedTempDir dir;
  putTree();
  testing_support::writeFile("game.pak", "old");
  ASSERT_TRUE(SetFileAttributesA("game.pak", FILE_ATTRIBUTE_READONLY));
  const pak_test::Run r = pak({"create", "game.pak", "-C", "src", "a.txt"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(GetFileAttributesA("game.pak") & FILE_ATTRIBUTE_READONLY, 0u);
  SetFileAttributesA("game.pak", FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(entriesOf("game.pak"), (std::vector<std::string>{"a.txt"}));
}

// An OUT that another program holds open (the game, or a second create of
// the same OUT at the same moment) cannot be replaced: said as such, the
// old archive kept, no temporary file left.
TEST(CreateInputs, AnOutHeldByAnotherProgramIsSaidToBe) {
  testing_support::ScopedTempDir dir;
  putTree();
  testing_support::writeFile("game.pak", "old");
  HANDLE held = CreateFileW(L"game.pak", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const pak_test::Run r = pak({"create", "game.pak", "-C", "src", "a.txt"});
  CloseHandle(held);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "pak: game.pak: another program has it open or is writing it at the same time; try again once it is "
            "done; nothing written\n");
  EXPECT_EQ(testing_support::readFile("game.pak"), "old");
  EXPECT_EQ(pak_test::filesBelow("."), (std::vector<std::string>{"game.pak", "src/a.txt", "src/b.bak",
                                                                  "src/data/d.txt", "src/tmp/t.txt"}));
}
#endif

}  // namespace
