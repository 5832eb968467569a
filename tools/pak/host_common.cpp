// The parts of the host layer that are the same on every platform, built on
// the per-platform InputFile (host_posix.cpp, host_win32.cpp).
#include <cstdio>

#include "tools/pak/entry_names.h"
#include "tools/pak/host.h"
#include "tools/pak/host_text.h"

namespace pak_host {

bool readFile(const std::string& path, std::string& out, std::string& error) {
  InputFile file;
  if (!file.open(path, error)) return false;
  if (file.size() >= (uint64_t{1} << 31)) {
    error = hostForTerminal(path) + ": 2 GiB or larger, beyond what an archive can hold";
    return false;
  }
  out.assign(static_cast<size_t>(file.size()), '\0');
  if (!out.empty() && !file.readAt(0, &out[0], out.size())) {
    error = hostForTerminal(path) + ": cannot be read whole";
    return false;
  }
  return true;
}

namespace detail {

std::string escapedByte(unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  return std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
}

}  // namespace detail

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
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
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
