// The launcher reads game.ini as code page 932 on every Windows and looks
// for the running game's window under that reading. The profile call
// GetPrivateProfileStringW would read a file without a signature in the
// user's ANSI code page instead, and give another class name wherever that
// is not 932: such a file is read here as bytes. Only a file with a
// signature (UTF-8 or UTF-16), which the profile call reads right
// everywhere, goes to it.
#include "game_ini.h"

#include <windows.h>

#include "profile_text.h"
#include "wide_text.h"

namespace game_ini {
namespace {

constexpr wchar_t kDefault[] = L"GAME";
// The launcher's setting buffer: 100 bytes with the terminating zero.
constexpr size_t kMaxSettingBytes = 99;
// game.ini holds two settings; a larger file is not one.
constexpr DWORD kMaxFileBytes = 1024 * 1024;

bool readFile(const std::wstring& path, std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size <= kMaxFileBytes;
  if (ok) {
    bytes.resize(size);
    DWORD got = 0;
    ok = size == 0 || (ReadFile(file, &bytes[0], size, &got, nullptr) && got == size);
  }
  CloseHandle(file);
  return ok;
}

bool hasSignature(const std::string& bytes) {
  return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 || bytes.compare(0, 2, "\xFF\xFE") == 0 ||
         bytes.compare(0, 2, "\xFE\xFF") == 0;
}

// A value in matching quotes loses them, as the profile call drops them.
std::string unquoted(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// At most kMaxSettingBytes bytes, never half a double-byte character.
std::string cut(const std::string& value) {
  size_t end = 0;
  while (end < value.size()) {
    const size_t step = profile_text::isLeadByte(static_cast<unsigned char>(value[end])) ? 2 : 1;
    if (end + step > kMaxSettingBytes) break;
    end += step;
  }
  return value.substr(0, end < value.size() ? end : value.size());
}

}  // namespace

std::wstring windowClassName() {
  wchar_t directory[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return kDefault;
  std::string bytes;
  if (!readFile(std::wstring(directory, length) + L"\\game.ini", bytes)) return kDefault;

  if (hasSignature(bytes)) {
    wchar_t value[kMaxSettingBytes + 1];
    GetPrivateProfileStringW(L"設定", L"Name", kDefault, value, kMaxSettingBytes + 1, L"game.ini");
    return value;
  }
  bool inSection = false;
  for (const profile_text::Line& line : profile_text::splitLines(bytes)) {
    if (line.kind == profile_text::LineKind::kSection) {
      inSection = profile_text::equalNoCase(line.name, "設定");
    } else if (inSection && line.kind == profile_text::LineKind::kEntry &&
               profile_text::equalNoCase(line.name, "Name")) {
      return wide_text::from932(cut(unquoted(line.value)));
    }
  }
  return kDefault;
}

}  // namespace game_ini
