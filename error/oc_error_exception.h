// OCErrorException: an OCException with a message, for the failures the
// file layer reports (a file the user gave up on, data that cannot be
// inflated).
//
// The message is multibyte text of the code page; every message of the
// system is Japanese. The code is always the last-error value, taken before
// anything else is done, so that copying the message cannot change it.
// Nothing in the system reads code or message.
//
// The error objects are the lowest layer above the platform: the text
// layer throws them (replaceAll), so they include nothing of it. The
// message is therefore no OCString but a text of its own that offers what
// a reader of the message needs (text, length, cursor) and nothing that
// could change it.
#pragma once

#include <cstdint>
#include <memory>

#include "error/oc_exception.h"

// An owned, unchangeable copy of a C text: a buffer of its own (the empty
// text too), the cursor always at its start.
class OCErrorText {
 public:
  // A copy of `text` up to its NUL; null gives the empty text. A failed
  // allocation throws std::bad_alloc.
  explicit OCErrorText(const char* text);
  OCErrorText(const OCErrorText& other);
  OCErrorText& operator=(const OCErrorText& other);
  ~OCErrorText();

  const char* text() const { return text_.get(); }
  int32_t length() const { return length_; }
  const char* cursor() const { return text_.get(); }

 private:
  std::unique_ptr<char[]> text_;
  int32_t length_ = 0;
};

class OCErrorException : public OCException {
 public:
  // code = the last-error value, taken first; then a copy of `message`
  // (null gives an empty message). A failed copy throws std::bad_alloc.
  explicit OCErrorException(const char* message);
  // Deep copy: the copy's message has a buffer of its own.
  OCErrorException(const OCErrorException& other);
  OCErrorException& operator=(const OCErrorException& other);
  ~OCErrorException() override;

  OCErrorText message;
};
