#include "platform/text_conversion_posix.h"

#include <iconv.h>

#include <vector>

namespace platform {

namespace {

bool isAscii(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The iconv descriptors of both directions, opened once per thread and
// reset for each use: opening one costs far more than converting a name.
iconv_t descriptor(bool toUtf8) {
  struct Pair {
    iconv_t toUtf8 = iconv_open("UTF-8", "CP932");
    iconv_t to932 = iconv_open("CP932", "UTF-8");
    ~Pair() {
      if (toUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf8);
      if (to932 != reinterpret_cast<iconv_t>(-1)) iconv_close(to932);
    }
  };
  thread_local Pair pair;
  iconv_t cd = toUtf8 ? pair.toUtf8 : pair.to932;
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return cd;
}

// The whole of `in` converted; false at the first sequence that does not
// convert (`out` then holds what came before it, `*used` the bytes of `in`
// that took).
bool convert(bool toUtf8, const std::string& in, std::string* out, size_t* used) {
  out->clear();
  if (used != nullptr) *used = 0;
  iconv_t cd = descriptor(toUtf8);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input = in;
  char* inPtr = input.data();
  size_t inLeft = input.size();
  // Code page 932 to UTF-8 grows a character at most from 1 byte to 3
  // (half-width katakana); the other way never grows.
  std::vector<char> buffer(input.size() * 3 + 4);
  char* outPtr = buffer.data();
  size_t outLeft = buffer.size();
  bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
  if (ok) ok = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<size_t>(-1);
  out->assign(buffer.data(), static_cast<size_t>(outPtr - buffer.data()));
  if (used != nullptr) *used = input.size() - inLeft;
  return ok;
}

}  // namespace

bool utf8From932(const std::string& text, std::string* out, size_t* failedAt) {
  if (isAscii(text)) {
    *out = text;
    return true;
  }
  size_t used = 0;
  const bool ok = convert(true, text, out, &used);
  if (!ok && failedAt != nullptr) *failedAt = used;
  return ok;
}

bool exact932FromUtf8(const std::string& utf8, std::string* out) {
  if (isAscii(utf8)) {
    *out = utf8;
    return true;
  }
  std::string back;
  if (!convert(false, utf8, out, nullptr) || !convert(true, *out, &back, nullptr) || back != utf8) {
    out->clear();
    return false;
  }
  return true;
}

std::string lossy932FromUtf8(const std::string& utf8) {
  std::string out;
  if (exact932FromUtf8(utf8, &out)) return out;
  size_t at = 0;
  while (at < utf8.size()) {
    std::string piece;
    size_t used = 0;
    const bool ok = convert(false, utf8.substr(at), &piece, &used);
    out += piece;
    if (ok) break;
    at += used;
    // Past the character that does not convert: a UTF-8 lead byte and its
    // continuation bytes, or one stray byte.
    out += '?';
    ++at;
    while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
  }
  return out;
}

}  // namespace platform
