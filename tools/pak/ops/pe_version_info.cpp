#include "tools/pak/ops/pe_version_info.h"

#include "tools/pak/host/host_text.h"
#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/pe_image.h"

#include <cstdint>
#include <vector>

namespace pak_tool {

const char kNoVersionValue[] = "pe.no_version_value";

namespace {

constexpr uint32_t kVersionResourceType = 16;  // RT_VERSION

// The first version resource of an image whose headers are read.
class ResourceReader {
 public:
  explicit ResourceReader(const PeImage& image) : pe_(image), image_(image.bytes()) {}

  // The bytes of the first version resource (RT_VERSION, its first name,
  // its first language).
  bool versionResource(size_t& offset, uint32_t& size, Message& error) {
    const PeDirectory resources = pe_.directory(kPeResourceDirectory);
    if (resources.empty()) {
      error = Message{"pe.no_resources"};
      return false;
    }
    resourceRva_ = resources.rva;
    resourceSize_ = resources.size;
    size_t base = 0;
    if (!pe_.fileOffset(resourceRva_, resourceSize_, base)) {
      error = Message{"pe.resources_outside"};
      return false;
    }
    // Three levels: type, name, language; the last points to the data.
    uint32_t node = 0;
    for (int level = 0; level < 3; ++level) {
      uint32_t found = 0;
      if (!findEntry(base, node, level == 0, found, error)) return false;
      const bool directory = (found & 0x80000000u) != 0;
      if (directory != (level < 2)) {
        error = Message{"pe.resource_tree_damaged"};
        return false;
      }
      node = found & 0x7FFFFFFFu;
    }
    if (!fits(resourceSize_, node, 16)) {
      error = Message{"pe.resource_tree_damaged"};
      return false;
    }
    const uint32_t dataRva = u32(image_, base + node);
    size = u32(image_, base + node + 4);
    if (!pe_.fileOffset(dataRva, size, offset)) {
      error = {"pe.version_block_outside"};
      return false;
    }
    return true;
  }

 private:
  static uint32_t u32(const std::string& b, size_t at) { return peU32(b, at); }
  static uint16_t u16(const std::string& b, size_t at) { return peU16(b, at); }
  static bool fits(size_t size, uint64_t offset, uint64_t length) { return peFits(size, offset, length); }

  // In the directory table at `node`: the entry of the version type (when
  // `byType`) or the first entry; its offset field in `found`.
  bool findEntry(size_t base, uint32_t node, bool byType, uint32_t& found, Message& error) const {
    if (!fits(resourceSize_, node, 16)) {
      error = Message{"pe.resource_tree_damaged"};
      return false;
    }
    const uint32_t count = uint32_t{u16(image_, base + node + 12)} + u16(image_, base + node + 14);
    if (!fits(resourceSize_, uint64_t{node} + 16, uint64_t{8} * count)) {
      error = Message{"pe.resource_tree_damaged"};
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = base + node + 16 + size_t{8} * i;
      if (byType && u32(image_, entry) != kVersionResourceType) continue;
      found = u32(image_, entry + 4);
      return true;
    }
    error = {byType ? "pe.no_version_block" : "pe.resource_tree_damaged"};
    return false;
  }

  const PeImage& pe_;
  const std::string& image_;
  uint32_t resourceRva_ = 0;
  uint32_t resourceSize_ = 0;
};

uint16_t u16(const std::string& b, size_t at) { return peU16(b, at); }
bool fits(size_t size, uint64_t offset, uint64_t length) { return peFits(size, offset, length); }

// One node of a version block: its length, value length, type, key and
// where its value and its children begin (offsets into the block, which
// starts 4-aligned, so alignment counts from the block's start).
struct VersionNode {
  size_t end = 0;
  uint16_t valueLength = 0;
  std::u16string key;
  size_t valueAt = 0;
};

size_t align4(size_t at) { return (at + 3) & ~size_t{3}; }

bool readNode(const std::string& block, size_t at, size_t limit, VersionNode& node) {
  if (!fits(limit, at, 6)) return false;
  const uint16_t length = u16(block, at);
  if (length < 6 || !fits(limit, at, length)) return false;
  node.end = at + length;
  node.valueLength = u16(block, at + 2);
  node.key.clear();
  size_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > node.end) return false;
    const char16_t unit = u16(block, p);
    if (unit == 0) break;
    node.key.push_back(unit);
  }
  node.valueAt = align4(p + 2);
  return true;
}

std::u16string wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out += pak_host::detail::utf8Of(c);
  }
  return out;
}

}  // namespace

