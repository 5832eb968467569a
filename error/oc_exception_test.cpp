#include "error/oc_error_exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/platform.h"

namespace {

// The messages the file layer throws.
const char kOpenFailed[] = "ファイル %s が開けませんでした。";
const char kInflateFailed[] = "データ解凍に失敗しました。";

TEST(OCExceptionTest, CodeIsTheLastErrorOrTheGivenOne) {
  platform::setLastError(1234);
  EXPECT_EQ(OCException().code, 1234u);
  EXPECT_EQ(OCException(0u).code, 0u);
  EXPECT_EQ(OCException(0xC0000017u).code, 0xC0000017u);
}

TEST(OCExceptionTest, ErrorExceptionTakesTheLastErrorOfAFailedCall) {
  EXPECT_EQ(platform::fileAttributes("no-such-directory\\no-such-file.ini"),
            platform::kInvalidFileAttributes);
  const uint32_t failure = platform::lastError();
  ASSERT_NE(failure, 0u);

  // A message long enough that copying it allocates.
  const std::string longMessage = std::string(kInflateFailed) + std::string(500, '!');
  OCErrorException e(longMessage.c_str());
  EXPECT_EQ(e.code, failure);
  EXPECT_EQ(std::string(e.message.text()), longMessage);
  EXPECT_EQ(e.message.cursor(), e.message.text());
}

TEST(OCExceptionTest, NullMessageIsEmpty) {
  platform::setLastError(5);
  OCErrorException e(nullptr);
  EXPECT_EQ(e.code, 5u);
  ASSERT_NE(e.message.text(), nullptr);
  EXPECT_STREQ(e.message.text(), "");
  EXPECT_EQ(e.message.length(), 0);
}

TEST(OCExceptionTest, CopyOwnsItsMessageAndKeepsTheCode) {
  platform::setLastError(7);
  auto original = std::make_unique<OCErrorException>(kOpenFailed);
  platform::setLastError(99);  // a copy does not look at the last error again

  OCErrorException copy(*original);
  OCErrorException assigned(nullptr);
  assigned = *original;
  EXPECT_NE(copy.message.text(), original->message.text());
  EXPECT_NE(assigned.message.text(), original->message.text());
  original.reset();

  for (const OCErrorException* e : {&copy, &assigned}) {
    EXPECT_EQ(e->code, 7u);
    EXPECT_STREQ(e->message.text(), kOpenFailed);
    EXPECT_EQ(e->message.cursor(), e->message.text());
  }
}

TEST(OCExceptionTest, HandlersSeeTheClassHierarchy) {
  // An OCErrorException reaches a handler for OCException, by reference and
  // by value.
  platform::setLastError(3);
  try {
    throw OCErrorException(kOpenFailed);
  } catch (const OCException& e) {
    EXPECT_EQ(e.code, 3u);
    const auto* full = dynamic_cast<const OCErrorException*>(&e);
    ASSERT_NE(full, nullptr);
    EXPECT_STREQ(full->message.text(), kOpenFailed);
  }
  // Handlers that catch by value receive copies: the base part alone, or a
  // whole error object with a message of its own.
#pragma GCC diagnostic push
#ifndef __clang__  // clang has neither this warning nor its name
#pragma GCC diagnostic ignored "-Wcatch-value"
#endif
  // (Unwinding may change the last error on Windows: set it before each.)
  platform::setLastError(3);
  try {
    throw OCErrorException(kInflateFailed);
  } catch (OCException e) {
    EXPECT_EQ(e.code, 3u);
  }
  platform::setLastError(3);
  try {
    throw OCErrorException(kInflateFailed);
  } catch (OCErrorException e) {
    EXPECT_EQ(e.code, 3u);
    EXPECT_STREQ(e.message.text(), kInflateFailed);
  }
#pragma GCC diagnostic pop

  // A plain OCException passes a handler for OCErrorException.
  bool reachedBase = false;
  try {
    try {
      throw OCException(0u);
    } catch (const OCErrorException&) {
      ADD_FAILURE() << "OCException caught as OCErrorException";
    }
  } catch (const OCException& e) {
    reachedBase = true;
    EXPECT_EQ(e.code, 0u);
  }
  EXPECT_TRUE(reachedBase);
}

}  // namespace
