/*
 * Builds the test folders, runs the pak library on them in this process, and puts its answers in
 * the form the pakw window shows, so that a test can compare the two. Paths and text are UTF-16 on
 * the Windows side and UTF-8 on the library's, with the conversion made at each call. The language
 * is asked of Windows at each use, so expected texts and library texts agree. File helpers build
 * on one another: writing makes the parent folders first, and removal and tree reading recurse
 * through the driver's folder listing.
 */
#include "tools/pakw/tests/pakw_e2e_support.h"

#include <sstream>

#include "tools/pak/cli/check_command.h"
#include "tools/pak/cli/commands.h"
#include "tools/pak/messages/messages.h"

namespace pakw_e2e {

// The values fill Texts by position. Nearly all are strings, so two swapped lines still compile
// and only show up as failing tests. The count 37 in the entries text must follow kGameDataFiles.
const Texts kEnglish = {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                        L"PAK Archive Tool",
                        L"&File",
                        L"&Archive",
                        L"&Open archive...\tCtrl+O",
                        {L"Name", L"Size", L"Stored size", L"Compressed"},
                        L"Yes",
                        L"No",
                        L"Pack folder",
                        L"Packing",
                        L"Verify",
                        L"Cancelled: nothing was written.",
                        L"37 entries (37 shown), ",
                        L"Extract to",
                        L"Extract",
                        L"Nothing was extracted.",
                        L"Select the entries to extract first.",
                        L"Game folder to check",
                        L"Check game folder",
                        L"Pack options",
                        L"Format version 0 stores every entry plainly. Choose version 1 or 2 to compress always.",
                        L"Folder to pack"};
const Texts kJapanese = {MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN),
                         L"PAK アーカイブ ツール",
                         L"ファイル(&F)",
                         L"アーカイブ(&A)",
                         L"アーカイブを開く(&O)...\tCtrl+O",
                         {L"名前", L"サイズ", L"格納サイズ", L"圧縮"},
                         L"あり",
                         L"なし",
                         L"フォルダーのパック",
                         L"パック中",
                         L"検証",
                         L"キャンセルしました。何も書き込んでいません。",
                         L"37 項目 (表示 37)、",
                         L"展開先",
                         L"展開",
                         L"何も展開しませんでした。",
                         L"展開する項目を先に選んでください。",
                         L"検査するゲームフォルダー",
                         L"ゲームフォルダーの検査",
                         L"パックの設定",
                         L"形式のバージョン 0 はすべての項目を圧縮せずに格納します。すべて圧縮するにはバージョン 1 か 2 を選んでください。",
                         L"パックするフォルダー"};

// Compares the primary language only, so the sublanguage does not matter. This is the user's
// interface language, not the locale for dates and numbers.
bool windowsIsJapanese() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }
// Any language other than Japanese gets the English texts.
const Texts& expected() { return windowsIsJapanese() ? kJapanese : kEnglish; }

std::wstring wide(const std::string& utf8) {
  // MultiByteToWideChar fails for a length of zero, so empty text is answered before the call.
  if (utf8.empty()) return {};
  // The first call only counts the UTF-16 units. With an explicit length no terminator is counted,
  // so the string has exactly the size of the text.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

std::wstring wideFrom932(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
  return out;
}

// The build's paths are the host's; Wine shows the host's root as Z:.
std::wstring hostPath(const char* path) {
  // `path` must be absolute: "/build/pakw.exe" becomes "Z:\build\pakw.exe", while a relative one
  // would be resolved against the current folder of drive Z.
  std::wstring out = L"Z:" + wide(path);
  for (wchar_t& c : out) {
    if (c == L'/') c = L'\\';
  }
  return out;
}

const std::wstring& pakwProgram() {
  static const std::wstring program = hostPath(OC_PAKW_EXE);
  return program;
}

// Quotes inside `text` are not escaped, and it should not end in a backslash, which would escape
// the closing quote under the usual argument rules.
std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring grouped(uint64_t value) {
  std::wstring digits = std::to_wstring(value);
  // Works from the right, so inserted commas do not shift the positions still to come: 1234567
  // becomes "1234,567" at 7, then "1,234,567" at 4, and stops at 1.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, L',');
  return digits;
}

void removeTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    // The contents go first, because RemoveDirectoryW only removes an empty folder.
    for (const std::wstring& name : pakw_test::folderNames(path)) removeTree(path + L"\\" + name);
    RemoveDirectoryW(path.c_str());
  } else {
    // DeleteFileW refuses a read-only file, so the attributes are reset before it.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
  }
}

