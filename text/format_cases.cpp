#include "text/format_cases.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include "text/format_dialect.h"

namespace format_cases {

const char kSentinelFormat[] = "\x01%s";
const char kSentinel[] = "SENTINEL";

namespace {

using text_internal::Conversion;
using text_internal::FormatItem;

// The kind of argument a conversion character takes; false for none.
bool conversionKind(const Conversion& c, Kind* kind) {
  switch (*c.conversion) {
    case 'c':
    case 'C': *kind = Kind::kInt; return true;
    case 's':
    case 'S': *kind = text_internal::isWideText(c) ? Kind::kWideText : Kind::kText; return true;
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      *kind = text_internal::integerSize(c) == text_internal::IntegerSize::k64 ? Kind::kInt64 : Kind::kInt;
      return true;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
    case 'a':
    case 'A': *kind = Kind::kDouble; return true;
    case 'p': *kind = Kind::kPointer; return true;
    case 'n': *kind = Kind::kCount; return true;
    default: return false;
  }
}

// What an argument stands for, which decides the values it gets.
enum class Role {
  kWidth,
  kPrecision,
  kCharacter,
  // A wide character padded on the left: only units the C locale converts.
  // For one it cannot convert, msvcrt (as Wine runs it) writes the padding
  // but counts less than it wrote, and takes the arguments after it from
  // the wrong place.
  kConvertibleCharacter,
  kValue,
};

struct Slot {
  Kind kind;
  Role role;
};

std::vector<Slot> argumentSlots(const std::string& format) {
  std::vector<Slot> slots;
  const char* p = format.c_str();
  for (;;) {
    FormatItem item;
    p = text_internal::nextFormatItem(p, nullptr, &item);
    if (item.kind == FormatItem::kEnd) break;
    if (item.kind == FormatItem::kText) continue;
    const Conversion& c = item.conversion;
    if (c.widthArgument) slots.push_back({Kind::kInt, Role::kWidth});
    if (c.precisionArgument) slots.push_back({Kind::kInt, Role::kPrecision});
    Kind kind;
    if (conversionKind(c, &kind)) {
      const char conversion = *c.conversion;
      Role role = Role::kValue;
      if (conversion == 'c' || conversion == 'C') {
        const bool padsOnTheLeft = !c.leftAlign && (c.width != 0 || c.widthArgument);
        role = text_internal::isWideText(c) && padsOnTheLeft ? Role::kConvertibleCharacter : Role::kCharacter;
      }
      slots.push_back({kind, role});
    }
  }
  return slots;
}

// ---- Random pieces -------------------------------------------------------

class Dice {
 public:
  explicit Dice(std::mt19937_64& random) : random_(random) {}
  uint64_t bits() { return random_(); }
  // 0 .. n-1
  int below(int n) { return static_cast<int>(random_() % static_cast<uint64_t>(n)); }
  bool oneIn(int n) { return below(n) == 0; }
  template <size_t N>
  const char* pick(const char* const (&options)[N]) {
    return options[below(static_cast<int>(N))];
  }

