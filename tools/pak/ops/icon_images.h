// The images of a program's icon, as a .ico file holds them and as the
// resources hold them (one RT_ICON resource each, listed by an
// RT_GROUP_ICON directory), made from a .ico file taken as it is or from a
// PNG picture drawn at the sizes Windows shows.
//
// An .ico file's layout: a 6-byte header (0, 1, the count) and one 16-byte
// entry per image (width, height, colours, 0, planes, bits per pixel, size,
// file offset), each image a PNG file or a BITMAPINFOHEADER with the
// colour bits and the mask below it. A group directory is the same header
// with 14-byte entries whose last field is the image's resource id instead
// of its offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pak/messages/messages.h"
#include "tools/pak/ops/png_image.h"

namespace pak_tool {

struct IconImage {
  uint8_t width = 0;   // 0 means 256
  uint8_t height = 0;
  uint8_t colours = 0;
  uint16_t planes = 1;
  uint16_t bitCount = 32;
  std::string data;    // a PNG file, or a BITMAPINFOHEADER and its bits
};

// The sizes a launcher's icon is drawn at from a PNG: the small and large
// icons of Explorer, the taskbar and the title bar at 100% to 200% (16, 20,
// 24, 32, 40, 48, 64) and the 256-pixel image of the large views, which is
// stored as PNG as Windows keeps it.
extern const uint32_t kIconSizes[8];

// The images of an .ico file; false with `why` (an icon.* message) when the
// file is damaged, holds no images or an image that is neither PNG nor a
// bitmap Windows reads.
bool readIcoFile(const std::string& bytes, std::vector<IconImage>& images, Message& why);

// `picture` drawn at every size of kIconSizes: scaled to fit the square,
// centred, the rest transparent.
std::vector<IconImage> iconFromPicture(const RgbaImage& picture);

// `picture` scaled by area (each new pixel the alpha-weighted average of
// the part of the picture it covers) to fit a square of `side`, centred.
RgbaImage fitSquare(const RgbaImage& picture, uint32_t side);

// The resource of an RT_GROUP_ICON listing `images` under the resource ids
// firstId, firstId + 1, ...
std::string groupDirectory(const std::vector<IconImage>& images, uint16_t firstId);

}  // namespace pak_tool
