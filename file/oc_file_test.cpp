#include "file/oc_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "file/file_test_support.h"
#include "file/pak_test_damage.h"
#include "file/pak_writer.h"
#include "platform/platform.h"
#include "tests/support/scripted_message_box.h"
#include "tests/support/temp_dir.h"

namespace {

using file_test::readRest;
using file_test::textOf;
using testing_support::readFile;
using testing_support::ScopedTempDir;
using testing_support::ScriptedMessageBox;
using testing_support::writeFile;

unsigned char* bytesOf(std::string& s) { return reinterpret_cast<unsigned char*>(&s[0]); }

std::string counted(uint32_t count, const std::string& bytes) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(count >> (8 * i));
  return out + bytes;
}

TEST(OCFileObject, ClosedObjectReadsNothing) {
  OCFile file;
  EXPECT_EQ(file.handle, nullptr);
  ASSERT_NE(file.entry, nullptr);
  EXPECT_EQ(file.entry->size, 0u);
  EXPECT_EQ(file.entry->name.text(), nullptr);
  EXPECT_EQ(file.size(), 0);
  char byte = 'x';
  EXPECT_EQ(file.read(&byte, 1), 0u);
  EXPECT_EQ(byte, 'x');
  file.seek(5);
  EXPECT_EQ(file.position, 0);
  EXPECT_EQ(file.remaining(), 0u);
  file.close();
  file.close();
  EXPECT_EQ(file.size(), 0);
}

TEST(OCFileObject, LooseFileReadsFromItsFirstByte) {
  ScopedTempDir dir;
  writeFile("data\\save.dat", "0123456789");
  OCFile file;
  ASSERT_EQ(file.open("data/save.dat", 0), 1);
  EXPECT_EQ(textOf(file.path), "data\\save.dat");
  EXPECT_EQ(textOf(file.name), "data/save.dat");
  EXPECT_EQ(file.position, 0);
  EXPECT_EQ(file.inArchive, 0);
  EXPECT_EQ(file.inMemory, 0);
  EXPECT_EQ(file.dataOffset, 0u);
  EXPECT_EQ(file.size(), 10);

  char head[4] = {};
  ASSERT_EQ(file.read(head, 4), 4u);
  EXPECT_EQ(std::string(head, 4), "0123");
  // size() keeps the position: reading goes on where it stopped.
  EXPECT_EQ(file.size(), 10);
  EXPECT_EQ(file.position, 4);
  EXPECT_EQ(file.remaining(), 6u);
  EXPECT_EQ(readRest(file), "456789");
  EXPECT_EQ(file.position, 10);
  // At the end a read delivers what is left: nothing.
  EXPECT_EQ(file.read(head, 4), 0u);

  file.seek(7);
  EXPECT_EQ(file.position, 7);
  EXPECT_EQ(readRest(file), "789");
  // A negative offset cannot be reached: the stream stays where it was.
  file.seek(2);
  file.seek(-3);
  EXPECT_EQ(file.position, 2);

  file.close();
  EXPECT_EQ(file.handle, nullptr);
  EXPECT_EQ(file.path.text(), nullptr);
  EXPECT_EQ(textOf(file.name), "data/save.dat");
  EXPECT_EQ(file.position, 0);
}

TEST(OCFileObject, MemoryViewStaysWithinItsBuffer) {
  std::string data = "abcdefgh";
  OCFile file;
  file.attachBuffer(bytesOf(data), 0, 8);
  EXPECT_EQ(file.inMemory, 1);
  EXPECT_EQ(file.handle, nullptr);
  EXPECT_EQ(file.size(), 0);  // the object's entry is empty: a view has no entry size

  char out[16] = {};
  ASSERT_EQ(file.read(out, 3), 3u);
  EXPECT_EQ(std::string(out, 3), "abc");
  EXPECT_EQ(file.bufferCursor, bytesOf(data) + 3);
  EXPECT_EQ(file.remaining(), 5u);

  // A read past the end delivers only what remains.
  ASSERT_EQ(file.read(out, 16), 5u);
  EXPECT_EQ(std::string(out, 5), "defgh");
  EXPECT_EQ(file.position, 8);
  EXPECT_EQ(file.read(out, 1), 0u);

  file.seek(6);
  EXPECT_EQ(file.bufferCursor, bytesOf(data) + 6);
  EXPECT_EQ(readRest(file), "gh");

  // Outside the buffer nothing is read, and the cursor never leaves it.
  for (int32_t outside : {-1, 9, 0x7FFFFFFF}) {
    file.seek(outside);
    EXPECT_EQ(file.position, outside);
    EXPECT_EQ(file.read(out, 4), 0u) << outside;
    EXPECT_EQ(file.remaining(), 0u);
    EXPECT_EQ(file.bufferCursor, bytesOf(data) + 8);
  }
  file.seek(0);
  EXPECT_EQ(readRest(file), "abcdefgh");

  // The caller's buffer is not released.
  file.close();
  EXPECT_EQ(file.buffer, nullptr);
  EXPECT_EQ(data, "abcdefgh");
}