 private:
  std::mt19937_64& random_;
};

// A character of code page 932 text: ASCII, a double-byte character, or
// (rarely) a lone lead byte, which then takes whatever follows as its
// trail byte.
void addTextCharacter(Dice& dice, std::string* out) {
  const int what = dice.below(10);
  if (what < 6) {
    char c;
    do c = static_cast<char>(0x20 + dice.below(0x5F)); while (c == '%');
    out->push_back(c);
  } else if (what < 9) {
    const int lead = dice.oneIn(2) ? 0x81 + dice.below(0x1F) : 0xE0 + dice.below(0x1D);
    int trail = 0x40 + dice.below(0xBD);
    if (trail == 0x7F) trail = 0x80;
    out->push_back(static_cast<char>(lead));
    out->push_back(static_cast<char>(trail));
  } else {
    out->push_back(static_cast<char>(0x81 + dice.below(0x1F)));
  }
}

void addNumber(Dice& dice, int limit, std::string* out) {
  int n = dice.oneIn(4) ? dice.below(limit) : dice.below(25);
  if (dice.oneIn(8)) n = 0;
  out->append(std::to_string(n));
  if (n == 0 && dice.oneIn(2)) out->append(std::to_string(dice.below(10)));  // "05": a '0' flag-like digit
}

// One conversion, or part of one cut off by a stray '%' (which begins the
// next conversion at it) or by the end of the format.
void addConversion(Dice& dice, std::string* out) {
  out->push_back('%');
  const int flags = dice.oneIn(2) ? 0 : 1 + dice.below(3);
  for (int i = 0; i < flags; ++i) out->push_back("-+ 0#"[dice.below(5)]);
  if (dice.oneIn(14)) return;  // a stray '%' or the end of the format follows

  switch (dice.below(6)) {
    case 0: out->push_back('*'); break;
    case 1:
      out->push_back('*');
      if (dice.oneIn(2)) out->push_back(static_cast<char>('0' + dice.below(10)));
      break;
    case 2:
    case 3: addNumber(dice, 300, out); break;
    default: break;
  }
  if (dice.oneIn(14)) return;

  switch (dice.below(6)) {
    case 0: out->push_back('.'); break;
    case 1: out->append(".*"); break;
    case 2:
    case 3:
      out->push_back('.');
      addNumber(dice, 400, out);
      break;
    default: break;
  }
  if (dice.oneIn(14)) return;

  static const char* const kSizes[] = {"h", "l", "ll", "hh", "I64", "I32", "I", "j", "z", "t", "w", "L", "F", "N", "I6", "I3"};
  const int sizes = dice.oneIn(2) ? 0 : 1 + dice.below(2);
  for (int i = 0; i < sizes; ++i) out->append(dice.pick(kSizes));
  if (dice.oneIn(14)) return;

  static const char kConversions[] = "diouxXeEfgGaAcCsSpn";
  if (dice.oneIn(10)) {
    static const char kOthers[] = "%yZbIzt*.-1 |\x81\x82\xe0\xfc";
    out->push_back(kOthers[dice.below(static_cast<int>(sizeof kOthers - 1))]);
  } else {
    out->push_back(kConversions[dice.below(static_cast<int>(sizeof kConversions - 1))]);
  }
}

std::string randomFormat(Dice& dice) {
  std::string format;
  const int items = 1 + dice.below(5);
  for (int i = 0; i < items; ++i) {
    const int what = dice.below(10);
    if (what < 3) {
      const int n = 1 + dice.below(4);
      for (int k = 0; k < n; ++k) addTextCharacter(dice, &format);
    } else if (what < 4) {
      format.append("%%");
    } else {
      addConversion(dice, &format);
    }
  }
  return format;
}

// ---- Random values -------------------------------------------------------

uint64_t doubleBits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint64_t randomDouble(Dice& dice) {
  static const uint64_t kEdgeValues[] = {
      0x0000000000000000u, 0x8000000000000000u,  // zeros
      0x7FF0000000000000u, 0xFFF0000000000000u,  // infinities
      0x7FF8000000000000u, 0xFFF8000000000000u,  // quiet NaNs
      0x7FF0000000000001u, 0xFFF0000000000001u,  // signalling NaNs
      0x7FF8000000000001u, 0xFFFFFFFFFFFFFFFFu,  // NaNs with payloads
      0x0000000000000001u, 0x000FFFFFFFFFFFFFu,  // subnormals
      0x0010000000000000u, 0x7FEFFFFFFFFFFFFFu,  // the smallest normal, the largest
  };
  static const double kValues[] = {1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 0.1, 0.125, 9.5, 0.95, 99.5, 1e15 + 0.3, 1e22,
                                   123456.0, 1234567.0, 1e-5, 0.0001, 1e300, 1e-300, 3.14159265358979};
  switch (dice.below(6)) {
    case 0: return kEdgeValues[dice.below(static_cast<int>(sizeof kEdgeValues / sizeof kEdgeValues[0]))];
    case 1: return doubleBits(kValues[dice.below(static_cast<int>(sizeof kValues / sizeof kValues[0]))]);
    case 2: return dice.bits();  // anything, NaNs with any payload included
    case 3: {
      // A short decimal: digits times a power of ten.
      const double digits = static_cast<double>(dice.below(100000)) * (dice.oneIn(2) ? -1 : 1);
      return doubleBits(digits * std::pow(10.0, dice.below(40) - 20));
    }
    case 4: return doubleBits(static_cast<double>(dice.below(2000) - 1000) / 8);  // halves and eighths
    default: return doubleBits(std::ldexp(static_cast<double>(dice.bits() >> 11), dice.below(200) - 150));
  }
}

uint64_t randomInteger(Dice& dice, bool wide) {
  static const int64_t kValues[] = {0, 1, -1, 7, -7, 42, 255, 256, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 70000,
                                    INT32_MAX, INT32_MIN, UINT32_MAX, INT64_MAX, INT64_MIN, 0x100000005};
  uint64_t v;
  switch (dice.below(4)) {
    case 0: v = static_cast<uint64_t>(kValues[dice.below(static_cast<int>(sizeof kValues / sizeof kValues[0]))]); break;
    case 1: v = static_cast<uint64_t>(dice.below(2000) - 1000); break;
    default: v = dice.bits() >> dice.below(64); break;
  }
  return wide ? v : (v & 0xFFFFFFFFu);
}

uint64_t randomCharacter(Dice& dice) {
  switch (dice.below(5)) {
    case 0: return static_cast<uint64_t>(0x20 + dice.below(0x5F));
    case 1: return static_cast<uint64_t>(dice.below(256));
    case 2: return 0x3042;                             // not in the C locale
    case 3: return static_cast<uint64_t>(0x10000 + 'A');  // the unit is the low 16 bits
    default: return dice.bits() & 0xFFFFFFFFu;
  }
}

// Width and precision arguments: small, sometimes negative (a negative
// width left-aligns); a negative precision only as -1.
uint64_t randomStar(Dice& dice, Role role) {
  int value = dice.oneIn(6) ? dice.below(300) : dice.below(30);
  if (role == Role::kWidth && dice.oneIn(4)) value = -value;
  if (role == Role::kPrecision && dice.oneIn(6)) value = -1;
  return static_cast<uint32_t>(value);
}

Argument randomArgument(Dice& dice, Slot slot) {
  Argument a;
  a.kind = slot.kind;
  switch (slot.kind) {
    case Kind::kInt:
      if (slot.role == Role::kWidth || slot.role == Role::kPrecision) {
        a.bits = randomStar(dice, slot.role);
      } else if (slot.role == Role::kCharacter) {
        a.bits = randomCharacter(dice);
      } else if (slot.role == Role::kConvertibleCharacter) {
        a.bits = static_cast<uint64_t>(dice.below(256)) | (dice.oneIn(4) ? 0x10000u : 0u);
      } else {
        a.bits = randomInteger(dice, false);
      }
      break;
    case Kind::kInt64: a.bits = randomInteger(dice, true); break;
    case Kind::kDouble: a.bits = randomDouble(dice); break;
    case Kind::kText: {
      a.null = dice.oneIn(12);
      const int n = dice.below(12);
      for (int i = 0; i < n; ++i) addTextCharacter(dice, &a.text);
      break;
    }
    case Kind::kWideText: {
      a.null = dice.oneIn(12);
      const int n = dice.below(10);
      for (int i = 0; i < n; ++i) {
        a.wide.push_back(dice.oneIn(15) ? static_cast<char16_t>(0x100 + dice.below(0xFF00))
                                        : static_cast<char16_t>(1 + dice.below(255)));
      }
      break;
    }
    case Kind::kPointer:
      a.bits = dice.oneIn(5) ? 0 : dice.bits() >> dice.below(64);
      if (sizeof(void*) == 4) a.bits &= 0xFFFFFFFFu;
      break;
    case Kind::kCount: break;
  }
  return a;
}

// ---- Escapes ---------------------------------------------------------------

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parseHex(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 16) return false;
  uint64_t v = 0;
  for (char c : text) {
    const int h = hexValue(c);
    if (h < 0) return false;
    v = v * 16 + static_cast<uint64_t>(h);
  }
  *value = v;
  return true;
}

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%" PRIX64, value);
  return text;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::vector<Kind> argumentKinds(const std::string& format) {
  std::vector<Kind> kinds;
  for (const Slot& slot : argumentSlots(format)) kinds.push_back(slot.kind);
  return kinds;
}

Case randomCase(std::mt19937_64& random) {
  Dice dice(random);
  for (;;) {
    Case c;
    c.format = randomFormat(dice);
    const std::vector<Slot> slots = argumentSlots(c.format);
    int doubles = 0;
    for (const Slot& slot : slots) doubles += slot.kind == Kind::kDouble;
    // What every build can pass (see callWithArguments).
    if (doubles > 8 || slots.size() - static_cast<size_t>(doubles) > 24) continue;
    for (const Slot& slot : slots) c.arguments.push_back(randomArgument(dice, slot));
    return c;
  }
}

namespace {

// Bytes taken in order; zeros once they run out.
class ByteReader {
 public:
  ByteReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  uint64_t take(int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(at_ < size_ ? bytes_[at_++] : 0) << (8 * i);
    return v;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t at_ = 0;
};

// Whether a conversion's digits give a width or precision beyond 4096 (or
// digits after a '*', which multiply its value, beyond 99).
bool digitsTooLong(const std::string& format) {
  const char* p = format.c_str();
  for (;;) {
    FormatItem item;
    p = text_internal::nextFormatItem(p, nullptr, &item);
    if (item.kind == FormatItem::kEnd) return false;
    const Conversion& c = item.conversion;
    if (item.kind == FormatItem::kConversion &&
        (c.width < 0 || c.width > 4096 || c.precision > 4096 || (c.widthArgument && c.width > 99))) {
      return true;
    }
  }
}

}  // namespace

bool caseFromBytes(const std::string& format, const uint8_t* bytes, size_t size, Case* out) {
  if (digitsTooLong(format)) return false;
  const std::vector<Slot> slots = argumentSlots(format);
  int doubles = 0;
  for (const Slot& slot : slots) doubles += slot.kind == Kind::kDouble;
  if (doubles > 8 || slots.size() - static_cast<size_t>(doubles) > 24) return false;
  ByteReader reader(bytes, size);
  out->format = format;
  out->arguments.clear();
  for (const Slot& slot : slots) {
    Argument a;
    a.kind = slot.kind;
    switch (slot.kind) {
      case Kind::kInt: {
        auto v = static_cast<int32_t>(reader.take(4));
        if (slot.role == Role::kWidth) v %= 501;
        if (slot.role == Role::kPrecision) v = v < 0 ? -1 : v % 501;
        a.bits = static_cast<uint32_t>(v);
        break;
      }
      case Kind::kInt64:
      case Kind::kDouble: a.bits = reader.take(8); break;
      case Kind::kPointer: a.bits = reader.take(static_cast<int>(sizeof(void*))); break;
      case Kind::kText: {
        const uint64_t n = reader.take(1);
        a.null = n == 255;
        for (uint64_t i = 0; i < n % 64; ++i) {
          const char b = static_cast<char>(reader.take(1));
          if (b != '\0') a.text.push_back(b);
        }
        break;
      }
      case Kind::kWideText: {
        const uint64_t n = reader.take(1);
        a.null = n == 255;
        for (uint64_t i = 0; i < n % 32; ++i) {
          const auto u = static_cast<char16_t>(reader.take(2));
          if (u != 0) a.wide.push_back(u);
        }
        break;
      }
      case Kind::kCount: break;
    }
    out->arguments.push_back(a);
  }
  return true;
}

// ---- Passing the arguments -------------------------------------------------

namespace {

// Storage for the texts and counts the arguments point to. Every text ends
// in four zero bytes, so that it is terminated read as narrow or as wide,
// and is at least eight bytes, so that a count stored into it stays inside.
struct Storage {
  std::vector<std::unique_ptr<std::vector<char16_t>>> blocks;

