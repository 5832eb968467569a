// OCException: the error object the system throws by value when an
// operation ends outright and there is nothing to say but a code.
//
// It carries a platform error code: the thread's last-error value when it
// was made, or a code given explicitly (replaceAll throws it with 0). It
// holds nothing else, so the text layer below the error messages can throw
// it; OCErrorException (oc_error_exception.h) adds the message.
//
// A handler for OCException also catches OCErrorException; not the other
// way round. Nothing in the system reads the code: it travels with the
// thrown object to whoever catches it (in the program, nobody).
#pragma once

#include <cstdint>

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
