/*
 * Checks OCString, a NUL-terminated text with a cursor, by calling its public methods and reading
 * back text, length, capacity and cursor. Typically a test fills a string through setUp, applies
 * one operation and compares the results as offsets and contents, since an operation may move the
 * buffer. Two empty states are kept apart throughout: no buffer at all, and a buffer holding just
 * the NUL. Larger groups are tables of cases run on a newly made string. The last tests make a
 * chosen allocation fail and check what survives.
 */
#include "text/oc_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "text/failing_allocation_test_util.h"

namespace {

using text_testing::FailingAllocation;

// The cursor as an offset from the text; -1 when there is no cursor.
int cursorOffset(const OCString& s) {
  // An offset still means the same after the buffer has moved, which a raw cursor pointer would
  // not. -1 cannot be mistaken for a real position, since those start at 0.
  return s.cursor() == nullptr ? -1 : static_cast<int>(s.cursor() - s.text());
}

// The text, or "<none>" for a string without a buffer.
std::string textOf(const OCString& s) { return s.text() == nullptr ? "<none>" : s.text(); }

// Fills `s` with `text` and puts its cursor at `offset`.
void setUp(OCString& s, const std::string& text, int offset) {
  // The text has to come first: assigning new text puts the cursor at 0, and setCursor ignores an
  // offset that lies outside the current text.
  s.assign(text.c_str());
  s.setCursor(offset);
  // Catches an offset that setCursor ignored: offset 9 on "abc" would leave the cursor at 0. A
  // failed ASSERT leaves this helper but not the calling test, which goes on with its own checks.
  ASSERT_EQ(cursorOffset(s), offset);
}

// All four values belong to the state without a buffer. A string that is merely empty has length 0
// too, but also a non-null text, a capacity of 64 and a cursor on its NUL.
void expectNoBuffer(const OCString& s) {
  EXPECT_EQ(s.text(), nullptr);
  EXPECT_EQ(s.capacity(), 0);
  EXPECT_EQ(s.length(), 0);
  EXPECT_EQ(s.cursor(), nullptr);
}

TEST(OCStringTest, ConstructionGivesTheTwoEmptyForms) {
  OCString none;
  expectNoBuffer(none);

  OCString fromNull(nullptr);
  expectNoBuffer(fromNull);

  OCString empty("");
  ASSERT_NE(empty.text(), nullptr);
  EXPECT_STREQ(empty.text(), "");
  EXPECT_EQ(empty.capacity(), 64);
  EXPECT_EQ(empty.length(), 0);
  EXPECT_EQ(cursorOffset(empty), 0);
}

TEST(OCStringTest, CopyHasItsOwnBufferAndItsCursorAtTheStart) {
  OCString source;
  // The source's cursor is moved off 0 so that a copy which took over the cursor would show up in
  // the checks below.
  setUp(source, "abcdef", 4);

  OCString copy(source);
  EXPECT_STREQ(copy.text(), "abcdef");
  EXPECT_NE(copy.text(), source.text());
  EXPECT_EQ(copy.length(), 6);
  EXPECT_EQ(cursorOffset(copy), 0);

  OCString assigned("old");
  assigned = source;
  EXPECT_STREQ(assigned.text(), "abcdef");
  EXPECT_NE(assigned.text(), source.text());
  EXPECT_EQ(cursorOffset(assigned), 0);

  OCString none;
  OCString copyOfNone(none);
  expectNoBuffer(copyOfNone);
}

TEST(OCStringTest, ReserveGrowsToTheMultipleOf64AboveTheNeed) {
  OCString s;
  // A need of 0 still makes a buffer, because the NUL needs room. This is how a string without a
  // buffer becomes an empty one.
  s.reserve(0);
  ASSERT_NE(s.text(), nullptr);
  EXPECT_STREQ(s.text(), "");
  EXPECT_EQ(s.capacity(), 64);
  EXPECT_EQ(cursorOffset(s), 0);

  // The need counts text bytes without the NUL, so 64 bytes take 65 and no longer fit into 64. The
  // calls after this one show that a smaller or negative need does not shrink the buffer.
  s.reserve(64);
  EXPECT_EQ(s.capacity(), 128);
  s.reserve(100);
  EXPECT_EQ(s.capacity(), 128);
  s.reserve(-1);
  EXPECT_EQ(s.capacity(), 128);

  // The capacity is (need / 64 + 1) * 64. For 63 that is (0 + 1) * 64 = 64, for 64 it is (1 + 1) *
  // 64 = 128, and for 1000 it is (15 + 1) * 64 = 1024.
  const struct {
    int32_t need;
    int32_t capacity;
  } cases[] = {{0, 64}, {63, 64}, {64, 128}, {127, 128}, {128, 192}, {1000, 1024}};
  for (const auto& c : cases) {
    OCString fresh;
    fresh.reserve(c.need);
    EXPECT_EQ(fresh.capacity(), c.capacity) << "need " << c.need;
  }
}

TEST(OCStringTest, ReserveWithANegativeNeedNeverMakesABuffer) {
  // Integer division rounds toward zero, so the capacity formula alone would give -1 and -63 a
  // buffer of 64 bytes, and -64 and -65 a capacity of 0. A negative need therefore has to be
  // turned away before any rounding.
  for (int32_t need : {-1, -63, -64, -65, INT32_MIN}) {
    OCString s;
    s.reserve(need);
    expectNoBuffer(s);
  }
}

TEST(OCStringTest, ReserveCarriesTheTextAndTheCursorOffset) {
  OCString s;
  setUp(s, "abcdef", 4);
  // 500 / 64 is 7, so the new capacity is 8 * 64 = 512. The cursor has to be set again from its
  // offset, as its old pointer belongs to the old buffer.
  s.reserve(500);
  EXPECT_EQ(s.capacity(), 512);
  EXPECT_STREQ(s.text(), "abcdef");
  EXPECT_EQ(s.length(), 6);
  EXPECT_EQ(cursorOffset(s), 4);
}

// In 32-bit arithmetic these needs wrap to a capacity of 2^31 as a negative
// number (or overflow outright); nothing can hold them.
TEST(OCStringTest, ReserveBeyondTheLargestCapacityThrowsAndKeepsTheString) {
  // INT32_MAX - 63 is 2^31 - 64, the smallest need that rounds up to 2^31. A need one lower would
  // still round to 2^31 - 64, the largest multiple of 64 that an int32_t holds.
  for (int32_t need : {INT32_MAX, INT32_MAX - 63}) {
    OCString s;
    setUp(s, "abc", 1);
    const char* before = s.text();
    EXPECT_THROW(s.reserve(need), std::bad_alloc) << "need " << need;
    EXPECT_EQ(s.text(), before);
    EXPECT_STREQ(s.text(), "abc");
    EXPECT_EQ(s.capacity(), 64);
    EXPECT_EQ(cursorOffset(s), 1);
  }
}

TEST(OCStringTest, AssignForms) {
  const std::string x63(63, 'x');
  const std::string x64(64, 'x');
  struct Case {
    const char* name;
    std::function<void(OCString&)> apply;
    std::string text;  // "<none>": no buffer
    int32_t capacity;
  };
  // A count of -1 takes the whole text, while a count of 0 leaves no buffer, even for a non-null
  // text. Null with a positive count gives an empty text with room for that count: 10 gives 64 and
  // 100 gives 128. The lambdas hold x63 and x64 by reference, so both must outlive this table.
  const std::vector<Case> cases = {
      {"null text", [](OCString& s) { s.assign(nullptr); }, "<none>", 0},
      {"empty text", [](OCString& s) { s.assign(""); }, "", 64},
      {"63 bytes", [&](OCString& s) { s.assign(x63.c_str()); }, x63, 64},
      {"64 bytes", [&](OCString& s) { s.assign(x64.c_str()); }, x64, 128},
      {"count 0", [](OCString& s) { s.assign("abc", 0); }, "<none>", 0},
      {"count -1", [](OCString& s) { s.assign("abc", -1); }, "abc", 64},
      {"count 3 of 6", [](OCString& s) { s.assign("abcdef", 3); }, "abc", 64},
      {"null, count -1", [](OCString& s) { s.assign(nullptr, -1); }, "<none>", 0},
      {"null, count 10", [](OCString& s) { s.assign(nullptr, 10); }, "", 64},
      {"null, count 100", [](OCString& s) { s.assign(nullptr, 100); }, "", 128},
      {"string without buffer", [](OCString& s) { s.assign(OCString()); }, "<none>", 0},
      {"other string", [](OCString& s) { s.assign(OCString("xyz")); }, "xyz", 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OCString s;
    // 200 bytes need a capacity of 256, so the smaller capacities expected below show that assign
    // sizes the buffer anew instead of keeping a larger one. The cursor at 7 makes its return to 0
    // visible.
    setUp(s, std::string(200, 'o'), 7);
    c.apply(s);
    if (c.text == "<none>") {
      expectNoBuffer(s);
      continue;
    }
    EXPECT_EQ(textOf(s), c.text);
    EXPECT_EQ(s.length(), static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(s.capacity(), c.capacity);
    EXPECT_EQ(cursorOffset(s), 0);
  }
}

TEST(OCStringTest, AssignOwnTextChangesNothing) {
  OCString s;
  setUp(s, "abcdef", 3);
  const char* buffer = s.text();
  s.assign(s.text());
  // The count has no effect when the source is the string's own start: the text stays "abcdef" and
  // is not cut to "ab". A pointer further into the buffer is handled as new text, as the next test
  // shows.
  s.assign(s.text(), 2);
  s.assign(s);
  EXPECT_EQ(s.text(), buffer);
  EXPECT_STREQ(s.text(), "abcdef");
  EXPECT_EQ(cursorOffset(s), 3);

  OCString none;
  none.assign(none.text(), -1);
  expectNoBuffer(none);
  // Without a buffer, null with a count still asks for an empty buffer.
  none.assign(none.text(), 5);
  EXPECT_STREQ(none.text(), "");
  EXPECT_EQ(none.capacity(), 64);
}

// A text from the string's own buffer is copied before that buffer goes.
TEST(OCStringTest, TextsFromTheOwnBufferAreCopiedSafely) {
  OCString s("abcdef");
  s.assign(s.text() + 2);
  EXPECT_STREQ(s.text(), "cdef");

  // The text is now "cdef", so offset 1 and two bytes give "de".
  s.assign(s.text() + 1, 2);
  EXPECT_STREQ(s.text(), "de");

  // 60 bytes appended to themselves: the buffer grows, the source moves.
  const std::string sixty(60, 'q');
  OCString grows(sixty.c_str());
  // The total of 120 bytes needs a capacity of 128, so the pointer passed in refers to a buffer
  // that is replaced during the call. The source's NUL is also where the appended bytes begin, so
  // the copy cannot rely on finding it there.
  grows.append(grows.text());
  EXPECT_EQ(textOf(grows), sixty + sixty);
  EXPECT_EQ(grows.capacity(), 128);
}

TEST(OCStringTest, AppendAddsAfterTheTextAndPutsTheCursorAtTheStart) {
  OCString s;
  setUp(s, std::string(60, 'a'), 10);
  // 60 + 5 = 65 bytes no longer fit beside a NUL in 64, which forces the growth to 128.
  s.append("bcdef");
  EXPECT_EQ(textOf(s), std::string(60, 'a') + "bcdef");
  EXPECT_EQ(s.length(), 65);
  EXPECT_EQ(s.capacity(), 128);
  EXPECT_EQ(cursorOffset(s), 0);

  // Moved off 0 again, otherwise the cursor check after the append would pass without the append
  // doing anything to it.
  s.setCursor(3);
  s.append("xyz", 2);
  EXPECT_EQ(textOf(s), std::string(60, 'a') + "bcdefxy");
  EXPECT_EQ(s.length(), 67);
  EXPECT_EQ(cursorOffset(s), 0);

  s.setCursor(3);
  s.append("xyz", -1);
  EXPECT_EQ(textOf(s), std::string(60, 'a') + "bcdefxyxyz");
  EXPECT_EQ(cursorOffset(s), 0);
}

TEST(OCStringTest, AppendOfNothing) {
  // Null: only the cursor moves to the start.
  OCString s;
  setUp(s, "abc", 2);
  s.append(nullptr);
  EXPECT_STREQ(s.text(), "abc");
  EXPECT_EQ(cursorOffset(s), 0);

  // Count 0: nothing changes, the cursor neither.
  s.setCursor(2);
  s.append("xyz", 0);
  EXPECT_STREQ(s.text(), "abc");
  EXPECT_EQ(cursorOffset(s), 2);

  // The empty text gives a string without a buffer an empty one.
  OCString none;
  none.append("");
  ASSERT_NE(none.text(), nullptr);
  EXPECT_STREQ(none.text(), "");
  EXPECT_EQ(none.capacity(), 64);
  EXPECT_EQ(cursorOffset(none), 0);

  OCString stillNone;
  stillNone.append(nullptr);
  expectNoBuffer(stillNone);
}

TEST(OCStringTest, EraseAtTheCursor) {
  // A count of 0 means everything from the cursor on, not nothing. An offset of -1 lies outside
  // the text and so leaves the cursor where it is.
  struct Case {
    int cursor;
    int32_t count;
    int32_t offset;
    const char* text;  // null: the string is cleared
    int newCursor;
  };
  // With the cursor at 3, removing 2 from "abcdef" joins "abc" and "f". With offset 4 the cursor
  // moves there first, and removing 2 then leaves "abcd". The count is also compared with the
  // whole length, wherever the cursor stands: 6 at the start empties the text but keeps a buffer,
  // while 7 at cursor 4 drops the buffer.
  const Case cases[] = {
      {3, 2, -1, "abcf", 3},   // removes "de"
      {3, 0, -1, "abc", 3},    // cuts at the cursor
      {4, 3, -1, "abcd", 4},   // passes the end: cuts at the cursor
      {4, 2, -1, "abcd", 4},   // reaches the end exactly
      {1, 2, 10, "adef", 1},   // offset outside the text: ignored
      {0, 2, 4, "abcd", 4},    // offset moves the cursor first
      {0, 6, 0, "", 0},        // everything, the buffer stays
      {4, 7, -1, nullptr, 0},  // more than the whole length: cleared
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cursor " << c.cursor << " count " << c.count
                                      << " offset " << c.offset);
    OCString s;
    setUp(s, "abcdef", c.cursor);
    const char* result = s.erase(c.count, c.offset);
    if (c.text == nullptr) {
      EXPECT_EQ(result, nullptr);
      expectNoBuffer(s);
      continue;
    }
    ASSERT_NE(s.text(), nullptr);
    EXPECT_STREQ(s.text(), c.text);
    EXPECT_EQ(s.length(), static_cast<int32_t>(std::string(c.text).size()));
    EXPECT_EQ(s.capacity(), 64);
    EXPECT_EQ(cursorOffset(s), c.newCursor);
    // The result points into the buffer as it is after the call, so callers should go on from it
    // and not from a pointer taken earlier.
    EXPECT_EQ(result, s.cursor());
  }
}

TEST(OCStringTest, EraseGivesAFreshBufferSizedToTheNewText) {
  OCString s;
  setUp(s, std::string(300, 'z'), 10);
  EXPECT_EQ(s.capacity(), 320);
  // Cuts at offset 10. Unlike reserve, erase gives room back: the capacity falls from 320 to the
  // 64 that 10 bytes need.
  s.erase(0, -1);
  EXPECT_EQ(textOf(s), std::string(10, 'z'));
  EXPECT_EQ(s.capacity(), 64);

  OCString none;
  const char* result = none.erase(0, -1);
  ASSERT_NE(none.text(), nullptr);
  EXPECT_STREQ(none.text(), "");
  EXPECT_EQ(none.capacity(), 64);
  EXPECT_EQ(result, none.text());
}

TEST(OCStringTest, CopyRange) {
  OCString source("abcdef");
  // These pointers stay usable because copyRange writes to the target and source is not changed
  // during the test.
  const char* t = source.text();
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    const char* text;  // null: the target is left without a buffer
  };
  // A null start means the beginning and a null end means the end of the text; the end itself is
  // not copied. readKeyLine uses the null end when no tab follows the value. An empty range clears
  // the target, while a range outside the text leaves it alone, as the next test shows.
  const Case cases[] = {
      {"whole text", nullptr, nullptr, "abcdef"},
      {"from a position", t + 2, nullptr, "cdef"},
      {"up to a position", nullptr, t + 3, "abc"},
      {"inner range", t + 1, t + 4, "bcd"},
      {"swapped", t + 4, t + 1, "bcd"},
      {"up to the NUL", t + 4, t + 6, "ef"},
      {"empty range", t + 2, t + 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OCString target;
    setUp(target, "previous", 3);
    source.copyRange(target, c.start, c.end);
    if (c.text == nullptr) {
      expectNoBuffer(target);
      continue;
    }
    EXPECT_STREQ(target.text(), c.text);
    EXPECT_EQ(cursorOffset(target), 0);
  }
}

TEST(OCStringTest, CopyRangeOutsideTheTextLeavesTheTarget) {
  OCString source("abcdef");
  OCString other("elsewhere");
  const char* t = source.text();
  // t + 6 is the NUL and the last position allowed, so t + 7 fails both as an end and as a start.
  // The middle range is valid in itself but belongs to another string's buffer.
  for (const auto& range : {std::make_pair(t + 2, t + 7), std::make_pair(other.text(), other.text() + 2),
                            std::make_pair(t + 7, static_cast<const char*>(nullptr))}) {
    OCString target;
    setUp(target, "previous", 3);
    source.copyRange(target, range.first, range.second);
    EXPECT_STREQ(target.text(), "previous");
    EXPECT_EQ(cursorOffset(target), 3);
  }
}

TEST(OCStringTest, SetCursorAcceptsOnlyOffsetsWithinTheText) {
  OCString s;
  setUp(s, "abc", 1);
  // A bad offset is ignored, not clamped: 4 on "abc" leaves the cursor at 1 instead of moving it
  // to 3. getProfileValue counts on this when it sets the cursor back to a header.
  for (int32_t offset : {-1, 4, 1000, INT32_MIN}) {
    s.setCursor(offset);
    EXPECT_EQ(cursorOffset(s), 1) << "offset " << offset;
  }
  s.setCursor(3);  // the NUL
  EXPECT_EQ(cursorOffset(s), 3);
  s.setCursor(0);
  EXPECT_EQ(cursorOffset(s), 0);

  OCString none;
  none.setCursor(0);
  EXPECT_EQ(none.cursor(), nullptr);
}

TEST(OCStringTest, CursorToLastChar) {
  // The rows expect 0x95 to be a lead byte in the code page in use. The literal "\x95\x5c" "a" is
  // split because a hex escape takes in all hex digits that follow, and 'a' is one.
  const struct {
    const char* text;
    int cursor;
  } cases[] = {
      {"abc", 2},
      {"ab\x95\x5c", 2},       // a double-byte character: its lead byte
      {"\x95\x5c" "a", 2},     // a single byte after one
      {"", 0},                 // an empty buffer: the NUL
  };
  for (const auto& c : cases) {
    OCString s(c.text);
    s.cursorToLastChar();
    EXPECT_EQ(cursorOffset(s), c.cursor) << c.text;
  }
  OCString none;
  none.cursorToLastChar();
  EXPECT_EQ(none.cursor(), nullptr);
}

TEST(OCStringTest, CursorToNextCharStepsOverWholeCharacters) {
  // Characters start at offsets 0, 1 and 3, with the NUL at 4. A step by bytes would stop at 2,
  // inside the double-byte character.
  OCString s("a\x95\x5c" "b");
  s.cursorToNextChar();
  EXPECT_EQ(cursorOffset(s), 1);
  s.cursorToNextChar();
  EXPECT_EQ(cursorOffset(s), 3);
  s.cursorToNextChar();
  EXPECT_EQ(cursorOffset(s), 4);
  s.cursorToNextChar();  // at the NUL it stays
  EXPECT_EQ(cursorOffset(s), 4);

  OCString none;
  none.cursorToNextChar();
  EXPECT_EQ(none.cursor(), nullptr);
}

TEST(OCStringTest, SkipChars) {
  struct Case {
    const char* name;
    const char* text;
    int cursor;
    const char* set;
    int result;  // offset of the result and the new cursor; -1: null, cursor stays
  };
  // In "a  x" from offset 1, the spaces at 1 and 2 are skipped and the result is 3. The set is
  // also read by whole characters, so a two-byte set may hold just one character.
  const Case cases[] = {
      {"spaces before x", "a  x", 1, " \t", 3},
      {"not in the set at once", "a  x", 0, " \t", 0},
      {"only spaces follow", "a   ", 1, " \t", -1},
      {"at the NUL", "ab", 2, " ", -1},
      // The trail byte 0x5C of the double-byte character is not a backslash.
      {"trail byte equals a set byte", "\x95\x5c" "a", 0, "\\", 0},
      {"set holds the double-byte character", "\x95\x5c\x95\x5c" "a", 0, "\x95\x5c", 4},
      // A set byte that is the trail of one of the set's own characters is
      // not a character of the set.
      {"byte only as trail in the set", "\\a", 0, "\x95\x5c", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OCString s;
    setUp(s, c.text, c.cursor);
    const char* result = s.skipChars(c.set);
    // Null means that no character outside the set follows. The cursor then stays put instead of
    // going to the end, so a caller has to test the result; readKeyLine takes null as an ignored
    // line or an empty value.
    if (c.result < 0) {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(cursorOffset(s), c.cursor);
    } else {
      EXPECT_EQ(result, s.text() + c.result);
      EXPECT_EQ(cursorOffset(s), c.result);
    }
  }
  OCString none;
  EXPECT_EQ(none.skipChars(" "), nullptr);
}

TEST(OCStringTest, CompareNoCaseTakesTheWholeRestFromTheCursor) {
  OCString s;
  // Offset 4 is just after the equals sign, so "name" is compared and "key=" plays no part.
  setUp(s, "key=name", 4);
  EXPECT_EQ(s.compareNoCase("NAME"), 0);
  EXPECT_EQ(s.compareNoCase("name"), 0);
  EXPECT_NE(s.compareNoCase("NAM"), 0);
  EXPECT_NE(s.compareNoCase("NAMES"), 0);

  setUp(s, "names", 0);
  EXPECT_NE(s.compareNoCase("NAME"), 0);

  OCString none;
  // Without a buffer the result is -1 and not 0, so such a string does not pass for a match.
  EXPECT_EQ(none.compareNoCase("x"), -1);
}

// ---- Running out of memory ---------------------------------------------------

TEST(OCStringMemoryTest, AddingOperationsFailBeforeChangingTheString) {
  // 60 bytes nearly fill the capacity of 64, so adding 8 or 10 has to allocate. With a shorter
  // text the appends would fit and there would be no allocation to fail.
  const std::string sixty(60, 'a');
  const std::vector<std::pair<const char*, std::function<void(OCString&)>>> cases = {
      {"reserve", [](OCString& s) { s.reserve(500); }},
      {"append", [](OCString& s) { s.append("0123456789"); }},
      {"counted append", [](OCString& s) { s.append("0123456789", 8); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    OCString s;
    setUp(s, sixty, 5);
    const char* buffer = s.text();
    {
      // Kept in its own scope so that the failure applies to the operation alone. The checks
      // afterwards build std::string objects, which allocate as well.
      FailingAllocation failing(1);
      EXPECT_THROW(c.second(s), std::bad_alloc);
      EXPECT_TRUE(failing.failed());
    }
    EXPECT_EQ(s.text(), buffer);
    EXPECT_EQ(textOf(s), sixty);
    EXPECT_EQ(s.capacity(), 64);
    EXPECT_EQ(s.length(), 60);
    EXPECT_EQ(cursorOffset(s), 5);
  }
}

TEST(OCStringMemoryTest, ReplacingOperationsLeaveNoBuffer) {
  // Built before any failure is set up, so the first allocation counted in a case belongs to the
  // operation under test.
  OCString source("source");
  struct Case {
    const char* name;
    int failingAllocation;
    std::function<void(OCString&)> apply;
  };
  // On failure the old text is gone, so a caller that still needs it must keep a copy. Erase
  // reaches this state at its second allocation; when its first one fails the text survives, as
  // the last test shows.
  const std::vector<Case> cases = {
      {"assign", 1, [](OCString& s) { s.assign("new"); }},
      {"counted assign", 1, [](OCString& s) { s.assign("new", 2); }},
      {"assign string", 1, [&](OCString& s) { s.assign(source); }},
      {"copyRange target", 1, [&](OCString& s) { source.copyRange(s, nullptr, nullptr); }},
      // The scratch text is built; the copy into the fresh buffer fails.
      {"erase, last step", 2, [](OCString& s) { s.erase(1, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OCString s("old text");
    {
      FailingAllocation failing(c.failingAllocation);
      EXPECT_THROW(c.apply(s), std::bad_alloc);
      EXPECT_TRUE(failing.failed());
    }
    expectNoBuffer(s);
  }
}

TEST(OCStringMemoryTest, EraseKeepsTheTextWhenItsScratchFails) {
  OCString s;
  setUp(s, "abcdef", 1);
  const char* buffer = s.text();
  {
    FailingAllocation failing(1);
    // The offset 3 is applied before the scratch text is allocated, so a failed erase keeps text
    // and buffer but not the cursor, which moves from 1 to 3.
    EXPECT_THROW(s.erase(2, 3), std::bad_alloc);
  }
  EXPECT_EQ(s.text(), buffer);
  EXPECT_STREQ(s.text(), "abcdef");
  EXPECT_EQ(cursorOffset(s), 3);  // the offset was applied first
}

}  // namespace
