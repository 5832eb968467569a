// The formatter's writer for Windows: the runtime's own printf (msvcrt),
// whose grammar format_dialect.h describes.
//
// The output is measured first with _vscprintf, and only its count is
// trusted: _vsnprintf's own count is not. It says -1 both when the output
// is longer than the room and when it cannot format the output at all, and
// some runtimes (Wine's msvcrt) return a count below the room when a padded
// %c or %C does not fit, having silently left out that field and what
// follows it ("%.245e%10c" in 257 bytes: 252, where the output is 262).
// _vscprintf says -1 only when the output cannot be formatted.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "text/format_dialect.h"

namespace text_internal {

int64_t writeFormatted(char* dest, size_t size, const char* format, va_list args) {
  va_list pass;
  va_copy(pass, args);
  const int needed = _vscprintf(format, pass);
  va_end(pass);
  // Too long for the room: nothing is written, the caller grows.
  if (needed >= 0 && static_cast<size_t>(needed) >= size) return needed;

  va_copy(pass, args);
  const int written = size > 0 ? _vsnprintf(dest, size, format, pass) : -1;
  va_end(pass);
  // The output cannot be formatted (measured or written): dest keeps what
  // the runtime wrote before it gave up.
  if (needed < 0 || written < 0) return -1;
  return needed;
}

int64_t measureFixed(int32_t width, int32_t precision, double value) {
  if (width < -INT32_MAX) width = -INT32_MAX;
  return _scprintf("%*.*f", width, precision, value);
}

}  // namespace text_internal
