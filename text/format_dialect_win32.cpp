// The formatter's writer for Windows: the runtime's own printf (msvcrt),
// whose grammar format_dialect.h describes.
//
// _vsnprintf writes at most the room it is given but says only -1 when the
// output is longer (and writes no NUL when the output fills the room
// exactly), and -1 as well when it cannot format the output at all (it
// has then written what came before, with a NUL); _vscprintf tells the two
// apart: it measures the output without writing it, or says -1 too.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "text/format_dialect.h"

namespace text_internal {

int64_t writeFormatted(char* dest, size_t size, const char* format, va_list args) {
  va_list pass;
  va_copy(pass, args);
  const int written = size > 0 ? _vsnprintf(dest, size, format, pass) : -1;
  va_end(pass);
  if (written >= 0 && static_cast<size_t>(written) < size) return written;

  va_copy(pass, args);
  const int needed = _vscprintf(format, pass);
  va_end(pass);
  if (needed < 0) return -1;
  // A measure that would have fitted means _vsnprintf failed for another
  // reason: the output cannot be formatted.
  if (static_cast<size_t>(needed) < size) return -1;
  return needed;
}

int64_t measureFixed(int32_t width, int32_t precision, double value) {
  if (width < -INT32_MAX) width = -INT32_MAX;
  return _scprintf("%*.*f", width, precision, value);
}

}  // namespace text_internal
