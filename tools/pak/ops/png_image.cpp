/*
 * Turns PNG bytes into 8-bit RGBA pixels, and such pixels back into PNG bytes. Reading has two
 * stages: a walk over the chunks checks their CRCs and gathers header, palette, transparency and
 * compressed data; then the joined data is inflated, unfiltered and placed pass by pass. The
 * header must come first, since it settles how the later chunks, rows and samples are read. A
 * plain image takes the same path as an interlaced one, as a single pass. Faults in the input come
 * back as a message, lack of memory as std::bad_alloc.
 */
#include "tools/pak/ops/png_image.h"

#include <zlib.h>

#include <cstring>

namespace pak_tool {

namespace {

// PNG's numbers are big-endian.
uint32_t be32(const std::string& b, size_t at) {
  // The inner cast matters where char is signed: a byte such as 0x89 would otherwise widen to a
  // negative number and set all the higher bits. Callers check that four bytes are there.
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}
void putBe32(std::string& b, uint32_t v) {
  // `shift` has to be signed, or the test for >= 0 would never end the loop. 13 is appended as 00
  // 00 00 0D.
  for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
}

// The array also holds a closing NUL, so its users pass the length 8 themselves.
const char kSignature[] = "\x89PNG\r\n\x1A\n";

// These are the numbers stored in the file; 1 and 5 are no colour types, and depthAllowed refuses
// them.
enum ColourType : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t depth = 0;
  uint8_t colour = 0;
  bool interlaced = false;

