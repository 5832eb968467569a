/*
 * Checks the layout arithmetic and the encoders against literal numbers and bytes rather than the
 * format's own constants, so a changed constant fails here instead of changing both sides.
 */
#include "file/pak_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PakFormat, SizesAndPositions) {
  EXPECT_EQ(pak::headerSize(0), 8u);
  EXPECT_EQ(pak::headerSize(1), 16u);
  EXPECT_EQ(pak::headerSize(2), 276u);
  EXPECT_EQ(pak::headerSize(3), 4u);

  EXPECT_EQ(pak::entrySize(0, 5), 21u);
  EXPECT_EQ(pak::entrySize(1, 5), 29u);
  EXPECT_EQ(pak::entrySize(2, 0), 24u);

  // Version 0 offsets are absolute; versions 1 and 2 count from the data
  // area after the stored index.
  EXPECT_EQ(pak::entryDataPosition(0, 999, 40), 40u);
  EXPECT_EQ(pak::entryDataPosition(1, 100, 0), 116u);
  // 276 header bytes + 100 index bytes = 376.
  EXPECT_EQ(pak::entryDataPosition(2, 100, 0), 376u);
  EXPECT_EQ(pak::entryDataPosition(2, 100, 10), 386u);
  // Formed in 32 bits.
  EXPECT_EQ(pak::entryDataPosition(1, 0xFFFFFFF0u, 0x20), 0x20u);
}

// The stored bytes, written out by hand.
TEST(PakFormat, EncodesHeadersAndEntries) {
  pak::HeaderFields v0;
  v0.entryCount = 2;
  // The explicit length is needed because the literal holds NULs, at which the string would
  // otherwise end.
  EXPECT_EQ(pak::encodeHeader(v0), std::string("\0\0\0\0\2\0\0\0", 8));

  pak::HeaderFields v1;
  v1.version = 1;
  v1.entryCount = 1;
  v1.indexSize = 0x0102;
  // Four different bytes make a wrong byte order visible.
  v1.packedIndexSize = 0x03040506;
  EXPECT_EQ(pak::encodeHeader(v1),
            std::string("\1\0\0\0\1\0\0\0\x02\x01\0\0\x06\x05\x04\x03", 16));

  pak::HeaderFields v2 = v1;
  v2.version = 2;
  v2.extraValue = 7;
  // The last byte of the block lands at 20 + 255 = 275, the last of the header, so a short or
  // shifted block is caught.
  v2.extraBlock[255] = 0xEE;
  const std::string header2 = pak::encodeHeader(v2);
  ASSERT_EQ(header2.size(), 276u);
  EXPECT_EQ(header2.substr(16, 4), std::string("\7\0\0\0", 4));
  EXPECT_EQ(static_cast<unsigned char>(header2[275]), 0xEE);

  pak::HeaderFields v9;
  v9.version = 9;
  // Set to show that an unknown version writes nothing after the version field.
  v9.entryCount = 3;
  EXPECT_EQ(pak::encodeHeader(v9), std::string("\x09\0\0\0", 4));

  pak::EntryFields entry;
  entry.name = "a\\b";
  entry.offset = 0x10;
  entry.unused = 0xFFFFFFFF;
  entry.size = 0x20;
  entry.compressed = 1;
  entry.packedSize = 0x30;
  // Version 0 leaves out compressed and packedSize although both are set: 16 + 3 = 19 bytes,
  // against 24 + 3 = 27 below.
  EXPECT_EQ(pak::encodeEntry(0, entry),
            std::string("\3\0\0\0a\\b\x10\0\0\0\xFF\xFF\xFF\xFF\x20\0\0\0", 19));
  EXPECT_EQ(pak::encodeEntry(2, entry),
            std::string("\3\0\0\0a\\b\x10\0\0\0\xFF\xFF\xFF\xFF\x20\0\0\0\1\0\0\0\x30\0\0\0", 27));
}

TEST(PakFormat, LittleEndianValues) {
  unsigned char bytes[4];
  // The top bit is set, so the highest byte must survive its shift unsigned.
  pak::putU32(bytes, 0xC0000017u);
  EXPECT_EQ(bytes[0], 0x17);
  EXPECT_EQ(bytes[3], 0xC0);
  EXPECT_EQ(pak::getU32(bytes), 0xC0000017u);
}

}  // namespace
