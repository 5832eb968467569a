// Floating-point conversions of the POSIX formatter, as the Windows runtime
// (msvcrt) writes them:
//   - decimal digits are the exact value's (a double is a finite binary
//     fraction, so its decimal expansion ends), rounded half away from
//     zero: 2.5 becomes "3" with precision 0, 0.125 "0.13" with 2;
//   - exponents have at least three digits ("1.500000e+000");
//   - 'a' writes 13 hex digits by default, the leading digit 1 (0 for zero
//     and subnormals, with the exponent -1022), rounds half up in hex and
//     lets a carry make the leading digit 2 ("0x2.0p+0"); a left-aligned
//     'a' puts its padding before the exponent;
//   - infinities and NaNs are spelt "1.#INF", "1.#QNAN" (any positive NaN)
//     and "-1.#IND" (any negative one), the part after the '.' treated
//     like digits: cut to the precision with the runtime's rounding (so
//     "%.3f" of an infinity is "1.#IO"), padded to it with zeros ("%g"
//     pads nothing); left-aligned, that padding becomes spaces at the very
//     end of the field, and the field's own padding goes before the
//     exponent, as it always does for a left-aligned 'a'.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "text/format_output_posix.h"

namespace text_internal {

namespace {

// A non-negative value as 0.d1d2d3... * 10^point: `digits` without leading
// or trailing zeros (empty for zero).
struct Decimal {
  std::string digits;
  int point = 0;
};

// The exact decimal expansion of a finite, non-negative value. A double is
// m * 2^e with m odd: it has exactly -e decimals when e < 0, which the C
// library prints exactly when asked for that many.
Decimal exactDecimal(double value) {
  Decimal d;
  if (value == 0) return d;
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);
  auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  int binaryExponent = exponent - 53;
  while (binaryExponent < 0 && (mantissa & 1) == 0) {
    mantissa >>= 1;
    ++binaryExponent;
  }
  const int decimals = binaryExponent < 0 ? -binaryExponent : 0;
  // At most 309 integer digits, the point and 1074 decimals.
  char text[1500];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  const char* dot = std::strchr(text, '.');
  const size_t integerDigits = dot != nullptr ? static_cast<size_t>(dot - text) : std::strlen(text);
  d.digits.assign(text, integerDigits);
  if (dot != nullptr) d.digits += dot + 1;
  d.point = static_cast<int>(integerDigits);
  const size_t leading = d.digits.find_first_not_of('0');
  d.digits.erase(0, leading);
  d.point -= static_cast<int>(leading);
  d.digits.erase(d.digits.find_last_not_of('0') + 1);
  return d;
}

// Rounds to `keep` significant digits (none or fewer: to a power of ten or
// to zero), half away from zero.
void roundTo(Decimal* d, int64_t keep) {
  if (keep >= static_cast<int64_t>(d->digits.size())) return;
  if (keep < 0) {
    d->digits.clear();
    return;
  }
  const bool up = d->digits[static_cast<size_t>(keep)] >= '5';
  d->digits.resize(static_cast<size_t>(keep));
  if (up) {
    size_t i = d->digits.size();
    while (i > 0 && d->digits[i - 1] == '9') d->digits[--i] = '0';
    if (i == 0) {
      d->digits.insert(0, 1, '1');
      ++d->point;
    } else {
      ++d->digits[i - 1];
    }
  }
  d->digits.erase(d->digits.find_last_not_of('0') + 1);
}

// The digit at `index` (0: the first significant one); '0' outside.
char digitAt(const Decimal& d, int64_t index) {
  return index >= 0 && index < static_cast<int64_t>(d.digits.size()) ? d.digits[static_cast<size_t>(index)] : '0';
}

int defaultedPrecision(const Conversion& c, int fallback) { return c.hasPrecision ? c.precision : fallback; }

// "e+000": the exponent with at least three digits.
std::string exponentText(char letter, int exponent) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%c%03d", letter, exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  return text;
}

// Fixed notation of `d` with `precision` decimals (already rounded to them).
std::string fixedText(const Decimal& d, int64_t precision, bool point) {
  std::string text;
  if (d.point <= 0) {
    text = "0";
  } else {
    for (int64_t i = 0; i < d.point; ++i) text += digitAt(d, i);
  }
  if (precision > 0 || point) text += '.';
  for (int64_t i = 0; i < precision; ++i) text += digitAt(d, d.point + i);
  return text;
}