  // A palette image has one channel, the index. The default stands for RGBA alone, because
  // depthAllowed has refused unknown types before this is called.
  unsigned channels() const {
    switch (colour) {
      case kGrey: return 1;
      case kRgb: return 3;
      case kPalette: return 1;
      case kGreyAlpha: return 2;
      default: return 4;
    }
  }
  // Ranges from 1 (grey at depth 1) to 64 (RGBA at depth 16), so a pixel can be smaller than a
  // byte.
  unsigned bitsPerPixel() const { return channels() * depth; }
  // The bytes of one row of `w` pixels, without the filter byte.
  uint64_t rowBytes(uint32_t w) const { return (uint64_t{w} * bitsPerPixel() + 7) / 8; }
};

// The later steps rely on this check: sample and to8 handle just the depths 1, 2, 4, 8 and 16, and
// channels() takes any unknown colour type for RGBA.
bool depthAllowed(uint8_t colour, uint8_t depth) {
  switch (colour) {
    case kGrey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kRgb:
    case kGreyAlpha:
    case kRgba: return depth == 8 || depth == 16;
    default: return false;
  }
}

// The seven passes of Adam7: where each starts and how far it steps.
struct Pass {
  uint32_t x0, y0, dx, dy;
};
// Together the passes cover each pixel of an 8 by 8 block once: 1 + 1 + 2 + 4 + 8 + 16 + 32 = 64.
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole = {0, 0, 1, 1};

// Counts the pixels of a pass along one side, rounding up: width 9, start 4 and step 8 give (5 +
// 7) / 8 = 1. The comparison keeps the unsigned subtraction from wrapping when the image ends
// before the pass starts.
uint32_t passSize(uint32_t full, uint32_t start, uint32_t step) { return full > start ? (full - start + step - 1) / step : 0; }

// Picks whichever of left, up and upper left is nearest to a + b - c. For 10, 20 and 12 that sum
// is 18, the distances are 8, 2 and 6, and 20 is taken. Ties go to a, then b; the format fixes
// this order, so the comparisons must not be rearranged. The sum can leave the range of a byte,
// hence int.
uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// Undoes the filters of `rows` rows of `rowBytes` bytes each (a filter byte
// before each) in place; false on an unknown filter type.
bool unfilter(uint8_t* data, uint32_t rows, size_t rowBytes, size_t pixelBytes) {
  // The first row has nothing above it and counts those bytes as 0. As each pass is a separate
  // call, this holds for the first row of every pass.
  uint8_t* previous = nullptr;
  for (uint32_t y = 0; y < rows; ++y) {
    uint8_t* row = data + y * (rowBytes + 1);
    const uint8_t filter = row[0];
    uint8_t* line = row + 1;
    // Must run left to right: `left` and `upLeft` need bytes whose filter is already undone.
    for (size_t i = 0; i < rowBytes; ++i) {
      const int left = i >= pixelBytes ? line[i - pixelBytes] : 0;
      const int up = previous != nullptr ? previous[i] : 0;
      const int upLeft = previous != nullptr && i >= pixelBytes ? previous[i - pixelBytes] : 0;
      switch (filter) {
        case 0: break;
        case 1: line[i] = static_cast<uint8_t>(line[i] + left); break;
        case 2: line[i] = static_cast<uint8_t>(line[i] + up); break;
        // The sum is taken in int, so 200 and 100 average to 150. The addition to the byte itself
        // wraps modulo 256, as PNG's filters require.
        case 3: line[i] = static_cast<uint8_t>(line[i] + ((left + up) >> 1)); break;
        case 4: line[i] = static_cast<uint8_t>(line[i] + paeth(left, up, upLeft)); break;
        default: return false;
      }
    }
    previous = line;
  }
  return true;
}

// Only the first `count` entries are filled, so an index has to be checked against `count` before
// use.
struct Palette {
  uint8_t rgba[256][4];
  unsigned count = 0;
};

// The single transparent colour of a grey or RGB image. Palette images keep their alpha in the
// palette instead.
struct Transparency {
  bool keyed = false;
  uint16_t key[3] = {0, 0, 0};  // grey, or red, green, blue, at the image's depth
};

// Sample `index` of a row (0-based across the row's samples) at `depth`.
uint16_t sample(const uint8_t* line, uint64_t index, uint8_t depth) {
  if (depth == 16) return static_cast<uint16_t>(line[index * 2] << 8 | line[index * 2 + 1]);
  if (depth == 8) return line[index];
  // Small samples are packed from the high bits down. Sample 5 at depth 2 starts at bit 10, so it
  // is in byte 1, shifted right by 8 - 2 - 2 = 4.
  const uint64_t bit = index * depth;
  const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
  return static_cast<uint16_t>((line[bit / 8] >> shift) & ((1u << depth) - 1));
}

// Scales the full range of the depth to 0..255: at depth 2 the value 2 gives 2 * 255 / 3 = 170.
// For 16 bits the high byte is kept.
uint8_t to8(uint16_t value, uint8_t depth) {
  if (depth == 16) return static_cast<uint8_t>(value >> 8);
  return static_cast<uint8_t>(value * 255u / ((1u << depth) - 1));
}

// Turns the unfiltered rows of one pass into pixels of `image`; false on a
// palette index the palette lacks.
bool place(const Header& h, const Palette& palette, const Transparency& trns, const uint8_t* data, const Pass& pass,
           uint32_t w, uint32_t rows, size_t rowBytes, RgbaImage& image) {
  const unsigned channels = h.channels();
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* line = data + y * (rowBytes + 1) + 1;
    for (uint32_t x = 0; x < w; ++x) {
      uint16_t s[4] = {0, 0, 0, 0};
      for (unsigned c = 0; c < channels; ++c) s[c] = sample(line, uint64_t{x} * channels + c, h.depth);
      // Maps a pixel of the pass to its place in the full image: in the second Adam7 pass, x = 1
      // lands in column 4 + 8 = 12. `pixels` must already have its full size.
      uint8_t* out = &image.pixels[(static_cast<size_t>(pass.y0 + y * pass.dy) * image.width + pass.x0 + x * pass.dx) * 4];
      switch (h.colour) {
        case kGrey:
          out[0] = out[1] = out[2] = to8(s[0], h.depth);
          // The key is compared with the raw sample, before to8. At 16 bits 0x1234 and 0x1235 both
          // become 0x12, but only the one equal to the key is transparent.
          out[3] = trns.keyed && s[0] == trns.key[0] ? 0 : 255;
          break;
        case kRgb:
          for (int c = 0; c < 3; ++c) out[c] = to8(s[c], h.depth);
          out[3] = trns.keyed && s[0] == trns.key[0] && s[1] == trns.key[1] && s[2] == trns.key[2] ? 0 : 255;
          break;
        case kPalette:
          if (s[0] >= palette.count) return false;
          std::memcpy(out, palette.rgba[s[0]], 4);
          break;
        case kGreyAlpha:
          out[0] = out[1] = out[2] = to8(s[0], h.depth);
          out[3] = to8(s[1], h.depth);
          break;
        default:
          for (int c = 0; c < 4; ++c) out[c] = to8(s[c], h.depth);
          break;
      }
    }
  }
  return true;
}

}  // namespace

// Input shorter than 8 bytes compares unequal and gives false.
bool looksLikePng(const std::string& bytes) { return bytes.compare(0, 8, std::string(kSignature, 8)) == 0; }

