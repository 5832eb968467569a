// Counts and offsets at the ends of the 32-bit range: 0x7FFFFFFF and the
// values just past it, and 0xFFFFFFFF as it arrives in a signed count.
// These run in every build; in the 32-bit one a sum that wraps, or an
// allocation that the address space cannot hold, shows here first.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#include "text/oc_string.h"

namespace {

// A string holding `text` with its cursor `cursor` bytes in.
OCString holding(const char* text, int32_t cursor) {
  OCString s(text);
  s.setCursor(cursor);
  return s;
}

int32_t cursorOffset(const OCString& s) { return static_cast<int32_t>(s.cursor() - s.text()); }

// The largest need a buffer can be made for is 0x7FFFFFBF (capacity
// 0x7FFFFFC0); everything above must fail before anything is allocated or
// written, whatever the present length adds to the count.
TEST(StringSizeLimits, AppendingPastTheLargestCapacityThrowsAndKeepsTheString) {
  struct Case {
    const char* text;
    int32_t count;
  };
  static const std::string kFullBuffer(63, 'x');  // the most one 64-byte buffer holds
  const Case cases[] = {
      {"abc", INT32_MAX},               // the sum passes 2^31
      {"abc", INT32_MAX - 2},           // the sum is exactly 2^31
      {"abc", 0x7FFFFFBF - 2},          // one past the largest need
      {"", 0x7FFFFFC0},                 // no length to add: the count alone
      {kFullBuffer.c_str(), INT32_MAX - 62},
  };
  for (const Case& c : cases) {
    const int32_t length = static_cast<int32_t>(std::string(c.text).size());
    SCOPED_TRACE("length " + std::to_string(length) + ", count " + std::to_string(c.count));
    OCString s = holding(c.text, length > 0 ? 1 : 0);
    const char* before = s.text();
    const int32_t capacity = s.capacity();
    const int32_t cursor = cursorOffset(s);
    // The source is far shorter than the count: a copy attempted before the
    // check would read past it.
    EXPECT_THROW(s.append("tail", c.count), std::bad_alloc);
    EXPECT_EQ(s.text(), before);
    EXPECT_STREQ(s.text(), c.text);
    EXPECT_EQ(s.capacity(), capacity);
    EXPECT_EQ(cursorOffset(s), cursor);
  }
}

TEST(StringSizeLimits, RoomForAnEmptyBufferPastTheLargestCapacityThrows) {
  for (int32_t count : {0x7FFFFFC0, INT32_MAX}) {
    SCOPED_TRACE(count);
    OCString s("abc");
    EXPECT_THROW(s.assign(nullptr, count), std::bad_alloc);
    // A replacing operation has already let the old buffer go.
    EXPECT_EQ(s.text(), nullptr);
    EXPECT_EQ(s.capacity(), 0);
    EXPECT_EQ(s.length(), 0);
  }
}

// Counts that arrive negative (0x80000000 and 0xFFFFFFFF read as int32)
// ask for nothing: no buffer, no change.
TEST(StringSizeLimits, CountsThatArriveNegativeChangeNothing) {
  for (int32_t count : {INT32_MIN, INT32_MIN + 1, -2}) {
    SCOPED_TRACE(count);
    OCString s = holding("abcdef", 2);
    s.reserve(count);
    s.append("xyz", count);
    EXPECT_STREQ(s.text(), "abcdef");
    EXPECT_EQ(s.capacity(), 64);
    EXPECT_EQ(cursorOffset(s), 2);

    OCString empty;
    empty.reserve(count);
    EXPECT_EQ(empty.text(), nullptr);
  }
}

// Offsets far outside the text leave the cursor where it was; pointer sums
// with them would wrap in a 32-bit address space.
TEST(StringSizeLimits, CursorOffsetsOutsideTheTextAreRefused) {
  for (int32_t offset : {7, INT32_MAX, INT32_MAX - 1, INT32_MIN, -1}) {
    SCOPED_TRACE(offset);
    OCString s = holding("abcdef", 2);
    s.setCursor(offset);
    EXPECT_EQ(cursorOffset(s), 2);
  }
}

TEST(StringSizeLimits, ErasingFarMoreThanTheTextClearsIt) {
  for (int32_t count : {7, INT32_MAX}) {
    SCOPED_TRACE(count);
    OCString s = holding("abcdef", 2);
    EXPECT_EQ(s.erase(count, INT32_MAX), nullptr);
    EXPECT_EQ(s.text(), nullptr);
    EXPECT_EQ(s.length(), 0);
  }
}

TEST(StringSizeLimits, AnOffsetOutsideTheTextKeepsTheCursorForErase) {
  // The offset is refused as setCursor refuses it; the count then cuts at
  // the cursor as it stands.
  OCString s = holding("abcdef", 2);
  const char* cursor = s.erase(2, INT32_MAX);
  ASSERT_NE(cursor, nullptr);
  EXPECT_STREQ(s.text(), "abef");
  EXPECT_EQ(cursor - s.text(), 2);
}

}  // namespace
