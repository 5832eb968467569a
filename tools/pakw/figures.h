// Numbers as the window shows them: byte counts with thousands grouped
// ("1,234,567"), amounts in binary units ("1.2 MiB", as pak's own progress
// line gives them) and durations, the words from the string table.
#pragma once

#include <cstdint>
#include <string>

#include "tools/pakw/resources.h"

namespace pakw {

std::wstring groupedNumber(uint64_t value);
std::wstring amountText(uint64_t bytes, const Resources& resources);
std::wstring durationText(double seconds, const Resources& resources);

}  // namespace pakw
