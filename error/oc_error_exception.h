// OCErrorException: an OCException with a message, for the failures the
// file layer reports (a file the user gave up on, data that cannot be
// inflated).
//
// The message is multibyte text of the code page; every message of the
// system is Japanese. The code is always the last-error value, taken before
// anything else is done, so that copying the message cannot change it.
// Nothing in the system reads code or message.
#pragma once

#include "error/oc_exception.h"
#include "text/oc_string.h"

class OCErrorException : public OCException {
 public:
  // code = the last-error value, taken first; then a copy of `message`
  // (null gives an empty message). A failed copy throws std::bad_alloc.
  explicit OCErrorException(const char* message);
  // Deep copy: the copy's message has a buffer of its own.
  OCErrorException(const OCErrorException& other);
  OCErrorException& operator=(const OCErrorException& other);
  ~OCErrorException() override;

  OCString message;
};