void makeFolders(const std::wstring& path) {
  // The search starts at 3 to skip the root "Z:\". For "Z:\a\b" the loop makes "Z:\a" and the call
  // after it the folder itself. Results are ignored, since a folder that already exists also
  // reports failure.
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(path.c_str(), nullptr);
}

void writeFile(const std::wstring& path, const std::string& bytes) {
  const size_t cut = path.rfind(L'\\');
  makeFolders(path.substr(0, cut));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // ASSERT leaves only this function, so the caller runs on after a failure that is already
  // recorded.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << pakw_test::utf8(path);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  // Checked after the handle is closed, so a short write does not leave the file open.
  ASSERT_EQ(written, bytes.size());
}

std::string readFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A file that cannot be opened reads as empty; use exists() where the difference matters.
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Text that compresses, different in every file.
std::string textOf(int seed, size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) text += "line " + std::to_string(line * seed) + " of file " + std::to_string(seed) + "\n";
  // Cuts the last line to reach the exact size: textOf(1, 100) makes six lines of 17 bytes, 102 in
  // all, and drops two.
  text.resize(size);
  return text;
}

std::string noiseOf(int seed, size_t size) {
  std::string bytes(size, '\0');
  // A fixed start makes the bytes the same in every run. The state must not be zero, because
  // xorshift would then stay at zero; small seeds keep clear of that.
  uint32_t state = 2463534242u + static_cast<uint32_t>(seed);
  for (char& byte : bytes) {
    // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// A folder of 37 files: a tree of folders, Japanese names, text that
// compresses and bytes that do not.
void writeGameData(const std::wstring& folder) {
  // The files add up to 30 + 3 + 2 + 2 = 37, which kGameDataFiles and the status bar texts rely
  // on.
  for (int i = 1; i <= 30; ++i) writeFile(folder + L"\\image\\bg\\bg" + std::to_wstring(i) + L".txt", textOf(i, 100 * i));
  for (int i = 1; i <= 3; ++i) writeFile(folder + L"\\画像\\立ち絵" + std::to_wstring(i) + L".txt", textOf(100 + i, 300));
  // The section name is given as raw bytes, so the source file's encoding does not affect it.
  writeFile(folder + L"\\script\\product.ini", "[\x90\xbb\x95\x69\x8f\xee\x95\xf1]\r\nname=OCSAMPLE\r\n");
  writeFile(folder + L"\\script\\start.txt", "start\r\n");
  std::string noise(50000, '\0');
  uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    // Takes the top byte, as the low bits of such a generator repeat after short periods.
    c = static_cast<char>(state >> 24);
  }
  writeFile(folder + L"\\movie.bin", noise);
  writeFile(folder + L"\\readme.txt", "read me\r\n");
}

// pak create OUTPUT -C FOLDER . with the library, in this process.
int packWithTool(const std::wstring& folder, const std::wstring& output) {
  // Returns the tool's exit code, 0 for success; what it prints is dropped.
  pak_tool::CreateOptions options;
  options.output = pakw_test::utf8(output);
  options.directory = pakw_test::utf8(folder);
  options.paths = {"."};
  std::ostringstream out, err;
  return pak_tool::runCreate(options, pak_tool::Console{out, err});
}

int extractWithTool(const std::wstring& archive, const std::wstring& directory) {
  pak_tool::ExtractOptions options;
  options.archive = pakw_test::utf8(archive);
  options.directory = pakw_test::utf8(directory);
  std::ostringstream out, err;
  return pak_tool::runExtract(options, pak_tool::Console{out, err});
}

namespace {

// Goes depth first, with `prefix` carrying the relative path. A folder without files leaves no
// trace in the result.
void collectFiles(const std::wstring& folder, const std::wstring& prefix,
                  std::vector<std::pair<std::wstring, std::string>>& files) {
  for (const std::wstring& name : pakw_test::folderNames(folder)) {
    const std::wstring path = folder + L"\\" + name;
    if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
      collectFiles(path, prefix + name + L"\\", files);
    } else {
      files.emplace_back(prefix + name, readFile(path));
    }
  }
}

}  // namespace

