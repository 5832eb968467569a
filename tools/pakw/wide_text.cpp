#include "tools/pakw/wide_text.h"

#include <windows.h>

#include <cstdio>

namespace pakw {

namespace {

constexpr UINT kStoredCodePage = 932;

std::wstring wideFrom(UINT codePage, DWORD flags, const char* text, int size, bool& ok) {
  ok = true;
  if (size == 0) return {};
  const int length = MultiByteToWideChar(codePage, flags, text, size, nullptr, 0);
  if (length <= 0) {
    ok = false;
    return {};
  }
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage, flags, text, size, &wide[0], length);
  return wide;
}

std::string narrowFrom(UINT codePage, const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), size, &narrow[0], length, nullptr, nullptr);
  return narrow;
}

std::wstring escapedByte(unsigned char byte) {
  wchar_t text[8];
  std::swprintf(text, 8, L"\\x%02X", byte);
  return text;
}

}  // namespace

std::wstring wideFromUtf8(const std::string& text) {
  bool ok = false;
  return wideFrom(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), ok);
}

std::string utf8FromWide(const std::wstring& text) { return narrowFrom(CP_UTF8, text); }

std::wstring wideFromStored(const std::string& stored) {
  bool ok = false;
  std::wstring whole =
      wideFrom(kStoredCodePage, MB_ERR_INVALID_CHARS, stored.data(), static_cast<int>(stored.size()), ok);
  bool controls = false;
  for (wchar_t c : whole) controls = controls || c < 0x20 || c == 0x7F;
  if (ok && !controls) return whole;

  // Character by character: a lead byte with its trail byte, or one byte.
  std::wstring shown;
  for (size_t i = 0; i < stored.size();) {
    const auto byte = static_cast<unsigned char>(stored[i]);
    const size_t length = IsDBCSLeadByteEx(kStoredCodePage, byte) && i + 1 < stored.size() ? 2 : 1;
    std::wstring one = wideFrom(kStoredCodePage, MB_ERR_INVALID_CHARS, stored.data() + i, static_cast<int>(length), ok);
    if (ok && one.size() == 1 && one[0] >= 0x20 && one[0] != 0x7F) {
      shown += one;
    } else {
      for (size_t j = 0; j < length; ++j) shown += escapedByte(static_cast<unsigned char>(stored[i + j]));
    }
    i += length;
  }
  return shown;
}

}  // namespace pakw
