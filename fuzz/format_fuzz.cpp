// The formatter's walk and the POSIX writer on any format: the input up to
// its first NUL is the format, the bytes after it the arguments' values
// (format_cases::caseFromBytes gives the format the arguments its walk
// takes). Checks, besides what ASan and UBSan see:
//   - the estimate takes the arguments the writer takes (the sentinel
//     conversion after the format still reads the sentinel);
//   - the writer counts the same with no room as with all the room, and
//     writes no byte past the room it is given;
//   - OCString's formatter gives the writer's text up to its first NUL.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/format_cases.h"
#include "text/format_dialect.h"
#include "text/oc_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t formatLength = nul != nullptr ? static_cast<size_t>(nul - data) : size;
  const std::string format(reinterpret_cast<const char*>(data), formatLength);
  const size_t used = nul != nullptr ? formatLength + 1 : size;
  format_cases::Case c;
  if (!format_cases::caseFromBytes(format, data + used, size - used, &c)) return 0;

  const std::string extended = format + format_cases::kSentinelFormat;
  format_cases::callWithArguments(c, [&](va_list args) {
    va_list pass;
    va_copy(pass, args);
    text_internal::estimateFormatted(format.c_str(), &pass);
    if (va_arg(pass, const char*) != format_cases::kSentinel) std::abort();  // the walks differ
    va_end(pass);

    va_copy(pass, args);
    const int64_t measured = text_internal::writeFormatted(nullptr, 0, extended.c_str(), pass);
    va_end(pass);
    // A width or precision may ask for a gigabyte of text, which is right
    // but more than the fuzzer's memory once the copies below are held
    // (seen: four copies of 1.3 GB from a "%*...f" whose width came from
    // its argument): such a case is checked up to its count.
    constexpr int64_t kLongestWritten = int64_t{16} << 20;
    if (measured > kLongestWritten) return;
    // The output and a guard byte after it; a writer that writes past the
    // room changes the guard (or ASan sees it).
    const size_t room = measured >= 0 ? static_cast<size_t>(measured) + 1 : 4096;
    std::vector<char> buffer(room + 1, '\x7f');
    va_copy(pass, args);
    const int64_t written = text_internal::writeFormatted(buffer.data(), room, extended.c_str(), pass);
    va_end(pass);
    if (written != measured || buffer[room] != '\x7f') std::abort();
    if (written < 0) return;
    const std::string text(buffer.data(), static_cast<size_t>(written));
    const std::string sentinel = std::string("\x01") + format_cases::kSentinel;
    if (text.size() < sentinel.size() || text.compare(text.size() - sentinel.size(), sentinel.size(), sentinel) != 0) {
      std::abort();  // the writer took other arguments than the walk gave
    }

    OCString s;
    s.appendFormatV(extended.c_str(), args);
    if (std::string(s.text(), static_cast<size_t>(s.length())) != text.substr(0, text.find('\0'))) std::abort();
  });
  return 0;
}
