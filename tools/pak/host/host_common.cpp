// The parts of the host layer that are the same on every platform, built on
// the per-platform InputFile (host_posix.cpp, host_win32.cpp).
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pak/host/host_text.h"
#include "tools/pak/messages/messages.h"
#include "tools/pak/messages/system_errors.h"

namespace pak_host {

namespace {

// setSystemTextLanguage's choice; read by every thread, set before they run.
std::atomic<pak_tool::Language> g_systemTextLanguage{pak_tool::Language::English};

}  // namespace

void setSystemTextLanguage(pak_tool::Language language) { g_systemTextLanguage.store(language); }

pak_tool::Language systemTextLanguage() { return g_systemTextLanguage.load(); }

namespace detail {

std::string describe(const std::string& path, const pak_tool::Message& reason) {
  return hostForTerminal(path) + ": " + pak_tool::render(systemTextLanguage(), reason);
}

pak_tool::Message systemTexts(const std::string& english, const std::string& japanese) {
  return {"host.system_text", {english, japanese}};
}

}  // namespace detail

namespace {

std::string systemErrorTextIn(pak_tool::Language language, int errnoValue) {
  // English keeps the C library's own words, as it always said them.
  if (language == pak_tool::Language::Japanese) {
    if (const std::optional<pak_tool::Message> known = pak_tool::errnoReason(errnoValue)) {
      return pak_tool::render(pak_tool::Language::Japanese, *known);
    }
  }
  return std::strerror(errnoValue);
}

}  // namespace

std::string systemErrorText(int errnoValue) { return systemErrorTextIn(systemTextLanguage(), errnoValue); }

pak_tool::Message systemReason(int errnoValue) {
  return detail::systemTexts(systemErrorTextIn(pak_tool::Language::English, errnoValue),
                             systemErrorTextIn(pak_tool::Language::Japanese, errnoValue));
}

pak_tool::Message pathReason(const std::string& path, pak_tool::Message reason) {
  return {"host.path_reason", {hostForTerminal(path)}, {std::move(reason)}};
}

bool readFile(const std::string& path, std::string& out, std::string& error) {
  InputFile file;
  if (!file.open(path, error)) return false;
  if (file.size() >= (uint64_t{1} << 31)) {
    error = detail::describe(path, {"host.reason.file_too_large"});
    return false;
  }
  out.assign(static_cast<size_t>(file.size()), '\0');
  if (!out.empty() && !file.readAt(0, &out[0], out.size())) {
    error = detail::describe(path, {"host.reason.not_read_whole"});
    return false;
  }
  return true;
}

namespace detail {

std::string escapedByte(unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  return std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
}

std::string utf8Of(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

namespace {

// "U+301C WAVE DASH (〜)": the character, named where the host knows its
// name, and shown as host text.
std::string describeCharacter(uint32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  std::string text = code;
  const std::string name = characterName(c);
  if (!name.empty()) text += " " + name;
  return text + " (" + hostForTerminal(utf8Of(c)) + ")";
}

// Characters that other Japanese encodings give where code page 932 has a
// character of its own (the mappings of JIS and EUC-JP against Windows'):
// text from such a source holds the first, a Windows file name the second.
struct Replacement {
  uint32_t from;
  uint32_t to;
};
constexpr Replacement kCodePage932Replacements[] = {
    {0x301C, 0xFF5E},  // WAVE DASH -> FULLWIDTH TILDE
    {0x2016, 0x2225},  // DOUBLE VERTICAL LINE -> PARALLEL TO
    {0x2212, 0xFF0D},  // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    {0x2014, 0x2015},  // EM DASH -> HORIZONTAL BAR
    {0x00A2, 0xFFE0},  // CENT SIGN -> FULLWIDTH CENT SIGN
    {0x00A3, 0xFFE1},  // POUND SIGN -> FULLWIDTH POUND SIGN
    {0x00AC, 0xFFE2},  // NOT SIGN -> FULLWIDTH NOT SIGN
    {0x00A5, 0xFFE5},  // YEN SIGN -> FULLWIDTH YEN SIGN
    {0x203E, 0xFFE3},  // OVERLINE -> FULLWIDTH MACRON
    {0x00A6, 0xFFE4},  // BROKEN BAR -> FULLWIDTH BROKEN BAR
};

}  // namespace

pak_tool::Message whyNotStorable(uint32_t c) {
  for (const Replacement& r : kCodePage932Replacements) {
    if (r.from == c) return {"host.name.no_cp932_form_use", {describeCharacter(c), describeCharacter(r.to)}};
  }
  return {"host.name.no_cp932_form", {describeCharacter(c)}};
}

}  // namespace detail

// Host text is UTF-8 on every host (the Windows program converts at the
// system's calls), so one escaping serves both.
std::string hostForTerminal(const std::string& hostText) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(hostText.data());
  const size_t size = hostText.size();
  for (size_t i = 0; i < size;) {
    // One UTF-8 sequence: its length and code point, or length 0 when the
    // bytes at i are not one.
    size_t length = 0;
    uint32_t c = p[i];
    if (c < 0x80) {
      length = 1;
    } else if (c >= 0xC2 && c <= 0xF4) {
      length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      c &= 0xFF >> (length + 1);
      for (size_t k = 1; k < length; ++k) {
        if (i + k >= size || (p[i + k] & 0xC0) != 0x80) {
          length = 0;
          break;
        }
        c = c << 6 | (p[i + k] & 0x3F);
      }
      // overlong forms, surrogates and values above U+10FFFF are not UTF-8
      static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
      if (length != 0 && (c < kLeast[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)) length = 0;
    }
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    const bool bidi = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                      (c >= 0x2066 && c <= 0x2069);
    if (length == 0 || control || bidi) {
      const size_t n = length == 0 ? 1 : length;
      for (size_t k = 0; k < n; ++k) out += detail::escapedByte(p[i + k]);
      i += n;
      continue;
    }
    out.append(hostText, i, length);
    i += length;
  }
  return out;
}

bool storedFromArgument(const std::string& text, std::string& stored, pak_tool::Message& why,
                        bool slashSeparates) {
  stored.clear();
  size_t start = 0;
  for (;;) {
    const size_t end = text.find_first_of(slashSeparates ? "\\/" : "\\", start);
    std::string part;
    if (!storedFromHost(text.substr(start, end - start), part, why)) return false;
    stored += part;
    if (end == std::string::npos) return true;
    stored += '\\';
    start = end + 1;
  }
}


std::string toUtf8(const std::string& stored) {
  // Character by character, as the listing and extract step through a
  // name: a well-formed pair (invalidTextAt of its two bytes finds nothing)
  // is one character whether or not it is assigned, and one that does not
  // convert becomes a single U+FFFD. Its trail byte never comes out alone,
  // so a trail 0x5C never becomes a `\` that would split the name where
  // the launcher does not. A lead byte before a byte that cannot follow it
  // is replaced alone, and the next byte is read afresh.
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  for (size_t i = 0; i < stored.size();) {
    const auto byte = static_cast<unsigned char>(stored[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    const bool lead = platform::isLeadByte(byte);
    const size_t length = lead && i + 1 < stored.size() ? 2 : 1;
    const bool wellFormed = pak_tool::invalidTextAt(stored.substr(i, length)) == std::string::npos;
    if (!(wellFormed && detail::displayCharacter(stored.data() + i, length, out))) out += kReplacement;
    i += wellFormed ? length : 1;
  }
  return out;
}

std::string forTerminal(const std::string& stored) {
  // User-defined characters: lead bytes 0xF0-0xF9. They have no glyph a
  // reader can rely on, so they show as their bytes.
  constexpr unsigned char kUserDefinedFirst = 0xF0;
  constexpr unsigned char kUserDefinedLast = 0xF9;
  std::string out;
  for (size_t i = 0; i < stored.size();) {
    const auto byte = static_cast<unsigned char>(stored[i]);
    if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII: the same in every output
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    // A character that is well formed (invalidTextAt of its bytes finds
    // nothing) is tried; anything else goes out a byte at a time.
    const bool lead = platform::isLeadByte(byte);
    const size_t length = lead && i + 1 < stored.size() ? 2 : 1;
    const std::string character = stored.substr(i, length);
    const bool wellFormed = pak_tool::invalidTextAt(character) == std::string::npos;
    const bool candidate = byte >= 0x80 && wellFormed && !(byte >= kUserDefinedFirst && byte <= kUserDefinedLast);
    if (candidate && detail::displayCharacter(character.data(), length, out)) {
      i += length;
      continue;
    }
    // Escaped: a control byte, a byte that is no text, a character with no
    // form in the output. A lead byte before a byte that cannot follow it
    // goes alone, so that the next byte is read afresh.
    const size_t escaped = wellFormed ? length : 1;
    for (size_t k = 0; k < escaped; ++k) out += detail::escapedByte(static_cast<unsigned char>(stored[i + k]));
    i += escaped;
  }
  return out;
}

InputFile::~InputFile() {
  if (stream_ != nullptr) fclose(stream_);
}

}  // namespace pak_host
