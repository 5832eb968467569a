#include "platform/wide_text_win32.h"

#include <windows.h>

namespace platform {

namespace {

// MultiByteToWideChar of the whole of `text` from `codePage` with `flags`;
// false when the call refuses it.
bool wideFrom(UINT codePage, DWORD flags, const std::string& text, std::wstring* wide) {
  wide->clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (needed <= 0) return false;
  wide->assign(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), size, &(*wide)[0], needed);
  return true;
}

// WideCharToMultiByte(932) of the whole of `text` into `out`; `flags` and
// `usedDefault` as the call takes them.
bool convertTo932(const std::wstring& text, DWORD flags, BOOL* usedDefault, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(kCodePage932, flags, text.data(), size, nullptr, 0, nullptr, usedDefault);
  if (needed <= 0) return false;
  out->assign(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(kCodePage932, flags, text.data(), size, &(*out)[0], needed, nullptr, usedDefault);
  return true;
}

}  // namespace

std::wstring wideFrom932(const std::string& text) {
  std::wstring wide;
  if (!wideFrom(kCodePage932, 0, text, &wide)) wide.clear();
  return wide;
}

std::wstring wideFrom932(const char* text) {
  return text != nullptr ? wideFrom932(std::string(text)) : std::wstring();
}

bool exactWideFrom932(const std::string& text, std::wstring* wide) {
  if (wideFrom(kCodePage932, MB_ERR_INVALID_CHARS, text, wide)) return true;
  wide->clear();
  return false;
}

bool exactly932From(const std::wstring& text, std::string* out) {
  BOOL usedDefault = FALSE;
  // No best fit: `é` must not become `e`, a name must not become another
  // one. Any character left without a form then takes the default
  // character, which the flag reports. The bytes must also read back as
  // the same characters (U+00A5 is no backslash).
  std::wstring back;
  if (!convertTo932(text, WC_NO_BEST_FIT_CHARS, &usedDefault, out) || usedDefault ||
      !exactWideFrom932(*out, &back) || back != text) {
    out->clear();
    return false;
  }
  return true;
}

std::string lossy932From(const std::wstring& text) {
  std::string out;
  convertTo932(text, 0, nullptr, &out);
  return out;
}

bool wideFromUtf8(const std::string& text, std::wstring* wide) {
  if (wideFrom(CP_UTF8, MB_ERR_INVALID_CHARS, text, wide)) return true;
  // Not UTF-8: the bytes that are not become U+FFFD.
  wideFrom(CP_UTF8, 0, text, wide);
  return false;
}

std::wstring wideFromUtf8(const std::string& text) {
  std::wstring wide;
  wideFromUtf8(text, &wide);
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

bool exactly932FromUtf8(const std::string& utf8, std::string* out) {
  out->clear();
  std::wstring wide;
  if (!wideFromUtf8(utf8, &wide)) return false;
  return exactly932From(wide, out);
}

bool equalOrdinalNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace platform
