// pakw.exe driven through its window from this process, as in the other
// end-to-end tests: File > Make patch... for a game folder already
// shipped. The plan is shown before anything is written, Write makes the
// patch, and the pak tool's library (in this process) then finds that the
// folder serves the new data.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/patch_operation.h"
#include "tools/pakw/tests/pakw_driver.h"
#include "tools/pakw/tests/pakw_e2e_support.h"

namespace pakw_e2e {
namespace {

constexpr WORD kMakePatch = 40006;
constexpr int kPatchHeadline = 1040;
constexpr int kPatchName = 1041;
constexpr int kPatchPlace = 1042;
constexpr int kPatchList = 1043;
constexpr int kPatchCounts = 1044;

struct PatchTexts {
  std::wstring title;
  std::wstring pickGame;
  std::wstring pickData;
  std::wstring whyNew;
  std::wstring whyChanged;
  std::wstring close;
};

const PatchTexts& patchTexts() {
  static const PatchTexts english = {L"Make patch", L"Game folder to patch", L"Folder of the new data",
                                     L"New",        L"Changed",              L"Close"};
  static const PatchTexts japanese = {L"パッチを作る", L"パッチを当てるゲームフォルダー", L"新しいデータのフォルダー",
                                      L"新規",         L"変更",                       L"閉じる"};
  return windowsIsJapanese() ? japanese : english;
}

pak_tool::Language language() {
  return windowsIsJapanese() ? pak_tool::Language::Japanese : pak_tool::Language::English;
}

// pak patch's plan with the library, in this process: its problems as
// pakw shows them (sentences in pakw's language, one a line).
class Said : public pak_tool::OperationEvents {
 public:
  void report(pak_tool::Severity severity, const pak_tool::Message& message) override {
    if (severity == pak_tool::Severity::Problem) text += pak_tool::render(language(), message) + "\n";
  }
  std::string text;
};

pak_tool::PatchResult toolPatch(const std::wstring& game, const std::wstring& data, const std::wstring& name,
                                std::string& said) {
  pak_tool::PatchOptions options;
  options.create.output = pakw_test::utf8(game + L"\\" + name);
  options.create.directory = pakw_test::utf8(data);
  options.create.paths = {"."};
  options.gameFolder = pakw_test::utf8(game);
  Said events;
  pak_tool::PatchResult result = pak_tool::preparePatch(options, events);
  said = events.text;
  return result;
}

class PakwPatchTest : public PakwTest {
 protected:
  // The shipped game (its data in data.pak, a loose file beside it) and
  // the folder of new data.
  void SetUp() override {
    PakwTest::SetUp();
    game_ = work_ + L"\\game";
    data_ = work_ + L"\\new";
    writeFile(work_ + L"\\shipped\\script\\start.txt", "start\r\n");
    writeFile(work_ + L"\\shipped\\readme.txt", "read me\r\n");
    makeFolders(game_);
    ASSERT_EQ(packWithTool(work_ + L"\\shipped", game_ + L"\\data.pak"), 0);
    writeFile(game_ + L"\\loose.txt", "loose\r\n");
  }

  // File > Make patch..., the game folder, then the new data; gives the
  // dialog that follows, captioned as the command.
  HWND makePatch(const PakwProcess& process) {
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(kMakePatch, 0), 0);
    HWND picker = pakw_test::waitForDialog(process.id(), patchTexts().pickGame, kTimeout);
    if (picker == nullptr || !pakw_test::choosePath(picker, game_)) return nullptr;
    picker = pakw_test::waitForDialog(process.id(), patchTexts().pickData, kTimeout);
    if (picker == nullptr || !pakw_test::choosePath(picker, data_)) return nullptr;
    return pakw_test::waitForDialog(process.id(), patchTexts().title, kTimeout);
  }