// Scientific notation of `d` (rounded to precision + 1 digits).
std::string scientificText(const Decimal& d, int64_t precision, bool point, char letter) {
  std::string text(1, digitAt(d, 0));
  if (precision > 0 || point) text += '.';
  for (int64_t i = 1; i <= precision; ++i) text += digitAt(d, i);
  return text + exponentText(letter, d.digits.empty() ? 0 : d.point - 1);
}

// Drops the zeros at the end of the decimals, and the point when none are
// left ('g' without '#'). The text may end in an exponent.
std::string trimDecimals(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return text;
  const size_t exponent = text.find_first_of("eE", dot);
  const size_t end = exponent == std::string::npos ? text.size() : exponent;
  size_t last = end;
  while (last > dot + 1 && text[last - 1] == '0') --last;
  if (last == dot + 1) last = dot;
  return text.substr(0, last) + text.substr(end);
}

// The body of e, f or g for a finite, non-negative value.
std::string decimalBody(const Conversion& c, double magnitude) {
  const char conversion = *c.conversion;
  const bool point = c.altForms > 0;
  Decimal d = exactDecimal(magnitude);
  if (conversion == 'f') {
    const int64_t precision = defaultedPrecision(c, 6);
    roundTo(&d, d.point + precision);
    return fixedText(d, precision, point);
  }
  const char letter = (conversion == 'E' || conversion == 'G') ? 'E' : 'e';
  if (conversion == 'e' || conversion == 'E') {
    const int64_t precision = defaultedPrecision(c, 6);
    roundTo(&d, precision + 1);
    return scientificText(d, precision, point, letter);
  }
  // 'g': P significant digits; scientific when the exponent is below -4 or
  // not below P.
  int64_t significant = defaultedPrecision(c, 6);
  if (significant == 0) significant = 1;
  roundTo(&d, significant);
  const int64_t exponent = d.digits.empty() ? 0 : d.point - 1;
  std::string text = exponent < -4 || exponent >= significant
                         ? scientificText(d, significant - 1, point, letter)
                         : fixedText(d, significant - 1 - exponent, point);
  return point ? text : trimDecimals(text);
}

// The hex digits of 'a': "1.8000000000000" with the default precision, at
// most 13 of them (a longer precision is padded by the caller). Returns the
// mantissa text and sets the binary exponent.
std::string hexBody(const Conversion& c, double magnitude, int* exponent) {
  uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  unsigned lead = biased == 0 ? 0 : 1;
  *exponent = biased == 0 ? (fraction == 0 ? 0 : -1022) : biased - 1023;

  const int64_t precision = defaultedPrecision(c, 13);
  if (precision < 13) {
    // Half up on the first hex digit left out; a carry may reach the lead.
    const int dropped = static_cast<int>(4 * (13 - precision));
    const bool up = ((fraction >> (dropped - 4)) & 0xF) >= 8;
    fraction >>= dropped;
    if (up) {
      ++fraction;
      if (fraction >> (4 * precision) != 0) {
        fraction &= (uint64_t{1} << (4 * precision)) - 1;
        ++lead;
      }
    }
  }
  const char* symbols = *c.conversion == 'A' ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text(1, symbols[lead]);
  if (precision > 0 || c.altForms > 0) text += '.';
  const int64_t shown = precision < 13 ? precision : 13;
  for (int64_t i = shown - 1; i >= 0; --i) text += symbols[(fraction >> (4 * i)) & 0xF];
  return text;
}

// The runtime's text for an infinity or a NaN: "1." and the spelling after
// it, cut to `places` characters as described at the top (no point when
// none are left), or padded to them with `padding` characters, whose
// number is left in `*padded` for the caller to write; `*dropped` is the
// number of characters cut away.
std::string nonFiniteBody(const char* spelling, int64_t places, bool pad, int64_t* padded, int64_t* dropped) {
  const int64_t length = static_cast<int64_t>(std::strlen(spelling));
  std::string after;
  *padded = 0;
  *dropped = 0;
  if (places < length) {
    *dropped = length - places;
    after.assign(spelling, static_cast<size_t>(places));
    // The runtime's rounding, applied to the spelling as if to digits.
    if (places > 0 && spelling[places] >= '5') ++after.back();
  } else {
    after = spelling;
    if (pad) *padded = places - length;
  }
  return after.empty() ? "1" : "1." + after;
}

}  // namespace

