// The libraries built into the pak program, for `pak --version`. The kit's
// THIRD-PARTY-NOTICES.txt holds their licences; a build check
// (cmake/check_notices.py) holds that file to what the programs link.
#pragma once

#include <string>

namespace pak_tool {

// A few lines: each library in this build of pak and its licence.
std::string thirdPartyLibraries();

}  // namespace pak_tool