  std::wstring game_;
  std::wstring data_;
};

TEST_F(PakwPatchTest, ShowsThePlanThenWritesIt) {
  writeFile(data_ + L"\\script\\start.txt", "start again\r\n");
  writeFile(data_ + L"\\readme.txt", "read me\r\n");
  writeFile(data_ + L"\\script\\new.txt", "new\r\n");
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  HWND plan = makePatch(process);
  ASSERT_NE(plan, nullptr);
  // patch.pak would sort after data.pak, which holds script\start.txt.
  EXPECT_EQ(pakw_test::itemText(plan, kPatchName), L"0patch.pak");
  EXPECT_NE(pakw_test::itemText(plan, kPatchPlace).find(L"data.pak"), std::wstring::npos)
      << pakw_test::utf8(pakw_test::itemText(plan, kPatchPlace));
  EXPECT_NE(pakw_test::itemText(plan, kPatchHeadline).find(game_), std::wstring::npos);
  std::vector<std::vector<std::wstring>> rows = pakw_test::listRows(GetDlgItem(plan, kPatchList), 2);
  std::sort(rows.begin(), rows.end());
  const std::vector<std::vector<std::wstring>> expectedRows = {{L"script\\new.txt", patchTexts().whyNew},
                                                               {L"script\\start.txt", patchTexts().whyChanged}};
  EXPECT_EQ(rows, expectedRows);
  EXPECT_EQ(pakw_test::itemText(plan, kPatchCounts),
            windowsIsJapanese() ? L"新規 1、変更 1、引き継ぎ 0。変更なしの 1 個は含めません。"
                                : L"1 new, 1 changed, 0 carried; 1 unchanged left out.");
  // Nothing is written before Write.
  EXPECT_EQ(pakw_test::folderNames(game_), (std::vector<std::wstring>{L"data.pak", L"loose.txt"}));
  ASSERT_TRUE(IsWindowVisible(GetDlgItem(plan, IDOK)));
  pakw_test::press(plan, IDOK);
  ASSERT_TRUE(pakw_test::waitUntil([&] { return !IsWindow(plan); }, kTimeout));

  const std::wstring summary = answer(process, patchTexts().title, IDOK);
  const std::wstring output = game_ + L"\\0patch.pak";
  EXPECT_EQ(summary.substr(0, summary.find(L'\n')),
            windowsIsJapanese() ? output + L" を作成しました。" : output + L" written.")
      << pakw_test::utf8(summary);
  EXPECT_NE(summary.find(windowsIsJapanese() ? L"項目数: 2" : L"Entries: 2"), std::wstring::npos);
  // The patch is then shown.
  EXPECT_TRUE(waitForRows(2));
  EXPECT_EQ(pakw_test::windowText(window_), L"0patch.pak - " + expected().title);

  EXPECT_EQ(toolVerify(output), 0);
  // The folder now serves the new data: a patch of it would hold nothing.
  std::string said;
  const pak_tool::PatchResult again = toolPatch(game_, data_, L"patch2.pak", said);
  EXPECT_EQ(again.outcome, pak_tool::Outcome::Done) << said;
  EXPECT_TRUE(again.nothingDiffers);
  EXPECT_EQ(again.counts[0] + again.counts[1] + again.counts[2], 0u);
  EXPECT_EQ(again.plan.unchanged, 3u);
  closeAndWait(process);
}

TEST_F(PakwPatchTest, NothingDiffersOffersNoWrite) {
  writeFile(data_ + L"\\script\\start.txt", "start\r\n");
  writeFile(data_ + L"\\readme.txt", "read me\r\n");
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  HWND plan = makePatch(process);
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(pakw_test::itemText(plan, kPatchHeadline),
            windowsIsJapanese() ? data_ + L" には " + game_ + L" が返すものと違うものがないので、パッチは要りません。"
                                : L"Nothing in " + data_ + L" differs from what " + game_ + L" serves: no patch is needed.");
  EXPECT_TRUE(pakw_test::listRows(GetDlgItem(plan, kPatchList), 2).empty());
  // No patch, so no patch name or place either (their labels neither).
  for (int id : {1041, 1042, 1046, 1047}) {
    SCOPED_TRACE(id);
    ASSERT_NE(GetDlgItem(plan, id), nullptr);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(plan, id)));
  }
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(plan, IDOK)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(plan, IDOK)));
  EXPECT_EQ(pakw_test::itemText(plan, IDCANCEL), patchTexts().close);
  // Write cannot be pressed: the dialog stays.
  pakw_test::press(plan, IDOK);
  Sleep(300);
  EXPECT_TRUE(IsWindow(plan));
  pakw_test::press(plan, IDCANCEL);
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  EXPECT_EQ(pakw_test::folderNames(game_), (std::vector<std::wstring>{L"data.pak", L"loose.txt"}));
  closeAndWait(process);
}

TEST_F(PakwPatchTest, ShowsARefusal) {
  // A loose file wins over every archive: no patch can change it.
  writeFile(data_ + L"\\loose.txt", "changed\r\n");
  std::string said;
  ASSERT_EQ(toolPatch(game_, data_, L"patch.pak", said).outcome, pak_tool::Outcome::Failed);
  PakwProcess process(pakwProgram(), L"", work_);
  ASSERT_TRUE(findWindow(process));
  HWND report = makePatch(process);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(pakw_test::itemText(report, kHeadline),
            windowsIsJapanese() ? game_ + L" のパッチは作れません。" : L"No patch can be made for " + game_ + L".");
  // pak's own sentences, in the window's language.
  const std::wstring details = withoutCarriageReturns(pakw_test::itemText(report, kDetails));
  EXPECT_EQ(details, wide(said));
  EXPECT_NE(details.find(L"loose.txt"), std::wstring::npos) << pakw_test::utf8(details);
  EXPECT_NE(details.find(paksText("common.nothing_written")), std::wstring::npos);
  pakw_test::press(report, IDOK);
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  EXPECT_EQ(pakw_test::folderNames(game_), (std::vector<std::wstring>{L"data.pak", L"loose.txt"}));
  closeAndWait(process);
}

