// UTF-8 to code page 932 through glibc's iconv. glibc also takes a few
// characters that Windows maps to code page 932 only as a best fit (U+301C
// WAVE DASH becomes 0x8160, which Windows reads as U+FF5E): a conversion
// is accepted only when it reads back as the same text, as on Windows.
#include <iconv.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "sdk/name_text.h"

namespace ocdata {

namespace {

bool convert(const char* to, const char* from, const std::string& text, std::string& out) {
  out.clear();
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  const size_t length = text.size();
  std::vector<char> input(text.begin(), text.end());
  // A character never takes more than three times its bytes either way
  // (a half-width katakana: one byte in code page 932, three in UTF-8).
  std::vector<char> output(3 * length + 4);
  char* in = input.data();
  size_t inLeft = length;
  char* outAt = output.data();
  size_t outLeft = output.size();
  const size_t result = iconv(cd, &in, &inLeft, &outAt, &outLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1) || inLeft != 0) return false;
  out.assign(output.data(), static_cast<size_t>(outAt - output.data()));
  return true;
}

}  // namespace

bool codePage932FromUtf8(const char* utf8, std::string& out) {
  std::string back;
  if (!convert("CP932", "UTF-8", utf8, out) || !convert("UTF-8", "CP932", out, back) || back != utf8) {
    out.clear();
    return false;
  }
  return true;
}

std::string utf8From932(const std::string& text) {
  std::string out;
  if (convert("UTF-8", "CP932", text, out)) return out;
  // Character by character, U+FFFD for what does not convert.
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const size_t step = platform::isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    std::string one;
    out += convert("UTF-8", "CP932", text.substr(i, step), one) ? one : std::string("\xEF\xBF\xBD");
    i += step;
  }
  return out;
}

}  // namespace ocdata