// `image` stays untouched until the data has been inflated whole; a bad filter or palette index
// found after that leaves it partly filled.
bool readPng(const std::string& bytes, RgbaImage& image, Message& why) {
  if (!looksLikePng(bytes)) {
    why = {"png.not_png"};
    return false;
  }
  Header h;
  Palette palette;
  Transparency trns;
  std::string compressed;
  bool sawHeader = false;
  bool sawEnd = false;
  // `at` never passes the end, so the subtractions below cannot wrap. A file without IEND runs out
  // of bytes and is reported as cut short; bytes after IEND are not looked at.
  for (size_t at = 8; !sawEnd;) {
    // Even an empty chunk has 12 bytes: length, type and CRC.
    if (bytes.size() - at < 12) {
      why = {"png.cut_short"};
      return false;
    }
    const uint32_t length = be32(bytes, at);
    // Comparing with what is left avoids adding a length from the file to `at`, which could
    // overflow where size_t has 32 bits.
    if (length > bytes.size() - at - 12) {
      why = {"png.cut_short"};
      return false;
    }
    const std::string type = bytes.substr(at + 4, 4);
    const size_t data = at + 8;
    // The CRC covers the type and the data, but not the length field.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), length + 4);
    if (crc != be32(bytes, data + length)) {
      why = {"png.bad_crc", {type}};
      return false;
    }
    at = data + length + 4;
    if (!sawHeader && type != "IHDR") {
      why = {"png.no_header"};
      return false;
    }
    if (type == "IHDR") {
      if (sawHeader || length != 13) {
        why = {"png.bad_header"};
        return false;
      }
      sawHeader = true;
      h.width = be32(bytes, data);
      h.height = be32(bytes, data + 4);
      h.depth = static_cast<uint8_t>(bytes[data + 8]);
      h.colour = static_cast<uint8_t>(bytes[data + 9]);
      const uint8_t interlace = static_cast<uint8_t>(bytes[data + 12]);
      // Bytes 10 and 11 are the compression and filter methods, for which PNG defines only 0.
      if (!depthAllowed(h.colour, h.depth) || bytes[data + 10] != 0 || bytes[data + 11] != 0 || interlace > 1) {
        why = {"png.bad_header"};
        return false;
      }
      h.interlaced = interlace == 1;
      if (h.width == 0 || h.height == 0) {
        why = {"png.bad_header"};
        return false;
      }
      // This limit also bounds the memory: RGBA at 16 bits needs at most about 128 MiB of raw
      // rows, which fits zlib's 32-bit counters.
      if (h.width > kPngLargestSide || h.height > kPngLargestSide) {
        why = {"png.too_large", {std::to_string(h.width), std::to_string(h.height), std::to_string(kPngLargestSide)}};
        return false;
      }
    } else if (type == "PLTE") {
      // At most 256 entries of 3 bytes; a nonzero count means a second palette.
      if (length % 3 != 0 || length == 0 || length > 768 || palette.count != 0) {
        why = {"png.bad_palette"};
        return false;
      }
      palette.count = length / 3;
      for (unsigned i = 0; i < palette.count; ++i) {
        for (int c = 0; c < 3; ++c) palette.rgba[i][c] = static_cast<uint8_t>(bytes[data + i * 3 + c]);
        // Opaque unless a later tRNS says otherwise; that chunk may be shorter than the palette.
        palette.rgba[i][3] = 255;
      }
    } else if (type == "tRNS") {
      if (h.colour == kPalette) {
        // A tRNS ahead of its PLTE meets a count of 0, so it is refused unless empty.
        if (length > palette.count) {
          why = {"png.bad_palette"};
          return false;
        }
        for (uint32_t i = 0; i < length; ++i) palette.rgba[i][3] = static_cast<uint8_t>(bytes[data + i]);
      } else if ((h.colour == kGrey && length == 2) || (h.colour == kRgb && length == 6)) {
        trns.keyed = true;
        for (uint32_t i = 0; i < length / 2; ++i) {
          trns.key[i] = static_cast<uint16_t>(static_cast<unsigned char>(bytes[data + i * 2]) << 8 |
                                              static_cast<unsigned char>(bytes[data + i * 2 + 1]));
        }
      }  // a tRNS of another length or colour type is ignored, as readers do
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks at any byte, so the parts are joined
      // before inflating.
      compressed.append(bytes, data, length);
    } else if (type == "IEND") {
      sawEnd = true;
    } else if ((static_cast<unsigned char>(type[0]) & 0x20) == 0) {
      // A critical chunk this reader does not know: the picture cannot be
      // shown without it.
      why = {"png.unknown_chunk", {type}};
      return false;
    }
  }
  // Checked after the walk, when no further PLTE can come.
  if (h.colour == kPalette && palette.count == 0) {
    why = {"png.bad_palette"};
    return false;
  }

  // The unfiltered size of every pass, then the data inflated into it.
  const Pass* passes = h.interlaced ? kAdam7 : &kWhole;
  const int passCount = h.interlaced ? 7 : 1;
  uint64_t expected = 0;
  for (int p = 0; p < passCount; ++p) {
    const uint32_t w = passSize(h.width, passes[p].x0, passes[p].dx);
    const uint32_t rows = passSize(h.height, passes[p].y0, passes[p].dy);
    // An empty pass has no filter bytes either. A plain 9 by 7 image of 8-bit RGBA needs 7 * (36 +
    // 1) = 259 bytes.
    if (w != 0 && rows != 0) expected += uint64_t{rows} * (h.rowBytes(w) + 1);
  }
  // Sized from the header alone, so compressed data that would expand further cannot make it grow.
  std::vector<uint8_t> raw(static_cast<size_t>(expected));
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
  stream.next_in = reinterpret_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = raw.data();
  stream.avail_out = static_cast<uInt>(raw.size());
  int status = inflate(&stream, Z_FINISH);
  // Both conditions are needed: too much data never reaches the stream's end in this buffer, and
  // too little leaves room in it.
  const bool whole = status == Z_STREAM_END && stream.avail_out == 0;
  // Frees zlib's state before any of the exits below.
  inflateEnd(&stream);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (!whole) {
    why = {"png.bad_data"};
    return false;
  }

  image.width = h.width;
  image.height = h.height;
  image.pixels.assign(static_cast<size_t>(h.width) * h.height * 4, 0);
  // Rounded up, so images with less than 8 bits per pixel filter against the previous byte. RGB at
  // 16 bits gives 6.
  const size_t pixelBytes = (h.bitsPerPixel() + 7) / 8;
  uint8_t* cursor = raw.data();
  for (int p = 0; p < passCount; ++p) {
    const uint32_t w = passSize(h.width, passes[p].x0, passes[p].dx);
    const uint32_t rows = passSize(h.height, passes[p].y0, passes[p].dy);
    // Has to skip the same passes as the size count above, or `cursor` would go out of step with
    // the data.
    if (w == 0 || rows == 0) continue;
    const size_t rowBytes = static_cast<size_t>(h.rowBytes(w));
    if (!unfilter(cursor, rows, rowBytes, pixelBytes)) {
      why = {"png.bad_data"};
      return false;
    }
    if (!place(h, palette, trns, cursor, passes[p], w, rows, rowBytes, image)) {
      why = {"png.bad_palette"};
      return false;
    }
    cursor += rows * (rowBytes + 1);
  }
  return true;
}

