#include "platform/wide_text_win32.h"

#include <windows.h>

namespace platform {

std::wstring wideFrom932(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(kCodePage932, 0, text.data(), size, nullptr, 0);
  if (needed <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  MultiByteToWideChar(kCodePage932, 0, text.data(), size, &wide[0], needed);
  return wide;
}

std::wstring wideFrom932(const char* text) {
  return text != nullptr ? wideFrom932(std::string(text)) : std::wstring();
}

namespace {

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

bool exactly932From(const std::wstring& text, std::string* out) {
  BOOL usedDefault = FALSE;
  // No best fit: `é` must not become `e`, a name must not become another
  // one. Any character left without a form then takes the default
  // character, which the flag reports.
  if (!convertTo932(text, WC_NO_BEST_FIT_CHARS, &usedDefault, out) || usedDefault) {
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

}  // namespace platform
