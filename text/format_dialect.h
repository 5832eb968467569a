// The printf dialect of OCString's formatter: the grammar of the Windows
// runtime's printf (msvcrt), shared by the estimate of the output length
// and by the POSIX writer, so that both take exactly the arguments the
// runtime takes.
//
// The format is walked byte by byte, as the runtime walks it (it runs in
// the C locale, where no byte is a lead byte): a '%' after a lead byte
// begins a conversion. In code page 932 no trail byte is 0x25, so a whole
// double-byte character is never taken for a '%' this way.
//
//   %%                          a percent sign (only right after the '%')
//   %[flags][width][.precision][size]conversion
//
//   flags       any run of '-', '+', ' ', '0' and '#'.
//   width       '*' (the next argument, int; a negative one left-aligns by
//               its magnitude) and then any decimal digits, which go on
//               accumulating onto it (width * 10 + digit); or only the
//               digits. The arithmetic wraps at 32 bits; a width that ends
//               up negative pads nothing.
//   precision   '.' and then '*' (the next argument, int; negative: no
//               precision), after which no digits are read; or the digits
//               (none: precision 0).
//   size        any run of: "ll", "I64", 'j' (64-bit integer); 'I', 'z' and
//               't' right before one of d i o u x X (an integer as wide as a
//               pointer; anywhere else they are the conversion character);
//               "I32" (nothing: 32 bits is the default); 'h' and 'l' (the
//               last of them counts: short integer, narrow character or
//               text for 'h'; 32-bit integer, wide character or text for
//               'l'); 'w' (wide character or text, over any 'h'); 'L', 'F'
//               and 'N', which change nothing.
//   conversion  d i o u x X (integers), e E f g G a A (double), c C
//               (character), s S (text), p (pointer), n (count written so
//               far, always stored as an int); the NUL ends the format; any
//               other byte writes itself (no padding) and takes no argument,
//               except '%': it ends the conversion, which writes nothing
//               (its '*' arguments are taken all the same), and a new one
//               begins AT that '%' ("%5%d" is "%d", "%5%%d" is "%d" as
//               text).
//
// 'c' and 's' are narrow unless 'l' or 'w' is given; 'C' and 'S' are wide
// (16-bit units) unless 'h' is the last of 'h'/'l' and no 'w' is given.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace text_internal {

// One conversion, as read from the format after its '%'.
struct Conversion {
  bool leftAlign = false;     // '-', or a negative '*' width
  bool plusSign = false;      // '+'
  bool spaceSign = false;     // ' '
  bool zeroPad = false;       // '0'
  int altForms = 0;           // number of '#' flags
  int32_t width = 0;          // 0 when none is given; negative: no padding
  bool hasPrecision = false;  // a precision (>= 0) is given
  int32_t precision = 0;
  bool widthArgument = false;      // the width took an argument ('*')
  bool precisionArgument = false;  // the precision took an argument (".*")
  bool integer64 = false;     // "ll", "I64", 'j'; 'I', 'z', 't' with 64-bit pointers
  char length = 0;            // 'h' or 'l', the last given; 0 for neither
  bool wideFlag = false;      // 'w'
  // The conversion character, or the NUL when the format ends inside the
  // conversion (then nothing more belongs to it).
  const char* conversion = nullptr;
};

// Reads the conversion that starts at `p` (just after its '%', not at a
// second '%'), taking the arguments of its '*'s from `args`, or taking 0 for
// them without reading any when `args` is null (the syntax alone). Returns
// the position after the conversion character; the NUL when the conversion
// is cut short; the conversion character itself when it is '%', where the
// next conversion begins.
const char* parseConversion(const char* p, va_list* args, Conversion* out);

// One item of a format, in the order the runtime meets them.
struct FormatItem {
  enum Kind {
    kText,        // bytes written as they are: [text, text + length)
    kConversion,  // `conversion`: its character may be '%' (writes nothing)
                  // or the NUL (cut short by the end of the format)
    kEnd,         // the format's NUL
  };
  Kind kind = kEnd;
  const char* text = nullptr;
  size_t length = 0;
  Conversion conversion;
};

// The walk shared by the estimate, the POSIX writer and the tests: reads
// the item at `p`, taking the arguments of its '*'s from `args` (or none
// when null, see parseConversion), and returns where the next item begins.
// The conversion's own argument is left for the caller to take.
const char* nextFormatItem(const char* p, va_list* args, FormatItem* out);

// Whether a 'c', 'C', 's' or 'S' conversion is a wide one (16-bit units).
bool isWideText(const Conversion& c);

// How an integer conversion takes its argument.
enum class IntegerSize { kShort, k32, k64 };
IntegerSize integerSize(const Conversion& c);

// The estimate of the output `format` produces with the arguments at
// `args`, which it takes as the runtime does (and leaves after the last one
// the format takes). Reads a text argument only as far as the runtime
// reads it (up to its precision), never writes through a pointer.
int64_t estimateFormatted(const char* format, va_list* args);

// ---- Provided by the platform's file (format_dialect_win32.cpp or
// ---- format_dialect_posix.cpp) ---------------------------------------------

// Writes the output of `format` with `args` into `dest`, at most `size`
// bytes with the terminating NUL (nothing when size is 0). Returns the full
// length of the output without its NUL: the output is complete in `dest`
// exactly when the result is less than `size`. A negative result means the
// runtime could not format it (a wide character the C locale cannot
// convert, an output longer than it can count); `dest` then holds what was
// written before that, terminated within the `size` bytes when the
// runtime terminated it.
int64_t writeFormatted(char* dest, size_t size, const char* format, va_list args);

// The length of `value` formatted as "%*.*f" with `width` and `precision`,
// measured without writing it anywhere; negative when it cannot be counted.
int64_t measureFixed(int32_t width, int32_t precision, double value);

}  // namespace text_internal
