/*
 * Writes an archive's stored name as JSON in two forms, converted to UTF-8 and as hex made from
 * the bytes themselves.
 */
#include "tools/pak/cli/json_names.h"

#include "tools/pak/host/host.h"

namespace pak_tool {

std::string storedNameHex(const std::string& stored) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(stored.size() * 2);
  for (const char c : stored) {
    // Where char is signed, a byte such as 0x83 is negative and its shift would index before
    // kDigits.
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

nlohmann::ordered_json nameJson(const std::string& stored) {
  return {{"name", pak_host::toUtf8(stored)}, {"storedName", storedNameHex(stored)}};
}

}  // namespace pak_tool
