// The error objects the system throws by value.
//
// OCException carries a platform error code: the thread's last-error value
// when it was made, or a code given explicitly. OCErrorException adds a
// message (multibyte text of the code page; every message of the system is
// Japanese) and always takes the last-error value, before anything else is
// done, so that copying the message cannot change it.
//
// A handler for OCException also catches OCErrorException; not the other
// way round. Nothing in the system reads code or message: they travel with
// the thrown object to whoever catches it (in the program, nobody).
#pragma once

#include <cstdint>

#include "text/oc_string.h"

class OCException {
 public:
  // Takes the thread's last-error value.
  OCException();
  explicit OCException(uint32_t code);
  OCException(const OCException&) = default;
  OCException& operator=(const OCException&) = default;
  virtual ~OCException();

  uint32_t code;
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

  OCString message;
};