  const void* text(const Argument& a) {
    if (a.null) return nullptr;
    auto block = std::make_unique<std::vector<char16_t>>();
    if (a.kind == Kind::kText) {
      block->resize(a.text.size() / 2 + 4, 0);
      std::memcpy(block->data(), a.text.data(), a.text.size());
    } else {
      block->assign(a.wide.begin(), a.wide.end());
      block->resize(a.wide.size() + 4, 0);
    }
    blocks.push_back(std::move(block));
    return blocks.back()->data();
  }
  void* count() {
    blocks.push_back(std::make_unique<std::vector<char16_t>>(8, 0));
    return blocks.back()->data();
  }
};

// Texts a runtime reads beyond the arguments: terminated narrow and wide,
// and with room for a count.
char16_t paddingText[16] = {u'p', u'a', u'd', 0, 0, 0};

uintptr_t pointerBits(const Argument& a, Storage* storage) {
  switch (a.kind) {
    case Kind::kText:
    case Kind::kWideText: return reinterpret_cast<uintptr_t>(storage->text(a));
    case Kind::kCount: return reinterpret_cast<uintptr_t>(storage->count());
    default: return static_cast<uintptr_t>(a.bits);
  }
}

constexpr int kPadding = 16;

}  // namespace

#if defined(_WIN32)

// On Windows a va_list is a pointer into the arguments as they lie on the
// stack: on x86_64 each in an 8-byte slot, on i686 an int or a pointer in 4
// bytes and a long long or a double in 8. The arguments are laid out that
// way in a buffer.
static_assert(sizeof(va_list) == sizeof(char*), "a va_list is a pointer into the arguments");

bool passArguments(const Case& c, ArgumentsUser& user) {
  Storage storage;
  std::vector<uint64_t> slots;  // 8-byte aligned
  std::vector<char> bytes;
  auto put = [&](uint64_t value, size_t size) {
    const size_t slot = sizeof(void*) == 8 ? 8 : size;
    const size_t at = bytes.size();
    bytes.resize(at + slot, 0);
    std::memcpy(bytes.data() + at, &value, size);
  };
  for (const Argument& a : c.arguments) {
    switch (a.kind) {
      case Kind::kInt: put(a.bits, 4); break;
      case Kind::kInt64:
      case Kind::kDouble: put(a.bits, 8); break;
      default: put(pointerBits(a, &storage), sizeof(void*)); break;
    }
  }
  put(reinterpret_cast<uintptr_t>(kSentinel), sizeof(void*));
  for (int i = 0; i < kPadding; ++i) put(reinterpret_cast<uintptr_t>(paddingText), sizeof(void*));
  slots.resize(bytes.size() / 8 + 1);
  std::memcpy(slots.data(), bytes.data(), bytes.size());
  user.use(reinterpret_cast<va_list>(slots.data()));
  return true;
}

#elif defined(__x86_64__) || defined(__aarch64__)

namespace {

// A real variadic call: the System V x86_64 and the AArch64 conventions
// pass the integer and pointer arguments and the doubles of a variadic call
// in two separate sequences (general and vector registers, then the
// stack), and va_arg takes each kind from its own sequence as long as the
// doubles fit their registers (8). So every integer and pointer is passed
// as a 64-bit integer in its order, every double after them in its order,
// and va_arg reads them back as the walk asks (an int from the low half of
// its slot).
constexpr int kGeneral = 24 + 1 + kPadding;

void invoke(ArgumentsUser* user, ...) {
  va_list args;
  va_start(args, user);
  user->use(args);
  va_end(args);
}

template <size_t... G, size_t... D>
void invokeWith(ArgumentsUser& user, const uint64_t* g, const double* d, std::index_sequence<G...>,
                std::index_sequence<D...>) {
  invoke(&user, g[G]..., d[D]...);
}

}  // namespace

bool passArguments(const Case& c, ArgumentsUser& user) {
  Storage storage;
  uint64_t general[kGeneral];
  double doubles[8] = {};
  int g = 0;
  int d = 0;
  for (const Argument& a : c.arguments) {
    if (a.kind == Kind::kDouble) {
      if (d == 8) return false;
      std::memcpy(&doubles[d++], &a.bits, sizeof(double));
      continue;
    }
    if (g == 24) return false;
    general[g++] = a.kind == Kind::kInt || a.kind == Kind::kInt64 ? a.bits : pointerBits(a, &storage);
  }
  general[g++] = reinterpret_cast<uintptr_t>(kSentinel);
  while (g < kGeneral) general[g++] = reinterpret_cast<uintptr_t>(paddingText);
  invokeWith(user, general, doubles, std::make_index_sequence<kGeneral>(), std::make_index_sequence<8>());
  return true;
}

#else

bool passArguments(const Case&, ArgumentsUser&) { return false; }

#endif

// ---- The record file -------------------------------------------------------

std::string escapeBytes(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b <= 0x7E) {
      out += ch;
    } else {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02X", b);
      out += text;
    }
  }
  return out;
}