// A view reads the bytes it was given, on a new object and on one whose
// entry record still describes an earlier entry (larger or smaller), and
// the compressed reader inflates through it.
TEST(OCFileObject, AttachedBufferReadsItsOwnBytes) {
  const std::string data = pak_test::noise(1000, 3);
  std::string stream = pak_writer::zlibStream(data, 6);
  const struct {
    const char* what;
    uint32_t staleEntrySize;  // 0: a new object
  } objects[] = {{"new object", 0}, {"closed, earlier entry smaller", 3}, {"closed, earlier entry larger", 70000}};
  for (const auto& o : objects) {
    SCOPED_TRACE(o.what);
    OCFile file;
    if (o.staleEntrySize != 0) {
      file.entry->size = o.staleEntrySize;
      file.close();
    }
    std::string bytes = data;
    file.attachBuffer(bytesOf(bytes), 0, static_cast<uint32_t>(bytes.size()));
    std::vector<char> out(bytes.size() + 10, '?');
    EXPECT_EQ(file.read(out.data(), static_cast<uint32_t>(out.size())), 1000u);
    EXPECT_EQ(std::string(out.data(), 1000), data);
    EXPECT_EQ(file.read(out.data(), 1), 0u);

    file.close();
    std::vector<unsigned char> inflated(1000);
    file.attachBuffer(bytesOf(stream), 0, static_cast<uint32_t>(stream.size()));
    EXPECT_EQ(file.readCompressed(static_cast<uint32_t>(stream.size()), inflated.data(), 1000), 1000u);
    EXPECT_EQ(std::string(inflated.begin(), inflated.end()), data);
  }
}

TEST(OCFileObject, AttachedBufferOfTheEntrysSize) {
  OCFile file;
  file.entry->size = 4;
  unsigned char* owned = new unsigned char[4]{'w', 'x', 'y', 'z'};
  file.attachBuffer(owned, 1, 4);
  EXPECT_EQ(file.size(), 4);
  EXPECT_EQ(readRest(file), "wxyz");
  // close() releases an owned buffer (the sanitizer build checks that).
  file.close();
  EXPECT_EQ(file.buffer, nullptr);
  EXPECT_EQ(file.inMemory, 0);
  EXPECT_EQ(file.size(), 0);
}

