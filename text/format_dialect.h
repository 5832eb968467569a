// The printf dialect of OCString's formatter, shared by the estimate of the
// output length and by the POSIX writer.
//
// The dialect is that of the Windows runtime as far as the system uses it:
//
//   %[flags][width][.precision][prefix]conversion
//
//   flags       any run of '#', '*', '-', '+', '0' and space. A '*' takes the
//               next argument (int) as the width; the last '*' wins.
//   width       decimal digits, read only while the width is still 0.
//   precision   '.' followed by '*' (the next argument, int) or digits.
//   prefix      "I64" (64-bit integer), 'h' (short integer; narrow character
//               or text), 'l' (32-bit integer, as Windows' long; wide
//               character or text); 'F', 'L' and 'N' are stepped over.
//   conversion  d i u o x X (integers), e E f g G (double), c C (character),
//               s S (text), p (pointer), n (count written so far), and "%%"
//               right after the '%' for a percent sign. Any other character
//               takes no argument and stands for itself.
//
// 'c' and 's' are narrow unless the prefix is 'l'; 'C' and 'S' are wide
// (16-bit units) unless the prefix is 'h'. Widths and precisions given as
// digits stop growing at INT32_MAX.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace text_internal {

enum class SizePrefix { kNone, kNarrow, kWide, k64 };

// One conversion, as read from the format after its '%'.
struct Conversion {
  bool leftAlign = false;  // '-'
  bool plusSign = false;   // '+'
  bool spaceSign = false;  // ' '
  bool zeroPad = false;    // '0'
  int altForms = 0;        // number of '#' flags
  int32_t width = 0;       // 0 when none is given; negative from a '*'
  int32_t precision = 0;   // 0 when none is given
  bool hasPrecision = false;
  SizePrefix prefix = SizePrefix::kNone;
  // The conversion character, or the NUL when the format ends inside the
  // conversion (then nothing more belongs to it).
  const char* conversion = nullptr;
};

// Reads the conversion that starts at `p` (just after its '%', not at a
// second '%'), taking the arguments of its '*'s from `args`. Returns the
// position after the conversion character (the NUL when the conversion is
// cut short).
const char* parseConversion(const char* p, va_list* args, Conversion* out);

// Whether a 'c', 'C', 's' or 'S' conversion with `prefix` is a wide one.
bool isWideTextConversion(char conversion, SizePrefix prefix);

// ---- Provided by the platform's file (format_dialect_win32.cpp or
// ---- format_dialect_posix.cpp) ---------------------------------------------

// Writes the output of `format` with `args` into `dest`, at most `size`
// bytes with the terminating NUL (nothing when size is 0). Returns the full
// length of the output without its NUL: the output is complete in `dest`
// exactly when the result is less than `size`. A negative result means the
// output cannot be formatted at all (longer than the runtime can count).
int64_t writeFormatted(char* dest, size_t size, const char* format, va_list args);

// The length of `value` formatted as "%*.*f" with `width` and `precision`,
// measured without writing it anywhere; negative when it cannot be counted.
int64_t measureFixed(int32_t width, int32_t precision, double value);

}  // namespace text_internal