bool unescapeBytes(const std::string& text, std::string* bytes) {
  bytes->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes->push_back(text[i]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      bytes->push_back('\\');
      ++i;
      continue;
    }
    if (i + 3 >= text.size() || text[i + 1] != 'x') return false;
    const int high = hexValue(text[i + 2]);
    const int low = hexValue(text[i + 3]);
    if (high < 0 || low < 0) return false;
    bytes->push_back(static_cast<char>(high * 16 + low));
    i += 3;
  }
  return true;
}

std::string recordLine(const Recorded& r) {
  std::string line = escapeBytes(r.c.format) + "\t";
  bool first = true;
  for (const Argument& a : r.c.arguments) {
    if (!first) line += ' ';
    first = false;
    line += static_cast<char>(a.kind);
    switch (a.kind) {
      case Kind::kInt: line += ":" + std::to_string(static_cast<int32_t>(a.bits)); break;
      case Kind::kInt64: line += ":" + std::to_string(static_cast<int64_t>(a.bits)); break;
      case Kind::kDouble:
      case Kind::kPointer: line += ":" + hex(a.bits); break;
      case Kind::kText:
        line += ":";
        // Quoted (null: nothing); a space inside would split the field, so
        // it is escaped like a control byte.
        if (!a.null) {
          line += '"';
          for (const char ch : escapeBytes(a.text)) line += ch == ' ' ? std::string("\\x20") : std::string(1, ch);
          line += '"';
        }
        break;
      case Kind::kWideText:
        line += ":";
        if (!a.null) {
          if (a.wide.empty()) line += ".";
          for (size_t i = 0; i < a.wide.size(); ++i) line += (i > 0 ? "." : "") + hex(a.wide[i]);
        }
        break;
      case Kind::kCount: break;
    }
  }
  return line + "\t" + std::to_string(r.count) + "\t" + escapeBytes(r.text);
}