TEST(OCFileObject, ReadCountedString) {
  struct Case {
    const char* what;
    std::string stored;
    const char* text;  // nullptr: no buffer
    int complete;
    int64_t consumed;
  };
  const Case cases[] = {
      {"count 0", counted(0, "xyz"), nullptr, 1, 4},
      {"plain", counted(3, "abcxyz"), "abc", 1, 7},
      {"NUL inside", counted(5, std::string("abc\0d", 5)), "abc", 1, 9},
      {"count beyond the data", counted(10, "abc"), "abc", 0, 7},
      {"huge count", counted(0xFFFFFFF0u, "abc"), "abc", 0, 7},
      {"count cut short", std::string("\x02\x00", 2), "", 0, 2},
      {"nothing", "", nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    // The same from memory and from a stream.
    for (int fromDisk = 0; fromDisk < 2; ++fromDisk) {
      SCOPED_TRACE(std::string(c.what) + (fromDisk ? " (disk)" : " (memory)"));
      ScopedTempDir dir;
      std::string bytes = c.stored;
      OCFile file;
      if (fromDisk) {
        writeFile("s.bin", bytes);
        ASSERT_EQ(file.open("s.bin", 0), 1);
      } else {
        file.attachBuffer(bytes.empty() ? nullptr : bytesOf(bytes), 0,
                          static_cast<uint32_t>(bytes.size()));
      }
      OCString out("old");
      EXPECT_EQ(readCountedStringChecked(file, out), c.complete);
      if (c.text == nullptr) {
        EXPECT_EQ(out.text(), nullptr);
        EXPECT_EQ(out.capacity(), 0);
      } else {
        EXPECT_EQ(textOf(out), c.text);
        EXPECT_EQ(out.length(), static_cast<int32_t>(strlen(c.text)));
        EXPECT_EQ(out.cursor(), out.text());
        // Room for what came, not for what the count claims.
        EXPECT_LE(out.capacity(), 64 * 1024 + 64);
      }
      EXPECT_EQ(file.position, c.consumed);
      // The plain form reads the same way.
      file.seek(0);
      readCountedString(file, out);
      EXPECT_EQ(textOf(out), c.text ? c.text : "<none>");
    }
  }
}

// A text longer than the first step of room grows as the bytes arrive and
// keeps every byte.
TEST(OCFileObject, ReadCountedStringOfALongText) {
  ScopedTempDir dir;
  std::string text(200000, 'q');
  for (size_t i = 0; i < text.size(); i += 997) text[i] = static_cast<char>('a' + i % 26);
  writeFile("long.bin", counted(static_cast<uint32_t>(text.size()), text) + "tail");
  OCFile file;
  ASSERT_EQ(file.open("long.bin", 0), 1);
  OCString out;
  EXPECT_EQ(readCountedStringChecked(file, out), 1);
  EXPECT_EQ(out.length(), 200000);
  EXPECT_EQ(textOf(out), text);
  EXPECT_EQ(readRest(file), "tail");
}

TEST(OCFileObject, ReadWhole) {
  ScopedTempDir dir;
  writeFile("empty.txt", "");
  writeFile("zero.txt", std::string("ab\0cd", 5));
  writeFile("plain.txt", "hello, world");

  OCFile file;
  OCString text("old");
  ASSERT_EQ(file.open("empty.txt", 0), 1);
  EXPECT_EQ(text.readWhole(file), 0);
  ASSERT_NE(text.text(), nullptr);  // an empty text with a buffer
  EXPECT_EQ(text.length(), 0);

  ASSERT_EQ(file.open("zero.txt", 0), 1);
  EXPECT_EQ(text.readWhole(file), 2);
  EXPECT_EQ(textOf(text), "ab");

  ASSERT_EQ(file.open("plain.txt", 0), 1);
  EXPECT_EQ(text.readWhole(file), 12);
  EXPECT_EQ(textOf(text), "hello, world");
  EXPECT_EQ(text.cursor(), text.text());

  // From a later position only what remains is read.
  file.seek(7);
  EXPECT_EQ(text.readWhole(file), 5);
  EXPECT_EQ(textOf(text), "world");

  std::string memory = "in memory";
  OCFile view;
  view.entry->size = 9;
  view.attachBuffer(bytesOf(memory), 0, 9);
  view.seek(3);
  EXPECT_EQ(text.readWhole(view), 6);
  EXPECT_EQ(textOf(text), "memory");

  OCFile closed;
  EXPECT_EQ(text.readWhole(closed), 0);
  ASSERT_NE(text.text(), nullptr);
}

// The mode's class and stream mode: bits other than 0-1 and 8 do nothing.
TEST(OCFileOpen, ModeTable) {
  struct Case {
    int mode;
    bool existing;        // the file is there beforehand, holding "old"
    int result;
    const char* content;  // afterwards; nullptr: no file
  };
  const Case cases[] = {
      {0, true, 1, "old"},     {3, true, 1, "old"},     {1, true, 1, ""},
      {2, true, 1, "old"},     {1, false, 1, ""},       {2, false, 1, ""},
      {1 | 0x10, true, 1, ""}, {2 | 8, true, 1, "old"}, {0x100, true, 1, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.existing ? " existing" : " new"));
    ScopedTempDir dir;
    if (c.existing) writeFile("f.txt", "old");
    {
      OCFile file;
      EXPECT_EQ(file.open("f.txt", c.mode), c.result);
      EXPECT_EQ(file.position, 0);
    }
    if (c.content != nullptr) {
      EXPECT_EQ(readFile("f.txt"), c.content);
    }
  }
}

TEST(OCFileOpen, WriteClassCreatesTheDirectories) {
  for (int mode : {1, 2}) {
    ScopedTempDir dir;
    OCFile file;
    ASSERT_EQ(file.open("save\\slot1\\data.bin", mode), 1) << mode;
    EXPECT_TRUE(file_test::isDirectory("save\\slot1"));
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(textOf(file.name), "save\\slot1\\data.bin");
  }
}

// Only backslashes separate the directory part: with `/` nothing is
// created, the stream cannot be made, and the dialog tells so.
TEST(OCFileOpen, WriteClassWithSlashesCreatesNothing) {
  ScopedTempDir dir;
  ScriptedMessageBox box({platform::kIdIgnore});
  OCFile file;
  EXPECT_EQ(file.open("save/slot1/data.bin", 1), 0);
  EXPECT_EQ(file.handle, nullptr);
  EXPECT_TRUE(file_test::namesIn(".").empty());
  ASSERT_EQ(box.calls().size(), 1u);
}

TEST(OCFileObject, DestructionReleasesEverything) {
  ScopedTempDir dir;
  writeFile("a.txt", "abc");
  auto* file = new OCFile;
  ASSERT_EQ(file->open("a.txt", 0), 1);
  file->entry->size = 2;
  file->buffer = new unsigned char[2];
  file->ownsBuffer = 1;
  // The sanitizer build reports the stream, the buffer or the entry if the
  // destructor leaves any of them behind.
  delete file;
}

}  // namespace
