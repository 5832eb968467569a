// Random formats with their arguments, for the differential run of the
// formatter against the Windows runtime's printf (msvcrt), and the file
// format in which the runtime's answers are recorded for the native build.
//
// A case is a format and the arguments the dialect's walk
// (format_dialect.h) says it takes, each of one kind. The arguments are
// handed to a formatter as a real va_list (callWithArguments), followed by
// a sentinel text and more texts as padding, so that a runtime that takes
// more arguments than the walk reads harmless ones and its output shows it.
//
// A recorded case is one line of four fields separated by tabs:
//   format       escaped (escapeBytes)
//   arguments    space-separated: i:INT (32-bit), l:INT (64-bit),
//                d:HEX (the bits of a double), s:ESCAPED or s: (null),
//                w:HEX.HEX... (16-bit units; w: alone is null, w:. empty),
//                p:HEX (a pointer's value, never dereferenced), n (a place
//                for a count)
//   count        the runtime's _vscprintf of the format extended by
//                kSentinelFormat (-1: it cannot be formatted)
//   text         escaped: what the runtime wrote (when count is -1, what
//                it wrote before it gave up)
#pragma once

#include <cstdarg>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace format_cases {

// What each case's format is extended by, and the argument for it: when
// the output ends in "\x01" kSentinel, the formatter took the case's
// arguments and no more ("\x01" ends a conversion the format may leave
// open, and writes itself).
extern const char kSentinelFormat[];
extern const char kSentinel[];

enum class Kind : char {
  kInt = 'i',       // int: '*', characters, integers without a 64-bit size
  kInt64 = 'l',     // long long: integers with a 64-bit size
  kDouble = 'd',    // double
  kText = 's',      // pointer to a narrow text (or null)
  kWideText = 'w',  // pointer to a text of 16-bit units (or null)
  kPointer = 'p',   // a pointer's value, for %p
  kCount = 'n',     // pointer to an int the formatter may store into
};

struct Argument {
  Kind kind = Kind::kInt;
  uint64_t bits = 0;      // kInt (low 32 bits), kInt64, kDouble, kPointer
  bool null = false;      // kText, kWideText
  std::string text;       // kText
  std::u16string wide;    // kWideText
};

struct Case {
  std::string format;
  std::vector<Argument> arguments;
};

// The kinds of the arguments the dialect's walk takes for `format`, in
// order.
std::vector<Kind> argumentKinds(const std::string& format);

// A random case. Left out is what msvcrt as Wine runs it mishandles:
//   - widths and precisions near INT_MIN (and INT_MAX, whose outputs would
//     be huge): '*' values and digits stay below a few hundred;
//   - negative ".*" precisions other than -1 (Wine's msvcrt takes some of
//     them as a precision): a negative one is always -1;
//   - a wide character the C locale cannot convert, padded on the left
//     (the runtime writes the padding but counts less than it wrote):
//     such a %C or %lc gets only units below 256.
Case randomCase(std::mt19937_64& random);

// A case for `format` with argument values taken from `bytes` (zeros once
// they run out), for a fuzzer: '*' values are held to -500..500 (a
// precision's negative ones to -1). False when the format takes more
// arguments than every build can pass, or has a width or precision above
// 4096 in its digits, or digits above 99 after a '*' (its output would
// only be long).
bool caseFromBytes(const std::string& format, const uint8_t* bytes, size_t size, Case* out);

// Calls `call` (or user.use) with a va_list that holds the case's arguments, then
// kSentinel, then padding texts; the arguments' storage lives until
// `call` returns. Returns false (without calling) when this build cannot
// pass the case (the native build passes at most 8 doubles and 24 other
// arguments).
class ArgumentsUser {
 public:
  virtual void use(va_list args) = 0;

 protected:
  ~ArgumentsUser() = default;
};
bool passArguments(const Case& c, ArgumentsUser& user);

template <typename Call>
bool callWithArguments(const Case& c, Call call) {
  struct Adapter final : ArgumentsUser {
    explicit Adapter(Call& f) : f(f) {}
    void use(va_list args) override { f(args); }
    Call& f;
  } adapter(call);
  return passArguments(c, adapter);
}

// Bytes as printable ASCII: '\\' as "\\\\", others outside 0x20..0x7E as
// \xNN. unescapeBytes undoes it; false on a malformed escape.
std::string escapeBytes(const std::string& bytes);
bool unescapeBytes(const std::string& text, std::string* bytes);

struct Recorded {
  Case c;
  int64_t count = 0;
  std::string text;
};

std::string recordLine(const Recorded& r);
// False when the line is not a well-formed record.
bool parseRecordLine(const std::string& line, Recorded* r);

}  // namespace format_cases
