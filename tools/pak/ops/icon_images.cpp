#include "tools/pak/ops/icon_images.h"

#include "tools/pak/ops/pe_image.h"

namespace pak_tool {

const uint32_t kIconSizes[8] = {16, 20, 24, 32, 40, 48, 64, 256};

namespace {

constexpr size_t kIcoHeader = 6;
constexpr size_t kIcoEntry = 16;
constexpr size_t kBitmapHeader = 40;  // BITMAPINFOHEADER
// More images than any icon editor writes: a bound on a hostile count.
constexpr uint16_t kMostImages = 64;

std::string le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v & 0xFFFF)) + le16(static_cast<uint16_t>(v >> 16)); }

// Whether `data` is a bitmap image Windows draws as an icon: a
// BITMAPINFOHEADER of 1, 4, 8, 24 or 32 bits, uncompressed, twice as tall
// as wide (colour bits, then the mask), with all its bits present.
bool bitmapImage(const std::string& data) {
  if (data.size() < kBitmapHeader || peU32(data, 0) != kBitmapHeader) return false;
  const int32_t width = static_cast<int32_t>(peU32(data, 4));
  const int32_t height = static_cast<int32_t>(peU32(data, 8));
  const uint16_t bits = peU16(data, 14);
  if (width <= 0 || width > 256 || height != 2 * width || peU16(data, 12) != 1 || peU32(data, 16) != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  uint64_t colours = bits <= 8 ? (peU32(data, 32) != 0 ? peU32(data, 32) : 1u << bits) : 0;
  if (colours > 256) return false;
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} * bits + 31) / 32 * 4;
  const uint64_t maskStride = (uint64_t{static_cast<uint32_t>(width)} + 31) / 32 * 4;
  const uint64_t need = kBitmapHeader + colours * 4 + (stride + maskStride) * static_cast<uint32_t>(width);
  return data.size() >= need;
}

// A 32-bit bitmap image of `picture` (square, at most 255 wide): the
// colour bits bottom row first as BGRA, then the mask, whose bits are set
// where the picture is fully transparent (for the programs that read the
// mask, not the alpha).
std::string bitmapOf(const RgbaImage& picture) {
  const uint32_t side = picture.width;
  std::string out;
  out += le32(kBitmapHeader) + le32(side) + le32(side * 2) + le16(1) + le16(32);
  out += le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0);
  for (uint32_t row = side; row-- > 0;) {
    for (uint32_t x = 0; x < side; ++x) {
      const uint8_t* p = &picture.pixels[(static_cast<size_t>(row) * side + x) * 4];
      out += static_cast<char>(p[2]);
      out += static_cast<char>(p[1]);
      out += static_cast<char>(p[0]);
      out += static_cast<char>(p[3]);
    }
  }
  const uint32_t maskStride = (side + 31) / 32 * 4;
  for (uint32_t row = side; row-- > 0;) {
    std::string line(maskStride, '\0');
    for (uint32_t x = 0; x < side; ++x) {
      if (picture.pixels[(static_cast<size_t>(row) * side + x) * 4 + 3] == 0) line[x / 8] |= static_cast<char>(0x80 >> (x % 8));
    }
    out += line;
  }
  return out;
}

}  // namespace

bool readIcoFile(const std::string& bytes, std::vector<IconImage>& images, Message& why) {
  if (bytes.size() < kIcoHeader || peU16(bytes, 0) != 0 || peU16(bytes, 2) != 1) {
    why = {"icon.not_ico"};
    return false;
  }
  const uint16_t count = peU16(bytes, 4);
  if (count == 0) {
    why = {"icon.no_images"};
    return false;
  }
  if (count > kMostImages) {
    why = {"icon.too_many_images", {std::to_string(count), std::to_string(kMostImages)}};
    return false;
  }
  if (bytes.size() < kIcoHeader + kIcoEntry * count) {
    why = {"icon.cut_short"};
    return false;
  }
  images.clear();
  for (uint16_t i = 0; i < count; ++i) {
    const size_t entry = kIcoHeader + kIcoEntry * i;
    IconImage image;
    image.width = static_cast<uint8_t>(bytes[entry]);
    image.height = static_cast<uint8_t>(bytes[entry + 1]);
    image.colours = static_cast<uint8_t>(bytes[entry + 2]);
    image.planes = peU16(bytes, entry + 4);
    image.bitCount = peU16(bytes, entry + 6);
    const uint32_t size = peU32(bytes, entry + 8);
    const uint32_t offset = peU32(bytes, entry + 12);
    if (offset > bytes.size() || size > bytes.size() - offset || size == 0) {
      why = {"icon.cut_short"};
      return false;
    }
    image.data = bytes.substr(offset, size);
    if (looksLikePng(image.data)) {
      RgbaImage decoded;
      Message pngWhy;
      if (!readPng(image.data, decoded, pngWhy)) {
        why = {"icon.bad_png_image", {std::to_string(i + 1)}, {pngWhy}};
        return false;
      }
    } else if (!bitmapImage(image.data)) {
      why = {"icon.bad_image", {std::to_string(i + 1)}};
      return false;
    }
    images.push_back(std::move(image));
  }
  return true;
}

