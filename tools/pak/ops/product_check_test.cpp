// pak check's product question: the identifier from the launcher's version
// block or the command line, the product file the folder serves, and the
// launcher's own decision.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/pe_test_image.h"

namespace {

using folder_test::archive;
using folder_test::pak;
using folder_test::put;
using folder_test::putNamed;
using pak_test::contains;

// The same spelling that judgeProduct asks the folder to serve. It is the entry name inside
// data.pak as well as the name of the loose file, so a change here would turn the rows below into
// "none found".
const char kProduct[] = "script\\product.ini";

// An empty id leaves the ProductIdentifier value out altogether rather than writing an empty one.
// The two take different ways through fromLauncher: a missing value ends in a note or in
// product.no_identifier, an empty one in product.identifier_unprintable.
std::string launcherFor(const std::string& id) {
  pe_test::ImageLayout layout;
  pe_test::Strings strings = {{"FileDescription", "Game launcher"}};
  if (!id.empty()) strings.push_back({"ProductIdentifier", id});
  layout.block = pe_test::versionBlock(strings);
  return pe_test::image(layout);
}

// Takes the whole line, key included, so that a row can vary the key, its letter case or trailing
// spaces as well as the value.
std::string productIni(const std::string& nameLine) { return "[製品情報]\r\n" + nameLine + "\r\n"; }

struct ProductCase {
  const char* what;
  // Being empty means the file is not written at all, here and in the next two fields; a row
  // cannot ask for a file of zero bytes.
  std::string launcher;           // bytes of GAMEDIR/launcher.exe; empty: none
  std::string product;            // bytes of the product file in data.pak; empty: none
  std::string looseProduct;       // a loose product file; empty: none
  std::vector<std::string> args;  // after "check game --json"
  int exitCode;
  // Null unless the gate was asked. That includes the row with no product file, where the
  // identifier was known but there was no text to decide on.
  nlohmann::json verdict;       // the report's "product"
  std::vector<std::string> in;  // parts of the problems or of stderr
};

// Each row runs the whole command. Together they pin the order of the sources: --product-id, then
// --launcher, then the folder's own launcher.exe, and no question when there is none of them.
TEST(ProductCheck, DecidesAsTheLauncherWould) {
  const std::string ours = launcherFor("OCSAMPLE");
  const nlohmann::json passes = {{"expected", "OCSAMPLE"}, {"found", "OCSAMPLE"}, {"passes", true}};
  // Some rows make sense only in pairs. The same launcher without an identifier gives a note and
  // exit code 0 when it is the folder's launcher.exe, but a problem and 1 when --launcher names
  // it. In the --launcher ours.exe row the folder's launcher.exe expects OTHER, so a pass shows
  // that it was not asked. "OCSAMPLE " fails because the gate does not trim the value: nine
  // characters against eight.
  const std::vector<ProductCase> cases = {
      {"the folder's launcher.exe, the product file in an archive", ours, productIni("name=OCSAMPLE"), "", {}, 0,
       passes, {}},
      {"another letter case", ours, productIni("NAME=ocsample"), "", {}, 0,
       {{"expected", "OCSAMPLE"}, {"found", "ocsample"}, {"passes", true}}, {}},
      {"another product", ours, productIni("name=OTHERGAME"), "", {}, 1,
       {{"expected", "OCSAMPLE"}, {"found", "OTHERGAME"}, {"passes", false}},
       {"names \"OTHERGAME\", but launcher.exe expects \"OCSAMPLE\"", "data.pak entry 0"}},
      {"a trailing space", ours, productIni("name=OCSAMPLE "), "", {}, 1,
       {{"expected", "OCSAMPLE"}, {"found", "OCSAMPLE "}, {"passes", false}}, {}},
      {"no name value", ours, productIni("title=OCSAMPLE"), "", {}, 1,
       {{"expected", "OCSAMPLE"}, {"found", nullptr}, {"passes", false}}, {"names no product"}},
      {"a loose product file comes first", ours, productIni("name=OTHERGAME"), productIni("name=OCSAMPLE"), {}, 0,
       passes, {}},
      {"no product file at all", ours, "", "", {}, 1, nullptr,
       {"is neither a loose file nor an archive entry the launcher opens (none found)"}},
      {"--product-id instead of the launcher's", ours, productIni("name=OCSAMPLE"), "", {"--product-id", "MYGAME"},
       1, {{"expected", "MYGAME"}, {"found", "OCSAMPLE"}, {"passes", false}}, {"--product-id expects \"MYGAME\""}},
      {"--launcher names another program", launcherFor("OTHER"), productIni("name=OCSAMPLE"), "",
       {"--launcher", "ours.exe"}, 0, passes, {}},
      {"a launcher.exe without an identifier is passed over", launcherFor(""), productIni("name=X"), "", {}, 0,
       nullptr, {"pak: note: launcher.exe: its version block holds no ProductIdentifier value"}},
      {"--launcher without an identifier", ours, productIni("name=OCSAMPLE"), "", {"--launcher", "old.exe"}, 1,
       nullptr, {"old.exe: its version block holds no ProductIdentifier value (name the identifier with --product-id)"}},
      {"--launcher that is no program", ours, productIni("name=OCSAMPLE"), "", {"--launcher", "text.exe"}, 1,
       nullptr, {"text.exe: not a Windows program (no MZ header)"}},
      {"--launcher that is not there", ours, productIni("name=OCSAMPLE"), "", {"--launcher", "missing.exe"}, 1,
       nullptr, {"missing.exe"}},
      {"a damaged launcher.exe in the folder", ours.substr(0, 0x300), productIni("name=OCSAMPLE"), "", {}, 1,
       nullptr, {"launcher.exe: its resources lie outside the file"}},
      {"no launcher, no option: no question", "", productIni("name=X"), "", {}, 0, nullptr, {}},
  };
  for (const ProductCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each row, so that no launcher or product file of one row is there for the
    // next.
    testing_support::ScopedTempDir dir;
    put(pak_host::joinPath("game", "sound.txt"), "");
    if (!c.launcher.empty()) put(pak_host::joinPath("game", "launcher.exe"), c.launcher);
    // The only entry, hence number 0, which the expected "data.pak entry 0" relies on.
    if (!c.product.empty()) put(pak_host::joinPath("game", "data.pak"), archive({{kProduct, c.product, {}}}));
    if (!c.looseProduct.empty()) putNamed("game", kProduct, c.looseProduct);
    // These three lie beside the game folder, not in it, so resolveLauncher finds them at its
    // first look. No row writes missing.exe in either place, so there both looks fail.
    put("ours.exe", ours);
    put("old.exe", launcherFor(""));
    // Sixteen bytes, fewer than the 64 of a DOS header: the two letters at the start do not make
    // it a program, and the row expects the message about the missing MZ header.
    put("text.exe", "MZ is not enough");

    std::vector<std::string> args = {"check", "game", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const folder_test::Result r = pak(args);
    EXPECT_EQ(r.code, c.exitCode) << r.out << r.err;
    // Parsing throws on anything but JSON, so stdout must hold the report alone even when the exit
    // code is 1.
    const nlohmann::json report = nlohmann::json::parse(r.out);
    // Compares the whole object: a key added to the report's product fails every row that expects
    // a verdict.
    EXPECT_EQ(report["product"], c.verdict);
    // Notes go to stderr and problems into the report, so both are joined and a row need not say
    // which of the two it means.
    std::string said = r.err;
    for (const auto& problem : report["problems"]) said += problem.get<std::string>() + "\n";
    for (const std::string& part : c.in) EXPECT_TRUE(contains(said, part)) << part << "\nin: " << said;
  }
}

TEST(ProductCheck, TextSaysWhatTheLauncherDoes) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("game", "launcher.exe"), launcherFor("OCSAMPLE"));
  put(pak_host::joinPath("game", "data.pak"), archive({{kProduct, productIni("name=OCSAMPLE"), {}}}));
  folder_test::Result r = pak({"check", "game"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "Product: script\\product.ini (data.pak entry 0 \"script\\product.ini\") names "
                              "\"OCSAMPLE\"; launcher.exe expects \"OCSAMPLE\": the launcher goes on\n"))
      << r.out;

