#include "tools/pak/ops/pe_exports.h"

namespace pak_tool {

namespace {

// The export directory's fields (IMAGE_EXPORT_DIRECTORY), 40 bytes.
constexpr uint32_t kExportDirectorySize = 40;
constexpr size_t kNameCountAt = 24;
constexpr size_t kNamesAt = 32;
constexpr uint32_t kMostNames = 65536;
constexpr size_t kLongestName = 4096;

}  // namespace

ExportsProblem readExportNames(const PeImage& image, std::vector<std::string>& names) {
  names.clear();
  const PeDirectory table = image.directory(kPeExportDirectory);
  if (table.empty()) return ExportsProblem::NoTable;
  size_t at = 0;
  if (!image.fileOffset(table.rva, kExportDirectorySize, at)) return ExportsProblem::Damaged;
  const std::string& bytes = image.bytes();
  const uint32_t count = peU32(bytes, at + kNameCountAt);
  const uint32_t namesRva = peU32(bytes, at + kNamesAt);
  if (count > kMostNames) return ExportsProblem::Damaged;
  if (count == 0) return ExportsProblem::None;
  size_t pointers = 0;
  if (!image.fileOffset(namesRva, count * 4, pointers)) return ExportsProblem::Damaged;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    if (!image.textAt(peU32(bytes, pointers + size_t{4} * i), kLongestName, name)) {
      names.clear();
      return ExportsProblem::Damaged;
    }
    names.push_back(std::move(name));
  }
  return ExportsProblem::None;
}

}  // namespace pak_tool
