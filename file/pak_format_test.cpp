#include "file/pak_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "file/file_test_support.h"
#include "file/oc_file.h"
#include "file/pak_lookup.h"
#include "file/pak_test_damage.h"
#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"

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

// Every row of the table, as the writer lays it out, reads back through the
// lookup's header reader, the decoder and the lookup itself: no reader or
// writer takes a version's layout from anywhere but the table.
TEST(PakFormat, EveryVersionReadsBackAsWritten) {
  const std::string big = pak_test::noise(5000, 3) + std::string(5000, 'z');
  for (const pak::VersionLayout& layout : pak::kVersions) {
    SCOPED_TRACE("version " + std::to_string(layout.version));
    const auto packing = layout.compressedEntries ? pak_writer::Compression::Always : pak_writer::Compression::Never;
    const std::vector<pak_writer::Entry> entries = {
        {"plain.txt", "plain contents", pak_writer::Compression::Never},
        {"dir\\packed.bin", big, packing},
    };
    pak_writer::Settings settings;
    settings.version = layout.version;
    settings.extraValue = 0x01020304;
    settings.extraBlock.fill(0x5A);
    std::vector<pak_writer::StoredEntry> stored;
    std::string bytes = pak_writer::build(entries, settings, &stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].compressed, layout.compressedEntries);

    // The decoder and the lookup's field-by-field reader agree, field for
    // field, and take the header's whole length.
    pak::HeaderFields decoded;
    const uint32_t length = pak::decodeHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), decoded);
    EXPECT_EQ(length, pak::headerSize(layout.version));
    EXPECT_EQ(pak::encodeHeader(decoded), bytes.substr(0, length));
    EXPECT_EQ(decoded.version, layout.version);
    EXPECT_EQ(decoded.entryCount, 2u);
    EXPECT_EQ(decoded.extraValue, layout.header.has(pak::HeaderField::ExtraValue) ? 0x01020304u : 0u);
    EXPECT_EQ(decoded.extraBlock[0], layout.header.has(pak::HeaderField::ExtraBlock) ? 0x5A : 0);
    OCFile file;
    file.attachBuffer(reinterpret_cast<unsigned char*>(&bytes[0]), 0, static_cast<uint32_t>(bytes.size()));
    OCPakHeader header;
    header.readFrom(file);
    EXPECT_EQ(file.position, static_cast<int64_t>(length));
    EXPECT_EQ(header.entryCount, decoded.entryCount);
    EXPECT_EQ(header.indexSize, decoded.indexSize);
    EXPECT_EQ(header.packedIndexSize, decoded.packedIndexSize);
    EXPECT_EQ(header.extraValue, decoded.extraValue);
    EXPECT_EQ(std::memcmp(header.extraBlock, decoded.extraBlock, pak::kExtraBlockSize), 0);

    // Each entry is found where the table places it, with its contents.
    testing_support::ScopedTempDir dir;
    testing_support::writeFile("v.pak", bytes);
    for (size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(entries[i].name);
      OCFile found;
      ASSERT_EQ(findInArchives(found, ".", entries[i].name.c_str()), 1);
      EXPECT_EQ(found.compressed, stored[i].compressed ? 1 : 0);
      if (!stored[i].compressed) {
        EXPECT_EQ(found.dataOffset, pak::entryDataPosition(layout.version, decoded.packedIndexSize, stored[i].offset));
      }
      // A stored entry reads on into the archive's next bytes, as the
      // launcher's file does.
      found.position = 0;
      EXPECT_TRUE(file_test::readRest(found).substr(0, entries[i].data.size()) == entries[i].data);
    }
  }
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
