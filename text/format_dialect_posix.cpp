// The formatter's writer for POSIX: the Windows printf dialect mapped onto
// the C library.
//
// glibc knows neither the "I64" prefix nor texts of 16-bit units, and its
// 'l' means a 64-bit long. So the format is walked here with the dialect's
// own grammar (format_dialect.h) and each conversion is written on its own:
//   integers   with snprintf, "I64" becoming "ll" and 'l' a plain (32-bit)
//              int, as on Windows;
//   doubles    with snprintf as they are ('L' is stepped over: Windows' long
//              double is a double);
//   p          as Windows prints it: upper-case hex digits, as many as a
//              pointer has nibbles;
//   n          the count so far into an int (short with 'h', long long with
//              "I64");
//   c, s       copied and padded here; a null text prints "(null)", cut by
//              the precision like any text, and the '0' flag pads with zeros;
//   C, S       16-bit units are turned into bytes here: a unit below 0x80
//              becomes that byte, any other unit '?' (there is no code page
//              conversion in the native build);
//   other      a conversion character the dialect does not know takes no
//              argument and is written as it is.
// Known differences from the Windows runtime that remain: 'e', 'E', 'g' and
// 'G' write two exponent digits where Windows writes three, and infinities
// and NaNs are spelt the C library's way.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "text/format_dialect.h"

namespace text_internal {

namespace {

// The output: bytes are counted always and written while they fit, leaving
// the last byte of the room for the NUL.
class Output {
 public:
  Output(char* dest, size_t size) : dest_(dest), size_(size) {}

  void put(char byte) {
    if (static_cast<uint64_t>(total_) + 1 < size_) dest_[total_] = byte;
    ++total_;
  }
  void put(const char* bytes, int64_t n) {
    for (int64_t i = 0; i < n; ++i) put(bytes[i]);
  }
  void putRepeated(char byte, int64_t n) {
    if (n <= 0) return;
    // Only the part that fits is written; a wide padding is counted whole.
    const uint64_t limit = size_ > 0 ? size_ - 1 : 0;
    if (static_cast<uint64_t>(total_) < limit) {
      const uint64_t fits = std::min<uint64_t>(static_cast<uint64_t>(n), limit - static_cast<uint64_t>(total_));
      std::memset(dest_ + total_, byte, static_cast<size_t>(fits));
    }
    total_ += n;
  }

  // Where snprintf may write (null when there is no room left) and how much
  // it may write there, its NUL included.
  char* tail() const { return static_cast<uint64_t>(total_) < size_ ? dest_ + total_ : nullptr; }
  size_t tailSize() const {
    return static_cast<uint64_t>(total_) < size_ ? size_ - static_cast<size_t>(total_) : 0;
  }
  void advance(int64_t n) { total_ += n; }

  int64_t total() const { return total_; }

  // Terminates what was written.
  void finish() {
    if (size_ == 0) return;
    dest_[std::min<uint64_t>(static_cast<uint64_t>(total_), size_ - 1)] = '\0';
  }

