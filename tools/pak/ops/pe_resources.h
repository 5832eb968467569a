// A Windows program's resources as a list, read from its image and written
// back as a new image.
//
// The resource section's layout, as linkers and Windows' UpdateResource
// write it: a tree of three levels of directories (type, name, language),
// each a 16-byte header and 8-byte entries, the entries named by a string
// (listed first, in order of the string) or by a number (then, in
// ascending order); an entry of the first two levels points to the next
// directory (offset with the high bit set), one of the language level to a
// 16-byte data entry (the data's RVA, size, code page, 0). Names are
// counted UTF-16 strings; all offsets but the data's RVA count from the
// start of the section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pak/ops/pe_image.h"

namespace pak_tool {

struct ResourceName {
  uint16_t id = 0;        // when `text` is empty
  std::u16string text;    // a named entry
  bool operator==(const ResourceName& o) const { return id == o.id && text == o.text; }
};

struct Resource {
  ResourceName type;
  ResourceName name;
  uint16_t language = 0;
  uint32_t codePage = 0;
  std::string data;
};

constexpr uint16_t kResourceIcon = 3;         // RT_ICON
constexpr uint16_t kResourceGroupIcon = 14;   // RT_GROUP_ICON
constexpr uint16_t kResourceVersion = 16;     // RT_VERSION

// Every resource of `image` (whose headers `headers` has read), in the
// order of the tree. False with `errorKey` (a pe.* catalogue key) when the
// image has no resources or its tree is damaged: an offset outside the
// section, a node reached twice, data outside the file.
bool readResources(const std::string& image, const PeImage& headers, std::vector<Resource>& resources,
                   std::string& errorKey);

// The bytes of a resource section holding `resources` for a section at
// `rva`: the tree sorted as Windows looks it up, the data 8-aligned.
std::string resourceSection(const std::vector<Resource>& resources, uint32_t rva);

// `image` with `resources` in place of its own: the resource section
// rewritten where it lies and the sections after it in memory (the base
// relocations a linker puts there) moved up or down to follow it; the
// sizes of the image and of its initialised data, the resource and
// relocation directories set to match. The result carries no signature
// (the certificate table is dropped: a signature over other bytes would
// only fail) and its checksum is computed anew. False with `errorKey` when
// the layout cannot be rewritten: the resources not at the start of a
// section of their own, a section after them that something other than
// the relocations points into, symbols or data after them in the file.
bool replaceResources(const std::string& image, const PeImage& headers, const std::vector<Resource>& resources,
                      std::string& out, std::string& errorKey);

}  // namespace pak_tool