std::vector<std::pair<std::wstring, std::string>> fileTree(const std::wstring& folder) {
  std::vector<std::pair<std::wstring, std::string>> files;
  collectFiles(folder, L"", files);
  return files;
}

// pak list, without its first line (which names the archive).
std::string toolListing(const std::wstring& archive) {
  std::ostringstream out, err;
  if (pak_tool::runList(pakw_test::utf8(archive), false, pak_tool::Console{out, err}) != 0) return "(fails) " + err.str();
  const std::string text = out.str();
  // With no line break, find gives npos, and npos + 1 wraps to 0, so the whole text is kept.
  return text.substr(text.find('\n') + 1);
}

int toolVerify(const std::wstring& archive) {
  std::ostringstream out, err;
  return pak_tool::runVerify(pakw_test::utf8(archive), pak_tool::Console{out, err});
}

uint64_t number(const std::wstring& grouped) {
  uint64_t value = 0;
  for (wchar_t c : grouped) {
    // Skips everything but digits, so "1,234" gives 1234 and text without digits gives 0.
    if (c >= L'0' && c <= L'9') value = value * 10 + static_cast<uint64_t>(c - L'0');
  }
  return value;
}

std::wstring withoutCarriageReturns(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c != L'\r') out += c;
  }
  return out;
}

int toolCheck(const std::wstring& folder, std::string& text) {
  pak_tool::CheckOptions options;
  options.folder = pakw_test::utf8(folder);
  std::ostringstream out, err;
  pak_tool::Console console{out, err};
  console.language = windowsIsJapanese() ? pak_tool::Language::Japanese : pak_tool::Language::English;
  const int code = pak_tool::runCheck(options, console);
  text.clear();
  std::istringstream said(err.str());
  // Diagnostics "pak: a" and rows "r" become "a", a blank line, then "r". Lines without the prefix
  // stay as they are.
  for (std::string line; std::getline(said, line);) text += (line.compare(0, 5, "pak: ") == 0 ? line.substr(5) : line) + '\n';
  if (!text.empty() && !out.str().empty()) text += '\n';
  text += out.str();
  return code;
}

std::wstring paksText(const std::string& key, const std::vector<std::string>& args) {
  return wide(pak_tool::render(windowsIsJapanese() ? pak_tool::Language::Japanese : pak_tool::Language::English, key, args));
}

std::wstring answer(const PakwProcess& process, const std::wstring& caption, int button, int textControl) {
  HWND dialog = pakw_test::waitForDialog(process.id(), caption, kTimeout);
  // Returned as text, so a comparison in the test fails with the missing caption in its message.
  if (dialog == nullptr) return L"(no dialog " + caption + L")";
  std::wstring text;
  // A message box shows a line break as "\r\n".
  for (wchar_t c : pakw_test::itemText(dialog, textControl)) {
    if (c != L'\r') text += c;
  }
  pakw_test::press(dialog, button);
  // Waits until the dialog is gone, so that a following one with the same caption is not mistaken
  // for it. The text was read before the press, while the control still existed.
  pakw_test::waitUntil([&] { return !IsWindow(dialog); }, kTimeout);
  return text;
}


}  // namespace pakw_e2e
