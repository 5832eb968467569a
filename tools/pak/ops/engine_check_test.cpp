// pak check's engine question on small DLL images: the entry under the
// launcher's name, under the names compilers give it, missing, in a DLL of
// the other machine type, in files that are no DLL; and the export reader
// on every cut and random damage of an image.
#include "tools/pak/ops/engine_check.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>

#include "tests/support/temp_dir.h"
#include "tools/pak/cli/folder_test_support.h"
#include "tools/pak/cli/pak_test_support.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/pe_exports.h"
#include "tools/pak/ops/pe_test_image.h"

namespace {

using folder_test::archive;
using folder_test::pak;
using folder_test::put;
using pak_test::contains;

// The name the launcher asks for, used both to build sound DLLs and to find it in messages. The
// match is exact: one case exports the same name with RUN in capitals and still expects a problem.
const char kEntry[] = "?run@@YGHPAUHINSTANCE__@@HPBD@Z";

// A launcher image; `pe32Plus` decides which machine type the DLL beside it must have: false the
// 32-bit one, true the 64-bit one. OCSAMPLE also stands in the cases' product.ini and
// --product-id, so change them together.
std::string launcher(bool pe32Plus) {
  pe_test::ImageLayout layout;
  layout.pe32Plus = pe32Plus;
  layout.block = pe_test::versionBlock({{"ProductIdentifier", "OCSAMPLE"}});
  return pe_test::image(layout);
}

// A system.dll image. The defaults give a 32-bit DLL with an export table, so a case names only
// what differs: machine 0x8664 for a 64-bit DLL, `dll` false for a program, `table` false for an
// image with no export table.
std::string engine(std::vector<std::string> exports, uint16_t machine = 0x14C, bool dll = true,
                   bool table = true) {
  pe_test::DllLayout layout;
  layout.machine = machine;
  layout.dll = dll;
  layout.exportTable = table;
  layout.exports = std::move(exports);
  return pe_test::dll(layout);
}

struct EngineCase {
  const char* what;
  std::string launcher;           // GAMEDIR/launcher.exe; empty: none
  std::string engine;             // GAMEDIR/system.dll; empty: none
  std::vector<std::string> args;  // after "check game --json"
  const char* problem;            // a part of the one engine problem; null: none
};

TEST(EngineCheck, SaysWhenTheLauncherWouldNotFindItsEntry) {
  const std::string i386 = launcher(false);
  const std::string amd64 = launcher(true);
  const std::string sound = engine({"DllMain", kEntry});
  // The last case cuts 36 bytes off the end of this image, more than the 32 that the entry's name
  // takes with its terminating null.
  const std::string cut = engine({"a", "b", kEntry});
  const char* const silent = "the launcher would end at once without a word";
  // Each faulty DLL must give one problem, and the rows fix which. Exports such as _run@12 and
  // RunGame are named in the message, while engine_start alone gives "exports no". A 64-bit DLL
  // that does export the entry is still at fault beside a 32-bit launcher, and --product-id
  // changes nothing when the folder has a launcher: the 64-bit pair stays without a problem.
  const std::vector<EngineCase> cases = {
      {"the entry under the launcher's name", i386, sound, {}, nullptr},
      {"no system.dll: nothing to say", i386, "", {}, nullptr},
      {"mingw-w64's C++ name",
       i386, engine({"_Z3runP11HINSTANCE__iPKc@12"}), {},
       "system.dll exports _Z3runP11HINSTANCE__iPKc@12 but not ?run@@YGHPAUHINSTANCE__@@HPBD@Z: the launcher would "
       "end at once without a word"},
      {"a C name with its stdcall decoration, and another", i386, engine({"_run@12", "RunGame"}), {},
       "system.dll exports _run@12, RunGame but not ?run@@YGHPAUHINSTANCE__@@HPBD@Z"},
      {"the entry's name in another letter case", i386, engine({"?RUN@@YGHPAUHINSTANCE__@@HPBD@Z"}), {},
       "exports ?RUN@@YGHPAUHINSTANCE__@@HPBD@Z but not"},
      {"other exports only", i386, engine({"engine_start"}), {},
       "system.dll exports no ?run@@YGHPAUHINSTANCE__@@HPBD@Z: the launcher would end at once without a word"},
      {"no export table", i386, engine({}, 0x14C, true, false), {}, "system.dll exports no ?run@@"},
      {"a 64-bit DLL beside the 32-bit launcher", i386, engine({kEntry}, 0x8664), {},
       "system.dll is a 64-bit (x86-64) DLL, but the launcher is a 32-bit (i386) program"},
      {"a 64-bit DLL beside a 64-bit launcher", amd64, engine({kEntry}, 0x8664), {}, nullptr},
      {"a 32-bit DLL beside a 64-bit launcher", amd64, sound, {}, "is a 32-bit (i386) DLL, but the launcher is a 64-bit"},
      {"no launcher known: what ships is 32-bit", "", engine({kEntry}, 0x8664), {"--product-id", "OCSAMPLE"},
       "is a 64-bit (x86-64) DLL, but the launcher is a 32-bit (i386) program"},
      {"--product-id with the folder's launcher", amd64, engine({kEntry}, 0x8664), {"--product-id", "OCSAMPLE"},
       nullptr},
      {"another machine type", i386, engine({kEntry}, 0xAA64), {}, "is a machine type 0xAA64 DLL"},
      {"a program, not a DLL", i386, engine({kEntry}, 0x14C, false), {}, "system.dll is not a Windows DLL"},
      {"not a Windows file at all", i386, "MZ, and then nothing", {}, "system.dll is not a Windows DLL"},
      {"names cut off", i386, cut.substr(0, cut.size() - 36), {}, "system.dll: its export table is damaged"},
  };
  for (const EngineCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ScopedTempDir dir;
    put(pak_host::joinPath("game", "data.pak"), archive({{"script\\product.ini", "[製品情報]\r\nname=OCSAMPLE\r\n", {}}}));
    if (!c.launcher.empty()) put(pak_host::joinPath("game", "launcher.exe"), c.launcher);
    if (!c.engine.empty()) put(pak_host::joinPath("game", "system.dll"), c.engine);
    std::vector<std::string> args = {"check", "game", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const folder_test::Result r = pak(args);
    // Output that is not JSON makes parse() throw, which fails the test here.
    const nlohmann::json report = nlohmann::json::parse(r.out);
    std::vector<std::string> problems;
    for (const auto& p : report["problems"]) problems.push_back(p.get<std::string>());
    if (c.problem == nullptr) {
      EXPECT_EQ(r.code, 0) << r.out;
      EXPECT_TRUE(problems.empty()) << r.out;
      continue;
    }
    EXPECT_EQ(r.code, 1) << r.out;
    // An ASSERT, since problems[0] is read next; it ends the whole test, so the cases after a
    // failing one do not run.
    ASSERT_EQ(problems.size(), 1u) << r.out;
    EXPECT_TRUE(contains(problems[0], c.problem)) << problems[0];
    // Expected texts with "exports" belong to DLLs of the right type that lack the entry, and
    // their message must also tell what the launcher would do. "its export table is damaged" has
    // no "exports" in it, so that case is not held to this.
    if (contains(c.problem, "exports")) {
      EXPECT_TRUE(contains(problems[0], silent)) << problems[0];
    }
  }
}

// Takes the text output instead of JSON. The folder has no data.pak, so the test looks for the
// engine's sentence and does not count problems. The Japanese parts go through forTerminal() to
// match what was printed, while the export names are compared as they are.
TEST(EngineCheck, SpeaksTheUsersLanguage) {
  testing_support::ScopedTempDir dir;
  put(pak_host::joinPath("game", "launcher.exe"), launcher(false));
  put(pak_host::joinPath("game", "system.dll"), engine({"_Z3runP11HINSTANCE__iPKc@12"}));
  const folder_test::Result r = pak({"--lang", "ja", "check", "game", "--product-id", "OCSAMPLE"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(contains(r.out, "system.dll " + pak_host::forTerminal("がエクスポートしているのは ") +
                                  "_Z3runP11HINSTANCE__iPKc@12" + pak_host::forTerminal(" で、") + kEntry))
      << r.out;
}

// Every cut of a DLL and random changes to its bytes: a result, never a
// read outside the image (ASan watches) or an endless walk.
TEST(PeExports, DamagedImagesGiveAResult) {
  const std::string image = engine({"DllMain", kEntry, "ocd_open"});
  {
    // The undamaged image must read in full first, with its names in order; otherwise the loops
    // below could pass on an image that is refused at its header.
    pak_tool::PeImage pe;
    pak_tool::PeProblem problem;
    ASSERT_TRUE(pe.read(image, problem));
    std::vector<std::string> names;
    ASSERT_EQ(pak_tool::readExportNames(pe, names), pak_tool::ExportsProblem::None);
    EXPECT_EQ(names, (std::vector<std::string>{"DllMain", kEntry, "ocd_open"}));
  }
  // Results are ignored, as a damaged image may be refused or may still read well; what counts is
  // that both calls return.
  const auto tryImage = [](const std::string& bytes) {
    pak_tool::PeImage pe;
    pak_tool::PeProblem problem;
    std::vector<std::string> names;
    if (pe.read(bytes, problem)) pak_tool::readExportNames(pe, names);
  };
  // From the empty file up to one byte short of the whole image, which was read above.
  for (size_t size = 0; size < image.size(); ++size) tryImage(image.substr(0, size));
  // A fixed seed, so that a failing round comes back on the next run. Each round starts from the
  // undamaged image and changes at most four bytes, fewer when a position is drawn twice or a byte
  // gets its old value.
  std::mt19937 random(26);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = image;
    for (int change = 0; change < 4; ++change) {
      bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
    }
    tryImage(bytes);
  }
}

}  // namespace
