// PNG pictures for a launcher's icon: a reader for every kind of PNG a
// picture editor writes (grey, grey with alpha, RGB, RGBA and palette
// images of every bit depth PNG allows, plain or interlaced, with tRNS
// transparency), giving 8-bit RGBA, and a writer of 8-bit RGBA.
//
// The reader checks what it reads: each chunk's length against the file
// and its CRC, the header's values, the palette, the amount of image data;
// a damaged or hostile file is refused with the reason, never read outside
// its bytes. Colour management (gAMA, iCCP, sRGB) is not applied: an icon
// is shown as its samples say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pak/messages/messages.h"

namespace pak_tool {

// 8-bit RGBA, the top row first, not premultiplied.
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
};

// The largest width and height read (64 MiB of pixels): an icon's largest
// image is 256 pixels wide, and a 32-bit program has little room.
constexpr uint32_t kPngLargestSide = 4096;

// Whether `bytes` begin with PNG's signature.
bool looksLikePng(const std::string& bytes);

// False with `why` (a png.* message) when `bytes` are no PNG this reader
// takes.
bool readPng(const std::string& bytes, RgbaImage& image, Message& why);

// A PNG file of `image` (colour type 6, 8 bits, not interlaced).
std::string writePng(const RgbaImage& image);

}  // namespace pak_tool
