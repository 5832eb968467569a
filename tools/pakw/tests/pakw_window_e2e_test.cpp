// pakw.exe started as a person starts it (an archive or a folder on its
// command line, as Explorer passes one dropped on its icon) and driven
// through its window from this process: what its list view, menus, status
// bar and dialogs show is read back as a person sees it (wide calls, the
// list view's text read in pakw's own memory).
//
// The program itself and the language it speaks.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/pakw/tests/pakw_driver.h"
#include "tools/pakw/tests/pakw_e2e_support.h"

namespace pakw_e2e {
namespace {

// The expectations follow Windows' language; under Wine that is the
// locale's (LC_ALL), so that the run under en_US checks the English texts
// and the one under ja_JP the Japanese ones.
TEST(PakwLocale, WindowsSpeaksTheLocalesLanguage) {
  char locale[64];
  const DWORD length = GetEnvironmentVariableA("LC_ALL", locale, sizeof locale);
  if (length == 0 || length >= sizeof locale) GTEST_SKIP() << "no LC_ALL";
  const std::string name(locale, length);
  if (name.compare(0, 3, "ja_") == 0) {
    EXPECT_TRUE(windowsIsJapanese());
  } else if (name.compare(0, 3, "en_") == 0) {
    EXPECT_FALSE(windowsIsJapanese());
  }
}

// A window program (no console opens with it) whose manifest asks for the
// common controls 6 (visual styles) and per-monitor DPI awareness.
TEST(PakwImage, WindowProgramWithItsManifest) {
  const std::string image = readFile(pakwProgram());
  ASSERT_GT(image.size(), 0x400u);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
  ASSERT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image.data() + dos->e_lfanew);
  EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

  HMODULE module =
      LoadLibraryExW(pakwProgram().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, found))),
                             SizeofResource(module, found));
  FreeLibrary(module);
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
}


// ---- Language --------------------------------------------------------------------

TEST_F(PakwTest, SpeaksTheLanguageChosen) {
  struct Case {
    std::wstring arguments;
    std::wstring pakLang;  // empty: not set
    const Texts* texts;    // null: Windows' own language
  };
  const Case cases[] = {
      {L"", L"", nullptr},
      {L"--lang en", L"", &kEnglish},
      {L"--lang ja", L"", &kJapanese},
      {L"--lang=ja", L"", &kJapanese},
      {L"", L"ja", &kJapanese},
      {L"", L"en", &kEnglish},
      {L"--lang en", L"ja", &kEnglish},
      {L"--lang ja", L"en", &kJapanese},
      // A value that names no language is passed over.
      {L"--lang fr", L"ja", &kJapanese},
      {L"", L"xx", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(pakw_test::utf8(c.arguments + L" PAK_LANG=" + c.pakLang));
    const Texts& texts = c.texts != nullptr ? *c.texts : expected();
    PakwProcess process(pakwProgram(), c.arguments, work_, {{L"PAK_LANG", c.pakLang}});
    ASSERT_TRUE(findWindow(process));
    EXPECT_EQ(pakw_test::windowText(window_), texts.title);
    EXPECT_EQ(pakw_test::columnTitles(list_), texts.columns);
    EXPECT_EQ(pakw_test::shownMenuText(window_, 0), texts.fileMenu);
    EXPECT_EQ(pakw_test::shownMenuText(window_, 1), texts.archiveMenu);
    EXPECT_EQ(pakw_test::shownMenuText(window_, 0, 0), texts.openItem);
    EXPECT_EQ(pakw_test::menuText(pakwProgram(), texts.language, 0), texts.fileMenu);
    EXPECT_EQ(pakw_test::menuText(pakwProgram(), texts.language, 1), texts.archiveMenu);
    EXPECT_EQ(pakw_test::menuText(pakwProgram(), texts.language, 0, 0), texts.openItem);
    closeAndWait(process);
  }
}

}  // namespace
}  // namespace pakw_e2e