// `pixels` must hold width * height * 4 bytes, since the rows are copied from it without a check.
std::string writePng(const RgbaImage& image) {
  // Type and data are joined first because the CRC runs over both.
  const auto chunk = [](std::string& out, const char* type, const std::string& data) {
    putBe32(out, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    putBe32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string header;
  putBe32(header, image.width);
  putBe32(header, image.height);
  // Depth 8, colour type 6, then compression, filter and interlace 0. The explicit length keeps
  // the NUL bytes and brings the header to 13.
  header += std::string("\x08\x06\x00\x00\x00", 5);
  // Filter 0 on every row: icons are small, and zlib does the rest.
  std::string rows;
  const size_t stride = static_cast<size_t>(image.width) * 4;
  for (uint32_t y = 0; y < image.height; ++y) {
    rows += '\0';
    rows.append(reinterpret_cast<const char*>(image.pixels.data() + y * stride), stride);
  }
  // compressBound gives room for the worst case, so compress2 cannot fail for lack of space. It
  // then sets `size` to the bytes really used, and the string is cut to that.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string deflated(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&deflated[0]), &size, reinterpret_cast<const Bytef*>(rows.data()),
                static_cast<uLong>(rows.size()), 9) != Z_OK) {
    throw std::bad_alloc();
  }
  deflated.resize(size);
  std::string out(kSignature, 8);
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", deflated);
  chunk(out, "IEND", "");
  return out;
}

}  // namespace pak_tool
