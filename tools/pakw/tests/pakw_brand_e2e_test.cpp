// pakw.exe driven through its window from this process, as in the other
// end-to-end tests: File > Make my launcher... on the build's launcher with
// a PNG picture. Make writes the new launcher, which the pak tool's library
// (in this process) and Windows (GetFileVersionInfoW) read back; a refusal
// is shown in pak's own words, the dialog stays and nothing is written.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pak/ops/brand_launcher.h"
#include "tools/pak/ops/pe_image.h"
#include "tools/pak/ops/pe_resources.h"
#include "tools/pak/ops/pe_version_info.h"
#include "tools/pak/ops/png_image.h"
#include "tools/pakw/tests/pakw_driver.h"
#include "tools/pakw/tests/pakw_e2e_support.h"

namespace pakw_e2e {
namespace {

constexpr WORD kMakeMyLauncher = 40020;
constexpr int kLauncherBox = 1050;
constexpr int kOutputBox = 1052;
constexpr int kProductIdBox = 1054;
constexpr int kIconBox = 1055;
constexpr int kIconBrowse = 1056;
constexpr int kNameBox = 1057;
constexpr int kVersionBox = 1059;

std::wstring title() { return windowsIsJapanese() ? L"ランチャーを作る" : L"Make my launcher"; }

void type(HWND dialog, int id, const std::wstring& text) {
  SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// A dialog of the process captioned `caption` other than `besides`.
HWND waitForOther(const PakwProcess& process, const std::wstring& caption, HWND besides) {
  HWND found = nullptr;
  pakw_test::waitUntil(
      [&] {
        for (HWND dialog : pakw_test::dialogsOf(process.id())) {
          if (dialog != besides && pakw_test::windowText(dialog) == caption) found = dialog;
        }
        return found != nullptr;
      },
      kTimeout);
  return found;
}

std::string picture() {
  pak_tool::RgbaImage image;
  image.width = image.height = 48;
  image.pixels.assign(48 * 48 * 4, 255);
  return pak_tool::writePng(image);
}

class PakwBrandTest : public PakwTest {
 protected:
  void SetUp() override {
    PakwTest::SetUp();
    launcher_ = work_ + L"\\launcher.exe";
    output_ = work_ + L"\\mygame.exe";
    ASSERT_TRUE(CopyFileW(hostPath(OC_PAKW_LAUNCHER).c_str(), launcher_.c_str(), FALSE));
    writeFile(work_ + L"\\my.png", picture());
  }

  // File > Make my launcher...: the dialog, filled in.
  HWND openDialog(const PakwProcess& process, const std::wstring& productId) {
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(kMakeMyLauncher, 0), 0);
    HWND dialog = pakw_test::waitForDialog(process.id(), title(), kTimeout);
    if (dialog == nullptr) return nullptr;
    type(dialog, kLauncherBox, launcher_);
    type(dialog, kOutputBox, output_);
    type(dialog, kProductIdBox, productId);
    type(dialog, kIconBox, work_ + L"\\my.png");
    type(dialog, kNameBox, L"My Game");
    type(dialog, kVersionBox, L"1.2");
    return dialog;
  }

  std::wstring launcher_;
  std::wstring output_;
};

TEST_F(PakwBrandTest, MakesTheLauncherAsPakBrandDoes) {
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  HWND dialog = openDialog(process, L"MYGAME9");
  ASSERT_NE(dialog, nullptr);
  pakw_test::press(dialog, IDOK);
  HWND done = waitForOther(process, title(), dialog);
  ASSERT_NE(done, nullptr);
  const std::wstring said = withoutCarriageReturns(pakw_test::itemText(done, 0xFFFF));
  EXPECT_NE(said.find(paksText("brand.done", {pakw_test::utf8(output_), "MYGAME9", OC_PAKW_PRODUCT_ID})),
            std::wstring::npos)
      << pakw_test::utf8(said);
  EXPECT_NE(said.find(paksText("brand.unsigned", {pakw_test::utf8(output_)})), std::wstring::npos);
  pakw_test::press(done, IDOK);
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));

