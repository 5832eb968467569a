#include "error/oc_error_exception.h"

// The base takes the last-error value before the message member is built, so
// the allocation for the copy cannot change it. A null message gives an
// empty text (a buffer holding only the NUL), so message.text() is always a
// C text.
OCErrorException::OCErrorException(const char* message)
    : OCException(), message(message != nullptr ? message : "") {}

OCErrorException::OCErrorException(const OCErrorException& other)
    : OCException(other.code), message(other.message) {}

OCErrorException& OCErrorException::operator=(const OCErrorException& other) {
  code = other.code;
  message.assign(other.message);
  return *this;
}

OCErrorException::~OCErrorException() = default;