  // The folder's launcher.exe still matches the product file, so the failure can come only from
  // the option taking its place.
  r = pak({"check", "game", "--product-id", "mygame"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(contains(r.out, "--product-id expects \"mygame\": the launcher ends at once, silently\n")) << r.out;
  // A mismatch fills both the summary and the problem message of the verdict; only the latter may
  // count.
  EXPECT_TRUE(contains(r.out, "1 problem\n")) << r.out;
}

// --launcher mygame.exe names the renamed launcher in the game folder, as
// the guide has it; a name found nowhere is said in the user's language,
// with the product line.
TEST(ProductCheck, LauncherOptionLooksInTheGameFolderToo) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("game", "mygame.exe"), launcherFor("MYGAME"));
  put(pak_host::joinPath("game", "data.pak"), archive({{kProduct, productIni("name=MYGAME"), {}}}));
  // Nothing named mygame.exe is in the current folder yet, so the path joined to the game folder
  // is taken. The message still shows the name as given, without the folder.
  folder_test::Result r = pak({"check", "game", "--launcher", "mygame.exe"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "Product: script\\product.ini (data.pak entry 0 \"script\\product.ini\") names "
                              "\"MYGAME\"; mygame.exe expects \"MYGAME\": the launcher goes on\n"))
      << r.out;