// pakw --patch GAMEDIR NEWDATA: the plan, without the pickers.
TEST_F(PakwPatchTest, PlansFromTheCommandLine) {
  writeFile(data_ + L"\\readme.txt", "read me again\r\n");
  PakwProcess process(pakwProgram(), L"--patch " + pakw_e2e::quoted(game_) + L" " + pakw_e2e::quoted(data_), work_);
  ASSERT_TRUE(findWindow(process));
  HWND plan = pakw_test::waitForDialog(process.id(), patchTexts().title, kTimeout);
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(pakw_test::itemText(plan, kPatchName), L"0patch.pak");
  EXPECT_EQ(pakw_test::listRows(GetDlgItem(plan, kPatchList), 2),
            (std::vector<std::vector<std::wstring>>{{L"readme.txt", patchTexts().whyChanged}}));
  // Cancel writes nothing.
  pakw_test::press(plan, IDCANCEL);
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  EXPECT_EQ(pakw_test::folderNames(game_), (std::vector<std::wstring>{L"data.pak", L"loose.txt"}));
  closeAndWait(process);
}

TEST_F(PakwPatchTest, CancelledWriteLeavesTheFolderAsItWas) {
  // 40 new files of 300 000 bytes; each block read waits 400 ms.
  for (int i = 0; i < 40; ++i) writeFile(data_ + L"\\file" + std::to_wstring(i) + L".txt", textOf(i + 1, 300000));
  PakwProcess process(pakwProgram(), L"--patch " + pakw_e2e::quoted(game_) + L" " + pakw_e2e::quoted(data_), work_,
                      {{L"PAKW_TEST_HOOKS", L"menu,step-delay-ms=400"}});
  ASSERT_TRUE(findWindow(process));
  HWND plan = pakw_test::waitForDialog(process.id(), patchTexts().title, kTimeout);
  ASSERT_NE(plan, nullptr);
  // Only new names: the first name tried stays.
  EXPECT_EQ(pakw_test::itemText(plan, kPatchName), L"patch.pak");
  pakw_test::press(plan, IDOK);
  HWND progress = pakw_test::waitForDialog(process.id(), expected().packing, kTimeout);
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(pakw_test::waitUntil(
      [&] { return pakw_test::itemText(progress, kProgressItem).find(L"file") != std::wstring::npos; }, kTimeout));
  pakw_test::press(progress, IDCANCEL);
  EXPECT_EQ(answer(process, patchTexts().title, IDOK), expected().cancelled);
  EXPECT_EQ(pakw_test::folderNames(game_), (std::vector<std::wstring>{L"data.pak", L"loose.txt"}));
  closeAndWait(process);
}

TEST_F(PakwPatchTest, SaysWhyThePatchWasNotWritten) {
  writeFile(data_ + L"\\readme.txt", "read me again\r\n");
  PakwProcess process(pakwProgram(), L"--patch " + pakw_e2e::quoted(game_) + L" " + pakw_e2e::quoted(data_), work_);
  ASSERT_TRUE(findWindow(process));
  HWND plan = pakw_test::waitForDialog(process.id(), patchTexts().title, kTimeout);
  ASSERT_NE(plan, nullptr);
  // A folder takes the patch's place after the plan was made.
  const std::wstring output = game_ + L"\\0patch.pak";
  makeFolders(output);
  pakw_test::press(plan, IDOK);
  ASSERT_TRUE(pakw_test::waitUntil([&] { return !IsWindow(plan); }, kTimeout));
  HWND report = pakw_test::waitForDialog(process.id(), patchTexts().title, kTimeout);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(pakw_test::itemText(report, kHeadline),
            windowsIsJapanese() ? output + L" は作成されませんでした。" : output + L" was not written.");
  EXPECT_FALSE(pakw_test::itemText(report, kDetails).empty());
  pakw_test::press(report, IDOK);
  EXPECT_TRUE(pakw_test::waitUntil([&] { return pakw_test::dialogsOf(process.id()).empty(); }, kTimeout));
  EXPECT_EQ(pakw_test::folderNames(game_), (std::vector<std::wstring>{L"0patch.pak", L"data.pak", L"loose.txt"}));
  closeAndWait(process);
}

}  // namespace
}  // namespace pakw_e2e
