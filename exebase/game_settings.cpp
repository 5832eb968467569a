// The profile rules here are those of the platform's profile call (as Wine
// implements GetPrivateProfileStringW): the file is decoded to UTF-16 as a
// whole, lines are parsed in UTF-16, and the value found is converted back
// to code page 932 the way GetPrivateProfileStringA converts it, cut to the
// buffer. game_settings_test.cpp holds this to the real call under code page
// 932 on random files.
#include "exebase/game_settings.h"

#include <windows.h>

#include <vector>

#include "platform/platform.h"
#include "platform/wide_text_win32.h"

namespace game_settings {
namespace {

// The profile call's buffer size in characters, the terminating zero
// included.
constexpr size_t kBufferSize = kMaxSettingBytes + 1;

// Spaces as the profile parser sees them: ASCII white space, and Ctrl-Z (an
// old end-of-file mark).
bool isProfileSpace(wchar_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

// The file's text. A file with a signature is UTF-8 or UTF-16; any other
// is in the ANSI code page of a Japanese Windows: 932.
std::wstring decodeProfileFile(const std::string& bytes) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    const std::string rest = bytes.substr(3);
    if (rest.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, rest.data(), static_cast<int>(rest.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, rest.data(), static_cast<int>(rest.size()), &text[0], n);
    return text;
  }
  if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
    const bool bigEndian = bytes[0] == '\xFE';
    std::wstring text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto first = static_cast<unsigned char>(bytes[i]);
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      text += static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
  }
  return platform::wideFrom932(bytes);
}

bool equalNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

std::wstring trimmed(const std::wstring& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isProfileSpace(text[begin])) ++begin;
  while (end > begin && isProfileSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The value of `key` in the first section named `section`: nullopt when
// that section, the key in it, or the key's `=` is missing. Only the first
// section of a name is searched, and in it the first key of a name.
//
// Parser states, line by line: before any header (keys there belong to no
// section we look for), inside the wanted section, inside another one.
std::optional<std::wstring> findValue(const std::wstring& text, const std::wstring& section,
                                      const std::wstring& key) {
  bool inWanted = false;
  bool wantedSeen = false;
  size_t next = 0;
  while (next < text.size()) {
    size_t start = next;
    while (next < text.size() && text[next] != L'\n' && text[next] != L'\r') ++next;
    size_t end = next;
    while (next < text.size() && (text[next] == L'\n' || text[next] == L'\r')) ++next;
    while (start < end && isProfileSpace(text[start])) ++start;
    while (end > start && isProfileSpace(text[end - 1])) --end;
    if (start >= end) continue;

    // A header: `[`, then the name up to the line's last `]`, without the
    // spaces at its ends. A `[` line without a later `]` is read as a key
    // line.
    if (text[start] == L'[') {
      size_t close = end - 1;
      while (close > start && text[close] != L']') --close;
      if (close > start) {
        if (inWanted) return std::nullopt;  // the first section of the name had no such key
        inWanted = !wantedSeen && equalNoCase(trimmed(text.substr(start + 1, close - start - 1)), section);
        wantedSeen = wantedSeen || inWanted;
        continue;
      }
    }
    if (!inWanted) continue;

    const size_t equals = text.find(L'=', start);
    const bool hasValue = equals != std::wstring::npos && equals < end;
    size_t nameEnd = hasValue ? equals : end;
    while (nameEnd > start && isProfileSpace(text[nameEnd - 1])) --nameEnd;
    if (!equalNoCase(text.substr(start, nameEnd - start), key)) continue;
    if (!hasValue) return std::nullopt;
    size_t valueStart = equals + 1;
    while (valueStart < end && isProfileSpace(text[valueStart])) ++valueStart;
    return text.substr(valueStart, end - valueStart);
  }
  return std::nullopt;
}

// What the profile call copies into a buffer of kBufferSize characters: a
// value between a pair of equal quotes loses them (when it fits; when it
// does not, the closing quote was cut already and the last character is
// taken off instead), and the rest is cut to kBufferSize - 1 characters.
std::wstring copiedValue(std::wstring value) {
  bool quoted = false;
  if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0]) {
    quoted = true;
    value.erase(0, 1);
  }
  const bool fits = kBufferSize >= value.size();
  if (value.size() > kBufferSize - 1) value.resize(kBufferSize - 1);
  if (quoted && fits && !value.empty()) value.pop_back();
  return value;
}

// The code page 932 form of `value`, cut to the whole characters that fit
// in kMaxSettingBytes bytes (as GetPrivateProfileStringA's conversion does:
// it never writes part of a character).
std::string settingBytes(const std::wstring& value) {
  const std::string bytes = platform::lossy932From(value);
  size_t kept = 0;
  while (kept < bytes.size()) {
    const bool pair = platform::isLeadByte(static_cast<unsigned char>(bytes[kept])) && kept + 1 < bytes.size();
    const size_t size = pair ? 2 : 1;
    if (kept + size > kMaxSettingBytes) break;
    kept += size;
  }
  return bytes.substr(0, kept);
}

std::optional<std::string> readWholeFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

}  // namespace

std::string settingFrom(const std::optional<std::string>& fileBytes, const char* section, const char* key,
                        const char* defaultValue) {
  std::optional<std::wstring> value;
  if (fileBytes) {
    value = findValue(decodeProfileFile(*fileBytes), trimmed(platform::wideFrom932(section)),
                      trimmed(platform::wideFrom932(key)));
  }
  // The default is copied the same way, quotes and all.
  return settingBytes(copiedValue(value ? *value : platform::wideFrom932(defaultValue)));
}

std::string readGameSetting(const char* key, const char* defaultValue) {
  // A bare file name: the profile call looks for it in the Windows
  // directory.
  std::vector<wchar_t> directory(MAX_PATH + 1);
  UINT length = GetWindowsDirectoryW(directory.data(), static_cast<UINT>(directory.size()));
  if (length >= directory.size()) {
    directory.resize(length + 1);
    length = GetWindowsDirectoryW(directory.data(), static_cast<UINT>(directory.size()));
  }
  std::optional<std::string> bytes;
  if (length > 0 && length < directory.size()) {
    bytes = readWholeFile(std::wstring(directory.data(), length) + L"\\game.ini");
  }
  return settingFrom(bytes, "設定", key, defaultValue);
}

}  // namespace game_settings
