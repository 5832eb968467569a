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
void pePut16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void pePut32(std::string& b, size_t at, uint32_t v) {
  pePut16(b, at, static_cast<uint16_t>(v & 0xFFFF));
  pePut16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

const char* peProblemKey(PeProblem problem) {
  switch (problem) {
    case PeProblem::None: return "";
    case PeProblem::NoMzHeader: return "pe.no_mz";
    case PeProblem::NoPeHeader: return "pe.no_pe";
    case PeProblem::OptionalHeaderCut: return "pe.optional_past_end";
    case PeProblem::UnknownOptional: return "pe.not_pe32";
    case PeProblem::SectionTableCut: return "pe.sections_past_end";
  }
  return "";
}

bool PeImage::read(const std::string& image, PeProblem& problem) {
  *this = PeImage();
  image_ = &image;
  if (!peFits(image.size(), 0, 0x40) || image[0] != 'M' || image[1] != 'Z') {
    problem = PeProblem::NoMzHeader;
    return false;
  }
  const uint32_t pe = peU32(image, 0x3C);
  if (!peFits(image.size(), pe, 24) || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
    problem = PeProblem::NoPeHeader;
    return false;
  }
  peAt_ = pe;
  machine_ = peU16(image, pe + 4);
  const uint16_t sectionCount = peU16(image, pe + 6);
  const uint16_t optionalSize = peU16(image, pe + 20);
  characteristics_ = peU16(image, pe + 22);
  const uint64_t optional = uint64_t{pe} + 24;
  if (!peFits(image.size(), optional, optionalSize) || optionalSize < 2) {
    problem = PeProblem::OptionalHeaderCut;
    return false;
  }
  optionalAt_ = static_cast<size_t>(optional);
  const uint16_t magic = peU16(image, optionalAt_);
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
  // The fields both forms keep at the same place.
  if (optionalSize >= 72) {
    sectionAlignment_ = peU32(image, optionalAt_ + 32);
    fileAlignment_ = peU32(image, optionalAt_ + 36);
    headersSize_ = peU32(image, optionalAt_ + 60);
    subsystem_ = peU16(image, optionalAt_ + 68);
  }
  // The directories the header both counts and holds.
  directoriesAt_ = static_cast<size_t>(optional + countAt + 4);
  if (optionalSize >= countAt + 4) {
    const uint32_t count = peU32(image, static_cast<size_t>(optional + countAt));
    const uint64_t room = (optionalSize - (countAt + 4)) / 8;
    directoryCount_ = static_cast<uint32_t>(count < room ? count : room);
  }
  const uint64_t table = optional + optionalSize;
  if (!peFits(image.size(), table, uint64_t{40} * sectionCount)) {
    problem = PeProblem::SectionTableCut;
    return false;
  }
  sectionTableAt_ = static_cast<size_t>(table);
  sections_.reserve(sectionCount);
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const size_t at = static_cast<size_t>(table + uint64_t{40} * i);
    PeSection s;
    s.name = image.substr(at, 8);
    s.name.resize(std::min(s.name.find('\0'), s.name.size()));
    s.virtualSize = peU32(image, at + 8);
    s.virtualAddress = peU32(image, at + 12);
    s.rawSize = peU32(image, at + 16);
    s.rawOffset = peU32(image, at + 20);
    s.headerAt = at;
    sections_.push_back(std::move(s));
  }
  problem = PeProblem::None;
  return true;
}

size_t PeImage::directoryAt(size_t index) const {
  return index < directoryCount_ ? directoriesAt_ + 8 * index : 0;
}

PeDirectory PeImage::directory(size_t index) const {
  const size_t at = directoryAt(index);
  if (at == 0) return {};
  return {peU32(*image_, at), peU32(*image_, at + 4)};
}

bool PeImage::fileOffset(uint32_t rva, uint32_t length, size_t& offset) const {
  for (const PeSection& s : sections_) {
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
  for (const PeSection& s : sections_) {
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

uint32_t peChecksum(const std::string& image, size_t checksumAt) {
  const auto byteAt = [&](size_t at) -> uint32_t {
    if (at >= image.size() || (at >= checksumAt && at < checksumAt + 4)) return 0;
    return static_cast<unsigned char>(image[at]);
  };
  uint64_t sum = 0;
  for (size_t at = 0; at < image.size(); at += 2) {
    sum += byteAt(at) | byteAt(at + 1) << 8;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + image.size());
}

}  // namespace pak_tool
