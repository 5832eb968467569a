#include "tools/pak/ops/pe_resources.h"

#include <algorithm>
#include <map>
#include <set>

namespace pak_tool {

namespace {

bool fits(uint64_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

uint64_t alignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

constexpr uint32_t kDirectoryFlag = 0x80000000u;
constexpr size_t kDirectoryHeader = 16;
constexpr size_t kDirectoryEntry = 8;
constexpr size_t kDataEntry = 16;

// Walks the tree of a resource section read from the file: `base` is the
// section's file offset, `size` the bytes of the resource directory.
class TreeReader {
 public:
  TreeReader(const std::string& image, const PeImage& headers, size_t base, uint32_t size)
      : image_(image), headers_(headers), base_(base), size_(size) {}

  bool directory(uint32_t node, int level, Resource& path, std::vector<Resource>& out) {
    if (!fits(size_, node, kDirectoryHeader) || !visited_.insert(node).second) return false;
    const uint32_t count = uint32_t{peU16(image_, base_ + node + 12)} + peU16(image_, base_ + node + 14);
    if (!fits(size_, uint64_t{node} + kDirectoryHeader, uint64_t{kDirectoryEntry} * count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = base_ + node + kDirectoryHeader + kDirectoryEntry * i;
      const uint32_t nameField = peU32(image_, entry);
      const uint32_t target = peU32(image_, entry + 4);
      ResourceName name;
      if ((nameField & kDirectoryFlag) != 0) {
        if (level == 2 || !text(nameField & ~kDirectoryFlag, name.text) || name.text.empty()) return false;
      } else {
        if (nameField > 0xFFFF) return false;
        name.id = static_cast<uint16_t>(nameField);
      }
      if (level == 0) path.type = name;
      if (level == 1) path.name = name;
      if (level == 2) path.language = name.id;
      const bool isDirectory = (target & kDirectoryFlag) != 0;
      if (isDirectory != (level < 2)) return false;
      if (isDirectory) {
        if (!directory(target & ~kDirectoryFlag, level + 1, path, out)) return false;
      } else if (!data(target, path, out)) {
        return false;
      }
    }
    return true;
  }

 private:
  bool text(uint32_t at, std::u16string& out) {
    if (!fits(size_, at, 2)) return false;
    const uint16_t length = peU16(image_, base_ + at);
    if (!fits(size_, uint64_t{at} + 2, uint64_t{length} * 2)) return false;
    for (uint16_t i = 0; i < length; ++i) out.push_back(peU16(image_, base_ + at + 2 + 2 * size_t{i}));
    return true;
  }

  bool data(uint32_t at, Resource& path, std::vector<Resource>& out) {
    if (!fits(size_, at, kDataEntry) || !visited_.insert(at).second) return false;
    const uint32_t rva = peU32(image_, base_ + at);
    const uint32_t length = peU32(image_, base_ + at + 4);
    size_t offset = 0;
    // A sound image's resources lie in it, one beside the other: data
    // entries that together name more bytes than the file has share bytes,
    // as no linker lays them out.
    total_ += length;
    if (total_ > image_.size() || (length != 0 && !headers_.fileOffset(rva, length, offset))) return false;
    path.codePage = peU32(image_, base_ + at + 8);
    path.data = image_.substr(offset, length);
    out.push_back(path);
    return true;
  }

  const std::string& image_;
  const PeImage& headers_;
  size_t base_;
  uint32_t size_;
  std::set<uint32_t> visited_;  // every node once: a tree, not a graph
  uint64_t total_ = 0;
};

// Named entries first, by their text; then numbered ones in ascending order.
bool nameLess(const ResourceName& a, const ResourceName& b) {
  if (a.text.empty() != b.text.empty()) return !a.text.empty();
  if (!a.text.empty()) return a.text < b.text;
  return a.id < b.id;
}

struct NameOrder {
  bool operator()(const ResourceName& a, const ResourceName& b) const { return nameLess(a, b); }
};

void put16(std::string& b, size_t at, uint16_t v) { pePut16(b, at, v); }
void put32(std::string& b, size_t at, uint32_t v) { pePut32(b, at, v); }

}  // namespace

bool readResources(const std::string& image, const PeImage& headers, std::vector<Resource>& resources,
                   std::string& errorKey) {
  const PeDirectory directory = headers.directory(kPeResourceDirectory);
  if (directory.empty()) {
    errorKey = "pe.no_resources";
    return false;
  }
  size_t base = 0;
  if (!headers.fileOffset(directory.rva, directory.size, base)) {
    errorKey = "pe.resources_outside";
    return false;
  }
  TreeReader reader(image, headers, base, directory.size);
  Resource path;
  resources.clear();
  if (!reader.directory(0, 0, path, resources)) {
    errorKey = "pe.resource_tree_damaged";
    return false;
  }
  return true;
}

std::string resourceSection(const std::vector<Resource>& resources, uint32_t rva) {
  // The tree: type -> name -> language -> the resource's index.
  using Languages = std::map<uint16_t, size_t>;
  using Names = std::map<ResourceName, Languages, NameOrder>;
  std::map<ResourceName, Names, NameOrder> tree;
  for (size_t i = 0; i < resources.size(); ++i) {
    tree[resources[i].type][resources[i].name][resources[i].language] = i;
  }

  // Where each part lies: the root, the name directories, the language
  // directories, the data entries, the strings, the data.
  size_t at = kDirectoryHeader + kDirectoryEntry * tree.size();
  std::map<const Names*, size_t> nameDirectories;
  for (const auto& [type, names] : tree) {
    nameDirectories[&names] = at;
    at += kDirectoryHeader + kDirectoryEntry * names.size();
  }
  std::map<const Languages*, size_t> languageDirectories;
  for (const auto& [type, names] : tree) {
    for (const auto& [name, languages] : names) {
      languageDirectories[&languages] = at;
      at += kDirectoryHeader + kDirectoryEntry * languages.size();
    }
  }
  std::vector<size_t> dataEntries(resources.size());
  for (const auto& [type, names] : tree) {
    for (const auto& [name, languages] : names) {
      for (const auto& [language, index] : languages) {
        dataEntries[index] = at;
        at += kDataEntry;
      }
    }
  }
  std::map<std::u16string, size_t> strings;
  for (const auto& [type, names] : tree) {
    if (!type.text.empty() && strings.emplace(type.text, at).second) at += 2 + 2 * type.text.size();
    for (const auto& [name, languages] : names) {
      if (!name.text.empty() && strings.emplace(name.text, at).second) at += 2 + 2 * name.text.size();
    }
  }
  std::vector<size_t> dataAt(resources.size());
  for (const auto& [type, names] : tree) {
    for (const auto& [name, languages] : names) {
      for (const auto& [language, index] : languages) {
        at = static_cast<size_t>(alignUp(at, 8));
        dataAt[index] = at;
        at += resources[index].data.size();
      }
    }
  }

  std::string out(at, '\0');
  const auto writeDirectory = [&](size_t where, size_t named, size_t numbered) {
    put16(out, where + 12, static_cast<uint16_t>(named));
    put16(out, where + 14, static_cast<uint16_t>(numbered));
  };
  const auto writeName = [&](size_t where, const ResourceName& name) {
    put32(out, where, name.text.empty() ? name.id : kDirectoryFlag | static_cast<uint32_t>(strings.at(name.text)));
  };
  const auto countNamed = [](const auto& map) {
    size_t n = 0;
    for (const auto& entry : map) n += entry.first.text.empty() ? 0 : 1;
    return n;
  };
  writeDirectory(0, countNamed(tree), tree.size() - countNamed(tree));
  size_t entry = kDirectoryHeader;
  for (const auto& [type, names] : tree) {
    writeName(entry, type);
    const size_t namesAt = nameDirectories.at(&names);
    put32(out, entry + 4, kDirectoryFlag | static_cast<uint32_t>(namesAt));
    entry += kDirectoryEntry;
    writeDirectory(namesAt, countNamed(names), names.size() - countNamed(names));
    size_t nameEntry = namesAt + kDirectoryHeader;
    for (const auto& [name, languages] : names) {
      writeName(nameEntry, name);
      const size_t languagesAt = languageDirectories.at(&languages);
      put32(out, nameEntry + 4, kDirectoryFlag | static_cast<uint32_t>(languagesAt));
      nameEntry += kDirectoryEntry;
      writeDirectory(languagesAt, 0, languages.size());
      size_t languageEntry = languagesAt + kDirectoryHeader;
      for (const auto& [language, index] : languages) {
        put32(out, languageEntry, language);
        put32(out, languageEntry + 4, static_cast<uint32_t>(dataEntries[index]));
        languageEntry += kDirectoryEntry;
        const Resource& r = resources[index];
        put32(out, dataEntries[index], rva + static_cast<uint32_t>(dataAt[index]));
        put32(out, dataEntries[index] + 4, static_cast<uint32_t>(r.data.size()));
        put32(out, dataEntries[index] + 8, r.codePage);
        out.replace(dataAt[index], r.data.size(), r.data);
      }
    }
  }
  for (const auto& [text, where] : strings) {
    put16(out, where, static_cast<uint16_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) put16(out, where + 2 + 2 * i, text[i]);
  }
  return out;
}

bool replaceResources(const std::string& image, const PeImage& headers, const std::vector<Resource>& resources,
                      std::string& out, std::string& errorKey) {
  const PeDirectory directory = headers.directory(kPeResourceDirectory);
  const uint64_t fileAlignment = headers.fileAlignment();
  const uint64_t sectionAlignment = headers.sectionAlignment();
  if (directory.empty()) {
    errorKey = "pe.no_resources";
    return false;
  }
  const std::vector<PeSection>& sections = headers.sections();
  const auto own = std::find_if(sections.begin(), sections.end(),
                                [&](const PeSection& s) { return s.virtualAddress == directory.rva; });
  const auto powerOfTwo = [](uint64_t v) { return v != 0 && (v & (v - 1)) == 0; };
  if (own == sections.end() || !powerOfTwo(fileAlignment) || !powerOfTwo(sectionAlignment) ||
      !fits(image.size(), own->rawOffset, own->rawSize)) {
    errorKey = "pe.resources_not_own_section";
    return false;
  }
  const PeSection rsrc = *own;
  // The headers are rewritten in place: the resources' data must lie after
  // them.
  if (rsrc.rawOffset < headers.sectionTableAt() + 40 * sections.size()) {
    errorKey = "pe.resources_not_own_section";
    return false;
  }
  const uint64_t oldVirtual = rsrc.virtualSize != 0 ? rsrc.virtualSize : rsrc.rawSize;
  const uint64_t rsrcRawEnd = uint64_t{rsrc.rawOffset} + rsrc.rawSize;

  // The sections after the resources in memory are moved with them; they
  // must follow them in the file too, and hold nothing any directory but
  // the relocations points to (nor the entry point).
  std::vector<size_t> later;
  uint64_t rawEnd = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    const PeSection& s = sections[i];
    if (!fits(image.size(), s.rawOffset, s.rawSize)) {
      errorKey = "pe.resources_not_own_section";
      return false;
    }
    if (s.rawSize != 0) rawEnd = std::max<uint64_t>(rawEnd, uint64_t{s.rawOffset} + s.rawSize);
    if (s.headerAt == rsrc.headerAt) continue;
    if (s.virtualAddress > rsrc.virtualAddress) {
      if (s.rawSize != 0 && s.rawOffset < rsrcRawEnd) {
        errorKey = "pe.sections_cannot_move";
        return false;
      }
      later.push_back(i);
    } else if (s.rawSize != 0 && uint64_t{s.rawOffset} + s.rawSize > rsrc.rawOffset) {
      errorKey = "pe.sections_cannot_move";
      return false;
    }
  }
  const auto inLater = [&](uint32_t rva) {
    for (size_t i : later) {
      const PeSection& s = sections[i];
      const uint64_t size = std::max(s.virtualSize, s.rawSize);
      if (rva >= s.virtualAddress && rva < s.virtualAddress + size) return true;
    }
    return false;
  };
  for (size_t d = 0; d < 16; ++d) {
    if (d == kPeResourceDirectory || d == kPeCertificateDirectory || d == kPeBaseRelocationDirectory) continue;
    const PeDirectory other = headers.directory(d);
    if (other.size != 0 && inLater(other.rva)) {
      errorKey = "pe.sections_cannot_move";
      return false;
    }
  }
  const size_t optional = headers.optionalHeaderAt();
  if (inLater(peU32(image, optional + 16))) {
    errorKey = "pe.sections_cannot_move";
    return false;
  }
  if (peU32(image, headers.peHeaderAt() + 12) != 0) {
    // A COFF symbol table (an image not stripped) lies after the sections
    // and is found by its file offset.
    errorKey = "pe.has_symbols";
    return false;
  }
  // What follows the last section in the file: the signature, dropped, and
  // anything else, which no launcher has.
  const PeDirectory certificate = headers.directory(kPeCertificateDirectory);
  uint64_t tailEnd = image.size();
  if (certificate.size != 0 && certificate.rva >= rawEnd && certificate.rva <= image.size()) tailEnd = certificate.rva;
  if (tailEnd > rawEnd) {
    errorKey = "pe.data_after_sections";
    return false;
  }

  const std::string section = resourceSection(resources, rsrc.virtualAddress);
  const uint64_t newRaw = alignUp(section.size(), fileAlignment);
  const int64_t rawDelta = static_cast<int64_t>(newRaw) - static_cast<int64_t>(rsrc.rawSize);
  const int64_t virtualDelta =
      static_cast<int64_t>(alignUp(uint64_t{rsrc.virtualAddress} + section.size(), sectionAlignment)) -
      static_cast<int64_t>(alignUp(uint64_t{rsrc.virtualAddress} + oldVirtual, sectionAlignment));

  out = image.substr(0, rsrc.rawOffset);
  out += section;
  out.resize(static_cast<size_t>(rsrc.rawOffset + newRaw), '\0');
  pePut32(out, rsrc.headerAt + 8, static_cast<uint32_t>(section.size()));
  pePut32(out, rsrc.headerAt + 16, static_cast<uint32_t>(newRaw));
  std::sort(later.begin(), later.end(),
            [&](size_t a, size_t b) { return sections[a].rawOffset < sections[b].rawOffset; });
  uint64_t imageEnd = 0;
  for (const PeSection& s : sections) {
    if (s.headerAt == rsrc.headerAt) {
      imageEnd = std::max<uint64_t>(imageEnd, uint64_t{s.virtualAddress} + section.size());
    } else if (!inLater(s.virtualAddress)) {
      imageEnd = std::max<uint64_t>(imageEnd, uint64_t{s.virtualAddress} + std::max(s.virtualSize, s.rawSize));
    }
  }
  for (size_t i : later) {
    const PeSection& s = sections[i];
    const uint64_t address = static_cast<uint64_t>(int64_t{s.virtualAddress} + virtualDelta);
    if (address > 0xFFFFFFFFu) {
      errorKey = "pe.sections_cannot_move";
      return false;
    }
    pePut32(out, s.headerAt + 12, static_cast<uint32_t>(address));
    imageEnd = std::max<uint64_t>(imageEnd, address + std::max(s.virtualSize, s.rawSize));
    if (s.rawSize == 0) continue;
    const uint64_t offset = static_cast<uint64_t>(int64_t{s.rawOffset} + rawDelta);
    if (out.size() < offset) out.resize(static_cast<size_t>(offset), '\0');
    out.replace(static_cast<size_t>(offset), std::string::npos, image, s.rawOffset, s.rawSize);
    pePut32(out, s.headerAt + 20, static_cast<uint32_t>(offset));
  }
  if (imageEnd > 0xFFFFFFFFu) {
    errorKey = "pe.sections_cannot_move";
    return false;
  }
  pePut32(out, optional + 56, static_cast<uint32_t>(alignUp(imageEnd, sectionAlignment)));
  const int64_t initialised = int64_t{peU32(image, optional + 8)} + rawDelta;
  pePut32(out, optional + 8, static_cast<uint32_t>(initialised > 0 ? initialised : 0));
  pePut32(out, headers.directoryAt(kPeResourceDirectory), rsrc.virtualAddress);
  pePut32(out, headers.directoryAt(kPeResourceDirectory) + 4, static_cast<uint32_t>(section.size()));
  const PeDirectory relocations = headers.directory(kPeBaseRelocationDirectory);
  if (relocations.size != 0 && inLater(relocations.rva)) {
    pePut32(out, headers.directoryAt(kPeBaseRelocationDirectory),
            static_cast<uint32_t>(int64_t{relocations.rva} + virtualDelta));
  }
  if (headers.directoryAt(kPeCertificateDirectory) != 0) {
    pePut32(out, headers.directoryAt(kPeCertificateDirectory), 0);
    pePut32(out, headers.directoryAt(kPeCertificateDirectory) + 4, 0);
  }
  pePut32(out, headers.checksumAt(), peChecksum(out, headers.checksumAt()));
  return true;
}

}  // namespace pak_tool
