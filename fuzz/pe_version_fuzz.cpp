// Fuzz target for the version-block reader of pak check (the launcher's
// product identifier, tools/pak/ops/pe_version_info.h): the input is the whole
// of one program file. Every input gives a value or an error sentence;
// a crash, a read outside the input or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/pak/ops/pe_version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  std::string value;
  std::string error;
  if (!pak_tool::readVersionString(image, "ProductIdentifier", value, error) && error.empty()) __builtin_trap();
  return 0;
}
