#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "text/oc_string.h"

namespace {

int cursorOffset(const OCString& s) {
  return s.cursor() == nullptr ? -1 : static_cast<int>(s.cursor() - s.text());
}

std::string textOf(const OCString& s) { return s.text() == nullptr ? "<none>" : s.text(); }

using Append = std::function<void(OCString&)>;

// The room the formatter reserves for one appendFormat, read from the
// capacities it leaves. On a string that already holds L bytes it reserves
// L + estimate, and the capacity becomes the multiple of 64 above that; so
// the capacity steps up at the one L in 1..63 where L + estimate reaches a
// multiple of 64 (at none when the estimate itself is one). Valid only when
// the output fits the estimate (otherwise the formatter grows once more).
int64_t estimateOf(const Append& append) {
  int64_t first = 0;
  for (int held = 0; held < 64; ++held) {
    OCString s(std::string(static_cast<size_t>(held), 'h').c_str());
    append(s);
    if (held == 0) {
      first = s.capacity();
    } else if (s.capacity() != first) {
      return s.capacity() - 64 - held;
    }
  }
  return first - 64;
}

struct EstimateCase {
  const char* name;
  Append append;
  int64_t estimate;
  const char* output;  // null: not compared (the platforms spell it differently)
};

// The estimate is what the formatter reserves in its one step; each case
// also checks the output.
TEST(OCStringFormatTest, EstimatesAndOutput) {
  static int32_t count = 0;
  const std::string pointerDigits(2 * sizeof(void*) - 4, '0');
  const std::vector<EstimateCase> cases = {
      {"path join", [](OCString& s) { s.appendFormat("%s\\%s", "dir01", "name.tx"); }, 13,
       "dir01\\name.tx"},
      {"only text", [](OCString& s) { s.appendFormat("plain text"); }, 10, "plain text"},
      {"empty text argument counts 1", [](OCString& s) { s.appendFormat("[%s]", ""); }, 3, "[]"},
      {"null text counts 6", [](OCString& s) { s.appendFormat("%s", static_cast<const char*>(nullptr)); },
       6, "(null)"},
      {"double percent", [](OCString& s) { s.appendFormat("100%%"); }, 4, "100%"},
      {"lone percent at the end", [](OCString& s) { s.appendFormat("abc%"); }, 3, "abc"},
      {"double-byte character counts 2", [](OCString& s) { s.appendFormat("\x95\x5c%s", "ab"); }, 4,
       "\x95\x5c" "ab"},
      {"dash and star width", [](OCString& s) { s.appendFormat("%-*d|", 40, 7); }, 41,
       "7                                       |"},
      {"star width below 32", [](OCString& s) { s.appendFormat("%*d", 5, 42); }, 32, "   42"},
      {"I64 then a text", [](OCString& s) { s.appendFormat("%I64d|%s", int64_t{1} << 40, "xyz"); }, 36,
       "1099511627776|xyz"},
      {"I64 unsigned", [](OCString& s) { s.appendFormat("%I64u", UINT64_MAX); }, 32,
       "18446744073709551615"},
      {"width pads a text", [](OCString& s) { s.appendFormat("%5s", "ab"); }, 5, "   ab"},
      {"precision cuts a text", [](OCString& s) { s.appendFormat("%.2s", "abcdef"); }, 2, "ab"},
      {"hash adds 2", [](OCString& s) { s.appendFormat("%#x", 255); }, 34, "0xff"},
      {"character", [](OCString& s) { s.appendFormat("%c", 'A'); }, 2, "A"},
      {"wide text", [](OCString& s) { s.appendFormat("%S", u"wide"); }, 4, "wide"},
      {"wide text with l", [](OCString& s) { s.appendFormat("%ls", u"wide"); }, 4, "wide"},
      {"wide character", [](OCString& s) { s.appendFormat("%C", u'W'); }, 2, "W"},
      {"narrow text with h", [](OCString& s) { s.appendFormat("%hS", "narrow"); }, 6, "narrow"},
      {"fixed, default precision", [](OCString& s) { s.appendFormat("%f", 1.5); }, 8, "1.500000"},
      {"fixed, precision 2", [](OCString& s) { s.appendFormat("%.2f", 1.5); }, 10, "1.50"},
      {"fixed, width", [](OCString& s) { s.appendFormat("%12.1f", -2.5); }, 12, "        -2.5"},
      {"exponent", [](OCString& s) { s.appendFormat("%e", 1.5); }, 128, nullptr},
      {"pointer", [](OCString& s) { s.appendFormat("%p", reinterpret_cast<void*>(0xBEEF)); }, 32,
       nullptr},
      {"count written", [](OCString& s) { s.appendFormat("ab%ncd", &count); }, 4, "abcd"},
      {"empty format", [](OCString& s) { s.appendFormat(""); }, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(estimateOf(c.append), c.estimate);
    if (c.output != nullptr) {
      OCString s;
      c.append(s);
      EXPECT_EQ(textOf(s), c.output);
      EXPECT_EQ(s.length(), static_cast<int32_t>(std::string(c.output).size()));
    }
  }
  EXPECT_EQ(count, 2);

  OCString pointer;
  pointer.format("%p", reinterpret_cast<void*>(0xBEEF));
  EXPECT_EQ(textOf(pointer), pointerDigits + "BEEF");
}

TEST(OCStringFormatTest, OutputOfTheDialect) {
  const struct {
    const char* name;
    Append append;
    const char* output;
  } cases[] = {
      {"signed", [](OCString& s) { s.appendFormat("%d %i %+d", -5, 6, 7); }, "-5 6 +7"},
      {"zero pad", [](OCString& s) { s.appendFormat("%05d", 42); }, "00042"},
      {"unsigned of -1", [](OCString& s) { s.appendFormat("%u", -1); }, "4294967295"},
      {"hex and octal", [](OCString& s) { s.appendFormat("%x %X %o", 255, 255, 8); }, "ff FF 10"},
      {"l is 32 bits", [](OCString& s) { s.appendFormat("%ld|%lu", int32_t{-3}, uint32_t{4000000000u}); },
       "-3|4000000000"},
      {"h is short", [](OCString& s) { s.appendFormat("%hd", 70000); }, "4464"},
      {"I64 minimum", [](OCString& s) { s.appendFormat("%I64d", INT64_MIN); }, "-9223372036854775808"},
      {"I64 hex", [](OCString& s) { s.appendFormat("%I64X", int64_t{0x123456789A}); }, "123456789A"},
      {"precision from star", [](OCString& s) { s.appendFormat("%.*s|", 3, "abcdef"); }, "abc|"},
      {"left aligned text", [](OCString& s) { s.appendFormat("%-4s|", "ab"); }, "ab  |"},
      {"general", [](OCString& s) { s.appendFormat("%g", 0.5); }, "0.5"},
      {"character padded", [](OCString& s) { s.appendFormat("%3c|", 'x'); }, "  x|"},
      {"narrow character with h", [](OCString& s) { s.appendFormat("%hc", 'n'); }, "n"},
      {"wide character with l", [](OCString& s) { s.appendFormat("%lc", u'w'); }, "w"},
      {"null wide text", [](OCString& s) { s.appendFormat("%S", static_cast<const char16_t*>(nullptr)); },
       "(null)"},
      {"Japanese format text",
       [](OCString& s) { s.appendFormat("\x83\x74\x83\x40\x83\x43\x83\x8b %s", "a.txt"); },
       "\x83\x74\x83\x40\x83\x43\x83\x8b a.txt"},
  };
  for (const auto& c : cases) {
    OCString s;
    c.append(s);
    EXPECT_EQ(textOf(s), c.output) << c.name;
  }
}

TEST(OCStringFormatTest, FormatReplacesAndPutsTheCursorAtTheStart) {
  OCString s(std::string(300, 'o').c_str());
  s.setCursor(100);
  s.format("%s\\%s", "dir01", "name.tx");
  EXPECT_STREQ(s.text(), "dir01\\name.tx");
  EXPECT_EQ(s.length(), 13);
  EXPECT_EQ(s.capacity(), 64);  // a fresh buffer for the 13 bytes
  EXPECT_EQ(cursorOffset(s), 0);

  s.format("");
  ASSERT_NE(s.text(), nullptr);
  EXPECT_STREQ(s.text(), "");
  EXPECT_EQ(s.capacity(), 64);
  EXPECT_EQ(cursorOffset(s), 0);
}

TEST(OCStringFormatTest, AppendFormatKeepsTheCursorOffset) {
  OCString dir("C:\\game\\data");
  dir.setCursor(3);
  dir.appendFormat("\\%s", "file.pak");
  EXPECT_STREQ(dir.text(), "C:\\game\\data\\file.pak");
  EXPECT_EQ(dir.length(), 21);
  EXPECT_EQ(cursorOffset(dir), 3);

  // Also when the buffer grows and moves.
  const std::string sixty(60, 'd');
  OCString grows(sixty.c_str());
  grows.setCursor(59);
  grows.appendFormat("\\%s", "name");
  EXPECT_EQ(textOf(grows), sixty + "\\name");
  EXPECT_EQ(grows.capacity(), 128);
  EXPECT_EQ(cursorOffset(grows), 59);

  // A string without a buffer gets its cursor at the start.
  OCString none;
  none.appendFormat("%d", 12);
  EXPECT_STREQ(none.text(), "12");
  EXPECT_EQ(cursorOffset(none), 0);
}

// The estimate falls short for these formats; the write is bounded to the
// reserved room and the output is written again into a larger buffer.
TEST(OCStringFormatTest, OutputLongerThanTheEstimateIsWrittenWhole) {
  // 83 held bytes and an estimate of 300 give a capacity of 384: room for
  // 301 bytes, where the exponent case writes at least 306.
  const std::string held(83, 'h');
  const std::string text300(300, 't');
  const struct {
    const char* name;
    Append append;
    std::string output;
  } cases[] = {
      // A negative '*' width left-aligns; the estimate takes the item (1).
      {"negative star width", [](OCString& s) { s.appendFormat("%*s|", -200, "x"); },
       "x" + std::string(199, ' ') + "|"},
      // A negative '*' precision is no precision; the estimate becomes -1.
      {"negative star precision",
       [&](OCString& s) { s.appendFormat("%.*s", -1, text300.c_str()); }, text300},
      // An exponent with a long precision: "1.", 300 digits and the exponent
      // against an estimate of 300.
      {"exponent with long precision", [](OCString& s) { s.appendFormat("%.300e", 1.0); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OCString s(held.c_str());
    s.setCursor(7);
    c.append(s);
    const std::string text = textOf(s);
    if (!c.output.empty()) {
      EXPECT_EQ(text, held + c.output);
    } else {
      ASSERT_GT(text.size(), held.size() + 304);
      EXPECT_EQ(text.substr(0, held.size() + 302), held + "1." + std::string(300, '0'));
      EXPECT_EQ(text.substr(held.size() + 302, 3), "e+0");
    }
    EXPECT_EQ(s.length(), static_cast<int32_t>(text.size()));
    EXPECT_GT(s.capacity(), s.length());
    EXPECT_EQ(s.capacity() % 64, 0);
    EXPECT_EQ(cursorOffset(s), 7);
  }
}

// The estimate (245 for the exponent, 10 for the character) leaves room
// for 257 bytes with the NUL; the output is 262. A runtime that answers a
// padded character beyond the room with a short count instead of a failure
// must not cut the text.
TEST(OCStringFormatTest, PaddedCharacterBeyondTheRoomIsWrittenWhole) {
  OCString s;
  s.format("%.245e%10c", 1.0, 'x');
  const std::string text = textOf(s);
  EXPECT_EQ(text.size(), 262u);
  EXPECT_EQ(s.length(), 262);
  EXPECT_EQ(text.substr(0, 4), "1.00");
  EXPECT_EQ(text.substr(text.size() - 15), "e+000         x");
}

// Computed in 32 bits these totals wrap to a small or negative need, and the
// write would run past the buffer; in 64 bits they cannot be met.
TEST(OCStringFormatTest, AnEstimateBeyondTheLargestCapacityThrows) {
  const int32_t half = 1 << 30;
  const std::vector<std::pair<const char*, Append>> cases = {
      {"two widths of 2^30", [&](OCString& s) { s.appendFormat("%*s%*s", half, "a", half, "b"); }},
      {"width INT32_MAX", [](OCString& s) { s.appendFormat("%*d", INT32_MAX, 1); }},
      {"width and precision", [](OCString& s) { s.appendFormat("%*.*d", INT32_MAX, INT32_MAX, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    OCString kept("kept");
    kept.setCursor(2);
    const char* buffer = kept.text();
    EXPECT_THROW(c.second(kept), std::bad_alloc);
    EXPECT_EQ(kept.text(), buffer);
    EXPECT_STREQ(kept.text(), "kept");
    EXPECT_EQ(cursorOffset(kept), 2);
  }

  // format has released the old buffer before it reserves.
  OCString released("old");
  EXPECT_THROW(released.format("%*d", INT32_MAX, 1), std::bad_alloc);
  EXPECT_EQ(released.text(), nullptr);
  EXPECT_EQ(released.capacity(), 0);
}

// 'E' takes a double like 'e'; were it to take nothing, the conversions
// after it would read the wrong arguments (here 'f' would measure 1.0).
TEST(OCStringFormatTest, UpperCaseExponentTakesItsArgument) {
  EXPECT_EQ(estimateOf([](OCString& s) { s.appendFormat("%E %f", 1.0, 1e20); }),
            128 + 1 + static_cast<int64_t>(std::string("100000000000000000000.000000").size()));
  OCString s;
  s.format("%E|%s|%d", 1.5, "tail", 9);
  const std::string text = textOf(s);
  EXPECT_EQ(text.substr(0, 11), "1.500000E+0");
  EXPECT_EQ(text.substr(text.size() - 7), "|tail|9");
}

// A wide text the C locale cannot convert makes the runtime fail. That is
// no error of ours: nothing is thrown, and the string keeps its text and
// what the runtime wrote before the failure.
TEST(OCStringFormatTest, ARuntimeFailureKeepsWhatWasWritten) {
  const struct {
    const char* name;
    Append append;
    const char* text;
  } cases[] = {
      {"nothing written", [](OCString& s) { s.appendFormat("%S", u"\u3042"); }, "held"},
      {"text before the failure", [](OCString& s) { s.appendFormat("ab%Scd", u"x\u3042y"); }, "heldab"},
      {"padding before the failure", [](OCString& s) { s.appendFormat("%5S|", u"\u3042"); }, "held    "},
      {"left-aligned: fails at once", [](OCString& s) { s.appendFormat("%-5S|", u"\u3042"); }, "held"},
      {"a character is only left out", [](OCString& s) { s.appendFormat("%C|%s", 0x3042, "x"); }, "held|x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OCString s("held");
    s.setCursor(2);
    EXPECT_NO_THROW(c.append(s));
    EXPECT_EQ(textOf(s), c.text);
    EXPECT_EQ(s.length(), static_cast<int32_t>(std::string(c.text).size()));
    EXPECT_EQ(cursorOffset(s), 2);
    EXPECT_EQ(s.capacity() % 64, 0);
  }
  // format has released the old text: an empty buffer is left.
  OCString s("old");
  EXPECT_NO_THROW(s.format("%S", u"\u3042"));
  ASSERT_NE(s.text(), nullptr);
  EXPECT_STREQ(s.text(), "");
  EXPECT_EQ(s.length(), 0);
  EXPECT_EQ(cursorOffset(s), 0);
}

// A format that lies in the receiving string's own buffer is taken before
// the buffer is released, moved or written to.
TEST(OCStringFormatTest, FormatTextInsideTheString) {
  OCString appended("abc%d");
  appended.appendFormat(appended.text(), 5);
  EXPECT_EQ(textOf(appended), "abc%dabc5");

  OCString replaced("abc%d");
  replaced.format(replaced.text(), 5);
  EXPECT_EQ(textOf(replaced), "abc5");

  // From the middle of the text, and with an output that outgrows its
  // estimate, so that the buffer moves and the output is written again.
  OCString moved("..x%.300e");
  moved.appendFormat(moved.text() + 2, 1.0);
  const std::string text = textOf(moved);
  EXPECT_EQ(text.substr(0, 12), "..x%.300ex1.");
  EXPECT_EQ(text.size(), std::string("..x%.300ex1.").size() + 300 + 5);
  EXPECT_EQ(moved.length(), static_cast<int32_t>(text.size()));
}

}  // namespace
