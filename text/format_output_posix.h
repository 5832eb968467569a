// The output of the POSIX formatter (format_dialect_posix.cpp and
// format_float_posix.cpp): bytes are counted always and written while they
// fit, leaving the last byte of the room for the NUL.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/format_dialect.h"

namespace text_internal {

class Output {
 public:
  Output(char* dest, size_t size) : dest_(dest), limit_(size > 0 ? size - 1 : 0) {}

  void put(char byte) {
    if (static_cast<uint64_t>(total_) < limit_) dest_[total_] = byte;
    ++total_;
  }
  void put(const char* bytes, size_t n) {
    if (static_cast<uint64_t>(total_) < limit_) {
      const size_t fits = static_cast<size_t>(std::min<uint64_t>(n, limit_ - static_cast<uint64_t>(total_)));
      std::memcpy(dest_ + total_, bytes, fits);
    }
    total_ += static_cast<int64_t>(n);
  }
  void put(const char* text) { put(text, std::strlen(text)); }
  void putRepeated(char byte, int64_t n) {
    if (n <= 0) return;
    if (static_cast<uint64_t>(total_) < limit_) {
      const uint64_t fits = std::min<uint64_t>(static_cast<uint64_t>(n), limit_ - static_cast<uint64_t>(total_));
      std::memset(dest_ + total_, byte, static_cast<size_t>(fits));
    }
    total_ += n;
  }

  int64_t total() const { return total_; }

  // Terminates what was written (nothing when the room is 0 bytes).
  void finish(size_t size) {
    if (size == 0) return;
    dest_[std::min<uint64_t>(static_cast<uint64_t>(total_), limit_)] = '\0';
  }

 private:
  char* dest_;
  uint64_t limit_;  // bytes that may be written before the NUL
  int64_t total_ = 0;
};

// The padding a field of `n` bytes gets from the conversion's width.
inline int64_t paddingFor(const Conversion& c, int64_t n) {
  return c.width > n ? c.width - n : 0;
}

// Writes a floating-point conversion (e E f g G a A) of `value` as the
// Windows runtime does.
void putFloat(Output* out, const Conversion& c, double value);

}  // namespace text_internal
