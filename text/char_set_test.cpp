// The single-byte set that skipChars and nextToken step with, held to the
// character-by-character way (isCharInSet and charNext) on random code page
// 932 text; and filling a string in place.
#include "text/char_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/oc_string.h"
#include "text/text_helpers.h"

namespace {

class RandomText {
 public:
  explicit RandomText(uint32_t seed) : seed_(seed) {}
  // Bytes that matter to the sets below: their members, lead bytes (also as
  // a text's last byte), bytes that are members' values as trail bytes.
  std::string next(size_t length) {
    static const unsigned char kBytes[] = {'a', 'b', '\t', ' ', '=', '\r', '\n', '\\', 0x81, 0x95, 0x5C,
                                           0x09, 0x0D, 0x0A, 0xE0, 0x40, 0xB1, 0x9F, 0x3D, 0x20};
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>(kBytes[step() % sizeof kBytes]);
    return text;
  }
  uint32_t step() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
  }

 private:
  uint32_t seed_;
};

const char* skipByCharacters(const char* p, const char* set) {
  while (*p != '\0' && text_internal::isCharInSet(p, set)) p = platform::charNext(p);
  return p;
}

const char* findByCharacters(const char* p, const char* set) {
  while (*p != '\0' && !text_internal::isCharInSet(p, set)) p = platform::charNext(p);
  return p;
}

TEST(SingleByteSet, AgreesWithTheCharacterWalk) {
  const char* sets[] = {"\t", "\t =", "\r\n", "\\", "=", " "};
  RandomText random(99);
  for (int round = 0; round < 5000; ++round) {
    const std::string text = random.next(random.step() % 24);
    for (const char* set : sets) {
      const text_internal::SingleByteSet bytes(set);
      ASSERT_TRUE(bytes.usable());
      // From every start of a character.
      for (const char* p = text.c_str();; p = platform::charNext(p)) {
        EXPECT_EQ(bytes.skip(p), skipByCharacters(p, set)) << testing::PrintToString(text);
        EXPECT_EQ(bytes.find(p), findByCharacters(p, set)) << testing::PrintToString(text);
        if (*p == '\0') break;
      }
    }
  }
}

TEST(SingleByteSet, SetsWithALeadByteAreNotHeld) {
  EXPECT_FALSE(text_internal::SingleByteSet("\x95\x5c").usable());
  EXPECT_FALSE(text_internal::SingleByteSet("a\x81").usable());
  EXPECT_TRUE(text_internal::SingleByteSet("").usable());
}

// nextToken and skipChars give the same with a set of single bytes (stepped
// with the table) as with the same set plus a double-byte character that
// the text never holds (stepped character by character).
TEST(SingleByteSet, NextTokenTakesEitherWayAlike) {
  RandomText random(7);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random.next(random.step() % 30);
    OCString fast(text.c_str());
    OCString slow(text.c_str());
    for (;;) {
      OCString fastToken("keep");
      OCString slowToken("keep");
      const char* fastStart = nextToken(fast, fastToken, "\r\n", 0);
      const char* slowStart = nextToken(slow, slowToken, "\r\n\x88\x9F", 0);
      ASSERT_EQ(fastStart == nullptr, slowStart == nullptr) << testing::PrintToString(text);
      EXPECT_EQ(fast.cursor() - fast.text(), slow.cursor() - slow.text());
      EXPECT_STREQ(fastToken.text(), slowToken.text());
      EXPECT_EQ(fastToken.capacity(), slowToken.capacity());
      if (fastStart == nullptr) break;
      EXPECT_EQ(fastStart - fast.text(), slowStart - slow.text());
    }
    OCString a(text.c_str());
    OCString b(text.c_str());
    const char* skippedA = a.skipChars("\t =");
    const char* skippedB = b.skipChars("\t =\x88\x9F");
    ASSERT_EQ(skippedA == nullptr, skippedB == nullptr);
    EXPECT_EQ(a.cursor() - a.text(), b.cursor() - b.text());
  }
}

TEST(OCStringAssignWritten, SameRoomAsClearThenReserve) {
  for (int32_t need : {0, 1, 63, 64, 65, 200}) {
    for (const char* before : {static_cast<const char*>(nullptr), "", "short", "a text of more than sixty-four bytes, so that its capacity is 128"}) {
      SCOPED_TRACE(std::to_string(need) + " " + (before ? before : "(none)"));
      OCString reused(before);
      reused.setCursor(2);
      OCString fresh(before);
      fresh.clear();
      fresh.reserve(need);
      // The room is there: filling it whole is allowed.
      size_t room = 0;
      reused.assignWritten(static_cast<uint32_t>(need), [&](char* dest, size_t given) {
        room = given;
        std::string fill(static_cast<size_t>(fresh.capacity()), 'x');
        memcpy(dest, fill.data(), fill.size());
        return fill.size();
      });
      EXPECT_EQ(room, static_cast<size_t>(need));
      EXPECT_EQ(reused.capacity(), fresh.capacity());
      EXPECT_EQ(reused.length(), reused.capacity());
      EXPECT_EQ(reused.cursor(), reused.text());
    }
  }
  // A buffer of the right capacity is kept.
  OCString s("0123456789");
  const char* before = s.text();
  s.assignWritten(20, [](char* dest, size_t) {
    memcpy(dest, "ab", 2);
    return size_t{2};
  });
  EXPECT_EQ(s.text(), before);
  EXPECT_STREQ(s.text(), "ab");
  EXPECT_EQ(s.length(), 2);
}

// The text ends at the first NUL among the bytes written, so that length
// stays the C length; appending keeps the cursor's offset.
TEST(OCStringAssignWritten, TextEndsAtTheFirstNulWritten) {
  OCString s;
  EXPECT_EQ(s.assignWritten(5, [](char* dest, size_t) {
    memcpy(dest, "ab\0cd", 5);
    return size_t{5};
  }), 2);
  EXPECT_STREQ(s.text(), "ab");
  EXPECT_EQ(s.capacity(), 64);

  OCString held("held");
  held.setCursor(3);
  EXPECT_EQ(held.appendWritten(70, [](char* dest, size_t room) {
    memset(dest, 'y', room);
    return room;
  }), 74);
  EXPECT_EQ(held.capacity(), 128);
  EXPECT_EQ(held.cursor() - held.text(), 3);
  EXPECT_EQ(std::string(held.text()), "held" + std::string(70, 'y'));

  // A string without a buffer gets one, its cursor at the start.
  OCString none;
  EXPECT_EQ(none.appendWritten(0, [](char*, size_t) { return size_t{0}; }), 0);
  ASSERT_NE(none.text(), nullptr);
  EXPECT_EQ(none.cursor(), none.text());
}

}  // namespace
