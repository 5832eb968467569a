// Fuzz target for pak check's readers of Windows program files: the
// version block (the launcher's product identifier,
// tools/pak/ops/pe_version_info.h) and the export table (the engine's entry,
// tools/pak/ops/pe_exports.h), over the headers both read (pe_image.h). The
// input is the whole of one program file. Every input gives a value or an
// error; a crash, a read outside the input or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pak/ops/pe_exports.h"
#include "tools/pak/ops/pe_image.h"
#include "tools/pak/ops/pe_version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  std::string value;
  pak_tool::Message error;
  if (!pak_tool::readVersionString(image, "ProductIdentifier", value, error) && error.key.empty()) __builtin_trap();
  pak_tool::PeImage pe;
  pak_tool::PeProblem problem = pak_tool::PeProblem::None;
  std::vector<std::string> names;
  if (pe.read(image, problem)) {
    if (pak_tool::readExportNames(pe, names) != pak_tool::ExportsProblem::None && !names.empty()) __builtin_trap();
  } else if (problem == pak_tool::PeProblem::None) {
    __builtin_trap();
  }
  return 0;
}