  // One in the current folder comes first, as for every path given.
  put("mygame.exe", launcherFor("OTHER"));
  // The same command again, with game/mygame.exe untouched. Were the game folder looked at first,
  // this would still pass with MYGAME and exit code 0.
  r = pak({"check", "game", "--launcher", "mygame.exe"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(contains(r.out, "mygame.exe expects \"OTHER\"")) << r.out;

  r = pak({"--lang", "ja", "check", "game", "--launcher", "nothere.exe"});
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  // Put together from pieces because only the Japanese text needs turning into the terminal's
  // encoding; the two names are ASCII.
  const std::string missing = "nothere.exe " + pak_host::forTerminal("は、現在のフォルダーにもゲームフォルダー ") +
                              "game" + pak_host::forTerminal(" にもありません");
  // judgeProduct puts the same message into the summary and the problem, so it must appear twice:
  // here after the product line's heading, and below as an indented problem.
  EXPECT_TRUE(contains(r.out, pak_host::forTerminal("製品: 検査できません: ") + missing + "\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "  " + missing + "\n")) << r.out;
  // resolveLauncher gives up before the file is opened, so the system's own error text must not
  // show through.
  EXPECT_FALSE(contains(r.out + r.err, "No such file")) << r.out << r.err;
}

// The product line names the archive as the rest of the report does.
TEST(ProductCheck, ProductLineShowsTheArchiveNameAsTheReportDoes) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("game", "launcher.exe"), launcherFor("OCSAMPLE"));
  putNamed("game", "data - コピー.pak", archive({{kProduct, productIni("name=OCSAMPLE"), {}}}));
  const folder_test::Result r = pak({"check", "game"});
  const std::string name = pak_host::forTerminal("data - コピー.pak");
  EXPECT_TRUE(contains(r.out, "(" + name + " entry 0 \"script\\product.ini\")")) << r.out;
  EXPECT_TRUE(contains(r.out, "  1. " + name + "  ")) << r.out;
  // The first byte of コ in code page 932 is 0x83; a name printed as escaped stored bytes instead
  // of text would contain this.
  EXPECT_FALSE(contains(r.out, "\\x83")) << r.out;
}

}  // namespace
