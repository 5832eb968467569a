/*
 * Converts in two passes: the first MultiByteToWideChar call only counts the UTF-16 units, the
 * second fills a string of that length.
 */
#include "wide_text.h"

#include <windows.h>

namespace wide_text {

std::wstring from932(const std::string& text) {
  // MultiByteToWideChar fails on a length of 0.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(932, 0, text.data(), size, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(932, 0, text.data(), size, &out[0], n);
  return out;
}

}  // namespace wide_text