bool readVersionString(const std::string& image, const std::string& key, std::string& value,
                       Message& error) {
  PeImage pe;
  PeProblem problem = PeProblem::None;
  if (!pe.read(image, problem)) {
    error = {peProblemKey(problem)};
    return false;
  }
  ResourceReader reader(pe);
  size_t offset = 0;
  uint32_t size = 0;
  if (!reader.versionResource(offset, size, error)) return false;
  const std::string block = image.substr(offset, size);

  VersionNode root;
  if (!readNode(block, 0, block.size(), root) || root.key != u"VS_VERSION_INFO") {
    error = {"pe.version_block_damaged"};
    return false;
  }
  // The children of the root follow its fixed part (a binary value).
  for (size_t at = align4(root.valueAt + root.valueLength); at < root.end;) {
    VersionNode child;
    if (!readNode(block, at, root.end, child)) break;
    at = align4(child.end);
    if (child.key != u"StringFileInfo") continue;
    // The string tables, one per language; the first is taken.
    VersionNode table;
    if (!readNode(block, child.valueAt, child.end, table)) break;
    for (size_t s = table.valueAt; s < table.end;) {
      VersionNode text;
      if (!readNode(block, s, table.end, text)) break;
      s = align4(text.end);
      if (text.key != wide(key)) continue;
      // The text runs to its NUL or to the node's end, whatever its
      // value-length field says (writers count it differently).
      std::u16string found;
      for (size_t p = text.valueAt; p + 2 <= text.end; p += 2) {
        const char16_t unit = u16(block, p);
        if (unit == 0) break;
        found.push_back(unit);
      }
      value = utf8(found);
      return true;
    }
    break;
  }
  error = {kNoVersionValue, {key}};
  return false;
}

namespace {

std::string le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A node of `key` with `value` (valueLength counted by the caller) and
// `children`.
std::string versionNode(const std::u16string& key, const std::string& value, uint16_t valueLength, uint16_t type,
                        const std::vector<std::string>& children) {
  std::string b(6, '\0');
  for (char16_t c : key) b += le16(c);
  b += le16(0);
  b.resize(align4(b.size()), '\0');
  b += value;
  for (const std::string& child : children) {
    b.resize(align4(b.size()), '\0');
    b += child;
  }
  pePut16(b, 0, static_cast<uint16_t>(b.size()));
  pePut16(b, 2, valueLength);
  pePut16(b, 4, type);
  return b;
}

}  // namespace

bool parseVersionInfo(const std::string& block, VersionInfo& info) {
  VersionNode root;
  if (!readNode(block, 0, block.size(), root) || root.key != u"VS_VERSION_INFO" ||
      root.valueLength != kFixedFileInfoSize || !fits(root.end, root.valueAt, kFixedFileInfoSize)) {
    return false;
  }
  info = VersionInfo();
  info.fixed = block.substr(root.valueAt, kFixedFileInfoSize);
  bool sawTable = false;
  for (size_t at = align4(root.valueAt + root.valueLength); at < root.end;) {
    VersionNode child;
    if (!readNode(block, at, root.end, child)) return false;
    if (child.key == u"VarFileInfo") info.varFileInfo = block.substr(at, child.end - at);
    at = align4(child.end);
    if (child.key != u"StringFileInfo" || sawTable) continue;
    VersionNode table;
    if (!readNode(block, child.valueAt, child.end, table)) return false;
    sawTable = true;
    info.tableKey = table.key;
    for (size_t s = table.valueAt; s < table.end;) {
      VersionNode text;
      if (!readNode(block, s, table.end, text)) return false;
      s = align4(text.end);
      std::u16string value;
      for (size_t p = text.valueAt; p + 2 <= text.end; p += 2) {
        const char16_t unit = u16(block, p);
        if (unit == 0) break;
        value.push_back(unit);
      }
      info.strings.emplace_back(text.key, value);
    }
  }
  return sawTable;
}

std::string versionInfoBlock(const VersionInfo& info) {
  std::vector<std::string> texts;
  for (const auto& [key, value] : info.strings) {
    std::string bytes;
    for (char16_t c : value) bytes += le16(c);
    bytes += le16(0);
    texts.push_back(versionNode(key, bytes, static_cast<uint16_t>(value.size() + 1), 1, {}));
  }
  const std::string table = versionNode(info.tableKey, "", 0, 1, texts);
  std::vector<std::string> children = {versionNode(u"StringFileInfo", "", 0, 1, {table})};
  if (!info.varFileInfo.empty()) children.push_back(info.varFileInfo);
  return versionNode(u"VS_VERSION_INFO", info.fixed, static_cast<uint16_t>(kFixedFileInfoSize), 0, children);
}

}  // namespace pak_tool
