// The in-memory file system that the file layer's failure tests and the
// fuzzers stand on: it must answer as the system does where the file layer
// looks (paths, case, listings), or those tests would prove nothing.
#include "platform/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::MemoryFileSystem;
using Call = MemoryFileSystem::Call;

// The opening list call already fills entry with the first match, so the loop stores a name before
// it asks for the next one; a plain while on next would lose the first. A null listing gives an
// empty vector and leaves the last-error code for the caller to check. Names keep the order of
// delivery, which the listing test relies on.
std::vector<std::string> listed(MemoryFileSystem& files, const char* pattern) {
  std::vector<std::string> names;
  platform::DirectoryEntry entry;
  if (std::unique_ptr<platform::FolderListing> listing = files.list(pattern, &entry)) {
    do {
      names.push_back(entry.name);
    } while (listing->next(&entry));
  }
  return names;
}

// Each row is looked up against just two added files, so a row marked true is another spelling of
// one of them. The trail bytes 0x5C and 0x7C differ by 0x20, the distance between ASCII capitals
// and small letters: a case fold applied to trail bytes by that bit would wrongly merge the two
// names.
TEST(MemoryFileSystem, PathsAsWindowsResolvesThem) {
  MemoryFileSystem files;
  files.addFile("data\\A.txt", "a");
  // 表 ends in the byte of a backslash: part of its character, no separator.
  files.addFile("\x95\x5c\\x.txt", "x");
  const struct {
    const char* path;
    bool exists;
  } cases[] = {
      {"data\\A.txt", true},          {"DATA\\a.TXT", true},     {"data/A.txt", true},
      {"C:\\game\\data\\A.txt", true}, {".\\data\\.\\A.txt", true}, {"data\\..\\data\\A.txt", true},
      {"\x95\x5c\\x.txt", true},       {"\x95\x7c\\x.txt", false}, {"data\\B.txt", false},
      {"C:\\other\\data\\A.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(files.exists(c.path), c.exists) << c.path;
  EXPECT_EQ(files.fileAttributes("data"), platform::kAttributeDirectory);
  // The name's last byte equals a backslash; stripping it as a trailing separator would leave a
  // lone lead byte and miss the folder.
  EXPECT_EQ(files.fileAttributes("\x95\x5c"), platform::kAttributeDirectory);
  // The code tells which part is missing: 2 when the folder exists but the file does not, 3 when a
  // folder on the way is absent.
  EXPECT_EQ(files.fileAttributes("data\\missing.txt"), platform::kInvalidFileAttributes);
  EXPECT_EQ(platform::lastError(), 2u);
  EXPECT_EQ(files.fileAttributes("nowhere\\missing.txt"), platform::kInvalidFileAttributes);
  EXPECT_EQ(platform::lastError(), 3u);
}

TEST(MemoryFileSystem, ListingsMatchWildcardsAndComeInNameOrder) {
  MemoryFileSystem files;
  for (const char* name : {"b.pak", "A.PAK", "c.txt", "a_.pak", "sub\\d.pak"}) files.addFile(name, "");
  files.addFolder("folder.pak");
  // The dot (0x2E) sorts before the underscore (0x5F), so A.PAK precedes a_.pak. Folders match
  // like files, while d.pak stays out because a listing does not descend into sub.
  EXPECT_EQ(listed(files, "*.pak"), (std::vector<std::string>{"A.PAK", "a_.pak", "b.pak", "folder.pak"}));
  EXPECT_EQ(listed(files, "C:\\game\\?.pak"), (std::vector<std::string>{"A.PAK", "b.pak"}));
  EXPECT_EQ(listed(files, "sub\\*"), (std::vector<std::string>{"d.pak"}));
  EXPECT_TRUE(listed(files, "*.ini").empty());
  EXPECT_EQ(platform::lastError(), 2u);
  EXPECT_TRUE(listed(files, "nowhere\\*").empty());
  EXPECT_EQ(platform::lastError(), 3u);
}

TEST(MemoryFileSystem, StreamsReadPositionAndStopWhereAReadIsCut) {
  MemoryFileSystem files;
  files.addFile("f.bin", "0123456789");
  FILE* stream = files.openStream("f.bin", "rb");
  ASSERT_NE(stream, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(files.read(stream, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(files.seek(stream, 0, SEEK_END), 0);
  EXPECT_EQ(files.tell(stream), 10);
  EXPECT_EQ(files.read(stream, buffer, 4), 0u);
  // The position is 10 after the seek to the end, so -11 would land at -1, before the start, and
  // is refused.
  EXPECT_EQ(files.seek(stream, -11, SEEK_CUR), -1);
  // The cut is set while the stream is open and still applies to it: from position 4 with a cut at
  // 6, a read of 4 bytes delivers 2.
  files.cutReadsAt("f.bin", 6);
  EXPECT_EQ(files.seek(stream, 4, SEEK_SET), 0);
  EXPECT_EQ(files.read(stream, buffer, 4), 2u);
  EXPECT_EQ(platform::lastError(), 30u);  // ERROR_READ_FAULT
  EXPECT_EQ(files.openStreams(), 1u);
  files.close(stream);
  EXPECT_EQ(files.openStreams(), 0u);

  // Writing opens make the file (w truncates); a folder is no file to open.
  files.addFile("g.bin", "old");
  FILE* truncated = files.openStream("g.bin", "w+b");
  ASSERT_NE(truncated, nullptr);
  files.close(truncated);
  EXPECT_EQ(files.contents("g.bin"), "");
  // A writing open creates the file but not the folders on its way.
  EXPECT_EQ(files.openStream("nowhere\\h.bin", "w+b"), nullptr);
  EXPECT_EQ(platform::lastError(), 3u);
  files.addFolder("dir");
  EXPECT_EQ(files.openStream("dir", "rb"), nullptr);
  EXPECT_EQ(platform::lastError(), 5u);
}

TEST(MemoryFileSystem, AnyCallFailsOnDemandAndEveryCallIsRecorded) {
  MemoryFileSystem files;
  files.addFile("a.pak", "a");
  files.addFile("b.pak", "b");
  files.failWhen([](Call call, const std::string& path) -> uint32_t {
    if (call == Call::openStream && path == "C:\\game\\a.pak") return 32;
    // The first entry comes from list itself, so this rule ends the listing only after a.pak has
    // been delivered.
    if (call == Call::listNext) return 18;
    if (call == Call::createDirectory) return 112;
    return 0;
  });
  EXPECT_EQ(files.openStream("a.pak", "rb"), nullptr);
  EXPECT_EQ(platform::lastError(), 32u);
  FILE* b = files.openStream("b.pak", "rb");
  ASSERT_NE(b, nullptr);
  files.close(b);
  EXPECT_EQ(listed(files, "*.pak"), std::vector<std::string>{"a.pak"});
  EXPECT_FALSE(files.createDirectory("new"));
  EXPECT_EQ(platform::lastError(), 112u);
  // Refused calls are recorded too, listNext with the entry it would have delivered; closing b
  // adds no line.
  EXPECT_EQ(files.calls(), (std::vector<std::string>{"openStream C:\\game\\a.pak rb", "openStream C:\\game\\b.pak rb",
                                                      "list C:\\game\\*.pak", "listNext C:\\game\\b.pak",
                                                      "createDirectory C:\\game\\new"}));
}

TEST(MemoryFileSystem, TheFileLayerUsesTheOneInPlace) {
  MemoryFileSystem files;
  EXPECT_EQ(&platform::fileSystem(), &platform::systemFileSystem());
  {
    // Declared after files, and in an inner block, so the replacement ends while the object it
    // points to still exists.
    platform::UseFileSystem inPlace(files);
    EXPECT_EQ(&platform::fileSystem(), &files);
    platform::HostPath folder;
    ASSERT_TRUE(platform::fileSystem().workingFolder(&folder));
    EXPECT_EQ(folder, platform::hostPathFrom932("C:\\game"));
  }
  EXPECT_EQ(&platform::fileSystem(), &platform::systemFileSystem());
}

}  // namespace