bool parseRecordLine(const std::string& line, Recorded* r) {
  const std::vector<std::string> fields = split(line, '\t');
  if (fields.size() != 4) return false;
  *r = Recorded();
  if (!unescapeBytes(fields[0], &r->c.format) || !unescapeBytes(fields[3], &r->text)) return false;
  char* end = nullptr;
  r->count = std::strtoll(fields[2].c_str(), &end, 10);
  if (fields[2].empty() || *end != '\0') return false;
  if (fields[1].empty()) return true;
  for (const std::string& field : split(fields[1], ' ')) {
    Argument a;
    if (field.empty()) return false;
    a.kind = static_cast<Kind>(field[0]);
    if (a.kind == Kind::kCount) {
      if (field.size() != 1) return false;
      r->c.arguments.push_back(a);
      continue;
    }
    if (field.size() < 2 || field[1] != ':') return false;
    const std::string value = field.substr(2);
    switch (a.kind) {
      case Kind::kInt:
      case Kind::kInt64: {
        if (value.empty()) return false;
        const long long v = std::strtoll(value.c_str(), &end, 10);
        if (*end != '\0') return false;
        a.bits = a.kind == Kind::kInt ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
        break;
      }
      case Kind::kDouble:
      case Kind::kPointer:
        if (!parseHex(value, &a.bits)) return false;
        break;
      case Kind::kText:
        a.null = value.empty();
        if (a.null) break;
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
        if (!unescapeBytes(value.substr(1, value.size() - 2), &a.text)) return false;
        break;
      case Kind::kWideText:
        a.null = value.empty();
        if (!a.null && value != ".") {
          for (const std::string& unit : split(value, '.')) {
            uint64_t u;
            if (!parseHex(unit, &u) || u > 0xFFFF) return false;
            a.wide.push_back(static_cast<char16_t>(u));
          }
        }
        break;
      default: return false;
    }
    r->c.arguments.push_back(a);
  }
  return true;
}

}  // namespace format_cases
