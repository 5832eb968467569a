// Fuzzes getProfileValue over arbitrary profile text.
//
// Input: one byte choosing the section and key asked for, one byte choosing
// where the search starts (a fraction of the text), then the text (cut at
// its first NUL, as the product file's text is). Two lookups run one after
// the other on the same text, as a caller asking for two keys of a section
// would. Besides the sanitizers, the harness checks what the parser promises:
// the cursor stays inside the text, and a value found is not empty and holds
// no tab or carriage return character.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "text/oc_string.h"
#include "text/profile_parser.h"

namespace {

struct Query {
  const char* section;
  const char* key;
};

// Written as code page 932 bytes: clang compiles narrow literals as UTF-8.
const char kProduct[] = "\x90\xBB\x95\x69\x8F\xEE\x95\xF1";        // 製品情報
const char kSettings[] = "\x90\xDD\x92\xE8";                        // 設定
const char kFullWidthInfo[] = "\x82\x68\x82\x6D\x82\x65\x82\x6E";  // ＩＮＦＯ
const char kFullWidthName[] = "\x82\x8E\x82\x81\x82\x8D\x82\x85";  // ｎａｍｅ

const Query kQueries[] = {
    {kProduct, "name"}, {kProduct, "NAME"},          {kSettings, "title"},          {"a", "b"},
    {"", "name"},       {kProduct, ""},              {kFullWidthInfo, kFullWidthName}, {"[x]", "=k"},
};
constexpr size_t kQueryCount = sizeof kQueries / sizeof kQueries[0];

void check(bool ok) {
  if (!ok) abort();
}

void lookUp(const Query& query, OCString& profile) {
  OCString value;
  getProfileValue(query.section, query.key, value, profile);

  if (profile.text() != nullptr) {
    check(profile.cursor() != nullptr);
    check(profile.cursor() >= profile.text() && profile.cursor() <= profile.text() + profile.length());
  }
  if (value.text() != nullptr) {
    check(value.length() > 0);
    check(value.cursor() == value.text());
    check(std::strlen(value.text()) == static_cast<size_t>(value.length()));
    // No tab or carriage return as a character of its own (as the second
    // byte of a double-byte character the same byte is no tab).
    for (const char* p = value.text(); *p != '\0'; p = platform::charNext(p)) {
      if (platform::charNext(p) == p + 1) check(*p != '\t' && *p != '\r');
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Query& first = kQueries[data[0] % kQueryCount];
  const Query& second = kQueries[(data[0] / kQueryCount) % kQueryCount];
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string text = bytes.substr(0, bytes.find('\0'));

  OCString profile(text.c_str());
  profile.setCursor(static_cast<int32_t>(text.size() * data[1] / 255));
  lookUp(first, profile);
  lookUp(second, profile);
  return 0;
}
