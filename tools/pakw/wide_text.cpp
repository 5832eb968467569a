#include "tools/pakw/wide_text.h"

#include <windows.h>

#include <cstdio>

namespace pakw {

namespace {

constexpr UINT kStoredCodePage = 932;

// The UTF-16 of the code page 932 bytes `text` (`size` of them); `ok`
// false when they are not text of the code page.
std::wstring wideFrom(const char* text, int size, bool& ok) {
  std::wstring wide;
  ok = platform::exactWideFrom932(std::string(text, static_cast<size_t>(size)), &wide);
  return wide;
}

std::wstring escapedByte(unsigned char byte) {
  wchar_t text[8];
  std::swprintf(text, 8, L"\\x%02X", byte);
  return text;
}

}  // namespace

std::wstring wideFromStored(const std::string& stored) {
  bool ok = false;
  std::wstring whole =
      wideFrom(stored.data(), static_cast<int>(stored.size()), ok);
  bool controls = false;
  for (wchar_t c : whole) controls = controls || c < 0x20 || c == 0x7F;
  if (ok && !controls) return whole;

  // Character by character: a lead byte with its trail byte, or one byte.
  std::wstring shown;
  for (size_t i = 0; i < stored.size();) {
    const auto byte = static_cast<unsigned char>(stored[i]);
    const size_t length = IsDBCSLeadByteEx(kStoredCodePage, byte) && i + 1 < stored.size() ? 2 : 1;
    std::wstring one = wideFrom(stored.data() + i, static_cast<int>(length), ok);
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
