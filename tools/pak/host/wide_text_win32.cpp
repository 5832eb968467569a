/*
 * Converts between UTF-8 and UTF-16 through the Win32 calls in two passes: one without a buffer
 * measures, the next fills a string of that size. Empty input returns early, because these calls
 * reject a length of 0.
 */
#include "tools/pak/host/wide_text_win32.h"

#include <windows.h>

namespace pak_host::detail {

bool wideFromUtf8(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  // A strict measure of 0 is taken as malformed text; measuring again without the flag makes room
  // for the replacement characters, and the result stays false.
  const bool valid = length > 0;
  const DWORD flags = valid ? MB_ERR_INVALID_CHARS : 0;
  if (!valid) length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, flags, text.data(), size, &wide[0], length);
  return valid;
}

std::wstring wideFromUtf8(const std::string& text) {
  std::wstring wide;
  wideFromUtf8(text, wide);
  return wide;
}

std::string utf8FromWide(const wchar_t* wide, size_t length) {
  if (length == 0) return std::string();
  const int size = static_cast<int>(length);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, size, &out[0], bytes, nullptr, nullptr);
  return out;
}

}  // namespace pak_host::detail
