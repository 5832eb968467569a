// The version-block reader against Windows' own (GetFileVersionInfoW and
// VerQueryValueW, under Wine in the tests) on the real programs of the
// build: the launcher, with its version block, and the sample engine,
// without one.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pak/host/host.h"
#include "tools/pak/ops/pe_version_info.h"

namespace {

std::string utf8Of(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
  return out;
}

// The system's answer: the value in the first string table, or false.
bool systemValue(const std::string& path, const std::string& key, std::string& value) {
  const std::wstring file(path.begin(), path.end());
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  if (size == 0) return false;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return false;
  struct Translation {
    WORD language;
    WORD codePage;
  }* translations = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) ||
      length < sizeof(Translation)) {
    return false;
  }
  wchar_t query[128];
  swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%hs", translations[0].language, translations[0].codePage,
           key.c_str());
  wchar_t* text = nullptr;
  if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&text), &length) || text == nullptr) return false;
  value = utf8Of(text);
  return true;
}

// A program of this build by its host path: under Wine the host's root is
// drive Z:.
std::string hostPath(const char* path) {
  std::string out = "Z:";
  for (const char* p = path; *p != '\0'; ++p) out += *p == '/' ? '\\' : *p;
  return out;
}

TEST(PeVersionOracle, AgreesWithWindowsOnTheBuildsPrograms) {
  for (const std::string& path : {hostPath(OC_LAUNCHER_PATH), hostPath(OC_ENGINE_PATH)}) {
    std::string image, error;
    ASSERT_TRUE(pak_host::readFile(path, image, error)) << error;
    for (const char* key : {"ProductIdentifier", "FileDescription", "ProductVersion", "OriginalFilename", "Missing"}) {
      SCOPED_TRACE(path + " " + key);
      std::string ours, theirs;
      pak_tool::Message why;
      const bool weRead = pak_tool::readVersionString(image, key, ours, why);
      const bool theyRead = systemValue(path, key, theirs);
      EXPECT_EQ(weRead, theyRead) << why.key;
      if (weRead && theyRead) {
        EXPECT_EQ(ours, theirs);
      }
    }
  }
}

}  // namespace
