/*
 * Runs the product gate over real files and checks both its result and the state it leaves in the
 * OCFile. Each test creates its temporary directory first and then puts a loose file, an archive
 * or nothing there, because the gate opens a relative path. Where the product file is absent, a
 * scripted message box supplies the button pressed, so the Abort, Retry and Ignore paths run
 * without waiting for a person.
 */
#include "exebase/product_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/oc_error_exception.h"
#include "file/oc_file.h"
#include "platform/platform.h"
#include "tests/support/scripted_message_box.h"
#include "tests/support/temp_dir.h"
#include "file/pak_writer.h"

namespace {

using pak_writer::Compression;
using testing_support::ScopedTempDir;
using testing_support::ScriptedMessageBox;
using testing_support::writeFile;

const char kProductFile[] = "script\\product.ini";
const char kId[] = "OCSAMPLE";

// The line goes in exactly as given, so its spaces and letter case reach the parser unchanged.
std::string productIni(const std::string& nameLine) { return "[製品情報]\r\n" + nameLine + "\r\n"; }

// An archive of `version` as the pak tool writes it, holding `entries` in
// this order.
std::string archiveOf(uint32_t version, const std::vector<pak_writer::Entry>& entries) {
  pak_writer::Settings settings;
  settings.version = version;
  return pak_writer::build(entries, settings);
}

Compression storedAs(bool compressed) { return compressed ? Compression::Always : Compression::Never; }

// A file whose text goes on after a NUL byte.
const char kWithNul[] = "[製品情報]\r\nname=OCSAMPLE\0X";

TEST(ProductGateTest, ComparesTheNameValueWithTheIdentifier) {
  struct Case {
    const char* what;
    const char* productId;
    std::string file;
    int expected;
  };
  // The whole value must match: OCSAMP and OCSAMPLE2 both fail, and so does a trailing space. A
  // name line above the first header is found although the section is absent, while one under
  // [other] is not. The NUL case passes the array's size less one, which drops only the literal's
  // own terminator and keeps the inner NUL and the X; the gate's text stops before them, so the
  // value is OCSAMPLE.
  const Case cases[] = {
      {"same text", kId, productIni("name=OCSAMPLE"), 1},
      {"other letter case", kId, productIni("NAME=ocSample"), 1},
      {"full-width letters in another case", "ＯＣゲーム", productIni("name=ｏｃゲーム"), 1},
      {"a prefix of the identifier", kId, productIni("name=OCSAMP"), 0},
      {"the identifier and more", kId, productIni("name=OCSAMPLE2"), 0},
      {"a trailing space", kId, productIni("name=OCSAMPLE "), 0},
      {"spaces around the equals sign", kId, productIni("name = OCSAMPLE"), 0},
      {"an empty value", kId, productIni("name="), 0},
      {"no name key", kId, productIni("title=OCSAMPLE"), 0},
      {"a name line above any header, no such section", kId, "name=OCSAMPLE\r\n[other]\r\nx=1\r\n", 1},
      {"the name under another section only", kId, "[other]\r\nname=OCSAMPLE\r\n", 0},
      {"the text ends at a NUL byte", kId, std::string(kWithNul, sizeof kWithNul - 1), 1},
      {"an empty file", kId, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory and a new OCFile for each case, so that nothing left by the case before can
    // decide this one.
    ScopedTempDir dir;
    writeFile(kProductFile, c.file);
    OCFile productFile;
    EXPECT_EQ(passesProductGate(productFile, c.productId), c.expected);
  }
}

TEST(ProductGateTest, KeepsTheProductFileOpenAfterAMatch) {
  ScopedTempDir dir;
  writeFile(kProductFile, productIni("name=OCSAMPLE"));
  OCFile productFile;
  ASSERT_EQ(passesProductGate(productFile, kId), 1);
  EXPECT_NE(productFile.handle, nullptr);
  // Tells the loose file's stream from an archive's, which would give 1 here.
  EXPECT_EQ(productFile.inArchive, 0);
}

TEST(ProductGateTest, ReadsTheFileFromAnArchiveOfEveryVersion) {
  struct Case {
    uint32_t version;
    bool compressed;
  };
  const Case cases[] = {{0, false}, {1, false}, {1, true}, {2, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + (c.compressed ? ", compressed" : ", stored"));
    ScopedTempDir dir;
    // The first entry carries a valid section with the wrong name, so a lookup that took the first
    // entry instead of matching the path would give 0.
    writeFile("data.pak", archiveOf(c.version, {{"other.txt", "[製品情報]\r\nname=WRONG\r\n", Compression::Never},
                                                 {kProductFile, productIni("name=ocsample"), storedAs(c.compressed)}}));
    OCFile productFile;
    EXPECT_EQ(passesProductGate(productFile, kId), 1);
    // The archive stays open while the game runs.
    EXPECT_NE(productFile.handle, nullptr);
    EXPECT_EQ(productFile.inArchive, 1);
    // A compressed entry is served from memory, a stored one is not.
    EXPECT_EQ(productFile.inMemory, c.compressed ? 1 : 0);
  }
}

TEST(ProductGateTest, ALooseFileWinsOverAnArchive) {
  ScopedTempDir dir;
  writeFile("data.pak", archiveOf(2, {{kProductFile, productIni("name=OCSAMPLE"), Compression::Always}}));
  // The two values differ on purpose: the archive's would pass, so a result of 0 can only come
  // from the loose file.
  writeFile(kProductFile, productIni("name=SOMEONE-ELSE"));
  OCFile productFile;
  EXPECT_EQ(passesProductGate(productFile, kId), 0);
}

// The file layer's failure dialog when the product file is nowhere.
const char kDialogText[] = "ファイル script\\product.ini が開けません。";
const char kDialogCaption[] = "ファイルエラー";

void expectFailureDialog(const ScriptedMessageBox::Call& call) {
  EXPECT_EQ(call.text, kDialogText);
  EXPECT_EQ(call.caption, kDialogCaption);
  EXPECT_EQ(call.style, platform::kMbAbortRetryIgnore | platform::kMbTopmost);
  EXPECT_EQ(call.owner, nullptr);
}

TEST(ProductGateTest, IgnoreInTheFailureDialogFailsTheGate) {
  ScopedTempDir dir;
  ScriptedMessageBox box({platform::kIdIgnore});
  OCFile productFile;
  EXPECT_EQ(passesProductGate(productFile, kId), 0);
  // Stops the test when no dialog was shown, since the next line indexes the first call.
  ASSERT_EQ(box.calls().size(), 1u);
  expectFailureDialog(box.calls()[0]);
  EXPECT_EQ(productFile.handle, nullptr);
}

TEST(ProductGateTest, RetryFindsAFilePutInPlaceMeanwhile) {
  ScopedTempDir dir;
  ScriptedMessageBox box({platform::kIdRetry, platform::kIdRetry});
  // Index 1 is the second dialog. The first Retry therefore still finds nothing, the file is
  // written just before the second answer, and the open after that succeeds, which makes two
  // dialogs in all.
  box.beforeAnswer = [](size_t index) {
    if (index == 1) writeFile(kProductFile, productIni("name=OCSAMPLE"));
  };
  OCFile productFile;
  EXPECT_EQ(passesProductGate(productFile, kId), 1);
  ASSERT_EQ(box.calls().size(), 2u);
  expectFailureDialog(box.calls()[1]);
}

TEST(ProductGateTest, AbortInTheFailureDialogThrowsOutOfTheGate) {
  ScopedTempDir dir;
  ScriptedMessageBox box({platform::kIdAbort});
  OCFile productFile;
  try {
    passesProductGate(productFile, kId);
    // Reached only when the gate returned normally.
    FAIL() << "Abort must throw";
  } catch (const OCErrorException& e) {
    // The exception's text is in the past tense and so differs from the dialog's, which is why
    // kDialogText is not used here.
    EXPECT_STREQ(e.message.text(), "ファイル script\\product.ini が開けませんでした。");
  }
  EXPECT_EQ(box.calls().size(), 1u);
}

}  // namespace
