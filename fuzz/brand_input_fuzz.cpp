// Fuzz target for what pak brand reads from outside: an icon picture (the
// PNG reader), an icon file (.ico, each image checked) and a program image
// (its resource tree read, its version block taken apart and the image
// written anew). The first byte of the input says which; the rest is the
// file. Every input gives a result or a reason; a crash, a read outside the
// input or a hang is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pak/ops/brand_launcher.h"
#include "tools/pak/ops/pe_image.h"
#include "tools/pak/ops/pe_resources.h"
#include "tools/pak/ops/png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  pak_tool::Message why;
  switch (data[0] % 3) {
    case 0: {
      pak_tool::RgbaImage image;
      if (pak_tool::readPng(bytes, image, why)) {
        if (image.pixels.size() != size_t{image.width} * image.height * 4) __builtin_trap();
      } else if (why.key.empty()) {
        __builtin_trap();
      }
      break;
    }
    case 1: {
      std::vector<pak_tool::IconImage> images;
      if (!pak_tool::iconImages(bytes, images, why) && why.key.empty()) __builtin_trap();
      break;
    }
    default: {
      pak_tool::PeImage headers;
      pak_tool::PeProblem problem = pak_tool::PeProblem::None;
      std::string error;
      std::vector<pak_tool::Resource> resources;
      if (headers.read(bytes, problem) && pak_tool::readResources(bytes, headers, resources, error)) {
        std::string out;
        std::string key;
        pak_tool::replaceResources(bytes, headers, resources, out, key);
      }
      pak_tool::BrandOptions options;
      options.productId = "FUZZ";
      pak_tool::BrandSettings settings;
      pak_tool::brandSettings(options, settings, why);
      std::string out;
      if (!pak_tool::brandImage(bytes, settings, nullptr, out, why) && why.key.empty()) __builtin_trap();
      break;
    }
  }
  return 0;
}
