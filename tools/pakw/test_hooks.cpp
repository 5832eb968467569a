/*
 * Splits a comma-separated list into words and turns the known ones into fields of TestHooks;
 * testHooks feeds it the environment variable's value.
 */
#include "tools/pakw/test_hooks.h"

#include <windows.h>

#include <cwchar>

namespace pakw {

TestHooks parseTestHooks(const std::wstring& value) {
  TestHooks hooks;
  const std::wstring delay = L"step-delay-ms=";
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(L',', start);
    if (end == std::wstring::npos) end = value.size();
    const std::wstring word = value.substr(start, end - start);
    if (word == L"menu") {
      hooks.menuQueries = true;
    } else if (word.compare(0, delay.size(), delay) == 0 && word.size() > delay.size()) {
      // Up to a minute a step: more is a typing slip, not a test.
      const unsigned long ms = wcstoul(word.c_str() + delay.size(), nullptr, 10);
      hooks.stepDelayMs = ms > 60000 ? 60000 : static_cast<unsigned>(ms);
    }
    // After the last word end is value.size(), so start passes it and the loop ends.
    start = end + 1;
  }
  return hooks;
}

TestHooks testHooks() {
  wchar_t value[128];
  const DWORD length = GetEnvironmentVariableW(L"PAKW_TEST_HOOKS", value, 128);
  // 0 means unset or empty; a value over 127 characters does not fit and turns no hook on.
  if (length == 0 || length >= 128) return {};
  return parseTestHooks(std::wstring(value, length));
}

}  // namespace pakw
