// OCString's formatter: estimate the output once (format_estimate.cpp),
// reserve that room in one step, write straight into the buffer.
//
// The estimate is not an upper bound for every format, so the write is
// bounded to the reserved room; when the output turns out longer, the
// buffer grows to the output's measured length and the output is written
// again.
//
// Failures: only reserve reports one (std::bad_alloc, before anything is
// written). When the runtime cannot format the output (a wide character the
// C locale cannot convert, an output longer than it can count), that is no
// error of ours: the string keeps its text and what the runtime wrote after
// it.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/platform.h"
#include "text/format_dialect.h"
#include "text/oc_string.h"

namespace {

// reserve with a need computed in 64 bits: a need beyond what a 32-bit
// capacity can hold cannot be met.
void reserveWide(OCString& s, int64_t need) {
  if (need > INT32_MAX) throw std::bad_alloc();
  s.reserve(static_cast<int32_t>(need));
}

}  // namespace

void OCString::format(const char* fmt, ...) {
  // A format inside our own buffer would be released with it: take a copy.
  OCString copy;
  if (holds(fmt)) fmt = copy.assign(fmt).text();
  clear();
  va_list args;
  va_start(args, fmt);
  try {
    appendFormatV(fmt, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

void OCString::appendFormat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  try {
    appendFormatV(fmt, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

void OCString::appendFormatV(const char* fmt, va_list args) {
  // A format inside our own buffer moves when the buffer grows, and the
  // output overwrites its end: take a copy.
  OCString copy;
  if (holds(fmt)) fmt = copy.assign(fmt).text();

  va_list pass;
  va_copy(pass, args);
  const int64_t estimate = text_internal::estimateFormatted(fmt, &pass);
  va_end(pass);

  // One reservation for the estimate. A negative estimate (impossible with
  // the runtime's grammar, where every item counts 0 or more) would still
  // leave a buffer to write into.
  reserveWide(*this, length_ + std::max<int64_t>(estimate, 0));

  for (;;) {
    const size_t room = static_cast<size_t>(capacity_ - length_) + 1;  // with the NUL
    va_copy(pass, args);
    const int64_t written = text_internal::writeFormatted(text_ + length_, room, fmt, pass);
    va_end(pass);
    if (written >= 0 && static_cast<uint64_t>(written) < room) {
      // The output ends where the runtime says it does, whatever it wrote
      // (msvcrt miscounts a right-aligned %C it cannot convert).
      text_[length_ + written] = '\0';
      break;
    }
    if (written < 0) {
      // The runtime could not format the output: keep what it wrote, ended
      // at the latest where the room ends.
      text_[capacity_] = '\0';
      break;
    }

    // Too long for the room. The bounded write may have overwritten the old
    // text's NUL with part of the output: put it back before the buffer is
    // carried over or the failure leaves.
    text_[length_] = '\0';
    // Each pass grows the capacity beyond the last, so the loop ends: with
    // the output written, or with bad_alloc once no capacity can hold it.
    reserveWide(*this, length_ + written);
  }
  // The output ends at its first NUL (a %c of 0 writes one).
  length_ += static_cast<int32_t>(platform::textLength(text_ + length_));
}
