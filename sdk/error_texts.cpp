// The catalogue of the SDK's reasons. The source is UTF-8; the build makes
// its strings code page 932 (-fexec-charset=CP932), as every text the
// system shows.
#include "sdk/error_texts.h"

#include <atomic>

#include "platform/platform.h"
#include "sdk/include/ocdata.h"

namespace ocdata {

namespace {

// Turns an error code into a code page 932 message by scanning a fixed table that holds each
// reason in English and Japanese. One process-wide setting picks the column: setLanguage stores
// it, japaneseTexts resolves it to a yes or no, and errorText asks for that answer on each call.
// The message is returned as a new string, so a later change of language leaves it as it was.
struct Text {
  int code;
  const char* english;
  const char* japanese;
};

// One row per code of ocdata.h, in its order.
const Text kTexts[] = {
    {OCD_OK, "", ""},
    {OCD_E_ARGUMENT, "an argument is null or empty, or a whence is not SEEK_SET, SEEK_CUR or SEEK_END",
     "引数が NULL か空です（または whence が SEEK_SET、SEEK_CUR、SEEK_END のどれでもありません）"},
    {OCD_E_NAME,
     "the name is not code page 932 text (or not UTF-8, or has a character without a code page 932 form), "
     "or holds a wildcard (* or ?), which is not served",
     "名前がコードページ 932 のテキストではありません（UTF-8 でない、コードページ 932 にない文字を含む、"
     "またはワイルドカード * ? を含む名前は扱いません）"},
    {OCD_E_NOT_FOUND, "not found: no loose file and no archive entry of the working folder has this name",
     "見つかりません: 作業フォルダーにこの名前のファイルもアーカイブのエントリもありません"},
    {OCD_E_IS_FOLDER, "the name is a folder's, not a file's", "この名前はファイルではなくフォルダーです"},
    {OCD_E_CONFINED, "refused: the name could reach outside the game folder (absolute, a drive or ..)",
     "拒否しました: 名前がゲームフォルダーの外を指せます（絶対パス、ドライブ、..）"},
    {OCD_E_HANDLE, "the handle is not open: it is null, was closed, or ocd_open did not give it",
     "ハンドルが開いていません（NULL、閉じたハンドル、または ocd_open が返したものではありません）"},
    {OCD_E_TOO_MANY_HANDLES, "too many handles are open at once: 65535 is the most",
     "同時に開いているハンドルが多すぎます（最大 65535）"},
    {OCD_E_SYSTEM_LIMIT, "the system's limit of open files is reached: close some handles",
     "システムの開けるファイル数の上限に達しました。ハンドルを閉じてください"},
    {OCD_E_LOOSE_UNREADABLE, "the loose file exists but cannot be opened", "ファイルはありますが開けません"},
    {OCD_E_ARCHIVE_UNREADABLE, "not found, and an archive of the working folder could not be opened",
     "見つかりません。作業フォルダーのアーカイブを開けませんでした"},
    {OCD_E_ARCHIVE_IN_USE, "not found, and an archive cannot be opened: another program is writing it",
     "見つかりません。アーカイブを別のプログラムが書き込み中で開けません"},
    {OCD_E_FOLDER_UNUSABLE, "the working folder cannot be read (it no longer exists)",
     "作業フォルダーを読めません（もうありません）"},
    {OCD_E_DAMAGED_INDEX, "an archive's index is damaged (it cannot be read)",
     "アーカイブの目次が壊れています（読めません）"},
    {OCD_E_TOO_LARGE, "the entry is 2 GiB or more, or lies past 2 GiB in its archive: the launcher cannot read it",
     "エントリが 2 GiB 以上か、アーカイブの 2 GiB より後ろにあります。ランチャーでは読めません"},
    {OCD_E_TRUNCATED, "the archive ends inside the entry's data", "アーカイブがエントリのデータの途中で終わっています"},
    {OCD_E_DAMAGED_DATA, "the entry's compressed data is damaged", "エントリの圧縮データが壊れています"},
    {OCD_E_ARCHIVE_CHANGED, "the archive was changed by another program while the game read it",
     "ゲームが読んでいる間にアーカイブが別のプログラムに変更されました"},
    {OCD_E_READ_FAILED, "the file cannot be read", "ファイルを読めません"},
    {OCD_E_POSITION, "the position lies outside the file", "位置がファイルの外です"},
    {OCD_E_NO_MEMORY, "out of memory", "メモリが足りません"},
};

// Atomic because threads share it without a lock. It only ever holds one of the three
// OCD_LANGUAGE_ values, since setLanguage replaces others before storing.
std::atomic<int> chosenLanguage{OCD_LANGUAGE_USER};

}  // namespace

bool japaneseTexts() {
  // Loaded once, so both tests below judge the same value even if another thread changes the
  // setting between them.
  const int language = chosenLanguage.load();
  if (language == OCD_LANGUAGE_ENGLISH) return false;
  if (language == OCD_LANGUAGE_JAPANESE) return true;
  // The system is asked once, when the user setting is first needed; a later change of the
  // interface language goes unseen until the process restarts.
  static const bool user = platform::userInterfaceIsJapanese();
  return user;
}

std::string errorText(int code, const std::string& detail) {
  if (code == OCD_OK) return std::string();
  // Kept for the whole call, so that the text and the colon after it are in the same language.
  const bool japanese = japaneseTexts();
  // Stays for a code without a row: 99 with detail "a.ini" gives "?: a.ini" in English.
  std::string text = "?";
  for (const Text& row : kTexts) {
    if (row.code == code) text = japanese ? row.japanese : row.english;
  }
  // The detail is appended byte for byte, so it must already be code page 932.
  if (!detail.empty()) text += (japanese ? "：" : ": ") + detail;
  return text;
}

int setLanguage(int language) {
  if (language != OCD_LANGUAGE_ENGLISH && language != OCD_LANGUAGE_JAPANESE) language = OCD_LANGUAGE_USER;
  // The swap is one step, so concurrent callers each get the value they replaced. From the
  // default, setLanguage(2) returns 0, then setLanguage(7) stores 0 and returns 2.
  return chosenLanguage.exchange(language);
}

}  // namespace ocdata