  // What the command line would have written: the identifier, the texts
  // and the 8 images of a PNG in both groups.
  const std::string image = readFile(output_);
  std::string value, error;
  pak_tool::Message why;
  ASSERT_TRUE(pak_tool::launcherIdentity(image, value, why)) << why.key;
  EXPECT_EQ(value, "MYGAME9");
  ASSERT_TRUE(pak_tool::readVersionString(image, "ProductName", value, why)) << why.key;
  EXPECT_EQ(value, "My Game");
  ASSERT_TRUE(pak_tool::readVersionString(image, "FileVersion", value, why)) << why.key;
  EXPECT_EQ(value, "1.2");
  pak_tool::PeImage headers;
  pak_tool::PeProblem problem = pak_tool::PeProblem::None;
  std::vector<pak_tool::Resource> resources;
  ASSERT_TRUE(headers.read(image, problem));
  ASSERT_TRUE(pak_tool::readResources(image, headers, resources, error));
  size_t images = 0;
  for (const pak_tool::Resource& r : resources) images += r.type.id == pak_tool::kResourceIcon ? 1 : 0;
  EXPECT_EQ(images, 8u);
  // The bytes pak brand writes of the same inputs, with the library here.
  makeFolders(work_ + L"\\library");
  pak_tool::BrandOptions options;
  options.launcher = pakw_test::utf8(launcher_);
  options.output = pakw_test::utf8(work_ + L"\\library\\mygame.exe");
  options.productId = "MYGAME9";
  options.icon = pakw_test::utf8(work_ + L"\\my.png");
  options.name = "My Game";
  options.version = "1.2";
  pak_tool::OperationEvents quiet;
  ASSERT_EQ(pak_tool::brandLauncher(options, quiet).outcome, pak_tool::Outcome::Done);
  EXPECT_TRUE(readFile(work_ + L"\\library\\mygame.exe") == image);
  // And Windows reads the version block so.
  DWORD handle = 0;
  std::vector<unsigned char> block(GetFileVersionInfoSizeW(output_.c_str(), &handle));
  ASSERT_FALSE(block.empty());
  ASSERT_TRUE(GetFileVersionInfoW(output_.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
  wchar_t* text = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\041103a4\\ProductIdentifier",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_EQ(std::wstring(text), L"MYGAME9");
  closeAndWait(process);
}

// Browse... beside the icon's box: the file picked there fills the box.
TEST_F(PakwBrandTest, BrowseFillsTheBox) {
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  HWND dialog = openDialog(process, L"MYGAME9");
  ASSERT_NE(dialog, nullptr);
  type(dialog, kIconBox, L"");
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kIconBrowse, BN_CLICKED), 0);
  HWND picker = pakw_test::waitForDialog(process.id(), windowsIsJapanese() ? L"アイコン" : L"The icon", kTimeout);
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(pakw_test::choosePath(picker, work_ + L"\\my.png"));
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::itemText(dialog, kIconBox) == work_ + L"\\my.png"; }, kTimeout))
      << pakw_test::utf8(pakw_test::itemText(dialog, kIconBox));
  pakw_test::press(dialog, IDCANCEL);
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  EXPECT_FALSE(exists(output_));
  closeAndWait(process);
}

TEST_F(PakwBrandTest, ShowsARefusalAndKeepsTheDialog) {
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  HWND dialog = openDialog(process, L"MY GAME");
  ASSERT_NE(dialog, nullptr);
  pakw_test::press(dialog, IDOK);
  HWND report = waitForOther(process, title(), dialog);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(pakw_test::itemText(report, kHeadline),
            windowsIsJapanese() ? L"ランチャーは書き出しませんでした。" : L"No launcher was written.");
  // pak's own sentence, in the window's language.
  EXPECT_EQ(withoutCarriageReturns(pakw_test::itemText(report, kDetails)),
            paksText("brand.bad_product_id", {"MY GAME", "64"}) + L"\n");
  pakw_test::press(report, IDOK);
  ASSERT_TRUE(pakw_test::waitUntil([&] { return !IsWindow(report); }, kTimeout));
  // The dialog stays with what was typed; nothing is written.
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_EQ(pakw_test::itemText(dialog, kProductIdBox), L"MY GAME");
  EXPECT_FALSE(exists(output_));
  pakw_test::press(dialog, IDCANCEL);
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  EXPECT_FALSE(exists(output_));
  closeAndWait(process);
}

}  // namespace
}  // namespace pakw_e2e