 private:
  char* dest_;
  size_t size_;
  int64_t total_ = 0;
};

// A width that the C library can negate.
int clampWidth(int32_t width) { return std::max<int32_t>(width, -INT32_MAX); }

// "%<flags>*[.*]<length><conversion>" for snprintf.
void buildPieceFormat(char* pieceFormat, const Conversion& c, const char* length, char conversion) {
  char* p = pieceFormat;
  *p++ = '%';
  if (c.leftAlign) *p++ = '-';
  if (c.plusSign) *p++ = '+';
  if (c.spaceSign) *p++ = ' ';
  if (c.zeroPad) *p++ = '0';
  if (c.altForms > 0) *p++ = '#';
  *p++ = '*';
  if (c.hasPrecision) {
    *p++ = '.';
    *p++ = '*';
  }
  for (; *length != '\0'; ++length) *p++ = *length;
  *p++ = conversion;
  *p = '\0';
}

// Formats one value with snprintf into the output; false when the C library
// cannot (the piece is longer than it can count).
template <typename T>
bool putWithLibrary(Output* out, const Conversion& c, const char* length, char conversion,
                    int32_t precision, T value) {
  char pieceFormat[16];
  buildPieceFormat(pieceFormat, c, length, conversion);
  const int n = c.hasPrecision
                    ? std::snprintf(out->tail(), out->tailSize(), pieceFormat, clampWidth(c.width), precision, value)
                    : std::snprintf(out->tail(), out->tailSize(), pieceFormat, clampWidth(c.width), value);
  if (n < 0) return false;
  out->advance(n);
  return true;
}

// A text or a character of `n` bytes produced by `emit`, padded to the width.
template <typename Emit>
void putPadded(Output* out, const Conversion& c, int64_t n, Emit emit) {
  const bool left = c.leftAlign || c.width < 0;
  const int64_t width = c.width < 0 ? -static_cast<int64_t>(c.width) : c.width;
  const int64_t pad = std::max<int64_t>(width - n, 0);
  const char fill = c.zeroPad && !left ? '0' : ' ';
  if (!left) out->putRepeated(fill, pad);
  emit();
  if (left) out->putRepeated(' ', pad);
}

// A 16-bit unit as one byte of the output.
char narrowUnit(uint32_t unit) { return unit < 0x80 ? static_cast<char>(unit) : '?'; }

void putText(Output* out, const Conversion& c, va_list* args) {
  const bool wide = isWideTextConversion(*c.conversion, c.prefix);
  const void* text = va_arg(*args, const void*);
  const int64_t limit = c.hasPrecision && c.precision >= 0 ? c.precision : INT64_MAX;
  if (text == nullptr) {
    text = "(null)";
    // The runtime's null text is a narrow one even for a wide conversion.
    const int64_t n = std::min<int64_t>(6, limit);
    putPadded(out, c, n, [&] { out->put(static_cast<const char*>(text), n); });
    return;
  }
  if (wide) {
    const char16_t* units = static_cast<const char16_t*>(text);
    int64_t n = 0;
    while (n < limit && units[n] != 0) ++n;
    putPadded(out, c, n, [&] {
      for (int64_t i = 0; i < n; ++i) out->put(narrowUnit(units[i]));
    });
  } else {
    const char* bytes = static_cast<const char*>(text);
    int64_t n = 0;
    while (n < limit && bytes[n] != '\0') ++n;
    putPadded(out, c, n, [&] { out->put(bytes, n); });
  }
}

void putCharacter(Output* out, const Conversion& c, va_list* args) {
  const int value = va_arg(*args, int);
  const char byte = isWideTextConversion(*c.conversion, c.prefix)
                        ? narrowUnit(static_cast<uint16_t>(value))
                        : static_cast<char>(value);
  putPadded(out, c, 1, [&] { out->put(byte); });
}

bool putInteger(Output* out, const Conversion& c, va_list* args) {
  const char conversion = *c.conversion;
  const bool isSigned = conversion == 'd' || conversion == 'i';
  if (c.prefix == SizePrefix::k64) {
    if (isSigned) return putWithLibrary(out, c, "ll", conversion, c.precision, va_arg(*args, long long));
    return putWithLibrary(out, c, "ll", conversion, c.precision, va_arg(*args, unsigned long long));
  }
  // 'h' is the C library's too; 'l' is 32 bits, as Windows' long.
  const char* length = c.prefix == SizePrefix::kNarrow ? "h" : "";
  if (isSigned) return putWithLibrary(out, c, length, conversion, c.precision, va_arg(*args, int));
  return putWithLibrary(out, c, length, conversion, c.precision, va_arg(*args, unsigned));
}

bool putPointer(Output* out, const Conversion& c, va_list* args) {
  const auto value = reinterpret_cast<uintptr_t>(va_arg(*args, void*));
  Conversion hex = c;
  hex.hasPrecision = true;
  return putWithLibrary(out, hex, "ll", 'X', static_cast<int32_t>(2 * sizeof(void*)),
                        static_cast<unsigned long long>(value));
}

void storeCount(const Output& out, const Conversion& c, va_list* args) {
  void* target = va_arg(*args, void*);
  if (target == nullptr) return;
  if (c.prefix == SizePrefix::kNarrow) {
    *static_cast<short*>(target) = static_cast<short>(out.total());
  } else if (c.prefix == SizePrefix::k64) {
    *static_cast<long long*>(target) = out.total();
  } else {
    *static_cast<int*>(target) = static_cast<int>(out.total());
  }
}

// Writes one conversion; false when it cannot be formatted.
bool putConversion(Output* out, const Conversion& c, const char* next, va_list* args) {
  switch (*c.conversion) {
    case 'c':
    case 'C':
      putCharacter(out, c, args);
      return true;
    case 's':
    case 'S':
      putText(out, c, args);
      return true;
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      return putInteger(out, c, args);
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      return putWithLibrary(out, c, "", *c.conversion, c.precision, va_arg(*args, double));
    case 'p':
      return putPointer(out, c, args);
    case 'n':
      storeCount(*out, c, args);
      return true;
    default:
      out->put(c.conversion, next - c.conversion);
      return true;
  }
}

}  // namespace

int64_t writeFormatted(char* dest, size_t size, const char* format, va_list args) {
  va_list pass;
  va_copy(pass, args);
  Output out(dest, size);
  bool ok = true;
  const char* p = format;
  while (ok && *p != '\0') {
    if (*p != '%') {
      const char* next = platform::charNext(p);
      out.put(p, next - p);
      p = next;
      continue;
    }
    ++p;
    if (*p == '%') {
      out.put('%');
      ++p;
      continue;
    }
    Conversion c;
    const char* next = parseConversion(p, &pass, &c);
    if (*c.conversion == '\0') break;  // a conversion cut short writes nothing
    ok = putConversion(&out, c, next, &pass);
    p = next;
  }
  va_end(pass);
  out.finish();
  return ok ? out.total() : -1;
}

int64_t measureFixed(int32_t width, int32_t precision, double value) {
  return std::snprintf(nullptr, 0, "%*.*f", clampWidth(width), precision, value);
}

}  // namespace text_internal
