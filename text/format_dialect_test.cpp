// The formatter against the Windows runtime's printf (msvcrt): one table of
// formats and arguments with the text msvcrt writes for each, which every
// build must give. Each row runs
//   - through OCString::format: the estimate and the platform's writer;
//   - through the estimate alone, with a sentinel argument after the
//     row's: the estimate must leave the sentinel as the next argument, so
//     it takes exactly the arguments the runtime takes;
//   - through the platform's writer (msvcrt itself on Windows, our own
//     writer natively) with the format extended by "\x01%s" and the
//     sentinel text as one more argument: the text must be the expected
//     one followed by "\x01SENTINEL", which shows that the writer took the
//     row's arguments and no more (the \x01 ends a conversion the row may
//     leave open, and writes itself either way);
//   - on Windows, through msvcrt's _vscprintf as well.
// Under Wine the table shows the expected texts are msvcrt's; natively it
// holds our writer to them. Random formats beyond the table:
// format_msvcrt_differential_test.cpp (against msvcrt itself) and
// format_recorded_cases_test.cpp (against its recorded answers). Rows that mix 64-bit integers with texts and
// 32-bit integers catch an argument taken with the wrong size on a 32-bit
// build.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "text/format_dialect.h"
#include "text/oc_string.h"

namespace {

const char kSentinel[] = "SENTINEL";

// Texts without a terminator: a precision must keep every reader inside.
const char kUnterminated[3] = {'a', 'b', 'c'};
const char16_t kUnterminatedWide[2] = {u'w', u'i'};

int countWritten = -1;
long long countWritten64 = -1;

const double kInfinity = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

double fromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// "%p" of a pointer: its hex digits, zero-filled to the pointer's width.
std::string pointerText(const char* digits, const char* prefix = "") {
  std::string text(digits);
  return prefix + std::string(2 * sizeof(void*) - text.size(), '0') + text;
}

struct Outcome {
  std::string formatted;  // OCString::format
  int32_t formattedLength = 0;
  bool estimateLeftSentinel = false;
  int64_t written = 0;    // the writer, with the extended format
  std::string writtenText;
  int64_t counted = 0;    // _vscprintf of the extended format (Windows)
};

bool estimateLeavesSentinel(const char* format, ...) {
  va_list args;
  va_start(args, format);
  text_internal::estimateFormatted(format, &args);
  const char* next = va_arg(args, const char*);
  va_end(args);
  return next == kSentinel;
}

int64_t write(char* dest, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int64_t n = text_internal::writeFormatted(dest, size, format, args);
  va_end(args);
  return n;
}

int64_t count(const char* format, ...) {
  va_list args;
  va_start(args, format);
#ifdef _WIN32
  const int64_t n = _vscprintf(format, args);
#else
  const int64_t n = -2;
#endif
  va_end(args);
  return n;
}

template <typename... Args>
Outcome run(const char* format, Args... args) {
  Outcome o;
  OCString s;
  s.format(format, args...);
  o.formatted = s.text() != nullptr ? s.text() : "<none>";
  o.formattedLength = s.length();
  o.estimateLeftSentinel = estimateLeavesSentinel(format, args..., kSentinel);
  const std::string extended = std::string(format) + "\x01%s";
  std::vector<char> buffer(4096, '~');
  o.written = write(buffer.data(), buffer.size(), extended.c_str(), args..., kSentinel);
  if (o.written >= 0 && o.written < static_cast<int64_t>(buffer.size())) {
    o.writtenText.assign(buffer.data(), static_cast<size_t>(o.written));
  }
  o.counted = count(extended.c_str(), args..., kSentinel);
  return o;
}

struct Row {
  const char* call;
  std::string expected;
  std::function<Outcome()> run;
};

#define ROW(expected, ...) \
  Row { #__VA_ARGS__, expected, [] { return run(__VA_ARGS__); } }

std::string withNul(const char* before, const char* after) { return std::string(before) + '\0' + after; }

TEST(FormatDialect, TheRuntimesTextForEveryRow) {
  const std::vector<Row> rows = {
      // Text, percent signs, conversions the runtime does not know.
      ROW("plain text", "plain text"),
      ROW("100%", "100%%"),
      ROW("ab", "a%5%b"),
      ROW("ab", "a%-05.3%b"),
      ROW("|abc", "%h%|%s", "abc"),
      ROW("|abc", "%*%|%s", 3, "abc"),
      // A '%' inside a conversion ends it, and a new conversion begins AT
      // that '%': "%5%d" is "%d" (taking its argument), "%5%%d" a percent
      // sign and "d"; a '*' before the '%' still takes its argument.
      ROW("42|abc", "%5%d|%.3s", 42, "abc"),
      ROW("42", "%-5%d", 42),
      ROW("42|  x", "%#5%d|%3s", 42, "x"),
      ROW("42|", "%*%d|", 3, 42),
      ROW("42|7", "%.*%d|%hI64%d", 3, 42, 7),
      ROW("%+*.6I6^", "%.19%%+*.6I6^"),
      ROW("%d|abc", "%5%%d|%s", "abc"),
      ROW("|abc", "%.%|%s", "abc"),
      ROW("abc", "abc%"),
      ROW("abc", "abc%-5"),
      ROW("abc", "abc%.3l"),
      ROW("ayb", "a%yb"),
      ROW("y|abc", "%-5y|%s", "abc"),
      ROW("Z|b|abc", "%Z|%b|%s", "abc"),
      ROW("\x82\xa0|abc", "%\x82\xa0|%s", "abc"),
      ROW("\x83\x74\x83\x40\x83\x43\x83\x8b a.txt", "\x83\x74\x83\x40\x83\x43\x83\x8b %s", "a.txt"),
      // A lead byte before '%' does not hide it (the runtime's C locale
      // knows no lead bytes; 0x25 is no trail byte in code page 932).
      ROW("\x81x|y", "\x81%s|%s", "x", "y"),
      ROW("\x81%d|abc", "\x81%%d|%s", "abc"),

      // Flags.
      ROW("-5 6 +7", "%d %i %+d", -5, 6, 7),
      ROW("+5| 5|+5|+5", "%+ d|% d|% +d|%+d", 5, 5, 5, 5),
      ROW("5|5", "%+u|% x", 5, 5),
      ROW("00042|42   |5    ", "%05d|%-5d|%-05d", 42, 42, 5),
      ROW("-0005|00005|-0000005|-005    ", "%+05d|%05.3d|%08.3d|%-08.3d", -5, 5, -5, -5),
      ROW("0xff|0XFF|0|010|0|", "%#x|%#X|%#x|%#o|%#o|%#.0o", 255, 255, 0, 8, 0, 0),
      ROW("0x0ff|0x0000ff|  000|010|  0", "%#05x|%#08.3x|%#5.3x|%#.3o|%#3o", 255, 255, 0, 8, 0),
      ROW("0xff    ", "%#-+ 0#8x", 255),
      ROW("+| |     |", "%+.0d|% .0d|%5.0d|%.d", 0, 0, 0, 0),

      // Width and precision, from the format and from '*'.
      ROW("   42|7    |7    ", "%*d|%-*d|%*d", 5, 42, 5, 7, -5, 7),
      ROW(std::string(74, ' ') + "9|abc", "%*5d|%s", 7, 9, "abc"),
      ROW(std::string(49, ' ') + "7|7" + std::string(49, ' '), "%*0d|%-*0d", 5, 7, -5, 7),
      ROW("7|abcdef|abc|   ab", "%.*d|%.*s|%.*s|%5.*s", -3, 7, -1, "abcdef", 3, "abcdef", 2, "abcdef"),
      ROW("5|abc", "%.*5|%s", 1, "abc"),   // no digits after ".*": '5' is the conversion
      ROW("*|abc", "%**|%s", 5, "abc"),    // nor a second '*'
      ROW("-|abc", "%*-|%s", 5, "abc"),    // nor flags after the width
      ROW("    5|5", "%4294967301d|%2147483648d", 5, 5),  // 32-bit wrap; negative: no padding
      ROW("00005", "%.4294967301d", 5),

      // Sizes: which argument an integer takes.
      ROW("1099511627776|xyz", "%I64d|%s", int64_t{1} << 40, "xyz"),
      ROW("18446744073709551615|ffffffffffffffff|1777777777777777777777|123456789A",
          "%I64u|%I64x|%I64o|%I64X", UINT64_MAX, int64_t{-1}, int64_t{-1}, int64_t{0x123456789A}),
      ROW("-9223372036854775808|+5", "%I64d|%+I64i", INT64_MIN, int64_t{5}),
      ROW("4294967301|abc", "%lld|%s", int64_t{0x100000005}, "abc"),
      ROW("4294967301|4294967301|abc", "%llu|%jd|%s", int64_t{0x100000005}, int64_t{0x100000005}, "abc"),
      ROW("5|abc", "%I32d|%s", 5, "abc"),
      ROW("-3|4000000000|abc", "%ld|%lu|%s", int32_t{-3}, uint32_t{4000000000u}, "abc"),
      ROW("4464|300|65535|-32768", "%hd|%hhd|%hu|%hd", 70000, 300, -1, 0x8000),
      ROW("5|65541|5", "%lhd|%hld|%hLd", 0x10005, 0x10005, 0x10005),
      ROW("4295032837|4295032837|4295032837", "%I64hd|%hI64d|%llhd", int64_t{0x100010005},
          int64_t{0x100010005}, int64_t{0x100010005}),
      ROW("4294967301|abc", "%I32I64d|%s", int64_t{0x100000005}, "abc"),
      ROW("3|3|3|3|abc", "%wd|%Ld|%Fd|%Nd|%s", 3, 3, 3, 3, "abc"),
      ROW("-7|7|7|ff|abc", "%Id|%Iu|%Ii|%Ix|%s", intptr_t{-7}, uintptr_t{7}, intptr_t{7}, uintptr_t{255}, "abc"),
      ROW("5|-4|1f|5|abc", "%zd|%td|%zx|%zu|%s", size_t{5}, ptrdiff_t{-4}, size_t{31}, size_t{5}, "abc"),
      // 'I', 'z' and 't' not before an integer conversion are the
      // conversion themselves, and take nothing.
      ROW("Is|abc", "%Is|%s", "abc"),
      ROW("I6d|abc", "%I6d|%s", "abc"),
      ROW("zs|z|tc|Ip|zn|abc", "%zs|%z|%tc|%Ip|%zn|%s", "abc"),
      ROW("y|x|abc", "%jy|%js|%s", "x", "abc"),
      ROW("|abc", "%I32|%s", "abc"),
      // Mixed sizes: a 64-bit integer between texts and 32-bit integers.
      ROW("4886718345 mid 42 abcdef0123 end", "%I64d %s %d %I64x %s", int64_t{0x123456789}, "mid", 42,
          int64_t{0xABCDEF0123}, "end"),
      ROW("1 -2 3 end", "%d %I64d %d %s", 1, int64_t{-2}, 3, "end"),
      ROW("a 18446744073709551615 b", "%s %I64u %s", "a", UINT64_MAX, "b"),
      ROW("ab|-1099511627776|7   |c", "%.2s|%I64d|%-4d|%s", "abc", -(int64_t{1} << 40), 7, "c"),
      ROW("5|w", "%I32d|%S", 5, u"w"),

      // Texts.
      ROW("(null)|(nu|    (null)|(null)", "%s|%.3s|%10S|%ls", static_cast<const char*>(nullptr),
          static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr),
          static_cast<const char16_t*>(nullptr)),
      ROW("   ab|ab  |ab|0000ab|ab    ", "%5s|%-4s|%.2s|%06s|%-06s", "ab", "ab", "abcdef", "ab", "ab"),
      ROW("||abc", "%.0s|%.s|%s", "abc", "abc", "abc"),
      ROW("abc|wi", "%.3s|%.2S", kUnterminated, kUnterminatedWide),
      ROW("wide|wide|wide|wi|wide  ", "%S|%ls|%ws|%.2S|%-6S", u"wide", u"wide", u"wide", u"wide", u"wide"),
      ROW("narrow|narrow", "%hS|%hs", "narrow", "narrow"),
      ROW("w|w|w|n|n|n", "%wS|%lS|%hls|%lhs|%Ls|%I64s", u"w", u"w", u"w", "n", "n", "n"),
      ROW("w|w|n", "%whs|%hws|%lls", u"w", u"w", "n"),
      ROW("w|abc", "%LS|%s", u"w", "abc"),
      ROW("    a|x    |end", "%5.1s|%-5.1S|%s", "abc", u"xyz", "end"),
      ROW("ab\xe9z|x", "%S|%.1S", u"ab\u00e9z", u"x\u3042"),
      ROW("ab\x82|abc", "%.3s|%s", "ab\x82\xa0z", "abc"),

      // Characters.
      ROW("A|A|A|\xe9", "%c|%c|%C|%C", 'A', 0x141, 0x10041, 0xE9),
      ROW("abcd|", "ab%Ccd|%-5C", 0x3042, 0x3042),  // not convertible: left out
      // A precision of 0 cuts a character away as it would a text, and
      // a wide one is then not converted at all. The C runtime's rule is
      // that a precision does not apply to a character ("[  A]"); we judge
      // msvcrt as Wine runs it wrong here, and write what it writes.
      ROW("[   ]|[  ]|[ ]|A", "[%3.0c]|[%-2.C]|[%1.0C]|%.1c", 'A', 'B', 0x3042, 'A'),
      ROW("w|w|n|n|w|n|q", "%lc|%wc|%hc|%hC|%LC|%Lc|%I64c", u'w', u'w', 'n', 'n', u'w', 'n', 'q'),
      ROW("  x|x  |00000q", "%3c|%-3c|%06c", 'x', 'x', 'q'),
      ROW(withNul("a", "b"), "a%cb", 0),

      // Pointers.
      ROW(pointerText("BEEF") + "|" + pointerText("BEEF", "0X"), "%p|%#p", reinterpret_cast<void*>(0xBEEF),
          reinterpret_cast<void*>(0xBEEF)),
      ROW(std::string(20 - 2 * sizeof(void*), ' ') + pointerText("BEEF") + "|" + pointerText("BEEF") +
              std::string(20 - 2 * sizeof(void*), ' ') + "|" + std::string(20 - 2 * sizeof(void*), ' ') +
              pointerText("BEEF"),
          "%20p|%-20p|%020p", reinterpret_cast<void*>(0xBEEF), reinterpret_cast<void*>(0xBEEF),
          reinterpret_cast<void*>(0xBEEF)),
      ROW("0000|0X00|" + pointerText("BEEF") + "|" + pointerText("0"), "%.4p|%#.4p|%.20p|%p",
          reinterpret_cast<void*>(0xBEEF), reinterpret_cast<void*>(0xBEEF), reinterpret_cast<void*>(0xBEEF),
          static_cast<void*>(nullptr)),
      // '#' writes no "0X" before a null pointer.
      ROW(pointerText("0") + "|" + std::string(20 - 2 * sizeof(void*), ' ') + pointerText("0") + "|0000", "%#p|%#20p|%#.4p",
          static_cast<void*>(nullptr), static_cast<void*>(nullptr), static_cast<void*>(nullptr)),
      ROW(pointerText("BEEF") + "|" + pointerText("BEEF"), "%hp|%I64p", reinterpret_cast<void*>(0xBEEF),
          reinterpret_cast<void*>(0xBEEF)),

      // The count written.
      ROW("abcd|abc", "ab%ncd|%s", &countWritten, "abc"),
      ROW("abcd|abc", "ab%I64ncd|%s", &countWritten64, "abc"),

      // Fixed notation: exact digits, rounded half away from zero.
      ROW("1.500000|3|4|-3|1|0.3|0.13|1.00", "%f|%.0f|%.0f|%.0f|%.0f|%.1f|%.2f|%.2f", 1.5, 2.5, 3.5, -2.5, 0.5,
          0.25, 0.125, 1.005),
      ROW("3.|1.00|10|0|0.3", "%#.0f|%#.2f|%.0f|%.0f|%.1f", 3.0, 1.0, 9.5, 0.49999999999999994, 0.35),
      ROW("-000003.14|+0.000000|-0.000000|    3.1416", "%010.2f|%+f|%f|%10.4f", -3.14159, 0.0, -0.0,
          3.14159265),
      ROW("10000000000000000000000.000|123456789012345680.000|1000000000000000.250000",
          "%.3f|%.3f|%f", 1e22, 123456789012345678.0, 1e15 + 0.3),
      ROW("0.100000000000000005551115123125782702118158340454101562500000|0.000000", "%.60f|%f", 0.1, 5e-324),
      ROW("1.500000|2.001|end", "%Lf|%.*f|%s", 1.5, 3, 2.0005, "end"),
      ROW("|abc", "%F|%s", "abc"),  // 'F' is a size: '|' the conversion

      // Scientific notation: three exponent digits.
      ROW("1.500000e+000|1.500000E-300|1e+004|1.e+004", "%e|%E|%.0e|%#.0e", 1.5, 1.5e-300, 12345.0, 12345.0),
      ROW("3e+001|4e+001|1.3e+002|1e+001|9.999e+000", "%.0e|%.0e|%.1e|%.0e|%.3e", 25.0, 35.0, 125.0, 9.5, 9.9995),
      ROW("3.14e+000 |+1.500e+000|-000000000000000000000001e+000", "%-10.2e|%+.3e|%030.0e", 3.14159, 1.5, -1.0),
      ROW("0.000000e+000|-0.000000e+000|9.999999999999969e-311|   2.50e+000",
          "%e|% e|%20.15e|%*.*e", 0.0, -0.0, 1e-310, 12, 2, 2.5),
      ROW("1.0000000000000000525047602552044202487045e+300|2.2250738585072014e-308", "%.40e|%.16e", 1e300,
          2.2250738585072014e-308),

      // General notation.
      ROW("100000|1e+006|1e-005|1E-005|0.0001|1.234e-005", "%g|%g|%g|%G|%g|%g", 100000.0, 1000000.0, 1e-5, 1e-5,
          0.0001, 0.00001234),
      ROW("1.50000|0|0.00000|0.5|5.|1.00|-0", "%#g|%g|%#g|%.0g|%#.0g|%#.3g|%g", 1.5, 0.0, 0.0, 0.5, 5.0, 1.0, -0.0),
      ROW("1.3e+002|1e+001|0.9|1e+006|123456|1.23457e+006", "%.2g|%.1g|%.1g|%g|%g|%g", 125.0, 9.5, 0.95, 999999.5,
          123456.0, 1234567.0),
      ROW("0.1000000000000000055511151231257827021181583404541015625|0.10000000000000001|9.99989E-321",
          "%.120g|%.17g|%G", 0.1, 0.1, 1e-320),

      // Hexadecimal floating point.
      ROW("0x1.0000000000000p+0|0x0.0000000000000p+0|-0x1.4000000000000p+1|0X1.FF00000000000P+7",
          "%a|%a|%a|%A", 1.0, 0.0, -2.5, 255.5),
      ROW("0x1.55p-2|0x2p+0|0x1p+0|0x2.0p+0|0x1.1p+0|0x1.2p+0", "%.2a|%.0a|%.0a|%.1a|%.1a|%.1a", 1.0 / 3, 1.5, 1.0,
          1.96875, 1.03125, 1.09375),
      ROW("0x0.0000000000001p-1022|0x1.0000000000000p-1022|0x1.7e43c8800759cp+996|0x0.0p-1022",
          "%a|%a|%a|%.1a", 4.9e-324, 2.2250738585072014e-308, 1e300, 4.9e-324),
      ROW("          0x1.0000000000000p+0|0x00000000001.0000000000000p+0|+0x0000000001.0000000000000p+0",
          "%30a|%030a|%+030a", 1.0, 1.0, 1.0),
      ROW("0x1.0000000000000          p+0|-0x1.00                    p+0", "%-30a|%-30.2a", 1.0, -1.0),
      ROW(" 0x1.0000000000000p+0|0x1.p+0|0x1.00000000000000000000p+0|0x1.0000000000000p+0", "% a|%#.0a|%.20a|%La",
          1.0, 1.0, 1.0, 1.0),
      // Left-aligned, the zeros beyond the 13 digits a double has become
      // spaces at the very end, like the padding of an infinity.
      ROW("0x1.0000000000000   p+0       |0x1.0000000000000         p+0 |0x1.8000000000000p+0  ",
          "%-30.20a|%-30.14a|%-.15a", 1.0, 1.0, 1.5),

      // Infinities and NaNs, the runtime's way.
      ROW("1.#INF00|-1.#INF00|1.#QNAN0|-1.#IND00", "%f|%f|%f|%f", kInfinity, -kInfinity, kNaN, -kNaN),
      // The sign alone tells NaNs apart, whatever the payload: signalling,
      // quiet, with payload bits.
      ROW("1.#QNAN0|-1.#IND00|1.#QNAN0|-1.#IND00|1.#QNAN", "%f|%f|%f|%f|%g", fromBits(0x7FF0000000000001u),
          fromBits(0xFFF0000000000001u), fromBits(0x7FF8000000000001u), fromBits(0xFFF8000000000001u),
          fromBits(0x7FFFFFFFFFFFFFFFu)),
      // A spelling cut before an exponent is padded as if the characters
      // cut away (up to the exponent's length) were still there: "1"
      // padded to 8, then "e+000". We judge this a fault of msvcrt as Wine
      // runs it, and write what it writes.
      ROW("       1e+000|1       e+000|    1.$e+000|-1E+000| -0x1p+0|-0x1.#IND000000000p+0", "%8.0e|%-8.0e|%8.1e|%3.E|%5.a|%5a",
          kNaN, kNaN, kNaN, -kNaN, -kInfinity, -kNaN),
      // 'g' of an infinity: a precision of 0 cuts nothing, '#' pads to the
      // precision less one when a precision is given.
      ROW("1.#INF|1.#INF00000|1.#INF|1|1.#INF|1.#INF       |", "%.0g|%#.10g|%#.0g|%.1g|%#g|%-#13.10g|", kInfinity,
          kInfinity, kInfinity, kInfinity, kInfinity, kInfinity),
      ROW("1.#INF00e+000|1.#INF|1.#QNAN|-1.#IND|-1.#IND00e+000", "%e|%g|%G|%g|%e", kInfinity, kInfinity, kNaN, -kNaN,
          -kNaN),
      ROW("1.#IO|1.#IOe+000|1.#J|1|1e+000|1|1.#INF000000", "%.3f|%.3e|%.3g|%.0f|%.0e|%#.0f|%.10f", kInfinity,
          kInfinity, kInfinity, kInfinity, kInfinity, kInfinity, kInfinity),
      ROW("1.#R|-1.#J|1|1.$|1.#QNB|1.#INF", "%.2f|%.2f|%.1g|%.2g|%.5g|%#g", kNaN, -kNaN, kInfinity, kInfinity, kNaN,
          kInfinity),
      ROW("+1.#INF00| 1.#QNAN0|   -1.#INF00|001.#INF00", "%+f|% f|%12f|%010f", kInfinity, kNaN, -kInfinity, kInfinity),
      ROW("1.#INF      |1.#INF  e+000  |1.#QNAN |-1.#IND  ", "%-12f|%-15e|%-5f|%-f", kInfinity, kInfinity, kNaN, -kNaN),
      ROW("0x1.#INF000000000p+0|-0x1.#IND000000000p+0|0X1.#QNAN00000000P+0|0x1.#IOp+0",
          "%a|%a|%A|%.3a", kInfinity, -kNaN, kNaN, kInfinity),
      ROW("     0x1.#INF000000000p+0|0x000001.#INF000000000p+0|00000001.#INF00e+000", "%25a|%025a|%020e",
          kInfinity, kInfinity, kInfinity),
      // Left-aligned, the padding to the precision becomes spaces at the
      // end, and the field's padding goes before the exponent.
      ROW("0x1.#INFp+0         |0x1.#INF     p+0         |0x1.#INF             p+0 ", "%-a|%-25a|%-25.5a",
          kInfinity, kInfinity, kInfinity),
      ROW("1.#INFe+000  |1.#INF  e+000  |1.#INF     e+000    |1.#Je+000|-1.#IND      E+000  ",
          "%-e|%-15e|%-20.8e|%-.2e|%-20E", kInfinity, kInfinity, kInfinity, kInfinity, -kNaN),
      ROW("1.#INF   |1.#INF              |1.#INF    |1.#QNANE+000 ", "%-9f|%-20.8f|%-10g|%-E", kInfinity,
          kInfinity, kInfinity, kNaN),
      ROW("1.500000e+000       |0x1.800               p+0|-0X1.800              P+0", "%-20e|%-25.3a|%-25.3A",
          1.5, 1.5, -1.5),
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.call);
    const Outcome o = row.run();
    const std::string upToNul = row.expected.substr(0, row.expected.find('\0'));
    EXPECT_EQ(o.formatted, upToNul);
    EXPECT_EQ(o.formattedLength, static_cast<int32_t>(upToNul.size()));
    EXPECT_TRUE(o.estimateLeftSentinel) << "the estimate took other arguments than the runtime";
    EXPECT_EQ(o.writtenText, row.expected + "\x01" + kSentinel);
    EXPECT_EQ(o.written, static_cast<int64_t>(row.expected.size() + 1 + sizeof kSentinel - 1));
#ifdef _WIN32
    EXPECT_EQ(o.counted, o.written);
#endif
  }
  // The count is stored as an int, whatever the size given.
  EXPECT_EQ(countWritten, 2);
  EXPECT_EQ(static_cast<uint64_t>(countWritten64), 0xFFFFFFFF00000002u);
}

}  // namespace
