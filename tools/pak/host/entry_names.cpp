#include "tools/pak/host/entry_names.h"

#include <cstring>

#include "platform/platform.h"
#include "tools/pak/messages/messages.h"

namespace pak_tool {

namespace {

// One character of `text` at `i`: its length (1 or 2) and its code (a
// byte, or lead * 256 + trail). A lead byte at the very end is one byte.
size_t charAt(const std::string& text, size_t i, unsigned* code) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (platform::isLeadByte(lead) && i + 1 < text.size()) {
    *code = lead << 8 | static_cast<unsigned char>(text[i + 1]);
    return 2;
  }
  *code = lead;
  return 1;
}

bool isSeparator(unsigned code) { return code == '\\' || code == '/'; }

bool isForbiddenChar(unsigned code) {
  return code < 0x20 || (code < 0x80 && std::strchr(":<>\"|?*", static_cast<int>(code)) != nullptr);
}

// Splits at separators; empty components are kept.
std::vector<std::string> splitAtSeparators(const std::string& name) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < name.size();) {
    unsigned code = 0;
    const size_t length = charAt(name, i, &code);
    if (isSeparator(code)) {
      parts.emplace_back();
    } else {
      parts.back().append(name, i, length);
    }
    i += length;
  }
  return parts;
}

}  // namespace

std::string lookupKey(const std::string& name) {
  std::string key;
  key.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    unsigned code = 0;
    const size_t length = charAt(name, i, &code);
    const unsigned folded = platform::foldForLookup(code);
    if (length == 2) key += static_cast<char>(folded >> 8);
    key += static_cast<char>(folded & 0xFF);
    i += length;
  }
  return key;
}

std::string effectiveName(const std::string& stored) { return stored.substr(0, stored.find('\0')); }

std::optional<Message> unsafeNameMessage(const std::string& name) {
  if (name.empty()) return Message{"name.empty"};
  if (name.find('\0') != std::string::npos) return Message{"name.holds_nul"};
  unsigned first = 0;
  charAt(name, 0, &first);
  if (isSeparator(first)) return Message{"name.absolute"};
  for (size_t i = 0; i < name.size();) {
    unsigned code = 0;
    const size_t length = charAt(name, i, &code);
    if (code == ':') return Message{"name.holds_colon"};
    if (isForbiddenChar(code)) return Message{"name.forbidden_character"};
    i += length;
  }
  if (invalidTextAt(name) != std::string::npos) return Message{"name.not_cp932"};
  for (const std::string& component : splitAtSeparators(name)) {
    if (component.empty()) return Message{"name.empty_component"};
    if (component == "..") return Message{"name.dot_dot"};
    if (component == ".") return Message{"name.dot"};
    // The last byte of a component is a character of its own unless it is
    // the trail byte of a double-byte one; '.' and ' ' are not trail bytes.
    const char last = component.back();
    if (last == '.' || last == ' ') return Message{"name.trailing_dot_or_space"};
    if (const std::optional<std::string> device = reservedDeviceName(component)) {
      return Message{"name.device", {*device}};
    }
  }
  return std::nullopt;
}

std::optional<std::string> reservedDeviceName(const std::string& component) {
  // Windows reads a device name up to the first dot, and drops the spaces
  // (and, for the whole name, the dots) that end it.
  std::string base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (base == device) return base;
  }
  const bool numbered = base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
                        base[3] >= '0' && base[3] <= '9';
  if (numbered) return base;
  return std::nullopt;
}

size_t invalidTextAt(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (platform::isLeadByte(byte)) {
      if (i + 1 >= text.size()) return i;
      if (!platform::isTrailByte(static_cast<unsigned char>(text[i + 1]))) return i;
      i += 2;
      continue;
    }
    if (byte == 0x80 || byte == 0xA0 || byte >= 0xFD) return i;
    ++i;
  }
  return std::string::npos;
}

std::vector<std::string> nameComponents(const std::string& name) { return splitAtSeparators(name); }

bool lookupOrderLess(const std::string& a, const std::string& b) {
  const std::string keyA = lookupKey(a);
  const std::string keyB = lookupKey(b);
  if (keyA != keyB) return keyA < keyB;
  return a < b;
}

bool sameForLookup(const std::string& a, const std::string& b) {
  return lookupKey(effectiveName(a)) == lookupKey(effectiveName(b));
}

}  // namespace pak_tool