RgbaImage fitSquare(const RgbaImage& picture, uint32_t side) {
  RgbaImage out;
  out.width = out.height = side;
  out.pixels.assign(static_cast<size_t>(side) * side * 4, 0);
  // In whole numbers, so that every build draws the same bytes (doubles
  // round differently on the x87 of the 32-bit build). On a grid where a
  // picture pixel is 2 * side units wide and a square pixel 2 * longer: the
  // picture's longer side then spans the square, and its shorter side sits
  // centred, (longer - shorter) * side units from the square's edge.
  const int64_t longer = picture.width > picture.height ? picture.width : picture.height;
  const int64_t source = 2 * int64_t{side};  // a picture pixel on the grid
  const int64_t target = 2 * longer;          // a square pixel on the grid
  const int64_t left = (longer - picture.width) * int64_t{side};
  const int64_t top = (longer - picture.height) * int64_t{side};
  const auto overlap = [](int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
    const int64_t from = a0 > b0 ? a0 : b0;
    const int64_t to = a1 < b1 ? a1 : b1;
    return to > from ? to - from : 0;
  };
  for (uint32_t y = 0; y < side; ++y) {
    // The square's row y on the grid, and the picture rows under it.
    const int64_t y0 = y * target - top, y1 = y0 + target;
    const int64_t firstRow = y0 > 0 ? y0 / source : 0;
    for (uint32_t x = 0; x < side; ++x) {
      const int64_t x0 = x * target - left, x1 = x0 + target;
      const int64_t firstColumn = x0 > 0 ? x0 / source : 0;
      // Sums of alpha x covered area, and of each colour x alpha x area.
      int64_t alpha = 0, red = 0, green = 0, blue = 0;
      for (int64_t sy = firstRow; sy < picture.height && sy * source < y1; ++sy) {
        const int64_t hy = overlap(sy * source, (sy + 1) * source, y0, y1);
        if (hy == 0) continue;
        for (int64_t sx = firstColumn; sx < picture.width && sx * source < x1; ++sx) {
          const int64_t wx = overlap(sx * source, (sx + 1) * source, x0, x1);
          if (wx == 0) continue;
          const uint8_t* p = &picture.pixels[(static_cast<size_t>(sy) * picture.width + static_cast<size_t>(sx)) * 4];
          const int64_t weight = p[3] * wx * hy;
          red += p[0] * weight;
          green += p[1] * weight;
          blue += p[2] * weight;
          alpha += weight;
        }
      }
      // Outside the drawn picture the pixel stays transparent; at its edge
      // the part of the pixel it covers gives the alpha.
      if (alpha == 0) continue;
      uint8_t* o = &out.pixels[(static_cast<size_t>(y) * side + x) * 4];
      o[0] = static_cast<uint8_t>((red + alpha / 2) / alpha);
      o[1] = static_cast<uint8_t>((green + alpha / 2) / alpha);
      o[2] = static_cast<uint8_t>((blue + alpha / 2) / alpha);
      const int64_t area = target * target;
      o[3] = static_cast<uint8_t>((alpha + area / 2) / area);
    }
  }
  return out;
}

std::vector<IconImage> iconFromPicture(const RgbaImage& picture) {
  std::vector<IconImage> images;
  for (uint32_t side : kIconSizes) {
    const RgbaImage drawn = fitSquare(picture, side);
    IconImage image;
    image.width = image.height = static_cast<uint8_t>(side >= 256 ? 0 : side);
    image.data = side >= 256 ? writePng(drawn) : bitmapOf(drawn);
    images.push_back(std::move(image));
  }
  return images;
}

std::string groupDirectory(const std::vector<IconImage>& images, uint16_t firstId) {
  std::string out = le16(0) + le16(1) + le16(static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    out += static_cast<char>(image.width);
    out += static_cast<char>(image.height);
    out += static_cast<char>(image.colours);
    out += '\0';
    out += le16(image.planes) + le16(image.bitCount) + le32(static_cast<uint32_t>(image.data.size()));
    out += le16(static_cast<uint16_t>(firstId + i));
  }
  return out;
}

}  // namespace pak_tool
