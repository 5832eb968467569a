#include "tools/pak/ops/pe_test_image.h"

#include <cstdint>

namespace pe_test {

namespace {

void put16(std::string& b, size_t at, uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& b, size_t at, uint32_t v) {
  put16(b, at, static_cast<uint16_t>(v & 0xFFFF));
  put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
void pad4(std::string& b) { b.resize((b.size() + 3) & ~size_t{3}); }

std::string wide(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out + std::string(2, '\0');
}

// One node: length, value length, type, key, padding, value, padding,
// children.
std::string node(const std::string& key, const std::string& value, uint16_t valueLength, uint16_t type,
                 const std::vector<std::string>& children) {
  std::string b(6, '\0');
  b += wide(key);
  pad4(b);
  b += value;
  for (const std::string& child : children) {
    pad4(b);
    b += child;
  }
  put16(b, 0, static_cast<uint16_t>(b.size()));
  put16(b, 2, valueLength);
  put16(b, 4, type);
  return b;
}

}  // namespace

std::string versionBlock(const Strings& strings) {
  std::vector<std::string> texts;
  for (const auto& [key, value] : strings) {
    texts.push_back(node(key, wide(value), static_cast<uint16_t>(value.size() + 1), 1, {}));
  }
  std::string fixed(52, '\0');
  put32(fixed, 0, 0xFEEF04BDu);
  put32(fixed, 4, 0x00010000u);
  const std::string table = node("041103a4", "", 0, 1, texts);
  const std::string info = node("StringFileInfo", "", 0, 1, {table});
  std::string translation(4, '\0');
  put16(translation, 0, 0x0411);
  put16(translation, 2, 932);
  const std::string var = node("VarFileInfo", "", 0, 1, {node("Translation", translation, 4, 0, {})});
  return node("VS_VERSION_INFO", fixed, 52, 0, {info, var});
}

std::string image(const ImageLayout& layout) {
  const uint32_t rva = 0x1000;
  // The resource tree: type, name, language, the data entry, the data.
  std::string rsrc(0x58, '\0');
  put16(rsrc, 0x0E, 1);
  put32(rsrc, 0x10, layout.withVersion ? 16 : 14);
  put32(rsrc, 0x14, 0x80000000u | 0x18);
  put16(rsrc, 0x18 + 0x0E, 1);
  put32(rsrc, 0x18 + 0x10, 1);
  put32(rsrc, 0x18 + 0x14, 0x80000000u | 0x30);
  put16(rsrc, 0x30 + 0x0E, 1);
  put32(rsrc, 0x30 + 0x10, 0x411);
  put32(rsrc, 0x30 + 0x14, 0x48);
  put32(rsrc, 0x48, rva + 0x58);
  put32(rsrc, 0x4C, static_cast<uint32_t>(layout.block.size()));
  rsrc += layout.block;
  pad4(rsrc);

  std::string b(kResources, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  put32(b, 0x3C, kPeHeader);
  b.replace(kPeHeader, 4, std::string("PE\0\0", 4));
  const size_t coff = kPeHeader + 4;
  put16(b, coff, layout.pe32Plus ? 0x8664 : 0x14C);
  put16(b, coff + 2, 1);  // one section
  const uint16_t optionalSize = layout.pe32Plus ? 240 : 224;
  put16(b, coff + 16, optionalSize);
  const size_t optional = coff + 20;
  put16(b, optional, layout.pe32Plus ? 0x20B : 0x10B);
  const size_t count = optional + (layout.pe32Plus ? 108 : 92);
  put32(b, count, 16);
  put32(b, count + 4 + 8 * 2, rva);
  put32(b, count + 4 + 8 * 2 + 4, static_cast<uint32_t>(rsrc.size()));
  const size_t section = optional + optionalSize;
  b.replace(section, 5, ".rsrc");
  put32(b, section + 8, static_cast<uint32_t>(rsrc.size()));
  put32(b, section + 12, rva);
  put32(b, section + 16, static_cast<uint32_t>(rsrc.size()));
  put32(b, section + 20, kResources);
  b.resize(kResources);
  return b + rsrc;
}

namespace {

// The headers of an image with one section of `data` at rva 0x1000 and
// file offset kResources, and data directory `directory` over it.
std::string withOneSection(uint16_t machine, uint16_t characteristics, size_t directory, const std::string& data,
                           bool directoryPresent) {
  const bool pe32Plus = machine == 0x8664;
  std::string b(kResources, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  put32(b, 0x3C, kPeHeader);
  b.replace(kPeHeader, 4, std::string("PE\0\0", 4));
  const size_t coff = kPeHeader + 4;
  put16(b, coff, machine);
  put16(b, coff + 2, 1);
  const uint16_t optionalSize = pe32Plus ? 240 : 224;
  put16(b, coff + 16, optionalSize);
  put16(b, coff + 18, characteristics);
  const size_t optional = coff + 20;
  put16(b, optional, pe32Plus ? 0x20B : 0x10B);
  const size_t count = optional + (pe32Plus ? 108 : 92);
  put32(b, count, 16);
  if (directoryPresent) {
    put32(b, count + 4 + 8 * directory, 0x1000);
    put32(b, count + 4 + 8 * directory + 4, static_cast<uint32_t>(data.size()));
  }
  const size_t section = optional + optionalSize;
  b.replace(section, 6, ".edata");
  put32(b, section + 8, static_cast<uint32_t>(data.size()));
  put32(b, section + 12, 0x1000);
  put32(b, section + 16, static_cast<uint32_t>(data.size()));
  put32(b, section + 20, kResources);
  b.resize(kResources);
  return b + data;
}

}  // namespace

std::string dll(const DllLayout& layout) {
  const uint32_t rva = 0x1000;
  // The directory (40 bytes), the name pointers, the ordinals, the names.
  const uint32_t count = static_cast<uint32_t>(layout.exports.size());
  std::string table(40 + 6 * count, '\0');
  put32(table, 24, count);
  put32(table, 32, rva + 40);
  put32(table, 36, rva + 40 + 4 * count);
  for (uint32_t i = 0; i < count; ++i) {
    put32(table, 40 + 4 * i, rva + static_cast<uint32_t>(table.size()));
    put16(table, 40 + 4 * count + 2 * i, static_cast<uint16_t>(i));
    table += layout.exports[i];
    table += '\0';
  }
  pad4(table);
  const uint16_t characteristics = static_cast<uint16_t>(0x0102 | (layout.dll ? 0x2000 : 0));
  return withOneSection(layout.machine, characteristics, 0, table, layout.exportTable);
}

}  // namespace pe_test
