// The export reader against Windows' own loader (under Wine in the tests)
// on the real DLLs of the build: every name read from the sample engine's
// and ocdata.dll's export tables is one GetProcAddress finds, and the
// engine's entry is among them. The DLLs are mapped as data only, so no
// code of theirs runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exebase/run_engine.h"
#include "tools/pak/host/host.h"
#include "tools/pak/ops/pe_exports.h"
#include "tools/pak/ops/pe_image.h"

namespace {

std::string hostPath(const char* path) {
  std::string out = "Z:";
  for (const char* p = path; *p != '\0'; ++p) out += *p == '/' ? '\\' : *p;
  return out;
}

TEST(PeExportsOracle, AgreesWithTheLoaderOnTheBuildsDlls) {
  for (const std::string& path : {hostPath(OC_ENGINE_PATH), hostPath(OC_OCDATA_PATH)}) {
    SCOPED_TRACE(path);
    std::string image, error;
    ASSERT_TRUE(pak_host::readFile(path, image, error)) << error;
    pak_tool::PeImage pe;
    pak_tool::PeProblem problem;
    ASSERT_TRUE(pe.read(image, problem));
    EXPECT_TRUE(pe.isDll());
    std::vector<std::string> names;
    ASSERT_EQ(pak_tool::readExportNames(pe, names), pak_tool::ExportsProblem::None);
    ASSERT_FALSE(names.empty());
    // Its own DLLs, resolved without running any code of the DLL.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr) << GetLastError();
    for (const std::string& name : names) {
      EXPECT_NE(GetProcAddress(module, name.c_str()), nullptr) << name;
    }
    FreeLibrary(module);
  }
  std::string image, error;
  ASSERT_TRUE(pak_host::readFile(hostPath(OC_ENGINE_PATH), image, error));
  pak_tool::PeImage pe;
  pak_tool::PeProblem problem;
  ASSERT_TRUE(pe.read(image, problem));
  std::vector<std::string> names;
  pak_tool::readExportNames(pe, names);
  EXPECT_NE(std::find(names.begin(), names.end(), kEngineEntryName), names.end());
}

}  // namespace
