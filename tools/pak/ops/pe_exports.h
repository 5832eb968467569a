// The names a DLL exports, read from its export table (pe_image.h) without
// loading it: what GetProcAddress can find by name.
#pragma once

#include <string>
#include <vector>

#include "tools/pak/ops/pe_image.h"

namespace pak_tool {

enum class ExportsProblem {
  None,
  NoTable,     // the image exports nothing
  Damaged,     // the table or a name lies outside the file
};

// The exported names of `image`, whose headers are read, in the table's
// order. An image without an export table gives NoTable and no names.
// At most 65536 names are read (more is no DLL a linker writes), each at
// most 4096 bytes.
ExportsProblem readExportNames(const PeImage& image, std::vector<std::string>& names);

}  // namespace pak_tool
