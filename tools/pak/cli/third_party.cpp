/*
 * Supplies one fixed text, joined from adjacent string literals, whose ending the preprocessor
 * picks for Windows or for other systems.
 */
#include "tools/pak/cli/third_party.h"

namespace pak_tool {

std::string thirdPartyLibraries() {
  // Each branch below ends the statement with its own semicolon, so a library common to both
  // belongs above the #ifdef.
  return "Built with:\n"
         "  zlib (zlib licence)\n"
         "  libdeflate 1.14 (MIT)\n"
         "  CLI11 (BSD-3-Clause)\n"
         "  nlohmann-json (MIT)\n"
#ifdef _WIN32
         "  winpthreads and the mingw-w64 runtime (ZPL-2.1 and MIT-style licences)\n"
         "  the GCC runtime libraries libstdc++ and libgcc (GPL-3 with the GCC Runtime Library Exception)\n"
         "Their licences: THIRD-PARTY-NOTICES.txt in the kit.";
#else
         "  ICU (Unicode licence), and the C and C++ runtime libraries of the system\n"
         "Their licences: the copyright files of the system's packages.";
#endif
}

}  // namespace pak_tool
