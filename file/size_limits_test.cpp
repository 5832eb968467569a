// Counts, sizes and positions at the ends of the 32-bit range: 0x7FFFFFFF,
// 0x80000000 and 0xFFFFFFFF. These run in every build; in the 32-bit one a
// pointer or size_t sum with such a count wraps around the address space,
// so a bound checked that way lets a read run off its buffer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "file/file_test_support.h"
#include "file/oc_file.h"
#include "file/pak_lookup.h"
#include "file/pak_test_damage.h"
#include "file/pak_writer.h"
#include "tests/support/temp_dir.h"
#include "text/oc_string.h"

namespace {

using file_test::textOf;
using pak_test::ArchiveDamage;
using pak_test::EntryField;
using testing_support::ScopedTempDir;
using testing_support::writeFile;

const uint32_t kHugeCounts[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF8u};

unsigned char* bytesOf(std::string& s) { return reinterpret_cast<unsigned char*>(&s[0]); }

// Reads from a buffer in memory deliver what is left of it, whatever the
// count and from wherever the position is.
TEST(FileSizeLimits, HugeReadsFromMemoryDeliverOnlyWhatIsLeft) {
  std::string data = "0123456789abcdef";
  for (uint32_t count : kHugeCounts) {
    for (int32_t at : {0, 1, 15, 16}) {
      SCOPED_TRACE("count " + std::to_string(count) + " at " + std::to_string(at));
      OCFile file;
      file.attachBuffer(bytesOf(data), 0, static_cast<uint32_t>(data.size()));
      file.seek(at);
      EXPECT_EQ(file.remaining(), data.size() - at);
      // Room for more than is there, guarded, so that an overrun shows.
      std::vector<char> out(data.size() + 16, '#');
      EXPECT_EQ(file.read(out.data(), count), data.size() - at);
      EXPECT_EQ(std::string(out.data(), data.size() - at), data.substr(at));
      EXPECT_EQ(out[data.size() - at], '#');
      EXPECT_EQ(file.position, static_cast<int64_t>(data.size()));
      EXPECT_EQ(file.remaining(), 0u);
      EXPECT_EQ(file.read(out.data(), count), 0u);
    }
  }
}

// A counted read whose count only claims to be huge: the bytes that are
// there, room for them alone, and 0 for the incomplete read; from memory
// and from a loose file alike.
TEST(FileSizeLimits, HugeCountedReadsTakeOnlyWhatIsThere) {
  for (uint32_t count : kHugeCounts) {
    for (int fromDisk = 0; fromDisk < 2; ++fromDisk) {
      SCOPED_TRACE("count " + std::to_string(count) + (fromDisk ? " (disk)" : " (memory)"));
      ScopedTempDir dir;
      std::string data = "just these bytes";
      OCFile file;
      if (fromDisk) {
        writeFile("d.bin", data);
        ASSERT_EQ(file.open("d.bin", 0), 1);
      } else {
        file.attachBuffer(bytesOf(data), 0, static_cast<uint32_t>(data.size()));
      }
      OCString out;
      EXPECT_EQ(readCountedBytes(file, count, out), 0);
      EXPECT_EQ(textOf(out), data);
      EXPECT_LE(out.capacity(), 64 * 1024 + 64);
      EXPECT_EQ(file.position, static_cast<int64_t>(data.size()));
    }
  }
}

// A stored entry whose size claims 2 GiB or 4 GiB: what can be read of it is
// what its archive still holds after the data position. (Its reads go to
// the runtime's fread, whose destination must hold the whole count: a
// 32-bit process is refused a count its memory cannot hold and gets
// nothing, so readers size their reads by remaining() or read in steps, as
// readCountedBytes does.)
TEST(FileSizeLimits, StoredEntrySizesPastTwoGiBReadOnlyTheArchive) {
  for (uint32_t size : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    for (uint32_t version : {0u, 1u, 2u}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", version " + std::to_string(version));
      ScopedTempDir dir;
      pak_writer::Settings settings;
      settings.version = version;
      ArchiveDamage archive(pak_writer::build({{"x.bin", "tail", pak_writer::Compression::Never}}, settings));
      archive.setEntryField(0, EntryField::Size, size);
      writeFile("a.pak", archive.bytes());

      OCFile file;
      ASSERT_EQ(findInArchives(file, ".", "x.bin"), 1);
      file.position = 0;
      EXPECT_EQ(file.remaining(), 4u);
      OCString out;
      EXPECT_EQ(readCountedBytes(file, size, out), 0);
      EXPECT_EQ(textOf(out), "tail");
      EXPECT_LE(out.capacity(), 64 * 1024 + 64);
    }
  }
}

}  // namespace