void putFloat(Output* out, const Conversion& c, double value) {
  const char conversion = *c.conversion;
  const bool upper = conversion == 'E' || conversion == 'G' || conversion == 'A';
  const bool hex = conversion == 'a' || conversion == 'A';

  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const double magnitude = std::fabs(value);

  std::string prefix;  // the sign, and "0x" for 'a'
  if (negative) {
    prefix = "-";
  } else if (c.plusSign) {
    prefix = "+";
  } else if (c.spaceSign) {
    prefix = " ";
  }
  if (hex) prefix += upper ? "0X" : "0x";

  std::string body;
  // The exponent, kept apart where a left-aligned field puts its padding
  // before it: always for 'a', for 'e' when the value is not finite.
  std::string exponent;
  // An infinity or a NaN padded to its precision: zeros at the end of the
  // body, or, left-aligned, spaces at the very end of the field.
  int64_t filler = 0;
  // Characters the field's padding makes up for beyond its width.
  int64_t extraPadding = 0;
  if (!std::isfinite(value)) {
    int64_t dropped = 0;
    // The runtime tells NaNs apart by the sign alone, whatever the payload
    // (quiet or signalling).
    const char* spelling = std::isinf(value) ? "#INF" : negative ? "#IND" : "#QNAN";
    if (conversion == 'g' || conversion == 'G') {
      // Cut to the precision less one (a precision of 0 cuts nothing), and
      // with '#' padded to it when a precision is given.
      const bool cut = c.hasPrecision && c.precision > 0;
      body = nonFiniteBody(spelling, cut ? c.precision - 1 : INT64_MAX, cut && c.altForms > 0, &filler, &dropped);
      if (!c.leftAlign) {
        body.append(static_cast<size_t>(filler), '0');
        filler = 0;
      }
    } else {
      body = nonFiniteBody(spelling, defaultedPrecision(c, hex ? 13 : 6), true, &filler, &dropped);
      if (!c.leftAlign) {
        body.append(static_cast<size_t>(filler), '0');
        filler = 0;
      }
      if (conversion == 'e' || conversion == 'E') exponent = exponentText(upper ? 'E' : 'e', 0);
      if (hex) exponent = upper ? "P+0" : "p+0";
      // The runtime (as Wine runs it) measures a cut spelling with an
      // exponent as if each character cut away, up to the exponent's
      // length, were still there, and pads that much more: "%8.0e" of a
      // NaN is "1" padded to 8, then "e+000". A quirk we judge a fault of
      // the runtime, written as it writes it.
      extraPadding = std::min<int64_t>(dropped, static_cast<int64_t>(exponent.size()));
    }
  } else if (hex) {
    int binaryExponent = 0;
    body = hexBody(c, magnitude, &binaryExponent);
    // Digits beyond the 13 a double has are zeros, written like the
    // padding of an infinity to its precision: spaces at the very end of a
    // left-aligned field.
    filler = defaultedPrecision(c, 13) > 13 ? defaultedPrecision(c, 13) - 13 : 0;
    if (!c.leftAlign) {
      body.append(static_cast<size_t>(filler), '0');
      filler = 0;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%c%+d", upper ? 'P' : 'p', binaryExponent);
    exponent = text;
  } else {
    body = decimalBody(c, magnitude);
  }

  const int64_t pad =
      paddingFor(c, static_cast<int64_t>(prefix.size() + body.size() + exponent.size()) + filler - extraPadding);
  if (c.leftAlign) {
    out->put(prefix.data(), prefix.size());
    out->put(body.data(), body.size());
    out->putRepeated(' ', exponent.empty() ? 0 : pad);
    out->put(exponent.data(), exponent.size());
    out->putRepeated(' ', exponent.empty() ? pad : 0);
    out->putRepeated(' ', filler);
    return;
  }
  if (!c.zeroPad) out->putRepeated(' ', pad);
  out->put(prefix.data(), prefix.size());
  if (c.zeroPad) out->putRepeated('0', pad);
  out->put(body.data(), body.size());
  out->put(exponent.data(), exponent.size());
}

}  // namespace text_internal
