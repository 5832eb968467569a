/*
 * Sets the code from the platform layer or the caller's argument.
 */
#include "error/oc_exception.h"

#include "platform/platform.h"

OCException::OCException() : code(platform::lastError()) {}

OCException::OCException(uint32_t code) : code(code) {}

OCException::~OCException() = default;
