/*
 * Turns byte counts and durations into display text: digits and unit suffixes are built here, and
 * the words around them come from the string table.
 */
#include "tools/pakw/figures.h"

#include <cstdio>

#include "tools/pakw/resource_ids.h"

namespace pakw {

std::wstring groupedNumber(uint64_t value) {
  std::wstring digits = std::to_wstring(value);
  // Commas go in from the right, so the places still to come don't shift: 1234567 gets one at 4,
  // then one at 1, giving 1,234,567.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, L',');
  return digits;
}

std::wstring amountText(uint64_t bytes, const Resources& resources) {
  if (bytes < 1024) return resources.format(IDS_BYTES, {std::to_wstring(bytes)});
  static const wchar_t* const kUnits[] = {L"KiB", L"MiB", L"GiB", L"TiB"};
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
    value /= 1024;
    ++unit;
  }
  wchar_t text[32];
  std::swprintf(text, 32, L"%.1f %ls", value, kUnits[unit]);
  return text;
}

std::wstring durationText(double seconds, const Resources& resources) {
  if (seconds < 10) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%.1f", seconds < 0 ? 0.0 : seconds);
    return resources.format(IDS_SECONDS, {text});
  }
  // Rounding before the unit is chosen makes 59.6 show as 1 minute 0 seconds, never as 60 seconds.
  const auto s = static_cast<uint64_t>(seconds + 0.5);
  if (s < 60) return resources.format(IDS_SECONDS, {std::to_wstring(s)});
  if (s < 3600) return resources.format(IDS_MINUTES, {std::to_wstring(s / 60), std::to_wstring(s % 60)});
  return resources.format(IDS_HOURS, {std::to_wstring(s / 3600), std::to_wstring(s / 60 % 60)});
}

}  // namespace pakw
