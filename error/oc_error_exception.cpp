#include "error/oc_error_exception.h"

#include <cstring>

OCErrorText::OCErrorText(const char* text) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  text_.reset(new char[length + 1]);
  if (length > 0) std::memcpy(text_.get(), text, length);
  text_[length] = '\0';
  length_ = static_cast<int32_t>(length);
}

OCErrorText::OCErrorText(const OCErrorText& other) : OCErrorText(other.text()) {}

OCErrorText& OCErrorText::operator=(const OCErrorText& other) {
  if (this != &other) {
    OCErrorText copy(other);  // the old text stays until the copy is made
    text_ = std::move(copy.text_);
    length_ = copy.length_;
  }
  return *this;
}

OCErrorText::~OCErrorText() = default;

// The base takes the last-error value before the message member is built, so
// the allocation for the copy cannot change it.
OCErrorException::OCErrorException(const char* message) : OCException(), message(message) {}

OCErrorException::OCErrorException(const OCErrorException& other)
    : OCException(other.code), message(other.message) {}

OCErrorException& OCErrorException::operator=(const OCErrorException& other) {
  code = other.code;
  message = other.message;
  return *this;
}

OCErrorException::~OCErrorException() = default;
