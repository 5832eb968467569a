// The PNG reader on the kinds of PNG a picture editor writes (made by
// ImageMagick, with ImageMagick's own decoding beside each as .rgba), the
// writer read back, and damaged files.
#include "tools/pak/ops/png_image.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

using pak_tool::Message;
using pak_tool::RgbaImage;
using pak_tool::readPng;
using pak_tool::writePng;

uint32_t be32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at]) << 24 | static_cast<unsigned char>(b[at + 1]) << 16 |
                               static_cast<unsigned char>(b[at + 2]) << 8 | static_cast<unsigned char>(b[at + 3]));
}

// Where the chunk of `type` begins (its length field).
size_t chunkAt(const std::string& b, const char* type) {
  for (size_t at = 8; at + 12 <= b.size(); at += 12 + be32(b, at)) {
    if (b.compare(at + 4, 4, type) == 0) return at;
  }
  return std::string::npos;
}

// The chunk at `chunk` with its CRC made right again after a change to it.
std::string rechecked(std::string b, size_t chunk) {
  const uint32_t length = be32(b, chunk);
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = chunk + 4; i < chunk + 8 + length; ++i) {
    crc ^= static_cast<unsigned char>(b[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int k = 0; k < 4; ++k) b[chunk + 8 + length + k] = static_cast<char>(crc >> (24 - 8 * k));
  return b;
}

// `b` with a chunk of `type` and `data` after the header.
std::string withChunk(const std::string& b, const std::string& type, const std::string& data) {
  std::string chunk(4, '\0');
  for (int k = 0; k < 4; ++k) chunk[k] = static_cast<char>(data.size() >> (24 - 8 * k));
  chunk += type + data + std::string(4, '\0');
  return rechecked(b.substr(0, 33) + chunk + b.substr(33), 33);
}

// A PNG of one pixel of `colourType` (8 bits), its one row filtered with
// `filter`, followed by `extra` bytes more than the rows need.
std::string oneByOne(char filter, size_t extra, char colourType = 6) {
  const size_t channels = colourType == 6 ? 4 : 1;
  const std::string rows = std::string(1, filter) + std::string(channels + extra, '\x40');
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string deflated(size, '\0');
  compress(reinterpret_cast<Bytef*>(&deflated[0]), &size, reinterpret_cast<const Bytef*>(rows.data()),
           static_cast<uLong>(rows.size()));
  deflated.resize(size);
  const auto chunk = [](const std::string& type, const std::string& data) {
    std::string c(4, '\0');
    for (int k = 0; k < 4; ++k) c[k] = static_cast<char>(data.size() >> (24 - 8 * k));
    return rechecked(c + type + data + std::string(4, '\0'), 0);
  };
  return std::string("\x89PNG\r\n\x1A\n", 8) +
         chunk("IHDR", std::string("\0\0\0\x01\0\0\0\x01\x08", 9) + colourType + std::string(3, '\0')) +
         chunk("IDAT", deflated) + chunk("IEND", "");
}

std::string testFile(const std::string& name) {
  std::ifstream in(std::string(OC_PNG_TESTDATA) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(PngImage, ReadsEveryColourTypeAndDepthAsImageMagickDoes) {
  for (const char* name : {"rgba8", "rgba16", "rgba8_interlaced", "rgb8", "rgb16_interlaced", "palette",
                           "palette_trns", "grey1", "grey2", "grey16", "greyalpha8", "rgba8_filters", "rgb16_filters"}) {
    SCOPED_TRACE(name);
    const std::string png = testFile(std::string(name) + ".png");
    const std::string expected = testFile(std::string(name) + ".rgba");
    ASSERT_FALSE(png.empty());
    RgbaImage image;
    Message why;
    ASSERT_TRUE(readPng(png, image, why)) << why.key;
    EXPECT_EQ(image.width, 9u);
    EXPECT_EQ(image.height, 7u);
    ASSERT_EQ(image.pixels.size(), expected.size());
    // ImageMagick keeps the colour of a fully transparent pixel; so do we.
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), expected.begin(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
  }
}

TEST(PngImage, WhatItWritesReadsBack) {
  std::mt19937 random(7);
  for (uint32_t side : {1u, 2u, 17u, 256u}) {
    RgbaImage image;
    image.width = side;
    image.height = side + 3;
    for (size_t i = 0; i < size_t{image.width} * image.height * 4; ++i) {
      image.pixels.push_back(static_cast<uint8_t>(random()));
    }
    RgbaImage back;
    Message why;
    ASSERT_TRUE(readPng(writePng(image), back, why)) << why.key;
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_TRUE(back.pixels == image.pixels);
  }
}

TEST(PngImage, RefusesDamagedFilesWithTheReason) {
  const std::string good = testFile("rgba8.png");
  const auto changed = [&](size_t at, char byte) {
    std::string b = good;
    b[at] = byte;
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"no signature", "GIF89a", "png.not_png"},
      {"only the signature", good.substr(0, 8), "png.cut_short"},
      {"cut in the image data", good.substr(0, good.size() - 20), "png.cut_short"},
      {"a changed byte in the header", changed(17, 'x'), "png.bad_crc"},
      {"an unknown colour type", rechecked(changed(25, 5), 8), "png.bad_header"},
      {"a depth the colour type lacks", rechecked(changed(24, 4), 8), "png.bad_header"},
      {"no width", rechecked(changed(19, 0), 8), "png.bad_header"},
      {"wider than the reader reads", rechecked(changed(17, 0x10), 8), "png.too_large"},
      {"an unknown interlace method", rechecked(changed(28, 2), 8), "png.bad_header"},
      {"a first chunk that is not the header", rechecked(changed(12, 'X'), 8), "png.no_header"},
      {"an unknown critical chunk", withChunk(good, "XYZW", "?"), "png.unknown_chunk"},
      {"an unknown ancillary chunk is passed over", withChunk(good, "xyZW", "?"), ""},
      {"a second header", withChunk(good, "IHDR", good.substr(16, 13)), "png.bad_header"},
      {"a palette of 2.5 entries", withChunk(good, "PLTE", "12345678"), "png.bad_palette"},
      {"damaged deflate data", rechecked(changed(chunkAt(good, "IDAT") + 8 + 2, 0), chunkAt(good, "IDAT")), "png.bad_data"},
      {"a filter type past 4", oneByOne(5, 0), "png.bad_data"},
      {"image data longer than the rows", oneByOne(0, 1), "png.bad_data"},
      {"a palette image without a palette", oneByOne(0, 0, 3), "png.bad_palette"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RgbaImage image;
    Message why;
    EXPECT_EQ(readPng(c.bytes, image, why), std::string(c.key).empty());
    EXPECT_EQ(why.key, c.key);
  }
}

// Every cut and many random changes: a clear answer each time, never a
// read outside the bytes (the sanitizer builds would stop there).
TEST(PngImage, CutsAndRandomChangesNeverReadOutside) {
  for (const char* name : {"rgba8_interlaced", "palette_trns", "grey2"}) {
    const std::string good = testFile(std::string(name) + ".png");
    for (size_t size = 0; size < good.size(); ++size) {
      RgbaImage image;
      Message why;
      EXPECT_FALSE(readPng(good.substr(0, size), image, why)) << size;
    }
    // Changes to the image data with its CRC made right, so that they
    // reach the inflating and the filters.
    const size_t idat = chunkAt(good, "IDAT");
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
      std::string damaged = good;
      damaged[idat + 8 + random() % be32(good, idat)] = static_cast<char>(random());
      damaged = rechecked(damaged, idat);
      RgbaImage image;
      Message why;
      if (readPng(damaged, image, why)) {
        EXPECT_EQ(image.pixels.size(), size_t{image.width} * image.height * 4);
      } else {
        EXPECT_FALSE(why.key.empty());
      }
    }
  }
}

}  // namespace
