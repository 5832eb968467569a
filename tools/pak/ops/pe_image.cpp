#include "tools/pak/ops/pe_image.h"

#include <algorithm>
#include <cstring>

namespace pak_tool {

uint16_t peU16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t peU32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(peU16(b, at)) | static_cast<uint32_t>(peU16(b, at + 2)) << 16;
}

const char* peProblemText(PeProblem problem) {
  switch (problem) {
    case PeProblem::None: return "";
    case PeProblem::NoMzHeader: return "not a Windows program (no MZ header)";
    case PeProblem::NoPeHeader: return "not a Windows program (no PE header where the MZ header points)";
    case PeProblem::OptionalHeaderCut: return "its optional header runs past the end of the file";
    case PeProblem::UnknownOptional: return "its optional header is neither PE32 nor PE32+";
    case PeProblem::SectionTableCut: return "its section table runs past the end of the file";
  }
  return "";
}

bool PeImage::read(const std::string& image, PeProblem& problem) {
  image_ = &image;
  directories_.clear();
  sections_.clear();
  if (!peFits(image.size(), 0, 0x40) || image[0] != 'M' || image[1] != 'Z') {
    problem = PeProblem::NoMzHeader;
    return false;
  }
  const uint32_t pe = peU32(image, 0x3C);
  if (!peFits(image.size(), pe, 24) || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
    problem = PeProblem::NoPeHeader;
    return false;
  }
  machine_ = peU16(image, pe + 4);
  const uint16_t sectionCount = peU16(image, pe + 6);
  const uint16_t optionalSize = peU16(image, pe + 20);
  characteristics_ = peU16(image, pe + 22);
  const uint64_t optional = uint64_t{pe} + 24;
  if (!peFits(image.size(), optional, optionalSize) || optionalSize < 2) {
    problem = PeProblem::OptionalHeaderCut;
    return false;
  }
  const uint16_t magic = peU16(image, optional);
  uint64_t countAt = 0;
  if (magic == 0x10B) {
    countAt = 92;  // PE32
  } else if (magic == 0x20B) {
    countAt = 108;  // PE32+
  } else {
    problem = PeProblem::UnknownOptional;
    return false;
  }
  pe32Plus_ = magic == 0x20B;
  // The directories the header both counts and holds.
  if (optionalSize >= countAt + 4) {
    const uint64_t count = peU32(image, optional + countAt);
    for (uint64_t i = 0; i < count && countAt + 4 + 8 * (i + 1) <= optionalSize; ++i) {
      const size_t at = static_cast<size_t>(optional + countAt + 4 + 8 * i);
      directories_.push_back({peU32(image, at), peU32(image, at + 4)});
    }
  }
  const uint64_t table = optional + optionalSize;
  if (!peFits(image.size(), table, uint64_t{40} * sectionCount)) {
    problem = PeProblem::SectionTableCut;
    return false;
  }
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const size_t at = static_cast<size_t>(table + uint64_t{40} * i);
    sections_.push_back({peU32(image, at + 12), peU32(image, at + 16), peU32(image, at + 20)});
  }
  problem = PeProblem::None;
  return true;
}

bool PeImage::directory(size_t index, uint32_t& rva, uint32_t& size) const {
  if (index >= directories_.size() || directories_[index].rva == 0 || directories_[index].size == 0) return false;
  rva = directories_[index].rva;
  size = directories_[index].size;
  return true;
}

bool PeImage::fileOffset(uint32_t rva, uint32_t length, size_t& offset) const {
  for (const Section& s : sections_) {
    if (rva < s.virtualAddress) continue;
    const uint64_t into = uint64_t{rva} - s.virtualAddress;
    if (into + length > s.rawSize) continue;
    const uint64_t at = uint64_t{s.rawOffset} + into;
    if (!peFits(image_->size(), at, length)) return false;
    offset = static_cast<size_t>(at);
    return true;
  }
  return false;
}

bool PeImage::textAt(uint32_t rva, size_t limit, std::string& text) const {
  // The text may run to the end of its section's raw data (and of the
  // file), no further.
  for (const Section& s : sections_) {
    if (rva < s.virtualAddress || uint64_t{rva} - s.virtualAddress >= s.rawSize) continue;
    const uint64_t into = uint64_t{rva} - s.virtualAddress;
    const uint64_t start = uint64_t{s.rawOffset} + into;
    if (start >= image_->size()) return false;
    const uint64_t end = std::min<uint64_t>({uint64_t{s.rawOffset} + s.rawSize, image_->size(), start + limit + 1});
    const char* first = image_->data() + start;
    const void* nul = std::memchr(first, '\0', static_cast<size_t>(end - start));
    if (nul == nullptr) return false;
    text.assign(first, static_cast<const char*>(nul));
    return true;
  }
  return false;
}

}  // namespace pak_tool
